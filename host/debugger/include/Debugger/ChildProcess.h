#pragma once
// A child process on pipes, started without a shell and never outliving its owner:
// the destructor ends it (and its process group) by pid and reaps it.

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

class EChildProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TDeadline = std::chrono::steady_clock::time_point;

class TChildProcess {
public:
    // Starts Argv[0] (looked up on PATH when it has no '/') with Argv as its
    // arguments, its standard input, output and error on pipes (error merged into
    // output when MergeErrors). The child leads a process group of its own, so that
    // whatever it starts is ended with it, and gets DeathSignal when the thread that
    // started it ends, so when this process dies (SIGTERM for a child that ends what
    // it started itself, as gdb does): start children from a thread that lives as long.
    // Raises EChildProcessError when the program cannot be started.
    explicit TChildProcess(const std::vector<std::string>& Argv, bool MergeErrors = false,
                           int DeathSignal = SIGKILL);
    // Ends the child (Terminate) if it is still running.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }

    // Writes all of Text to the child's input; false when the child no longer reads or
    // has not taken it all by Deadline.
    bool Write(std::string_view Text, TDeadline Deadline);
    enum class TReadResult { Data, Timeout, Closed };
    // Appends what the child has written to its output (and its error, to Errors)
    // until something arrives, the output is closed or Deadline passes.
    TReadResult Read(std::string& Output, std::string& Errors, TDeadline Deadline);
    // Reads everything until the output is closed or Deadline passes.
    TReadResult ReadAll(std::string& Output, std::string& Errors, TDeadline Deadline);

    // True once the child has exited (it is reaped then); never blocks.
    bool Exited();
    // Waits for the exit until Deadline; true when it exited.
    bool WaitExit(TDeadline Deadline);
    // The exit code, or 128 + the signal's number; -1 while running.
    int ExitStatus() const { return FStatus; }
    // The signal that ended the child, or 0.
    int TermSignal() const { return FSignal; }

    // SIGTERM to the child's process group, SIGKILL after Grace if it has not exited
    // by then; reaped either way; then SIGKILL to what is left of the group. Runs once.
    void Terminate(std::chrono::milliseconds Grace = std::chrono::milliseconds(500));

private:
    void Reaped(int WaitStatus);
    void CloseInput();

    pid_t FPid = -1;
    int FInput = -1; // our ends of the pipes
    int FOutput = -1;
    int FErrors = -1;
    int FStatus = -1;
    int FSignal = 0;
    bool FReaped = false;
    bool FGroupEnded = false; // Terminate has run to its end
};

// The kernel's name for a signal ("SIGSEGV"), or "signal N".
std::string SignalName(int Signal);
// A bound in seconds for a message: "10 s", "0.3 s".
std::string BoundText(std::chrono::milliseconds Bound);

} // namespace Debugger

#pragma GCC visibility pop
