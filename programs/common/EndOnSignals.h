#pragma once
// The programs that debug (lumivex-ide, lumivex-dap) end what they started when a
// signal ends them. Only for a program that links the debugger engine.

#include <Debugger/ChildProcess.h>
#include <Debugger/PascalBuild.h>

#include <csignal>

namespace Programs {

// Ended by a signal, no destructor runs: the children's process groups are ended here
// (the compiler's assembler and linker, the debugged program and what it forked; gdb
// and the compiler themselves would end by their death signal), then the debugging
// session's build folder goes, and the signal ends us as it would have.
inline void OnEndingSignal(int Signal) {
    Debugger::EndChildGroupsNow();
    Debugger::RemoveBuildFoldersNow();
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}

// SIGINT, SIGTERM and SIGHUP go to OnEndingSignal.
inline void EndCleanlyOnSignals() {
    for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction Old = {};
        // A signal ignored by whoever started us (nohup, a background job) stays so.
        if (::sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler == SIG_IGN)
            continue;
        struct sigaction Action = {};
        Action.sa_handler = OnEndingSignal;
        sigemptyset(&Action.sa_mask);
        ::sigaction(Signal, &Action, nullptr);
    }
}

} // namespace Programs
