#include <Debugger/DebugSession.h>

#include <Debugger/DisplayFormatter.h>
#include <Debugger/DisplayModifiers.h>
#include <Debugger/MemoryDump.h>
#include <Debugger/PascalSource.h>

#include "GdbExpressionScope.h"

#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <future>
#include <sstream>

namespace Debugger {

namespace {

// How far up the stack a stop outside the program's code looks for the program's line.
constexpr int MaxFramesSearched = 64;
// The call stack kept from a fault for its exception's stop.
constexpr int MaxFramesShown = 1000;

} // namespace

TDebugSession::TDebugSession(const TDebugOptions& Options, const std::string& Program,
                             const std::vector<std::string>& Arguments)
    : FFolder(std::make_unique<TBuildFolder>()),
      FTerminal(std::make_unique<TProgramTerminal>(Options.OutputLines, Options.OutputCap)) {
    std::filesystem::path Path = Program;
    if (!IsPascalSource(Path)) {
        std::error_code Ec;
        if (!std::filesystem::is_regular_file(Path, Ec))
            throw EDebuggerError("no program " + Program);
        FProgram = std::filesystem::absolute(Path).string();
        FGdb = std::make_unique<TGdbSession>(Options.Gdb, FProgram, Arguments, *FTerminal);
        FRtl = InsertRtlBreakpoints([this](const std::string& C) { return Command(C); });
        return;
    }
    // gdb starts while the program is built: each takes about as long as the other. The
    // build has a thread of its own, and its compiler ends before the thread does; gdb
    // is started here, on the thread that lives as long as it (a child's death signal
    // comes when the thread that started it ends).
    auto Build = std::async(std::launch::async, [&] {
        return BuildThroughCache(Path, FFolder->Path(), Options.CompilerPath, Options.BuildCache);
    });
    std::exception_ptr GdbFailed;
    try {
        FGdb = std::make_unique<TGdbSession>(Options.Gdb, std::string(), Arguments, *FTerminal);
    } catch (...) {
        GdbFailed = std::current_exception();
    }
    // A program that does not compile is reported first, before what gdb could not do.
    TCachedBuild Built;
    try {
        Built = Build.get();
    } catch (...) {
        FGdb.reset();
        throw;
    }
    if (GdbFailed)
        std::rethrow_exception(GdbFailed);
    FProgram = Built.Program.string();
    FFromCache = Built.FromCache;
    FBuildMessages = std::move(Built.Messages);
    FSource = std::filesystem::absolute(Path).string();
    ReadSource(FSource);
    TGdbAnswer Loaded = FGdb->Command("-file-exec-and-symbols " + QuoteMiCString(FProgram));
    if (Loaded.Failed()) {
        FGdb.reset();
        throw EDebuggerError("gdb cannot load " + FProgram + ": " + Loaded.Error());
    }
    // Exceptions and run-time errors stop the program where they happen, as in the IDE.
    FRtl = InsertRtlBreakpoints([this](const std::string& C) { return Command(C); });
}

TDebugSession::~TDebugSession() {
    Close();
}

void TDebugSession::Close() {
    if (FGdb) {
        FGdb->Close();
        FTranscript = FGdb->TranscriptText();
    }
    FGdb.reset();
}

std::vector<pid_t> TDebugSession::Pids() const {
    return FGdb ? FGdb->Pids() : std::vector<pid_t>();
}

std::string TDebugSession::Transcript() const {
    return FGdb ? FGdb->TranscriptText() : FTranscript;
}

void TDebugSession::ReadSource(const std::string& Path) {
    if (Path.empty() || FSourceLines.count(Path) != 0)
        return;
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    std::string S = Text.str();
    std::vector<std::string> Lines;
    std::istringstream Split(S);
    for (std::string L; std::getline(Split, L);) {
        if (!L.empty() && L.back() == '\r')
            L.pop_back();
        Lines.push_back(std::move(L));
    }
    FSourceLines[Path] = std::move(Lines);
    FNames.merge(SourceIdentifiers(S));
    FDeclarations.merge(SourceDeclarations(S));
    FDeclaredSpellings.merge(SourceDeclaredSpellings(S));
    FProgramNames[Path] = ProgramName(S);
}

std::string TDebugSession::SourceLine(const std::string& Path, int Line) const {
    auto It = FSourceLines.find(Path);
    if (It == FSourceLines.end() || Line < 1 || static_cast<std::size_t>(Line) > It->second.size())
        return {};
    std::string L = It->second[static_cast<std::size_t>(Line - 1)];
    std::size_t Start = L.find_first_not_of(" \t");
    return Start == std::string::npos ? std::string() : L.substr(Start);
}

TGdbAnswer TDebugSession::Command(const std::string& Command) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    return FGdb->Command(Command);
}

void TDebugSession::StopAtExceptions(bool Stop) {
    if (Stop == FStopAtExceptions)
        return;
    // The library's raise is passed by gdb itself while its breakpoint is off: a
    // program that raises often runs at its own speed. A fault that becomes an
    // exception then goes on to its handler too, since its signal and run-time error
    // are passed over as before.
    if (FRtl.Raise != 0 && FGdb && FGdb->Running()) {
        TGdbAnswer A = Command(std::string(Stop ? "-break-enable " : "-break-disable ") +
                               std::to_string(FRtl.Raise));
        if (A.Failed())
            throw EDebuggerError(std::string("exceptions cannot be made to ") +
                                 (Stop ? "stop" : "run on") + ": " + A.Error());
    }
    FStopAtExceptions = Stop;
}

const TStopEvent& TDebugSession::Proceed(const std::string& Command, bool NeedsProcess) {
    if (!FGdb || !FGdb->Running())
        throw EDebuggerError("the debugger has ended");
    if (NeedsProcess && !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running (start it with 'run')");
    if (!NeedsProcess && FGdb->ProgramRunning())
        throw EDebuggerError("the program is running already");
    if (!NeedsProcess)
        FFault.reset();
    FPlaceFrames.clear();
    // A pause asked before this command began is not for it; a timed one counts from
    // its start, whatever stops the library's business passes over.
    FGdb->ForgetPause();
    std::optional<std::chrono::steady_clock::time_point> PauseAt;
    if (FPauseAfter)
        PauseAt = std::chrono::steady_clock::now() + *FPauseAfter;
    FPauseAfter.reset();
    // From an exception or a run-time error the program's code comes next only in a
    // handler, if at all; stepping through the library that leads there helps nobody.
    using TReason = TStopEvent::TReason;
    bool Stepping = Command == "-exec-next" || Command == "-exec-step" || Command == "-exec-finish";
    TReason Last = FLastStop ? FLastStop->Reason : TReason::Other;
    TStopEvent Stop = Stepping && Last == TReason::Exception ? ToHandler()
                      : Stepping && Last == TReason::RunError
                          ? FGdb->RunToStop("-exec-continue", PauseAt)
                          : FGdb->RunToStop(Command, PauseAt);
    while (PassOver(Stop))
        Stop = FGdb->RunToStop("-exec-continue", PauseAt);
    FLastStop = std::move(Stop);
    ReadSource(FLastStop->FullName);
    return *FLastStop;
}

TStopEvent TDebugSession::ToHandler() {
    int Jump = InsertHandlerBreakpoint([this](const std::string& C) { return Command(C); });
    TStopEvent Stop = FGdb->RunToStop("-exec-continue");
    if (Jump != 0 && Stop.Reason == TStopEvent::TReason::Breakpoint && Stop.Breakpoint == Jump)
        // Out of the jump into the handler's first line.
        return FGdb->RunToStop("-exec-step");
    // Not taken (the exception was not handled, or another stop came first): it must
    // not wait for a later one.
    if (Jump != 0 && FGdb->Running())
        Command("-break-delete " + std::to_string(Jump));
    return Stop;
}

bool TDebugSession::PassOver(TStopEvent& Stop) {
    using TReason = TStopEvent::TReason;
    TGdbCommand Gdb = [this](const std::string& C) { return Command(C); };
    bool Hit = Stop.Reason == TReason::Breakpoint && Stop.Breakpoint != 0;
    if (Hit && Stop.Breakpoint == FRtl.Raise) {
        TRaised Raised = ReadRaised(Gdb);
        Stop.Reason = TReason::Exception;
        Stop.ExceptionClass = Raised.Class;
        Stop.ExceptionMessage = Raised.Message;
        // A fault or run-time error turned into this exception: its place is the
        // fault's, which the library's frames in between hide from the unwinder.
        if (FFault && FFaultAddress == Raised.Address) {
            Stop.File = FFault->File;
            Stop.FullName = FFault->FullName;
            Stop.Line = FFault->Line;
            Stop.Function = FFault->Function;
            Stop.Frame = -1;
            FPlaceFrames = std::move(FFaultFrames);
        } else {
            TakeSourcePlace(Stop);
        }
        FFault.reset();
        return false;
    }
    if (Hit && (Stop.Breakpoint == FRtl.HandleError || Stop.Breakpoint == FRtl.RunError)) {
        TRtlError Error = ReadRtlError(Gdb);
        bool Handled = Stop.Breakpoint == FRtl.HandleError;
        // The fault that stopped the program already, or that is on its way to an
        // exception: one stop for one fault.
        if (Handled && FFault && FFaultAddress == Error.Address)
            return true;
        TakeSourcePlace(Stop);
        if (Handled && FRtl.Raise != 0 && ErrorsBecomeExceptions(Gdb)) {
            FFault = Stop;
            FFaultAddress = Error.Address;
            KeepFaultFrames(Stop);
            return true;
        }
        Stop.Reason = TReason::RunError;
        Stop.RunError = Error.Number;
        FFault.reset();
        return false;
    }
    FFault.reset();
    if (Stop.Reason == TReason::Signal && IsRtlFault(Stop.Signal)) {
        // The library's handler makes a run-time error of it, and that an exception
        // when SysUtils is in: then the exception is the stop, at the faulting line.
        bool Becomes = FRtl.Raise != 0 && FRtl.HandleError != 0 && ErrorsBecomeExceptions(Gdb);
        FFaultAddress = AddressOf(Stop.Address);
        if (Stop.Line == 0)
            TakeSourcePlace(Stop);
        FFault = Stop;
        if (Becomes)
            KeepFaultFrames(Stop);
        return Becomes;
    }
    if ((Stop.Reason == TReason::Signal || Stop.Reason == TReason::Paused) && Stop.Line == 0)
        TakeSourcePlace(Stop);
    return false;
}

void TDebugSession::KeepFaultFrames(const TStopEvent& Fault) {
    // Only a stop at the exception shows them.
    FFaultFrames.clear();
    if (FStopAtExceptions)
        FFaultFrames = ListFrames(std::max(0, Fault.Frame), MaxFramesShown);
}

void TDebugSession::TakeSourcePlace(TStopEvent& Stop) {
    // Deep recursion is no reason to list the whole stack.
    TGdbAnswer A = Command("-stack-list-frames 0 " + std::to_string(MaxFramesSearched - 1));
    const TMiValue* Stack = A.Failed() ? nullptr : A.Result.Results.Find("stack");
    if (Stack == nullptr)
        return;
    for (const auto& [Name, Frame] : Stack->Items) {
        std::string Line = Frame.Get("line");
        if (Line.empty() || Frame.Get("file").empty())
            continue;
        Stop.File = Frame.Get("file");
        Stop.FullName = Frame.Get("fullname");
        Stop.Line = std::atoi(Line.c_str());
        Stop.Function = Frame.Get("func");
        Stop.Frame = std::atoi(Frame.Get("level").c_str());
        // Watches and evaluations see the program's routine, not the library's.
        if (Stop.Frame > 0)
            Command("-stack-select-frame " + std::to_string(Stop.Frame));
        return;
    }
}

const TStopEvent& TDebugSession::Run() {
    return Proceed("-exec-run", false);
}
const TStopEvent& TDebugSession::Next() {
    return Proceed("-exec-next", true);
}
const TStopEvent& TDebugSession::Step() {
    return Proceed("-exec-step", true);
}
const TStopEvent& TDebugSession::Continue() {
    return Proceed("-exec-continue", true);
}
const TStopEvent& TDebugSession::Finish() {
    return Proceed("-exec-finish", true);
}

std::string TDebugSession::TakeOutput() {
    return FTerminal->Take();
}

std::string TDebugSession::Output() {
    return FTerminal->Output();
}

void TDebugSession::OnOutput(std::function<void()> Handler) {
    FTerminal->OnOutput(std::move(Handler));
}

void TDebugSession::Input(std::string_view Line) {
    FTerminal->Type(Line);
}

void TDebugSession::CloseInput() {
    FTerminal->CloseInput();
}

void TDebugSession::Pause() noexcept {
    if (FGdb)
        FGdb->Pause();
}

void TDebugSession::WhileRunning(int Fd, std::function<void()> Ready) {
    if (FGdb)
        FGdb->WhileRunning(Fd, std::move(Ready));
}

std::string TDebugSession::Place() const {
    if (!FLastStop)
        return "the program has not run yet";
    const TStopEvent& S = *FLastStop;
    if (S.Reason == TStopEvent::TReason::Exited || S.Line == 0)
        return Describe();
    return std::filesystem::path(S.File).filename().string() + ":" + std::to_string(S.Line) + ": " +
           SourceLine(S.FullName, S.Line);
}

std::string StopDescription(const TStopEvent& Stop) {
    switch (Stop.Reason) {
    case TStopEvent::TReason::Breakpoint:
        return "breakpoint";
    case TStopEvent::TReason::Step:
        return "step";
    case TStopEvent::TReason::Paused:
        return "paused";
    case TStopEvent::TReason::Signal:
        return "received " + Stop.Signal + " (" + Stop.Meaning + ")";
    case TStopEvent::TReason::Exception:
        if (Stop.ExceptionClass.empty())
            return "raised an exception that cannot be read";
        return "raised exception class " + Stop.ExceptionClass +
               (Stop.ExceptionMessage ? " with message '" + *Stop.ExceptionMessage + "'" : "");
    case TStopEvent::TReason::RunError:
        return "run-time error " + std::to_string(Stop.RunError);
    case TStopEvent::TReason::Exited:
        if (!Stop.Signal.empty())
            return "ended by " + Stop.Signal + " (" + Stop.Meaning + ")";
        return "exited with code " + std::to_string(Stop.ExitCode);
    case TStopEvent::TReason::Other:
        break;
    }
    return "stopped";
}

std::string TDebugSession::Describe() const {
    if (!FLastStop)
        return "the program has not run yet";
    const TStopEvent& S = *FLastStop;
    std::string At = S.Line > 0
                         ? std::string(" at ") + std::filesystem::path(S.File).filename().string() +
                               ":" + std::to_string(S.Line)
                         : std::string();
    switch (S.Reason) {
    case TStopEvent::TReason::Exited:
        return (S.Signal.empty() ? "the program " : "the program was ") + StopDescription(S);
    case TStopEvent::TReason::Signal:
    case TStopEvent::TReason::Exception:
        return "the program " + StopDescription(S) + At;
    case TStopEvent::TReason::RunError:
        return "the program stopped with " + StopDescription(S) + At;
    case TStopEvent::TReason::Paused:
        return "paused" + At;
    case TStopEvent::TReason::Breakpoint:
        return "stopped" + At + " (breakpoint)";
    case TStopEvent::TReason::Step:
    case TStopEvent::TReason::Other:
        break;
    }
    return "stopped" + At;
}

namespace {

// gdb's settings for a whole value while it lives, and what they were once it ends.
class TWholeValueSettings {
public:
    explicit TWholeValueSettings(TGdbSession& Gdb) : FGdb(Gdb) {
        try {
            // A value of WholeValueLimit wide characters, or of as many small elements, fits.
            Set("print elements", std::to_string(WholeValueLimit), FElements);
            Set("max-value-size", std::to_string(WholeValueLimit * 4), FValueSize);
        } catch (...) {
            Restore();
            throw;
        }
    }
    ~TWholeValueSettings() { Restore(); }
    TWholeValueSettings(const TWholeValueSettings&) = delete;
    TWholeValueSettings& operator=(const TWholeValueSettings&) = delete;

private:
    void Set(const std::string& Name, const std::string& Value, std::string& Was) {
        TGdbAnswer Shown = FGdb.Command("-gdb-show " + Name);
        if (Shown.Failed())
            throw EDebuggerError("gdb cannot show " + Name + ": " + Shown.Error());
        std::string Old = Shown.Result.Results.Get("value");
        TGdbAnswer A = FGdb.Command("-gdb-set " + Name + " " + Value);
        if (A.Failed())
            throw EDebuggerError("gdb refused '" + Name + " " + Value + "': " + A.Error());
        Was = Old;
    }

    void Restore() noexcept {
        // A gdb lost meanwhile has no settings left to restore, and the loss is the
        // evaluation's to report.
        try {
            for (const auto& [Name, Was] :
                 {std::pair{"print elements", FElements}, std::pair{"max-value-size", FValueSize}})
                if (!Was.empty())
                    FGdb.Command(std::string("-gdb-set ") + Name + " " + Was);
        } catch (const std::exception&) {
        }
    }

    TGdbSession& FGdb; // the session's, which outlives one evaluation
    std::string FElements;
    std::string FValueSize;
};

} // namespace

std::u16string TDebugSession::Evaluate(std::u16string_view Expression, TEvaluationPurpose Purpose,
                                       TExtent Extent) {
    if (!FGdb)
        return std::u16string(NoProcessDisplay);
    auto Gdb = [this](const std::string& Command) { return FGdb->Command(Command); };
    if (Extent == TExtent::Display || !FGdb->ProgramRunning())
        return Evaluate(Expression, Purpose, Gdb);
    TWholeValueSettings Settings(*FGdb);
    return Evaluate(Expression, Purpose, Gdb, true);
}

std::u16string TDebugSession::Evaluate(std::u16string_view Expression, TEvaluationPurpose Purpose,
                                       const TGdbCommand& Gdb, bool Whole) {
    auto [Name, Modifier] = SplitDisplayModifier(Expression);
    if (!FGdb || !FGdb->ProgramRunning())
        return std::u16string(NoProcessDisplay);
    TDisplayFormat Format = ParseDisplayModifier(Modifier);
    // gdb is given what it reads as the IDE's evaluator reads the expression, or nothing.
    TGdbExpressionScope Scope(Gdb, FScopeHelpers);
    std::string E;
    try {
        E = TranslateToGdb(*ReadPascalExpression(Name), Scope, Purpose);
    } catch (const EExpressionError& Error) {
        return Error.Display();
    }
    if (Format.MemoryDump)
        return MemoryDumpOf(E, Gdb);
    TDisplayContext Context;
    Context.DecimalSeparator = Rtl::FormatSettings().DecimalSeparator;
    Context.Names = &FNames;
    Context.Whole = Whole;
    // Types as the frame sees them come from gdb; only a gdb without Python leaves the
    // display to the declarations.
    Context.TypeOf = [&](const std::string& Path) {
        return Scope.HasPython() ? TValueType{}
                                 : DeclaredValueType(DeclaredTypeOf(FDeclarations, Path));
    };
    return ValueToDisplay(Scope, E, Context, Format);
}

bool TDebugSession::MayChangeProgram(std::u16string_view Expression) {
    if (!FGdb || !FGdb->ProgramRunning())
        return false;
    TGdbExpressionScope Scope(*FGdb, FScopeHelpers);
    try {
        TranslateToGdb(*ReadPascalExpression(SplitDisplayModifier(Expression).Expression), Scope,
                       TEvaluationPurpose::Watch);
    } catch (const EExpressionError& Error) {
        // A watch's refusals are the only errors that name what would change the program.
        // A call's names the routine, after its quote.
        const std::u16string CallOfNone = CallInWatchDisplay("");
        const std::u16string_view Call =
            std::u16string_view(CallOfNone).substr(0, CallOfNone.size() - 1);
        return Error.Display() == AssignmentInWatchDisplay || Error.Display().starts_with(Call);
    }
    return false;
}

} // namespace Debugger
