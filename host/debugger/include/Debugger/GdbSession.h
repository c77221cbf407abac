#pragma once
// One gdb under our control: gdb --interpreter=mi on pipes, numbered commands, a
// bounded wait for every answer and every stop. gdb and its debuggee are ended, by
// pid, when the session closes, whatever happened before.

#include <Debugger/ChildProcess.h>
#include <Debugger/GdbMi.h>
#include <Debugger/ProgramTerminal.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// What the debugger cannot do, in words for the user.
class EDebuggerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the environment variable LUMIVEX_MI_LOG names, or nothing.
std::string MiLogFromEnvironment();
// lumivex-exec beside the engine's library, or nothing when it is not there.
std::string DefaultLauncher();
// An argument as the launcher reads it: in single quotes, a quote and a '!' outside them.
std::string LauncherWord(std::string_view Argument);

struct TGdbOptions {
    std::string GdbPath = "gdb";
    // The longest wait for an answer to a command, and for a paused program to stop. A
    // running program itself runs as long as it likes.
    std::chrono::milliseconds AnswerBound{10'000};
    // How long gdb has to leave after -gdb-exit before it is ended.
    std::chrono::milliseconds ExitBound{1'000};
    // The longest line gdb may write, and the most stream text one answer may gather:
    // past it the session ends with an error instead of growing without end.
    std::size_t TextCap = std::size_t(32) << 20;
    // A file that every command sent and every line received are appended to, in the
    // transcript's form (TGdbSession::Transcript), for a user who reports a problem;
    // empty for none.
    std::string LogFile = MiLogFromEnvironment();
    // The program gdb starts the debuggee through when an argument holds a blank or is
    // empty (lumivex-exec, beside the engine's library); without it such arguments are
    // refused, as gdb without a shell would split them.
    std::string Launcher = DefaultLauncher();
};

// Where and why the program stopped. File, Line and Function name the place the user
// sees: for an exception, a run-time error or a stop outside the program's code, the
// program's own line nearest to it, in the frame at level Frame.
struct TStopEvent {
    enum class TReason { Breakpoint, Step, Signal, Exception, RunError, Paused, Exited, Other };
    TReason Reason = TReason::Other;
    std::string File;     // as the debug information names it
    std::string FullName; // its path
    int Line = 0;
    std::string Function;
    int Frame = 0;
    std::string Address; // the stopped code's, as gdb writes it ("0x00000000004010ca")
    int Breakpoint = 0;  // the number of the breakpoint hit
    std::string Signal;  // "SIGSEGV"; for an exit, the signal that ended the program
    std::string Meaning; // "Segmentation fault"
    int ExitCode = 0;
    std::string ExceptionClass; // "EDivByZero", as the program spells it
    // Its message; none for an object that is no Exception.
    std::optional<std::string> ExceptionMessage;
    int RunError = 0; // the run-time error's number
};

struct TGdbAnswer {
    TMiRecord Result;    // ^done, ^error, ^running, ^exit
    std::string Console; // the console stream written while answering
    std::string Log;     // the log stream: gdb's own messages, its warnings among them
    bool Failed() const { return Result.Class == "error"; }
    std::string Error() const { return Result.Results.Get("msg"); }
};

// Sends one MI command to gdb and returns its answer.
using TGdbCommand = std::function<TGdbAnswer(const std::string& Command)>;

class TGdbSession {
public:
    // Starts gdb for Program (none yet when empty: -file-exec-and-symbols names it
    // later); the program runs on Terminal (which must outlive the session), its output
    // kept out of the protocol and read whenever the session waits. Raises
    // EDebuggerError when gdb cannot start, refuses the settings, or the log file
    // cannot be written.
    TGdbSession(TGdbOptions Options, const std::string& Program,
                const std::vector<std::string>& Arguments, TProgramTerminal& Terminal);
    ~TGdbSession();
    TGdbSession(const TGdbSession&) = delete;
    TGdbSession& operator=(const TGdbSession&) = delete;

    // Sends an MI command and waits for its result record.
    TGdbAnswer Command(const std::string& Command);
    // Sends the commands without waiting between them and gives their answers in their
    // order, matched by token; gdb answers each as if it came alone. A command that
    // fails has its error as its answer; a *stopped record meanwhile is kept as by
    // Command. Each answer has the bound of one; gdb lost at any point raises
    // EDebuggerError for the whole batch, as for one command.
    std::vector<TGdbAnswer> Commands(std::span<const std::string> Commands);
    // Runs an execution command (-exec-run, -exec-next, ...) and waits for the stop, for
    // as long as the program runs; at PauseAt, or once Pause is called, the program is
    // paused, and its stop must come within the answer bound. A program that was
    // killed while it was stopped gives its exit as the stop.
    TStopEvent RunToStop(const std::string& Command,
                         std::optional<std::chrono::steady_clock::time_point> PauseAt = {});
    // Asks that the running program pause: SIGINT, as a console's Ctrl-C, sent by the
    // thread that waits for its stop. From any thread, or a signal handler; a request
    // that no run takes stays until the next (ForgetPause).
    void Pause() noexcept;
    void ForgetPause() noexcept;
    // While RunToStop waits, Ready is called on its thread whenever Fd is readable (a
    // front end's requests, its signal's self-pipe): it may Pause. -1 for none.
    void WhileRunning(int Fd, std::function<void()> Ready);
    TProgramTerminal& Terminal() { return *FTerminal; }
    // -gdb-exit, then gdb is ended after the bound, and the program's process group
    // (the program and whatever it forked) with it. Idempotent.
    void Close();

    bool Running() const { return FGdb != nullptr; }
    bool ProgramRunning() const { return FInferior > 0; }
    // The processes this session started that may still exist (gdb, its debuggee).
    std::vector<pid_t> Pids() const;

    // The last lines exchanged with gdb, oldest first, each in the form that the log
    // file holds and the tests' scripted gdb reads: "> " and a command as sent, with
    // its token; "< " and a line of gdb's output; "! " and a line of its standard
    // error; "# " and a note (a line that is not MI and why, the session's end). A
    // line is cut at TranscriptLineCap bytes here (the log holds it whole).
    const std::deque<std::string>& Transcript() const { return FTranscript; }
    // The transcript, a line each.
    std::string TranscriptText() const;
    static constexpr std::size_t TranscriptLines = 200;
    static constexpr std::size_t TranscriptLineCap = 1024;
    // The most bytes of commands sent and not yet answered: well below a pipe's
    // capacity, so that writing never waits on a gdb that waits for its output to be
    // read. A longer command goes alone.
    static constexpr std::size_t CommandWindow = 16 << 10;

private:
    // A descriptor that is closed with its holder.
    class TFd {
    public:
        TFd() = default;
        ~TFd() { Reset(); }
        TFd(const TFd&) = delete;
        TFd& operator=(const TFd&) = delete;
        int Get() const { return FFd; }
        void Reset(int Fd = -1);

    private:
        int FFd = -1;
    };
    enum class TPull { Line, Timeout, Closed, TooLong, Woken };

    [[noreturn]] void Lost(const std::string& What);
    // The next line of gdb's output, waiting until Deadline, or until a pause is asked or
    // the front end's descriptor is ready when Wakeable. The program's output is taken
    // meanwhile.
    TPull Pull(std::string& Line, std::chrono::steady_clock::time_point Deadline,
               bool Wakeable = false);
    // The next record from gdb, waiting until Deadline.
    TMiRecord Next(std::chrono::steady_clock::time_point Deadline, const std::string& Waiting);
    // The same, or nothing when woken first or, with a Soft deadline, once it passes.
    std::optional<TMiRecord> NextOrWoken(std::chrono::steady_clock::time_point Deadline,
                                         const std::string& Waiting, bool Soft);
    // After a run command failed: the program's exit when it had been killed meanwhile.
    std::optional<TStopEvent> KilledMeanwhile();
    void Note(const TMiRecord& R);
    void NotMi(const EMiSyntaxError& E);
    void Exchanged(char Kind, std::string_view Text);
    // Complete lines of gdb's standard error into the transcript; with All, the rest too.
    void TakeErrors(bool All);
    void InferiorStarted(pid_t Pid);
    void EndInferior();

    TGdbOptions FOptions;
    std::unique_ptr<TChildProcess> FGdb;
    std::string FBuffer;                // gdb's output not yet taken as lines
    std::size_t FLineStart = 0;         // where the next line begins in it
    std::size_t FScanned = 0;           // how far it is known to hold no line end
    std::string FErrors;                // gdb's standard error not yet taken as lines
    std::deque<std::string> FErrorTail; // its last lines, for the message when gdb is lost
    std::deque<std::string> FTranscript;
    TFd FLog;
    unsigned long FToken = 0;
    pid_t FInferior = 0;
    TFd FInferiorFd;          // a pidfd: the debuggee is gdb's child, and gdb may reap it any time
    pid_t FInferiorGroup = 0; // the debuggee's process group and session, while ours to end
    pid_t FInferiorSession = 0;
    std::unique_ptr<TEndOnSignal> FInferiorAtSignal;
    std::deque<TMiRecord> FStops; // *stopped records that came before they were waited for
    TProgramTerminal* FTerminal;  // the starter's, which outlives the session
    TFd FWake;                    // an eventfd that Pause writes to, for the wait to wake
    std::atomic<bool> FPauseAsked = false;
    int FReadyFd = -1;
    std::function<void()> FReady;
};

TStopEvent StopEventOf(const TMiRecord& Stopped);

} // namespace Debugger

#pragma GCC visibility pop
