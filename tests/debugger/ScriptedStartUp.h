#pragma once
// The gdb session's start-up as a scripted gdb (ScriptedGdb.cpp) answers it: the
// settings the session makes before anything else, each done.

inline constexpr const char* ScriptedStartUp = "> -gdb-set startup-with-shell off\n< {T}^done\n"
                                               "> -gdb-set confirm off\n< {T}^done\n"
                                               "> -gdb-set pagination off\n< {T}^done\n"
                                               "> -gdb-set print elements 4096\n< {T}^done\n"
                                               "> -gdb-set print repeats unlimited\n< {T}^done\n"
                                               "> -inferior-tty-set *\n< {T}^done\n";
