#include <Debugger/GdbSession.h>

#include <csignal>

namespace Debugger {

namespace {

using TClock = std::chrono::steady_clock;

} // namespace

TStopEvent StopEventOf(const TMiRecord& Stopped) {
    TStopEvent E;
    const TMiValue& R = Stopped.Results;
    std::string Reason = R.Get("reason");
    if (Reason == "breakpoint-hit")
        E.Reason = TStopEvent::TReason::Breakpoint;
    else if (Reason == "end-stepping-range" || Reason == "function-finished")
        E.Reason = TStopEvent::TReason::Step;
    else if (Reason == "signal-received")
        E.Reason = TStopEvent::TReason::Signal;
    else if (Reason.starts_with("exited"))
        E.Reason = TStopEvent::TReason::Exited;
    if (const TMiValue* Frame = R.Find("frame")) {
        E.File = Frame->Get("file");
        E.FullName = Frame->Get("fullname");
        E.Function = Frame->Get("func");
        std::string Line = Frame->Get("line");
        E.Line = Line.empty() ? 0 : std::atoi(Line.c_str());
    }
    E.Signal = R.Get("signal-name");
    E.Meaning = R.Get("signal-meaning");
    std::string Code = R.Get("exit-code");
    E.ExitCode = Code.empty() ? 0 : static_cast<int>(std::strtol(Code.c_str(), nullptr, 8));
    return E;
}

TGdbSession::TGdbSession(TGdbOptions Options, const std::string& Program,
                         const std::vector<std::string>& Arguments, const std::string& OutputFile)
    : FOptions(std::move(Options)) {
    for (const auto& A : Arguments)
        if (A.empty() || A.find_first_of(" \t\n\r") != std::string::npos)
            throw EDebuggerError("the argument '" + A +
                                 "' cannot reach the program: gdb runs it without a shell, "
                                 "which splits arguments at blanks");
    std::vector<std::string> Argv = {FOptions.GdbPath, "--interpreter=mi", "-nx", "-q"};
    if (!Program.empty())
        Argv.push_back(Program);
    try {
        // Should we die, gdb gets SIGTERM, on which it kills its debuggee and leaves.
        FGdb = std::make_unique<TChildProcess>(Argv, false, SIGTERM);
    } catch (const EChildProcessError& E) {
        throw EDebuggerError(std::string("the debugger cannot start: ") + E.what());
    }
    // No shell between gdb and the program; its output kept out of the protocol; values
    // whole.
    for (const char* Setting :
         {"-gdb-set startup-with-shell off", "-gdb-set confirm off", "-gdb-set pagination off",
          "-gdb-set print elements 4096", "-gdb-set print repeats unlimited"}) {
        TGdbAnswer A = Command(Setting);
        if (A.Failed())
            Lost(std::string("gdb refused '") + Setting + "': " + A.Error());
    }
    // Without a shell gdb splits the arguments at blanks, and takes them as they are.
    if (!Arguments.empty()) {
        std::string Line;
        for (const auto& A : Arguments)
            Line += (Line.empty() ? "" : " ") + A;
        TGdbAnswer Args = Command("-exec-arguments " + Line);
        if (Args.Failed())
            Lost(std::string("gdb refused the program's arguments: ") + Args.Error());
    }
    TGdbAnswer Tty = Command(std::string("-inferior-tty-set ") + QuoteMiCString(OutputFile));
    if (Tty.Failed())
        Lost("gdb cannot send the program's output to " + OutputFile + ": " + Tty.Error());
}

TGdbSession::~TGdbSession() {
    Close();
}

std::vector<pid_t> TGdbSession::Pids() const {
    std::vector<pid_t> R;
    if (FGdb)
        R.push_back(FGdb->Pid());
    if (FInferior > 0)
        R.push_back(FInferior);
    return R;
}

void TGdbSession::EndInferior() {
    // gdb's debuggee is gdb's child, perhaps in a group of its own: ended by its pid.
    if (FInferior > 0)
        ::kill(FInferior, SIGKILL);
    FInferior = 0;
}

void TGdbSession::Lost(const std::string& What) {
    std::string Status;
    if (FGdb && FGdb->Exited()) {
        Status = FGdb->TermSignal() != 0
                     ? std::string(" (gdb was ended by ") + SignalName(FGdb->TermSignal()) + ")"
                     : std::string(" (gdb exited with ") + std::to_string(FGdb->ExitStatus()) + ")";
    }
    // A session that lost its thread cannot be trusted: it ends here.
    EndInferior();
    if (FGdb)
        FGdb->Terminate(std::chrono::milliseconds(100));
    FGdb.reset();
    FStops.clear();
    throw EDebuggerError(What + Status);
}

void TGdbSession::Note(const TMiRecord& R) {
    if (R.Kind == TMiRecordKind::NotifyAsync) {
        if (R.Class == "thread-group-started")
            FInferior = std::atoi(R.Results.Get("pid").c_str());
        else if (R.Class == "thread-group-exited")
            FInferior = 0;
    }
}

TMiRecord TGdbSession::Next(TClock::time_point Deadline, const std::string& Waiting) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    for (;;) {
        std::size_t End = FBuffer.find('\n');
        if (End != std::string::npos) {
            std::string Line = FBuffer.substr(0, End);
            FBuffer.erase(0, End + 1);
            try {
                TMiRecord R = ParseMiRecord(Line);
                Note(R);
                return R;
            } catch (const EMiSyntaxError&) {
                // Not the protocol: what gdb itself writes outside it. Skipped.
                continue;
            }
        }
        auto R = FGdb->Read(FBuffer, FErrors, Deadline);
        if (R == TChildProcess::TReadResult::Closed) {
            FGdb->WaitExit(TClock::now() + std::chrono::milliseconds(500));
            Lost("gdb ended while " + Waiting);
        }
        if (R == TChildProcess::TReadResult::Timeout && FBuffer.find('\n') == std::string::npos)
            Lost("gdb did not answer within the bound while " + Waiting);
    }
}

TGdbAnswer TGdbSession::Command(const std::string& Command) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    unsigned long Token = ++FToken;
    std::string Waiting =
        "waiting for the answer to '" + Command + "' (" + BoundText(FOptions.AnswerBound) + ")";
    auto Deadline = TClock::now() + FOptions.AnswerBound;
    if (!FGdb->Write(std::to_string(Token) + Command + "\n", Deadline))
        Lost("gdb does not read its commands any more");
    TGdbAnswer A;
    for (;;) {
        TMiRecord R = Next(Deadline, Waiting);
        if (R.Kind == TMiRecordKind::Console) {
            A.Console += R.Stream;
        } else if (R.Kind == TMiRecordKind::ExecAsync && R.Class == "stopped") {
            FStops.push_back(std::move(R));
        } else if (R.Kind == TMiRecordKind::Result && R.Token == Token) {
            A.Result = std::move(R);
            return A;
        }
    }
}

TStopEvent TGdbSession::RunToStop(const std::string& Command) {
    FStops.clear();
    TGdbAnswer A = this->Command(Command);
    if (A.Failed())
        throw EDebuggerError(A.Error());
    if (!FStops.empty()) {
        TStopEvent E = StopEventOf(FStops.front());
        FStops.clear();
        return E;
    }
    std::string Waiting = "waiting for the program to stop after '" + Command + "' (" +
                          BoundText(FOptions.RunBound) + ")";
    auto Deadline = TClock::now() + FOptions.RunBound;
    for (;;) {
        TMiRecord R = Next(Deadline, Waiting);
        if (R.Kind == TMiRecordKind::ExecAsync && R.Class == "stopped")
            return StopEventOf(R);
    }
}

void TGdbSession::Close() {
    if (!FGdb)
        return;
    if (FGdb->Write(std::to_string(++FToken) + "-gdb-exit\n", TClock::now() + FOptions.ExitBound)) {
        // gdb kills its debuggee on the way out; it gets the bound to do so.
        std::string Rest = FBuffer;
        FGdb->ReadAll(Rest, FErrors, TClock::now() + FOptions.ExitBound);
        for (std::size_t At = 0, End; (End = Rest.find('\n', At)) != std::string::npos;
             At = End + 1) {
            try {
                Note(ParseMiRecord(std::string_view(Rest).substr(At, End - At)));
            } catch (const EMiSyntaxError&) {
            }
        }
        FGdb->WaitExit(TClock::now() + std::chrono::milliseconds(200));
    }
    FGdb->Terminate(std::chrono::milliseconds(200));
    EndInferior();
    FGdb.reset();
}

} // namespace Debugger
