#include <Debugger/GdbSession.h>
#include <Debugger/WriteAll.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Debugger {

namespace {

using TClock = std::chrono::steady_clock;

// What gdb wrote on standard error last: enough lines to say why it went.
constexpr std::size_t ErrorTailLines = 5;

// A cap in words: "32 MiB", "64 KiB", "100 bytes".
std::string SizeText(std::size_t Bytes) {
    if (Bytes >= (1U << 20) && Bytes % (1U << 20) == 0)
        return std::to_string(Bytes >> 20) + " MiB";
    if (Bytes >= 1024 && Bytes % 1024 == 0)
        return std::to_string(Bytes >> 10) + " KiB";
    return std::to_string(Bytes) + " bytes";
}

bool Readable(int Fd) {
    pollfd P = {Fd, POLLIN, 0};
    return ::poll(&P, 1, 0) == 1;
}

// How a process that has exited but is not reaped yet ended, in waitpid's form: the
// kernel shows it in /proc/PID/stat, after the name, as the 50th field.
std::optional<int> ExitStatusOf(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
    std::string Stat;
    if (!std::getline(In, Stat) || Stat.rfind(')') == std::string::npos)
        return std::nullopt;
    std::size_t At = Stat.rfind(')') + 2;
    for (int Field = 0; Field < 49 && At != std::string::npos; ++Field)
        At = Stat.find(' ', At) + 1;
    if (At == 0 || At >= Stat.size())
        return std::nullopt;
    return std::atoi(Stat.c_str() + At);
}

std::string Now() {
    std::time_t T = std::time(nullptr);
    std::tm Local = {};
    ::localtime_r(&T, &Local);
    char Text[64];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S %z", &Local);
    return Text;
}

} // namespace

std::string MiLogFromEnvironment() {
    const char* Log = std::getenv("LUMIVEX_MI_LOG");
    return Log != nullptr ? Log : "";
}

void TGdbSession::TFd::Reset(int Fd) {
    if (FFd >= 0)
        ::close(FFd);
    FFd = Fd;
}

TStopEvent StopEventOf(const TMiRecord& Stopped) {
    TStopEvent E;
    const TMiValue& R = Stopped.Results;
    std::string Reason = R.Get("reason");
    if (Reason == "breakpoint-hit")
        E.Reason = TStopEvent::TReason::Breakpoint;
    else if (Reason == "end-stepping-range" || Reason == "function-finished")
        E.Reason = TStopEvent::TReason::Step;
    else if (Reason == "signal-received")
        // A pause is SIGINT, whether gdb interrupts the program or its group gets it.
        E.Reason = R.Get("signal-name") == "SIGINT" ? TStopEvent::TReason::Paused
                                                    : TStopEvent::TReason::Signal;
    else if (Reason.starts_with("exited"))
        E.Reason = TStopEvent::TReason::Exited;
    std::string Number = R.Get("bkptno");
    E.Breakpoint = Number.empty() ? 0 : std::atoi(Number.c_str());
    if (const TMiValue* Frame = R.Find("frame")) {
        E.Address = Frame->Get("addr");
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

std::string DefaultLauncher() {
    Dl_info Info{};
    if (dladdr(reinterpret_cast<const void*>(&DefaultLauncher), &Info) == 0 ||
        Info.dli_fname == nullptr)
        return {};
    std::error_code Ec;
    std::filesystem::path Beside =
        std::filesystem::canonical(Info.dli_fname, Ec).parent_path() / "lumivex-exec";
    if (Ec || ::access(Beside.c_str(), X_OK) != 0)
        return {};
    return Beside.string();
}

std::string LauncherWord(std::string_view Argument) {
    std::string R = "'";
    for (char C : Argument) {
        if (C == '\'')
            R += "'\\''";
        else if (C == '!')
            R += "'\\!'";
        else
            R += C;
    }
    return R + "'";
}

TGdbSession::TGdbSession(TGdbOptions Options, const std::string& Program,
                         const std::vector<std::string>& Arguments, TProgramTerminal& Terminal)
    : FOptions(std::move(Options)), FTerminal(&Terminal) {
    FWake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (FWake.Get() < 0)
        throw EDebuggerError(std::string("the debugger cannot wait for a pause: ") +
                             std::strerror(errno));
    // gdb without a shell splits the arguments at blanks; words that must not be split
    // go through the launcher.
    bool Whole = false;
    for (const auto& A : Arguments)
        if (A.empty() || A.find_first_of(" \t\n") != std::string::npos) {
            if (FOptions.Launcher.empty())
                throw EDebuggerError("the argument '" + A +
                                     "' cannot reach the program: gdb runs it without a shell, "
                                     "which splits arguments at blanks, and lumivex-exec, "
                                     "which keeps them whole, is not installed");
            Whole = true;
        }
    std::vector<std::string> Argv = {FOptions.GdbPath, "--interpreter=mi", "-nx", "-q"};
    if (!Program.empty())
        Argv.push_back(Program);
    if (!FOptions.LogFile.empty()) {
        FLog.Reset(
            ::open(FOptions.LogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (FLog.Get() < 0)
            throw EDebuggerError("cannot write the MI log " + FOptions.LogFile + ": " +
                                 std::strerror(errno));
        std::string Started = "started " + Now() + ":";
        for (const auto& A : Argv)
            Started += " " + A;
        Exchanged('#', Started);
    }
    try {
        // Should we die, gdb gets SIGTERM, on which it kills its debuggee and leaves.
        FGdb = std::make_unique<TChildProcess>(Argv, false, SIGTERM);
    } catch (const EChildProcessError& E) {
        Exchanged('#', std::string("gdb cannot start: ") + E.what());
        throw EDebuggerError(std::string("the debugger cannot start: ") + E.what());
    }
    // No shell between gdb and the program; values whole.
    for (const char* Setting :
         {"-gdb-set startup-with-shell off", "-gdb-set confirm off", "-gdb-set pagination off",
          "-gdb-set print elements 4096", "-gdb-set print repeats unlimited"}) {
        TGdbAnswer A = Command(Setting);
        if (A.Failed())
            Lost(std::string("gdb refused '") + Setting + "': " + A.Error());
    }
    // Without a shell gdb splits the arguments at blanks, and takes them as they are.
    // Words with blanks go to gdb's start-up shell, which is the launcher: gdb asks its
    // own environment for SHELL, and the program's environment was copied from it when
    // gdb started, so the program still sees the user's.
    if (Whole) {
        std::string Hex;
        for (unsigned char C : FOptions.Launcher) {
            Hex += "0123456789abcdef"[C >> 4];
            Hex += "0123456789abcdef"[C & 15];
        }
        for (const std::string& Setting :
             {"-interpreter-exec console " +
                  QuoteMiCString("python import os; os.environ['SHELL'] = bytes.fromhex('" + Hex +
                                 "').decode('utf-8', 'surrogateescape')"),
              std::string("-gdb-set startup-with-shell on")}) {
            TGdbAnswer A = Command(Setting);
            if (A.Failed())
                Lost("gdb cannot keep the program's arguments whole (it needs its Python): " +
                     A.Error());
        }
    }
    if (!Arguments.empty()) {
        std::string Line;
        for (const auto& A : Arguments)
            Line += (Line.empty() ? "" : " ") + (Whole ? LauncherWord(A) : A);
        TGdbAnswer Args = Command("-exec-arguments " + Line);
        if (Args.Failed())
            Lost(std::string("gdb refused the program's arguments: ") + Args.Error());
    }
    // The program's input and output on our terminal, kept out of the protocol.
    TGdbAnswer Tty = Command("-inferior-tty-set " + QuoteMiCString(FTerminal->Name()));
    if (Tty.Failed())
        Lost("gdb cannot give the program the terminal " + FTerminal->Name() + ": " + Tty.Error());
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

std::string TGdbSession::TranscriptText() const {
    std::string R;
    for (const auto& Line : FTranscript)
        R += Line + "\n";
    return R;
}

void TGdbSession::Exchanged(char Kind, std::string_view Text) {
    std::string Entry = {Kind, ' '};
    if (FLog.Get() >= 0) {
        std::string Whole = Entry;
        Whole.append(Text).push_back('\n');
        // The log is for reading later; a full disk does not end the session.
        WriteAll(FLog.Get(), Whole);
    }
    if (Text.size() > TranscriptLineCap)
        Entry.append(Text.substr(0, TranscriptLineCap))
            .append(" [" + std::to_string(Text.size() - TranscriptLineCap) + " more bytes]");
    else
        Entry.append(Text);
    FTranscript.push_back(std::move(Entry));
    if (FTranscript.size() > TranscriptLines)
        FTranscript.pop_front();
}

void TGdbSession::TakeErrors(bool All) {
    std::size_t At = 0;
    auto Take = [this](std::string_view Line) {
        Exchanged('!', Line);
        FErrorTail.emplace_back(Line.substr(0, TranscriptLineCap));
        if (FErrorTail.size() > ErrorTailLines)
            FErrorTail.pop_front();
    };
    for (std::size_t End; (End = FErrors.find('\n', At)) != std::string::npos; At = End + 1)
        Take(std::string_view(FErrors).substr(At, End - At));
    FErrors.erase(0, At);
    // A line without its end is taken whole once gdb has gone, or once it is long.
    if (!FErrors.empty() && (All || FErrors.size() > TranscriptLineCap)) {
        Take(FErrors);
        FErrors.clear();
    }
}

void TGdbSession::InferiorStarted(pid_t Pid) {
    if (Pid <= 0)
        return;
    // What an earlier run forked does not outlive the next one.
    EndInferior();
    FInferior = Pid;
    // gdb holds the new debuggee stopped now, so the number is surely of it.
    FInferiorFd.Reset(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)));
    // gdb gives it a session and group of its own; whatever it forks stays there. gdb's
    // own group (gdb running it without one) ends with gdb, and ours never.
    pid_t Group = 0, Session = 0;
    if (ProcessGroupOf(Pid, Group, Session) && Group > 1 && Group != ::getpgrp() &&
        Group != FGdb->Pid()) {
        FInferiorGroup = Group;
        FInferiorSession = Session;
        FInferiorAtSignal = std::make_unique<TEndOnSignal>(Group, Session, SIGKILL);
    }
}

void TGdbSession::EndInferior() {
    // Through its pidfd: once gdb has reaped it, its number may be another's.
    if (FInferiorFd.Get() >= 0)
        ::syscall(SYS_pidfd_send_signal, FInferiorFd.Get(), SIGKILL, nullptr, 0U);
    FInferiorFd.Reset();
    FInferior = 0;
    if (FInferiorGroup > 0)
        EndProcessGroupNow(FInferiorGroup, FInferiorSession, SIGKILL);
    FInferiorAtSignal.reset();
    FInferiorGroup = FInferiorSession = 0;
}

void TGdbSession::Lost(const std::string& What) {
    std::string Status;
    if (FGdb) {
        bool Gone = FGdb->Exited();
        // What gdb wrote last before it went, or what it has written by now.
        FGdb->ReadErrors(FErrors, TClock::now() + std::chrono::milliseconds(Gone ? 200 : 0),
                         std::size_t(64) << 10);
        TakeErrors(true);
        if (Gone) {
            try {
                Status = FGdb->TermSignal() != 0
                             ? " (gdb was ended by " + SignalName(FGdb->TermSignal()) + ")"
                             : " (gdb exited with " + std::to_string(FGdb->ExitStatus()) + ")";
            } catch (const EChildProcessError& E) {
                Status = std::string(" (") + E.what() + ")";
            }
        }
    }
    std::string Message = What + Status;
    Exchanged('#', "the session is lost: " + Message);
    if (!FErrorTail.empty()) {
        Message += "\nthe last lines gdb wrote on standard error:";
        for (const auto& Line : FErrorTail)
            Message += "\n" + Line;
    }
    // A session that lost its thread cannot be trusted: it ends here.
    EndInferior();
    if (FGdb)
        FGdb->Terminate(std::chrono::milliseconds(100));
    FGdb.reset();
    FStops.clear();
    throw EDebuggerError(Message);
}

void TGdbSession::Note(const TMiRecord& R) {
    if (R.Kind == TMiRecordKind::NotifyAsync) {
        if (R.Class == "thread-group-started") {
            InferiorStarted(std::atoi(R.Results.Get("pid").c_str()));
        } else if (R.Class == "thread-group-exited") {
            // gdb reaps it; what it forked stays in its group until the session ends.
            FInferiorFd.Reset();
            FInferior = 0;
            FTerminal->ProgramEnded();
        }
    }
}

void TGdbSession::NotMi(const EMiSyntaxError& E) {
    // What gdb writes outside the protocol (a crash report, a warning on the wrong
    // stream) is nothing to act on, but it is kept where a report can see it.
    Exchanged('#', std::string("not MI, left out: ") + E.what());
}

TGdbSession::TPull TGdbSession::Pull(std::string& Line, TClock::time_point Deadline,
                                     bool Wakeable) {
    for (;;) {
        std::size_t End = FBuffer.find('\n', FScanned);
        if (End != std::string::npos) {
            if (End - FLineStart > FOptions.TextCap)
                return TPull::TooLong;
            Line.assign(FBuffer, FLineStart, End - FLineStart);
            FLineStart = FScanned = End + 1;
            // Taken lines are dropped now and then, not one by one.
            if (FLineStart == FBuffer.size() || FLineStart > (std::size_t(1) << 16)) {
                FBuffer.erase(0, FLineStart);
                FLineStart = FScanned = 0;
            }
            Exchanged('<', Line);
            return TPull::Line;
        }
        FScanned = FBuffer.size();
        if (FBuffer.size() - FLineStart > FOptions.TextCap)
            return TPull::TooLong;
        // Checked before each read: a gdb that keeps writing never lets a read time out.
        if (TClock::now() >= Deadline)
            return TPull::Timeout;
        if (Wakeable && FPauseAsked.load())
            return TPull::Woken;
        // The terminal always, so that the program never waits for us to read; the
        // wake-ups only while the program runs, when they are taken.
        const int Others[] = {FTerminal->Fd(), FWake.Get(), FReadyFd};
        std::size_t Watched = !Wakeable ? 1 : FReadyFd >= 0 ? 3 : 2;
        auto R = FGdb->Read(FBuffer, FErrors, Deadline, std::span<const int>(Others, Watched));
        TakeErrors(false);
        if (R == TChildProcess::TReadResult::Closed)
            return TPull::Closed;
        if (R == TChildProcess::TReadResult::Other) {
            FTerminal->Drain();
            if (Wakeable) {
                std::uint64_t Count = 0;
                [[maybe_unused]] auto N = ::read(FWake.Get(), &Count, sizeof Count);
                if (FPauseAsked.load() || (FReadyFd >= 0 && Readable(FReadyFd)))
                    return TPull::Woken;
            }
        }
    }
}

TMiRecord TGdbSession::Next(TClock::time_point Deadline, const std::string& Waiting) {
    return *NextOrWoken(Deadline, Waiting, false);
}

std::optional<TMiRecord> TGdbSession::NextOrWoken(TClock::time_point Deadline,
                                                  const std::string& Waiting, bool Soft) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    std::string Line;
    for (;;) {
        switch (Pull(Line, Deadline, Soft)) {
        case TPull::Line:
            try {
                TMiRecord R = ParseMiRecord(Line);
                Note(R);
                return R;
            } catch (const EMiSyntaxError& E) {
                NotMi(E);
            }
            break;
        case TPull::TooLong: {
            std::string_view Start = std::string_view(FBuffer).substr(FLineStart, 80);
            Exchanged('#', "a line past the cap began: " + std::string(Start));
            Lost("gdb wrote a line longer than " + SizeText(FOptions.TextCap) + " while " +
                 Waiting);
        }
        case TPull::Closed:
            FGdb->WaitExit(TClock::now() + std::chrono::milliseconds(500));
            Lost("gdb ended while " + Waiting);
        case TPull::Timeout:
            if (Soft)
                return std::nullopt;
            Lost("gdb did not answer within the bound while " + Waiting);
        case TPull::Woken:
            return std::nullopt;
        }
    }
}

TGdbAnswer TGdbSession::Command(const std::string& Command) {
    return std::move(Commands(std::span(&Command, 1)).front());
}

std::vector<TGdbAnswer> TGdbSession::Commands(std::span<const std::string> Commands) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    if (Commands.empty())
        return {};
    const unsigned long First = FToken + 1;
    FToken += Commands.size();
    std::vector<TGdbAnswer> Answers(Commands.size());
    std::vector<bool> Answered(Commands.size(), false);
    std::size_t Sent = 0, Oldest = 0; // the first not sent, the first not answered
    std::size_t InFlight = 0;         // bytes sent and not yet answered
    // Streams belong to the result that follows them: gdb answers one command at a time.
    std::string Console, Log;
    auto Deadline = TClock::now() + FOptions.AnswerBound;
    auto WaitingFor = [&] {
        return "waiting for the answer to '" + Commands[Oldest] + "' (" +
               BoundText(FOptions.AnswerBound) + ")";
    };
    std::string Waiting = WaitingFor();
    while (Oldest < Commands.size()) {
        // As many as the window holds go out in one write.
        std::string Text;
        while (Sent < Commands.size() &&
               (Sent == Oldest || InFlight + Commands[Sent].size() < CommandWindow)) {
            std::string Line = std::to_string(First + Sent) + Commands[Sent];
            Exchanged('>', Line);
            Text += Line + "\n";
            InFlight += Commands[Sent].size();
            ++Sent;
        }
        if (!Text.empty() && !FGdb->Write(Text, Deadline))
            Lost("gdb does not read its commands any more");
        TMiRecord R = Next(Deadline, Waiting);
        if (R.Kind == TMiRecordKind::Console || R.Kind == TMiRecordKind::Log) {
            (R.Kind == TMiRecordKind::Console ? Console : Log) += R.Stream;
            if (Console.size() + Log.size() > FOptions.TextCap)
                Lost("gdb wrote more than " + SizeText(FOptions.TextCap) +
                     " of text in one answer while " + Waiting);
        } else if (R.Kind == TMiRecordKind::ExecAsync && R.Class == "stopped") {
            // The first is the one that counts; a gdb that repeats itself is not kept.
            if (FStops.size() < 16)
                FStops.push_back(std::move(R));
        } else if (R.Kind == TMiRecordKind::Result && R.Token && *R.Token >= First &&
                   *R.Token - First < Commands.size() && !Answered[*R.Token - First]) {
            std::size_t I = *R.Token - First;
            Answered[I] = true;
            InFlight -= Commands[I].size();
            Answers[I].Result = std::move(R);
            Answers[I].Console = std::move(Console);
            Answers[I].Log = std::move(Log);
            Console.clear();
            Log.clear();
            while (Oldest < Commands.size() && Answered[Oldest])
                ++Oldest;
            if (Oldest < Commands.size())
                Waiting = WaitingFor();
            // Each answer has the bound that it would have alone.
            Deadline = TClock::now() + FOptions.AnswerBound;
        }
    }
    return Answers;
}

TStopEvent TGdbSession::RunToStop(const std::string& Command,
                                  std::optional<TClock::time_point> PauseAt) {
    FStops.clear();
    TGdbAnswer A = this->Command(Command);
    // The stop may come before the answer, and an exit before a refusal.
    if (!FStops.empty()) {
        TStopEvent E = StopEventOf(FStops.front());
        FStops.clear();
        return E;
    }
    if (A.Failed()) {
        if (auto Killed = KilledMeanwhile())
            return *Killed;
        throw EDebuggerError(A.Error());
    }
    const std::optional<unsigned long> Token = A.Result.Token;
    const std::string Running = "waiting for the program to stop after '" + Command + "'";
    const std::string Pausing =
        "waiting for the program to stop after its pause (" + BoundText(FOptions.AnswerBound) + ")";
    // Plain time points: never is max().
    TClock::time_point PauseDue = PauseAt.value_or(TClock::time_point::max());
    std::optional<TClock::time_point> PausedAt;
    for (;;) {
        // No bound while it runs; once paused, the stop is an answer like any other.
        auto Deadline = PausedAt ? *PausedAt + FOptions.AnswerBound : PauseDue;
        std::optional<TMiRecord> R = NextOrWoken(Deadline, PausedAt ? Pausing : Running, !PausedAt);
        if (!R) {
            bool Asked = FPauseAsked.exchange(false);
            bool Timed = TClock::now() >= PauseDue;
            if (Timed)
                PauseDue = TClock::time_point::max();
            if ((Asked || Timed) && !PausedAt && FInferiorFd.Get() >= 0) {
                // To the program alone, through its pidfd: what it forked is not
                // gdb's to stop, and SIGINT would end it.
                ::syscall(SYS_pidfd_send_signal, FInferiorFd.Get(), SIGINT, nullptr, 0U);
                Exchanged('#',
                          "the program is paused: SIGINT sent to " + std::to_string(FInferior));
                PausedAt = TClock::now();
            }
            if (FReadyFd >= 0 && FReady && Readable(FReadyFd))
                FReady();
            continue;
        }
        if (R->Kind == TMiRecordKind::ExecAsync && R->Class == "stopped")
            return StopEventOf(*R);
        // The run was answered, then given up: the program had gone meanwhile.
        if (R->Kind == TMiRecordKind::Result && R->Token == Token && R->Class == "error") {
            if (auto Killed = KilledMeanwhile())
                return *Killed;
            throw EDebuggerError(R->Results.Get("msg"));
        }
    }
}

std::optional<TStopEvent> TGdbSession::KilledMeanwhile() {
    // Its pidfd reads once it has exited; gdb has not noticed, since it was stopped.
    if (FInferiorFd.Get() < 0 || !Readable(FInferiorFd.Get()))
        return std::nullopt;
    TStopEvent E;
    E.Reason = TStopEvent::TReason::Exited;
    if (auto Status = ExitStatusOf(FInferior)) {
        if (WIFSIGNALED(*Status)) {
            E.Signal = SignalName(WTERMSIG(*Status));
            E.Meaning = ::strsignal(WTERMSIG(*Status));
        } else {
            E.ExitCode = WEXITSTATUS(*Status);
        }
    }
    Exchanged('#', "the program " + std::to_string(FInferior) + " has gone meanwhile");
    // gdb forgets it (and reaps it) now, as it would have at its exit.
    Command("-interpreter-exec console kill");
    FInferiorFd.Reset();
    FInferior = 0;
    FTerminal->ProgramEnded();
    return E;
}

void TGdbSession::Pause() noexcept {
    FPauseAsked.store(true);
    std::uint64_t One = 1;
    [[maybe_unused]] auto N = ::write(FWake.Get(), &One, sizeof One);
}

void TGdbSession::ForgetPause() noexcept {
    FPauseAsked.store(false);
    std::uint64_t Count = 0;
    [[maybe_unused]] auto N = ::read(FWake.Get(), &Count, sizeof Count);
}

void TGdbSession::WhileRunning(int Fd, std::function<void()> Ready) {
    FReadyFd = Fd;
    FReady = std::move(Ready);
}

void TGdbSession::Close() {
    if (!FGdb)
        return;
    std::string Exit = std::to_string(++FToken) + "-gdb-exit";
    Exchanged('>', Exit);
    if (FGdb->Write(Exit + "\n", TClock::now() + FOptions.ExitBound)) {
        // gdb kills its debuggee on the way out; what it says meanwhile is read as any
        // answer is, within the bound and the cap.
        auto Deadline = TClock::now() + FOptions.ExitBound;
        std::string Line;
        while (Pull(Line, Deadline) == TPull::Line) {
            try {
                Note(ParseMiRecord(Line));
            } catch (const EMiSyntaxError& E) {
                NotMi(E);
            }
        }
        FGdb->WaitExit(TClock::now() + std::chrono::milliseconds(200));
    }
    FGdb->Terminate(std::chrono::milliseconds(200));
    TakeErrors(true);
    FGdb.reset();
    // gdb ends the program alone; what the program forked is ended here.
    EndInferior();
}

} // namespace Debugger
