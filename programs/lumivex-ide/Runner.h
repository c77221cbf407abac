#pragma once
// Runs scenario commands against an emulated IDE, as a user would act on its
// windows, through the host's objects only. What each command does is its row's
// runner (Commands.cpp); this is what they share.

#include "Commands.h"
#include "Render.h"
#include "Scenario.h"
#include "TerminalWidth.h"

#include <Ide/EmulatedIde.h>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace LumivexIde {

using Scenario::TCommand;
using Scenario::TScript;

// An expect that did not hold: "FILE:LINE: expected ..., got ...". A command that
// the IDE's state does not allow (no such watch, no dialog to type into) raises it
// too; it is reported and the run goes on, as the IDE goes on after a refused
// action, unless the run is strict.
class ECheckFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRunOptions {
    // Where deliverable names (Lumivex110) are found.
    std::filesystem::path PackageDir;
    // Writes comments and commands to the output as they run, as the demo does.
    bool Echo = false;
    // A command that finds nothing to act on fails the run as a failed expect does.
    bool Strict = false;
    // After each command, draws the windows whose picture changed.
    bool AutoShow = false;
    // How wide the pictures are.
    std::size_t Columns = DefaultColumns;
    // Pictures as wide as the terminal that shows them, read again after a resize;
    // Columns wide while there is none.
    bool FollowTerminal = false;
    // Commands that change the IDE without a picture (load, unload, desktop, debug,
    // break) say in one line what they did.
    bool Feedback = false;
    // The program's output is shown as it comes while it runs, not after the command.
    bool OutputAsItComes = false;
    // A descriptor that reads when the user presses Ctrl-C (the shell's): it pauses a
    // running program. -1 for none.
    int InterruptFd = -1;
};

class TRunner {
public:
    TRunner(TRunOptions Options, std::ostream& Out, std::ostream& Err);
    ~TRunner();
    TRunner(const TRunner&) = delete;
    TRunner& operator=(const TRunner&) = delete;

    // Runs a script from a fresh start (no IDE yet, en-US settings) and shuts its IDE
    // down at the end. Raises ECheckFailed at the first expect that does not hold.
    void Run(const TScript& Script);
    // The same a command at a time, for a session: Begin starts afresh, Step runs one
    // command (raising as Run does), End shuts the IDE down.
    void Begin(const std::string& FileName);
    void Step(const TCommand& C);
    void End();
    // Between commands, for the shell at a terminal: Ms milliseconds of the wall clock
    // pass on the emulated one, so due timers fire by themselves; what that shows
    // (autoshow's pictures, a handler's error) is kept for WriteNews. True when there
    // is something to write.
    bool LetTimePass(std::uint64_t Ms);
    void WriteNews();
    // Milliseconds until the next timer is due (0 when one is overdue); none without one.
    std::optional<std::uint64_t> UntilNextTimer() const;
    // How many commands so far could not be done (reported on the error stream).
    int ErrorCount() const { return FErrorCount; }
    // Set by "quit": the session or script ends after this command.
    bool QuitRequested() const { return FQuit; }

    // For the commands' runners.
    const TRunOptions& Options() const { return FOptions; }
    TRunOptions& Options() { return FOptions; }
    std::ostream& Out() { return FOut; }
    // The script being run, for paths relative to it.
    const std::string& FileName() const { return FFileName; }
    // The current IDE; a script that starts without "ide" gets a 2007 one.
    Ide::TEmulatedIde& CurrentIde();
    // The current IDE, or null before the first command that needs one.
    Ide::TEmulatedIde* IdeOrNull() const { return FIde.get(); }
    void StartIde(Ide::TIdeVersion Version);
    // What the rows' needs name; each fails, saying how to get it, when it is not there.
    Ide::TWatchWindow& Watches();
    Ide::TEvalDialog& Dialog();
    Debugger::TDebugSession& Session();
    // The session's program stopped at a place, its frames there to look at.
    Debugger::TDebugSession& Stopped();
    // A row of the watch list by its expression; fails naming it when there is none.
    VirtualTrees::PVirtualNode WatchRow(std::u16string_view Expr);
    // The command cannot be done: "FILE:LINE: What".
    [[noreturn]] void Fail(const std::string& What) const;
    // The same for what the command's work raised: "FILE:LINE: 'COMMAND' raised: what".
    [[noreturn]] void FailRaised(const std::exception& E) const;
    // "FILE:LINE: expected Expected, got Got"; Expect fails so unless Held.
    [[noreturn]] void FailExpected(const std::string& Expected, const std::string& Got) const;
    void Expect(bool Held, const std::string& Expected, const std::string& Got) const;
    // Reports what could not be done and goes on: "FILE:LINE: What".
    void Report(const std::string& What);
    void RequestQuit() { FQuit = true; }
    // Forgets what autoshow drew last, so that the next command draws every window.
    void ForgetShown() { FShown.clear(); }
    // How wide pictures are drawn now.
    std::size_t Columns();
    // A command drew this window's picture itself: autoshow does not draw it again.
    void Drew(std::string Picture) { FDrawn.push_back(std::move(Picture)); }
    // One line of what the command did, when the options ask for it.
    void Tell(const std::string& What);

    // The frame of the call stack (0 the top) that watches, locals and Evaluate look at,
    // as the Call Stack window selects it; the top again at the next stop.
    int SelectedFrame() const { return FFrame; }
    void SetSelectedFrame(int Frame) { FFrame = Frame; }
    // The Object Pascal source of the program being debugged, whose declarations the
    // shell completes; empty for none.
    const std::filesystem::path& ProgramSource() const { return FProgramSource; }
    void SetProgramSource(std::filesystem::path Source) { FProgramSource = std::move(Source); }
    // Shows what the program wrote since it was last shown, each line marked as the
    // program's ("  | "); with EndLine, a line it has not ended yet is ended here.
    void ShowProgramOutput(bool EndLine = true);

private:
    // Lets the message loop run until idle (or Ms pass); what an event handler raises
    // there is reported like a command's error, on Err.
    void ProcessMessages(int Line, std::ostream& Err, std::uint64_t Ms = 0);
    // Fails at the first of them that is not there, before the runner runs.
    void CheckNeeds(TNeeds Needs);
    // Draws the windows whose picture differs from the one drawn last.
    void ShowChanged(std::ostream& Out);

    TRunOptions FOptions;
    std::ostream& FOut;
    std::ostream& FErr;
    std::string FFileName;
    const TCommand* FCommand = nullptr;
    std::unique_ptr<Ide::TEmulatedIde> FIde;
    std::unique_ptr<TTerminalWidth> FTerminal; // when the pictures follow the terminal
    std::vector<std::string> FShown;           // the windows' pictures that autoshow drew last
    std::vector<std::string> FDrawn;           // the pictures the command being run drew itself
    int FLine = 0;                             // the line of the last command, for what follows it
    std::string FNewsOut, FNewsErr;            // what passing time showed, not written yet
    bool FOutputMidLine = false;               // the program's output shown ends within a line
    int FErrorCount = 0;
    bool FQuit = false;
    int FFrame = 0;
    std::filesystem::path FProgramSource;
};

} // namespace LumivexIde
