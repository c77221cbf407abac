/*
 * Drives one emulated IDE through a scenario a command at a time and goes on past what the IDE
 * refuses. Run brackets the commands between Begin and End; Step checks a command's needs, runs
 * its row, shows the program's output, lets the message loop settle and last draws changed
 * windows. Refusals travel as ECheckFailed from Fail up to Step, which rethrows them or counts
 * them in FErrorCount. Between commands LetTimePass gathers text in the news buffers until
 * WriteNews puts it out.
 */
#include "Runner.h"
#include "Render.h"
#include "TextEscapes.h"

#include <Rtl/FormatSettings.h>
#include <Win/Windows.h>

#include <algorithm>
#include <ostream>
#include <sstream>

namespace LumivexIde {

TRunner::TRunner(TRunOptions Options, std::ostream& Out, std::ostream& Err)
    : FOptions(std::move(Options)), FOut(Out), FErr(Err) {
    if (FOptions.FollowTerminal)
        FTerminal = std::make_unique<TTerminalWidth>();
}

std::size_t TRunner::Columns() {
    // An empty answer from the terminal falls through to the fixed width of the options.
    if (FTerminal)
        if (auto Columns = FTerminal->Columns())
            return *Columns;
    return FOptions.Columns;
}

TRunner::~TRunner() {
    // The IDE goes before the loop runs, so that messages its teardown queued are handled while
    // the runner's members still exist.
    FIde.reset();
    Win::ProcessMessages();
}

// Messages quote what the script holds: its control characters are escaped, so that a
// crafted line cannot retitle or clear the terminal.
void TRunner::Fail(const std::string& What) const {
    throw ECheckFailed(Scenario::Printable(FFileName) + ":" +
                       std::to_string(FCommand != nullptr ? FCommand->Line : 0) + ": " +
                       Scenario::Printable(What));
}

void TRunner::FailRaised(const std::exception& E) const {
    Fail(std::string("'") + (FCommand != nullptr ? FCommand->Source : std::string()) +
         "' raised: " + E.what());
}

void TRunner::FailExpected(const std::string& Expected, const std::string& Got) const {
    Fail(Scenario::ExpectedGot(Expected, Got));
}

void TRunner::Expect(bool Held, const std::string& Expected, const std::string& Got) const {
    if (!Held)
        FailExpected(Expected, Got);
}

void TRunner::Report(const std::string& What) {
    FErr << Scenario::Printable(FFileName) << ":" << (FCommand != nullptr ? FCommand->Line : 0)
         << ": " << Scenario::Printable(What) << "\n";
    FErr.flush();
    ++FErrorCount;
}

void TRunner::Tell(const std::string& What) {
    if (FOptions.Feedback)
        FOut << Scenario::Printable(What) << "\n";
}

void TRunner::ProcessMessages(int Line, std::ostream& Err, std::uint64_t Ms) {
    try {
        if (Ms > 0)
            Win::AdvanceClock(Ms);
        else
            Win::ProcessMessages();
    } catch (const std::exception& E) {
        Err << Scenario::Printable(FFileName) << ":" << Line
            << ": an event handler raised: " << Scenario::Printable(E.what()) << "\n";
        ++FErrorCount;
    }
}

bool TRunner::LetTimePass(std::uint64_t Ms) {
    std::ostringstream Out, Err;
    // FLine is a copy of the number: FCommand points to the caller's object, which may be gone
    // between commands.
    ProcessMessages(FLine, Err, Ms);
    if (FOptions.AutoShow)
        ShowChanged(Out);
    FNewsOut += Out.str();
    FNewsErr += Err.str();
    // True also for news an earlier call kept and nobody has written yet.
    return !FNewsOut.empty() || !FNewsErr.empty();
}

void TRunner::WriteNews() {
    FOut << FNewsOut << std::flush;
    FErr << FNewsErr << std::flush;
    FNewsOut.clear();
    FNewsErr.clear();
}

std::optional<std::uint64_t> TRunner::UntilNextTimer() const {
    auto Due = Win::NextTimerDue();
    if (!Due)
        return std::nullopt;
    std::uint64_t Now = Win::GetTickCount64();
    // Unsigned times would wrap if subtracted past zero: due 1500 at 1200 gives 300, due 1000 at
    // 1200 gives 0.
    return *Due > Now ? *Due - Now : 0;
}

void TRunner::StartIde(Ide::TIdeVersion Version) {
    // The previous IDE unloads its package and closes its windows first.
    FIde.reset();
    Win::ProcessMessages();
    // The selected frame and the source belong to the debugging done in the IDE just closed.
    FFrame = 0;
    FProgramSource.clear();
    FIde = std::make_unique<Ide::TEmulatedIde>(Version);
    // The watch list is a docked window of the IDE: shown from the start.
    FIde->WatchWindow()->Show();
}

Ide::TEmulatedIde& TRunner::CurrentIde() {
    if (!FIde)
        StartIde(Ide::TIdeVersion::d2007);
    return *FIde;
}

Ide::TWatchWindow& TRunner::Watches() {
    if (auto* W = CurrentIde().WatchWindow())
        return *W;
    Fail("the watch list window is closed (open it with 'open watches')");
}

Ide::TEvalDialog& TRunner::Dialog() {
    if (auto* D = CurrentIde().EvalDialog())
        return *D;
    Fail("there is no Evaluate/Modify dialog (open it with 'eval')");
}

Debugger::TDebugSession& TRunner::Session() {
    if (auto* S = CurrentIde().Session())
        return *S;
    Fail("there is no program being debugged (start one with 'debug PROGRAM')");
}

Debugger::TDebugSession& TRunner::Stopped() {
    auto& S = Session();
    // The order picks the message: no session first, then an ended gdb, then a program not
    // started.
    if (S.Ended())
        Fail("gdb has ended: there is no program to look at (start one with 'debug PROGRAM')");
    if (!S.ProgramRunning())
        Fail("the program is not running (start it with 'run')");
    return S;
}

// Called only for their failures; the references are dropped. Watches, Dialog and Session go
// through CurrentIde, so a check can itself start the default IDE.
void TRunner::CheckNeeds(TNeeds Needs) {
    if (Has(Needs, TNeeds::WatchList))
        Watches();
    if (Has(Needs, TNeeds::Dialog))
        Dialog();
    if (Has(Needs, TNeeds::Session))
        Session();
    if (Has(Needs, TNeeds::Stopped))
        Stopped();
}

VirtualTrees::PVirtualNode TRunner::WatchRow(std::u16string_view Expr) {
    auto* Node = Watches().FindWatch(Expr);
    if (Node == nullptr)
        Fail(std::string("there is no watch ") + Scenario::Quote(Expr));
    return Node;
}

// FErrorCount is not reset here, so it adds up over several scripts.
void TRunner::Begin(const std::string& FileName) {
    FFileName = FileName;
    FCommand = nullptr;
    FIde.reset();
    Win::ProcessMessages();
    FFrame = 0;
    FProgramSource.clear();
    FShown.clear();
    FQuit = false;
    Rtl::SetFormatSettings(Rtl::TFormatSettings());
}

void TRunner::Step(const TCommand& C) {
    FCommand = &C;
    FLine = C.Line;
    FDrawn.clear();
    if (FOptions.Echo) {
        if (C.Comment)
            FOut << Scenario::Printable(C.Source) << "\n";
        else if (C.Syntax == nullptr)
            FOut << "\n";
        else
            FOut << "  > " << Scenario::Printable(C.Source) << "\n";
    }
    // Comments and blank lines end here, after the echo: no messages are processed and no pictures
    // drawn for them.
    if (C.Syntax == nullptr)
        return;
    bool IsExpect = C.Syntax->IsExpect();
    const TCommandRow& Row = RowOf(C);
    try {
        CheckNeeds(Row.Needs);
        Row.Run(*this, C);
    } catch (const ECheckFailed& E) {
        // Fail has put FILE:LINE into the text already, so it is written as it is; Report would
        // add a second prefix.
        if (IsExpect || FOptions.Strict)
            throw;
        // The user cannot do what is not there; the IDE goes on, and so does the run.
        FErr << E.what() << "\n";
        FErr.flush();
        ++FErrorCount;
    } catch (const std::exception& E) {
        std::string What = std::string("'") + C.Source + "' raised: " + E.what();
        // This throw leaves Step, since a handler's exception is not caught by its sibling
        // handlers. Strict has no say here: only an expect fails the run.
        if (IsExpect)
            Fail(What);
        // The IDE shows an error raised in an event handler and goes on.
        Report(What);
    }
    // What the program wrote meanwhile (an evaluation may call it), after the command.
    ShowProgramOutput();
    // Between a user's actions the loop runs until idle; the clock stands still.
    ProcessMessages(C.Line, FErr);
    // Pictures read what the controls last painted, so they come after the loop has let them
    // repaint.
    if (FOptions.AutoShow)
        ShowChanged(FOut);
    // Cleared again so that a picture this command drew does not hold back the same one when time
    // passes later.
    FDrawn.clear();
    FOut.flush();
}

void TRunner::End() {
    FIde.reset();
    ProcessMessages(0, FErr);
    FCommand = nullptr;
}

void TRunner::Run(const TScript& Script) {
    Begin(Script.FileName);
    // By reference, since Step keeps the command's address. When Step throws, End is skipped and
    // the IDE lives until the next Begin or the destructor.
    for (const auto& C : Script.Commands) {
        Step(C);
        if (FQuit)
            break;
    }
    End();
}

// "ab\ncd" shows as "  | ab" and "  | cd". Without EndLine the second row stays open, and a later
// "ef\n" continues it to "cdef" without a new mark.
void TRunner::ShowProgramOutput(bool EndLine) {
    auto* S = FIde ? FIde->Session() : nullptr;
    std::string Text = S != nullptr ? S->TakeOutput() : std::string();
    for (std::size_t At = 0; At < Text.size();) {
        if (!FOutputMidLine)
            FOut << "  | ";
        std::size_t End = Text.find('\n', At);
        FOutputMidLine = End == std::string::npos;
        // Without a newline End is npos, which substr takes as all that is left.
        std::string_view Line = std::string_view(Text).substr(At, FOutputMidLine ? End : End - At);
        // A line ended by CR LF shows as a terminal shows it.
        if (!FOutputMidLine && Line.ends_with('\r'))
            Line.remove_suffix(1);
        FOut << Line;
        if (!FOutputMidLine)
            FOut << "\n";
        At = FOutputMidLine ? Text.size() : End + 1;
    }
    if (EndLine && FOutputMidLine) {
        FOut << "\n";
        FOutputMidLine = false;
    }
}

void TRunner::ShowChanged(std::ostream& Out) {
    if (!FIde)
        return;
    // Windows are compared by their whole picture, not by identity: one that only changes its
    // place in the order is not redrawn, and a closed one draws nothing.
    auto Now = RenderWindowBoxes(*FIde, Columns());
    auto In = [](const std::vector<std::string>& Boxes, const std::string& Box) {
        return std::find(Boxes.begin(), Boxes.end(), Box) != Boxes.end();
    };
    for (const auto& Box : Now)
        if (!In(FShown, Box) && !In(FDrawn, Box))
            Out << Box;
    // Pictures the command drew itself are remembered too, so the next command does not repeat
    // them.
    FShown = std::move(Now);
}

} // namespace LumivexIde
