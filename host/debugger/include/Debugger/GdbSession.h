#pragma once
// One gdb under our control: gdb --interpreter=mi on pipes, numbered commands, a
// bounded wait for every answer and every stop. gdb and its debuggee are ended, by
// pid, when the session closes, whatever happened before.

#include <Debugger/ChildProcess.h>
#include <Debugger/GdbMi.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// What the debugger cannot do, in words for the user.
class EDebuggerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TGdbOptions {
    std::string GdbPath = "gdb";
    // The longest wait for an answer to a command, and for a running program to stop.
    std::chrono::milliseconds AnswerBound{10'000};
    std::chrono::milliseconds RunBound{30'000};
    // How long gdb has to leave after -gdb-exit before it is ended.
    std::chrono::milliseconds ExitBound{1'000};
};

// Where and why the program stopped.
struct TStopEvent {
    enum class TReason { Breakpoint, Step, Signal, Exited, Other };
    TReason Reason = TReason::Other;
    std::string File;     // as the debug information names it
    std::string FullName; // its path
    int Line = 0;
    std::string Function;
    std::string Signal;  // "SIGSEGV"
    std::string Meaning; // "Segmentation fault"
    int ExitCode = 0;
};

struct TGdbAnswer {
    TMiRecord Result;    // ^done, ^error, ^running, ^exit
    std::string Console; // the console stream written while answering
    bool Failed() const { return Result.Class == "error"; }
    std::string Error() const { return Result.Results.Get("msg"); }
};

class TGdbSession {
public:
    // Starts gdb for Program (none yet when empty: -file-exec-and-symbols names it
    // later); its output goes to OutputFile, not into the protocol.
    TGdbSession(TGdbOptions Options, const std::string& Program,
                const std::vector<std::string>& Arguments, const std::string& OutputFile);
    ~TGdbSession();
    TGdbSession(const TGdbSession&) = delete;
    TGdbSession& operator=(const TGdbSession&) = delete;

    // Sends an MI command and waits for its result record.
    TGdbAnswer Command(const std::string& Command);
    // Runs an execution command (-exec-run, -exec-next, ...) and waits for the stop.
    TStopEvent RunToStop(const std::string& Command);
    // -gdb-exit, then gdb and the debuggee are ended after the bound. Idempotent.
    void Close();

    bool Running() const { return FGdb != nullptr; }
    bool ProgramRunning() const { return FInferior > 0; }
    // The processes this session started that may still exist (gdb, its debuggee).
    std::vector<pid_t> Pids() const;

private:
    [[noreturn]] void Lost(const std::string& What);
    // The next record from gdb, waiting until Deadline.
    TMiRecord Next(std::chrono::steady_clock::time_point Deadline, const std::string& Waiting);
    void Note(const TMiRecord& R);
    void EndInferior();

    TGdbOptions FOptions;
    std::unique_ptr<TChildProcess> FGdb;
    std::string FBuffer;
    std::string FErrors;
    unsigned long FToken = 0;
    pid_t FInferior = 0;
    std::deque<TMiRecord> FStops; // *stopped records that came before they were waited for
};

TStopEvent StopEventOf(const TMiRecord& Stopped);

} // namespace Debugger

#pragma GCC visibility pop
