#pragma once
// The engine tests' Pascal programs (tests/debugger/programs), and the real gdb and
// Free Pascal that build and debug them.
#include <Debugger/BuildCache.h>
#include <Debugger/DebugSession.h>

#include <fstream>
#include <string>

inline const std::string Programs = LUMIVEX_DEBUGGER_PROGRAMS;

// gdb and Free Pascal as configured; the builds go to the tests' own cache, which
// EngineTests.cpp points XDG_CACHE_HOME at.
inline Debugger::TDebugOptions Options() {
    Debugger::TDebugOptions O;
    O.Gdb.GdbPath = LUMIVEX_GDB;
    O.CompilerPath = LUMIVEX_FPC;
    O.BuildCache.Folder = Debugger::DefaultBuildCacheFolder();
    return O;
}

// The line of Source that holds Marker, 0 when none does.
inline int LineOf(const std::string& Source, const std::string& Marker) {
    std::ifstream In(Programs + "/" + Source);
    int N = 0;
    for (std::string L; std::getline(In, L);) {
        ++N;
        if (L.find(Marker) != std::string::npos)
            return N;
    }
    return 0;
}
