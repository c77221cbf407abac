#pragma once
// A child process on pipes, started without a shell and never outliving its owner:
// the destructor ends it (and its process group) by pid and reaps it. A group is
// signalled only while its leader is ours and not yet reaped, so that its number is
// never another's by then; a process that is not our child is signalled through a
// pidfd, never by its number.
//
// The library leaves every signal's disposition to the program: a write to a child
// that has gone is an error here whatever the program does with SIGPIPE.

#include <chrono>
#include <csignal>
#include <memory>
#include <span>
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

// A process group that EndChildGroupsNow ends, for as long as this object lives. With a
// Session, the group is one that we do not lead (a debuggee's): its members are found
// in /proc and each is signalled through a pidfd. Without, it is the group of our child
// Group, not yet reaped, signalled by its number.
class TEndOnSignal {
public:
    TEndOnSignal(pid_t Group, pid_t Session, int Signal);
    ~TEndOnSignal();
    TEndOnSignal(const TEndOnSignal&) = delete;
    TEndOnSignal& operator=(const TEndOnSignal&) = delete;

private:
    int FSlot = -1; // our place in the table, or -1 when it was full
};

// Ends every group registered by a TEndOnSignal now (the debuggees' groups first), with
// async-signal-safe calls only: for a program's handler of a signal that ends it,
// which no destructor outlives.
void EndChildGroupsNow() noexcept;

// Sends Signal to every process of process group Group in session Session, each
// through a pidfd taken after it was seen there, so that a process that merely got a
// reused number is never hit; then waits, bounded, for them to exit, and repeats for
// what they forked meanwhile. Async-signal-safe. Returns how many it signalled.
int EndProcessGroupNow(pid_t Group, pid_t Session, int Signal) noexcept;
// The process group and session of Pid, from /proc; false when there is no such process.
bool ProcessGroupOf(pid_t Pid, pid_t& Group, pid_t& Session);

class TChildProcess {
public:
    // Starts Argv[0] (looked up on PATH when it has no '/') with Argv as its
    // arguments, its standard input, output and error on pipes (error merged into
    // output when MergeErrors). The child leads a process group of its own, so that
    // whatever it starts is ended with it, and gets DeathSignal when the thread that
    // started it ends, so when this process dies (SIGTERM for a child that ends what
    // it started itself, as gdb does): start children from a thread that lives as long.
    // EndChildGroupsNow sends DeathSignal to the group, then SIGKILL after a bounded wait.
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
    enum class TReadResult { Data, Timeout, Closed, Other };
    // Appends what the child has written to its output (and its error, to Errors)
    // until something arrives on either, the output is closed or Deadline passes. One
    // call appends a few KiB at most, so that the caller bounds what it keeps. Other:
    // nothing came, but one of Others (the caller's, left unread) is readable.
    TReadResult Read(std::string& Output, std::string& Errors, TDeadline Deadline,
                     std::span<const int> Others = {});
    // Reads everything until the output is closed or Deadline passes.
    TReadResult ReadAll(std::string& Output, std::string& Errors, TDeadline Deadline);
    // Appends what is left on the error stream, until it is closed, Deadline passes or
    // Errors has grown by MaxBytes.
    void ReadErrors(std::string& Errors, TDeadline Deadline, std::size_t MaxBytes);

    // True once the child has exited (it is reaped then, and what it left in its group
    // is ended first), or when it can no longer be waited for (see ExitStatus); never
    // blocks.
    bool Exited();
    // Waits for the exit until Deadline; true when it exited.
    bool WaitExit(TDeadline Deadline);
    // The exit code, or 128 + the signal's number; -1 while running. Raises
    // EChildProcessError when the exit could not be learnt: the child was reaped by
    // another (ECHILD, as when SIGCHLD is ignored), so no status is known.
    int ExitStatus() const;
    // The signal that ended the child, or 0. Raises as ExitStatus does.
    int TermSignal() const;

    // SIGTERM to the child's process group, SIGKILL after Grace if it has not exited
    // by then; reaped either way. Runs once.
    void Terminate(std::chrono::milliseconds Grace = std::chrono::milliseconds(500));

private:
    void CheckStatus() const;
    void CloseInput();

    std::string FName; // Argv[0], for messages
    pid_t FPid = -1;
    int FInput = -1; // our ends of the pipes
    int FOutput = -1;
    int FErrors = -1;
    int FStatus = -1;
    int FSignal = 0;
    int FWaitError = 0; // errno of a wait that failed: the status is unknown
    bool FReaped = false;
    std::unique_ptr<TEndOnSignal> FEndOnSignal; // while the group is ours to signal
};

// The kernel's name for a signal ("SIGSEGV"), or "signal N".
std::string SignalName(int Signal);
// A bound in seconds for a message: "10 s", "0.3 s".
std::string BoundText(std::chrono::milliseconds Bound);

} // namespace Debugger

#pragma GCC visibility pop
