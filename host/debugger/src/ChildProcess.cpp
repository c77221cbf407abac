#include <Debugger/ChildProcess.h>

#include "DirectoryEntries.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Debugger {

namespace {

void CloseFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

struct TPipe {
    int Fd[2] = {-1, -1};
    TPipe() {
        if (::pipe2(Fd, O_CLOEXEC) != 0)
            throw EChildProcessError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    ~TPipe() {
        CloseFd(Fd[0]);
        CloseFd(Fd[1]);
    }
    int Take(int End) {
        int R = Fd[End];
        Fd[End] = -1;
        return R;
    }
};

int MillisecondsUntil(TDeadline Deadline) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    return Left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(Left.count(), 60'000));
}

// A write to a child that has gone raises SIGPIPE for the writing thread. It is blocked
// around the write and, when the write raised it, taken: the program's own choice for
// SIGPIPE (its default, to end it) stays for its own output.
class TSigPipeBlocked {
public:
    TSigPipeBlocked() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
        sigset_t Pending;
        sigemptyset(&Pending);
        ::sigpending(&Pending);
        FWasPending = sigismember(&Pending, SIGPIPE) == 1;
    }
    ~TSigPipeBlocked() {
        if (FRaised && !FWasPending) {
            timespec Zero = {};
            int R;
            do
                R = ::sigtimedwait(&FPipe, nullptr, &Zero);
            while (R < 0 && errno == EINTR);
        }
        ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TSigPipeBlocked(const TSigPipeBlocked&) = delete;
    TSigPipeBlocked& operator=(const TSigPipeBlocked&) = delete;
    void Raised() { FRaised = true; }

private:
    sigset_t FPipe;
    sigset_t FOld;
    bool FWasPending = false;
    bool FRaised = false;
};

// ---- Process groups, async-signal-safe ---------------------------------------------

long long MonotonicMilliseconds() noexcept {
    timespec Now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<long long>(Now.tv_sec) * 1000 + Now.tv_nsec / 1'000'000;
}

// Digits of a pid, without an allocation.
bool ReadPid(const char* Text, pid_t& Pid) noexcept {
    long long N = 0;
    if (*Text == '\0')
        return false;
    for (; *Text != '\0'; ++Text) {
        if (*Text < '0' || *Text > '9' || N > 100'000'000)
            return false;
        N = N * 10 + (*Text - '0');
    }
    Pid = static_cast<pid_t>(N);
    return N > 0;
}

struct TStat {
    char State = 0;
    pid_t Group = 0;
    pid_t Session = 0;
};

// "pid (name) state ppid pgrp session ...": the name may hold anything, so the fields
// are read after its last ')'. No allocation, for a signal handler.
bool ReadStat(pid_t Pid, TStat& Stat) noexcept {
    char Path[32] = "/proc/";
    char Digits[16];
    int N = 0;
    for (pid_t P = Pid; P > 0 && N < 15; P /= 10)
        Digits[N++] = static_cast<char>('0' + P % 10);
    int At = 6;
    while (N > 0)
        Path[At++] = Digits[--N];
    for (const char* Tail = "/stat"; *Tail != '\0';)
        Path[At++] = *Tail++;
    Path[At] = '\0';
    int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    char Buffer[512];
    ssize_t Got = ::read(Fd, Buffer, sizeof Buffer - 1);
    ::close(Fd);
    if (Got <= 0)
        return false;
    Buffer[Got] = '\0';
    const char* Close = nullptr;
    for (ssize_t I = 0; I < Got; ++I)
        if (Buffer[I] == ')')
            Close = Buffer + I;
    if (Close == nullptr || Close[1] != ' ' || Close[2] == '\0')
        return false;
    const char* P = Close + 2;
    Stat.State = *P++;
    long long Fields[3] = {0, 0, 0}; // ppid, pgrp, session
    for (long long& F : Fields) {
        if (*P++ != ' ')
            return false;
        bool Negative = *P == '-';
        if (Negative)
            ++P;
        if (*P < '0' || *P > '9')
            return false;
        while (*P >= '0' && *P <= '9')
            F = F * 10 + (*P++ - '0');
        if (Negative)
            F = -F;
    }
    Stat.Group = static_cast<pid_t>(Fields[1]);
    Stat.Session = static_cast<pid_t>(Fields[2]);
    return true;
}

bool InGroup(pid_t Pid, pid_t Group, pid_t Session) noexcept {
    TStat Stat;
    // A zombie is dead already; only whoever waits for it can take it away.
    return ReadStat(Pid, Stat) && Stat.Group == Group && Stat.Session == Session &&
           Stat.State != 'Z' && Stat.State != 'X';
}

int PidFdOpen(pid_t Pid) noexcept {
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
}

bool PidFdSignal(int Fd, int Signal) noexcept {
    return ::syscall(SYS_pidfd_send_signal, Fd, Signal, nullptr, 0U) == 0;
}

// One pass over /proc: every member of the group signalled through a pidfd, which is
// kept in Waits (up to Capacity) for the caller to wait on. Returns how many.
int SignalGroupMembers(pid_t Group, pid_t Session, int Signal, int* Waits, int Capacity,
                       int& Waiting) noexcept {
    int Dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0)
        return 0;
    const pid_t Self = ::getpid();
    int Signalled = 0;
    ForEachDirectoryEntryNow(Dir, [&](const char* Name) {
        pid_t Pid = 0;
        if (!ReadPid(Name, Pid) || Pid == Self || !InGroup(Pid, Group, Session))
            return;
        // Seen in the group, then held by a pidfd and seen there again: the pidfd is
        // of that member, and a signal through it reaches no other process.
        int Fd = PidFdOpen(Pid);
        if (Fd < 0)
            return;
        if (InGroup(Pid, Group, Session) && PidFdSignal(Fd, Signal)) {
            ++Signalled;
            if (Waiting < Capacity) {
                Waits[Waiting++] = Fd;
                return;
            }
        }
        ::close(Fd);
    });
    ::close(Dir);
    return Signalled;
}

// Waits, bounded by Until (MonotonicMilliseconds), for the process of pidfd Fd to exit.
void AwaitExitNow(int Fd, long long Until) noexcept {
    pollfd P = {Fd, POLLIN, 0};
    for (;;) {
        long long Left = Until - MonotonicMilliseconds();
        int R = ::poll(&P, 1, Left > 0 ? static_cast<int>(Left) : 0);
        if (!(R < 0 && errno == EINTR))
            return;
    }
}

// A group we lead whose leader is not reaped yet, so its number is still ours: Signal
// first (gdb ends what it started on SIGTERM), then SIGKILL once the leader has gone or
// after a bounded wait. A gdb caught starting its program, waiting in vfork for a child
// that stopped on the terminal's hang-up, never takes SIGTERM and would stay for ever.
void EndOwnGroupNow(pid_t Group, int Signal) noexcept {
    int Fd = PidFdOpen(Group);
    ::kill(-Group, Signal);
    if (Signal == SIGKILL)
        return;
    if (Fd >= 0) {
        AwaitExitNow(Fd, MonotonicMilliseconds() + 500);
        ::close(Fd);
    }
    ::kill(-Group, SIGKILL);
}

} // namespace

// ---- Groups ended at a signal ------------------------------------------------------

namespace {

struct TEndSlot {
    std::atomic<int> State{0}; // 0 free, 1 being written, 2 live
    std::atomic<pid_t> Group{0};
    std::atomic<pid_t> Session{0};
    std::atomic<int> Signal{0};
};
constexpr int MaxEndSlots = 64;
TEndSlot EndSlots[MaxEndSlots];

} // namespace

TEndOnSignal::TEndOnSignal(pid_t Group, pid_t Session, int Signal) {
    for (int I = 0; I < MaxEndSlots && FSlot < 0; ++I) {
        int Free = 0;
        if (!EndSlots[I].State.compare_exchange_strong(Free, 1))
            continue;
        EndSlots[I].Group.store(Group);
        EndSlots[I].Session.store(Session);
        EndSlots[I].Signal.store(Signal);
        EndSlots[I].State.store(2);
        FSlot = I;
    }
}

TEndOnSignal::~TEndOnSignal() {
    if (FSlot >= 0)
        EndSlots[FSlot].State.store(0);
}

void EndChildGroupsNow() noexcept {
    // The debuggees first: gdb, ended next, would otherwise leave what they forked.
    for (bool Debuggees : {true, false}) {
        for (auto& Slot : EndSlots) {
            if (Slot.State.load() != 2)
                continue;
            pid_t Group = Slot.Group.load();
            pid_t Session = Slot.Session.load();
            if (Debuggees && Session != 0)
                EndProcessGroupNow(Group, Session, Slot.Signal.load());
            else if (!Debuggees && Session == 0)
                EndOwnGroupNow(Group, Slot.Signal.load());
        }
    }
}

int EndProcessGroupNow(pid_t Group, pid_t Session, int Signal) noexcept {
    // Never our own group: that would end us.
    if (Group <= 1 || Group == ::getpgrp())
        return 0;
    int Total = 0;
    // A member may fork while it is ended: the next pass finds what it started.
    for (int Pass = 0; Pass < 4; ++Pass) {
        constexpr int Capacity = 64;
        int Waits[Capacity];
        int Waiting = 0;
        int Signalled = SignalGroupMembers(Group, Session, Signal, Waits, Capacity, Waiting);
        Total += Signalled;
        // Each exit waited for, 500 ms in all.
        const long long Until = MonotonicMilliseconds() + 500;
        for (int I = 0; I < Waiting; ++I) {
            AwaitExitNow(Waits[I], Until);
            ::close(Waits[I]);
        }
        if (Signalled == 0)
            break;
    }
    return Total;
}

bool ProcessGroupOf(pid_t Pid, pid_t& Group, pid_t& Session) {
    TStat Stat;
    if (!ReadStat(Pid, Stat))
        return false;
    Group = Stat.Group;
    Session = Stat.Session;
    return true;
}

std::string BoundText(std::chrono::milliseconds Bound) {
    auto Ms = Bound.count();
    std::string R = std::to_string(Ms / 1000);
    if (Ms % 1000 != 0) {
        std::string Frac = std::to_string(1000 + Ms % 1000).substr(1);
        while (Frac.back() == '0')
            Frac.pop_back();
        R += "." + Frac;
    }
    return R + " s";
}

std::string SignalName(int Signal) {
    const char* Abbrev = ::sigabbrev_np(Signal);
    return Abbrev != nullptr ? std::string("SIG") + Abbrev
                             : std::string("signal ") + std::to_string(Signal);
}

TChildProcess::TChildProcess(const std::vector<std::string>& Argv, bool MergeErrors,
                             int DeathSignal) {
    if (Argv.empty() || Argv[0].empty())
        throw EChildProcessError("no program to start");
    FName = Argv[0];
    TPipe In, Out, Err, Exec;
    std::vector<char*> Args;
    for (const auto& A : Argv)
        Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    pid_t Parent = ::getpid();

    FPid = ::fork();
    if (FPid < 0)
        throw EChildProcessError(std::string("cannot start ") + Argv[0] + ": " +
                                 std::strerror(errno));
    if (FPid == 0) {
        // Only async-signal-safe calls until exec. Our handlers are not the child's:
        // one caught here would act for us (remove our folders); what we ignore stays
        // ignored, as exec would keep it.
        for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction Old = {};
            if (::sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN)
                ::signal(Signal, SIG_DFL);
        }
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, DeathSignal);
        if (::getppid() != Parent)
            ::_exit(127);
        // A pipe may have taken a standard descriptor that we run without (our input
        // closed): dup2 onto itself would keep its close-on-exec flag, so it is cleared.
        auto Place = [](int From, int To) {
            if (From == To)
                ::fcntl(To, F_SETFD, 0);
            else
                ::dup2(From, To);
        };
        Place(In.Fd[0], 0);
        Place(Out.Fd[1], 1);
        Place(MergeErrors ? Out.Fd[1] : Err.Fd[1], 2);
        // Whatever we do with SIGPIPE, the program starts with its default.
        ::signal(SIGPIPE, SIG_DFL);
        // Nothing of ours leaks into the child; the exec-error pipe closes on exec.
        unsigned Keep = static_cast<unsigned>(Exec.Fd[1]);
        if (Keep > 3)
            ::syscall(SYS_close_range, 3U, Keep - 1, 0U);
        ::syscall(SYS_close_range, Keep + 1, ~0U, 0U);
        ::execvp(Args[0], Args.data());
        int E = errno;
        [[maybe_unused]] auto W = ::write(Exec.Fd[1], &E, sizeof E);
        ::_exit(127);
    }
    CloseFd(Exec.Fd[1]);
    int ExecError = 0;
    ssize_t N;
    do
        N = ::read(Exec.Fd[0], &ExecError, sizeof ExecError);
    while (N < 0 && errno == EINTR);
    if (N == sizeof ExecError) {
        int Status = 0;
        ::waitpid(FPid, &Status, 0);
        FPid = -1;
        throw EChildProcessError("cannot start " + Argv[0] + ": " + std::strerror(ExecError));
    }
    FEndOnSignal = std::make_unique<TEndOnSignal>(FPid, 0, DeathSignal);
    FInput = In.Take(1);
    FOutput = Out.Take(0);
    FErrors = MergeErrors ? -1 : Err.Take(0);
    for (int Fd : {FInput, FOutput, FErrors})
        if (Fd >= 0)
            ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

TChildProcess::~TChildProcess() {
    Terminate();
    CloseInput();
    CloseFd(FOutput);
    CloseFd(FErrors);
}

void TChildProcess::CloseInput() {
    CloseFd(FInput);
}

bool TChildProcess::Write(std::string_view Text, TDeadline Deadline) {
    TSigPipeBlocked Blocked;
    while (!Text.empty() && FInput >= 0) {
        ssize_t N = ::write(FInput, Text.data(), Text.size());
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && errno == EAGAIN) {
            // A child that does not read fills the pipe: we wait for room, bounded.
            pollfd Fd = {FInput, POLLOUT, 0};
            int R = ::poll(&Fd, 1, MillisecondsUntil(Deadline));
            if (R == 0 || (R < 0 && errno != EINTR))
                return false;
            continue;
        }
        if (N < 0 && errno == EPIPE)
            Blocked.Raised();
        if (N <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(N));
    }
    return Text.empty();
}

TChildProcess::TReadResult TChildProcess::Read(std::string& Output, std::string& Errors,
                                               TDeadline Deadline, std::span<const int> Others) {
    for (;;) {
        if (FOutput < 0)
            return TReadResult::Closed;
        constexpr std::size_t MaxOthers = 4;
        pollfd Fds[2 + MaxOthers] = {{FOutput, POLLIN, 0}, {FErrors, POLLIN, 0}};
        std::size_t Count = 2;
        for (std::size_t I = 0; I < Others.size() && I < MaxOthers; ++I)
            Fds[Count++] = {Others[I], POLLIN, 0};
        int R = ::poll(Fds, static_cast<nfds_t>(Count), MillisecondsUntil(Deadline));
        if (R < 0 && errno == EINTR)
            continue;
        if (R <= 0)
            return TReadResult::Timeout;
        bool Got = false;
        char Buffer[4096];
        for (int I = 0; I < 2; ++I) {
            if (Fds[I].revents == 0)
                continue;
            int& Fd = I == 0 ? FOutput : FErrors;
            ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
            if (N > 0) {
                (I == 0 ? Output : Errors).append(Buffer, static_cast<std::size_t>(N));
                Got = true;
            } else if (N == 0 || (errno != EAGAIN && errno != EINTR)) {
                CloseFd(Fd);
            }
        }
        if (Got)
            return TReadResult::Data;
        if (FOutput < 0)
            return TReadResult::Closed;
        for (std::size_t I = 2; I < Count; ++I)
            if (Fds[I].revents != 0)
                return TReadResult::Other;
    }
}

TChildProcess::TReadResult TChildProcess::ReadAll(std::string& Output, std::string& Errors,
                                                  TDeadline Deadline) {
    for (;;) {
        TReadResult R = Read(Output, Errors, Deadline);
        if (R != TReadResult::Data)
            return R;
        // A child that writes without end keeps data ready: the deadline holds anyway.
        if (std::chrono::steady_clock::now() >= Deadline)
            return TReadResult::Timeout;
    }
}

void TChildProcess::ReadErrors(std::string& Errors, TDeadline Deadline, std::size_t MaxBytes) {
    const std::size_t Start = Errors.size();
    while (FErrors >= 0 && Errors.size() - Start < MaxBytes) {
        pollfd P = {FErrors, POLLIN, 0};
        int R = ::poll(&P, 1, MillisecondsUntil(Deadline));
        if (R < 0 && errno == EINTR)
            continue;
        if (R <= 0)
            return;
        char Buffer[4096];
        std::size_t Room = std::min(sizeof Buffer, MaxBytes - (Errors.size() - Start));
        ssize_t N = ::read(FErrors, Buffer, Room);
        if (N > 0)
            Errors.append(Buffer, static_cast<std::size_t>(N));
        else if (N == 0 || (errno != EAGAIN && errno != EINTR))
            CloseFd(FErrors);
    }
}

bool TChildProcess::Exited() {
    if (FPid < 0 || FReaped)
        return true;
    siginfo_t Info = {};
    int R;
    do
        R = ::waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT);
    while (R < 0 && errno == EINTR);
    if (R < 0) {
        // Reaped by another (SIGCHLD ignored, or a wait of someone else's): the number is
        // no longer ours to signal, and how the child ended is not known.
        FWaitError = errno;
        FReaped = true;
        FEndOnSignal.reset();
        return true;
    }
    if (Info.si_pid != FPid)
        return false;
    // Exited but not reaped: its number, and so its group's, are still ours. What it
    // left in the group goes before the number is given back.
    FEndOnSignal.reset();
    ::kill(-FPid, SIGKILL);
    int Status = 0;
    pid_t W;
    do
        W = ::waitpid(FPid, &Status, 0);
    while (W < 0 && errno == EINTR);
    FReaped = true;
    if (W != FPid) {
        FWaitError = errno;
    } else if (WIFEXITED(Status)) {
        FStatus = WEXITSTATUS(Status);
    } else if (WIFSIGNALED(Status)) {
        FSignal = WTERMSIG(Status);
        FStatus = 128 + FSignal;
    }
    return true;
}

bool TChildProcess::WaitExit(TDeadline Deadline) {
    if (Exited())
        return true;
    // The exit as a descriptor to poll, bounded by the deadline; the pid stays ours
    // until we reap it, so the descriptor is of this child.
    int Fd = PidFdOpen(FPid);
    if (Fd < 0)
        return Exited();
    pollfd P = {Fd, POLLIN, 0};
    int R;
    do
        R = ::poll(&P, 1, MillisecondsUntil(Deadline));
    while ((R < 0 && errno == EINTR) || (R == 0 && std::chrono::steady_clock::now() < Deadline));
    ::close(Fd);
    return Exited();
}

void TChildProcess::CheckStatus() const {
    if (FWaitError != 0)
        throw EChildProcessError("cannot learn how " + FName +
                                 " ended: " + std::strerror(FWaitError));
}

int TChildProcess::ExitStatus() const {
    CheckStatus();
    return FStatus;
}

int TChildProcess::TermSignal() const {
    CheckStatus();
    return FSignal;
}

void TChildProcess::Terminate(std::chrono::milliseconds Grace) {
    if (!Exited()) {
        // The group goes too: gdb's own children, or a compiler's assembler and linker.
        // Neither is reaped yet, so both numbers are still the child's.
        ::kill(-FPid, SIGTERM);
        ::kill(FPid, SIGTERM);
        if (!WaitExit(std::chrono::steady_clock::now() + Grace)) {
            ::kill(-FPid, SIGKILL);
            ::kill(FPid, SIGKILL);
            // SIGKILL is not refused, but a process in the middle of a system call
            // may take its time: this wait is bounded too.
            WaitExit(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        }
    }
    CloseInput();
}

} // namespace Debugger
