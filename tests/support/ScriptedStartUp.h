#pragma once
// The gdb session's start-up as a scripted gdb (tests/debugger/ScriptedGdb.cpp)
// answers it, for the tests that put a transcript in gdb's place.

// The settings the session makes before anything else, each done.
inline constexpr const char* ScriptedStartUp = "> -gdb-set startup-with-shell off\n< {T}^done\n"
                                               "> -gdb-set confirm off\n< {T}^done\n"
                                               "> -gdb-set pagination off\n< {T}^done\n"
                                               "> -gdb-set print elements 4096\n< {T}^done\n"
                                               "> -gdb-set print repeats unlimited\n< {T}^done\n"
                                               "> -inferior-tty-set *\n< {T}^done\n";

// Then a debugging session's breakpoints in Free Pascal's run-time library, which a
// program of no Free Pascal's has not.
inline constexpr const char* ScriptedNoRtlStops =
    "> -break-insert *\n< {T}^error,msg=\"not defined\"\n"
    "> -break-insert *\n< {T}^error,msg=\"not defined\"\n"
    "> -break-insert *\n< {T}^error,msg=\"not defined\"\n";
