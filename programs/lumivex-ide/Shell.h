#pragma once
// lumivex-ide's interactive session: commands of the scenario language run as they
// are typed. On a terminal, lines are edited with GNU readline where the build has
// it (history, completion); otherwise each line runs as soon as it arrives, so that
// another program can drive the session line by line. This is its loop; its lines
// come from LineSources, its completion from Completion.

#include "LineSources.h"
#include "Runner.h"

#include <filesystem>
#include <iosfwd>

namespace LumivexIde {

struct TShellOptions {
    TRunOptions Run;
    // A person at a terminal: a prompt, line editing, autoshow on, and errors and
    // failed expects reported without ending the session.
    bool Terminal = false;
    int InputFd = 0;
    // Where the terminal's history is kept; empty for none.
    std::filesystem::path HistoryFile;
};

// Runs the session to the end of its input or "quit". Not on a terminal, its status
// is that of a scenario: 0, 1 at the first failed expect (the session ends there), 2
// for an unusable line or an input that cannot be read.
int RunShell(const TShellOptions& Options, std::ostream& Out, std::ostream& Err);
} // namespace LumivexIde
