#include <Debugger/ChildProcess.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

} // namespace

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
    // A write to a child that has gone must be an error, not the end of us.
    ::signal(SIGPIPE, SIG_IGN);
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
        if (N <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(N));
    }
    return Text.empty();
}

TChildProcess::TReadResult TChildProcess::Read(std::string& Output, std::string& Errors,
                                               TDeadline Deadline) {
    for (;;) {
        if (FOutput < 0)
            return TReadResult::Closed;
        pollfd Fds[2] = {{FOutput, POLLIN, 0}, {FErrors, POLLIN, 0}};
        int Count = FErrors >= 0 ? 2 : 1;
        int R = ::poll(Fds, static_cast<nfds_t>(Count), MillisecondsUntil(Deadline));
        if (R < 0 && errno == EINTR)
            continue;
        if (R <= 0)
            return TReadResult::Timeout;
        bool GotOutput = false;
        char Buffer[4096];
        for (int I = 0; I < Count; ++I) {
            if (Fds[I].revents == 0)
                continue;
            int& Fd = I == 0 ? FOutput : FErrors;
            ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
            if (N > 0) {
                (I == 0 ? Output : Errors).append(Buffer, static_cast<std::size_t>(N));
                GotOutput = GotOutput || I == 0;
            } else if (N == 0 || (errno != EAGAIN && errno != EINTR)) {
                CloseFd(Fd);
            }
        }
        if (GotOutput)
            return TReadResult::Data;
        if (FOutput < 0)
            return TReadResult::Closed;
    }
}

TChildProcess::TReadResult TChildProcess::ReadAll(std::string& Output, std::string& Errors,
                                                  TDeadline Deadline) {
    for (;;) {
        TReadResult R = Read(Output, Errors, Deadline);
        if (R != TReadResult::Data)
            return R;
    }
}

void TChildProcess::Reaped(int WaitStatus) {
    FReaped = true;
    if (WIFEXITED(WaitStatus)) {
        FStatus = WEXITSTATUS(WaitStatus);
    } else if (WIFSIGNALED(WaitStatus)) {
        FSignal = WTERMSIG(WaitStatus);
        FStatus = 128 + FSignal;
    }
}

bool TChildProcess::Exited() {
    if (FPid < 0 || FReaped)
        return true;
    int Status = 0;
    pid_t R;
    do
        R = ::waitpid(FPid, &Status, WNOHANG);
    while (R < 0 && errno == EINTR);
    if (R == FPid || (R < 0 && errno == ECHILD)) {
        Reaped(Status);
        return true;
    }
    return false;
}

bool TChildProcess::WaitExit(TDeadline Deadline) {
    if (Exited())
        return true;
    // The exit as a descriptor to poll, bounded by the deadline; the pid stays ours
    // until we reap it, so the descriptor is of this child.
    int Fd = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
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

void TChildProcess::Terminate(std::chrono::milliseconds Grace) {
    // Once the group is ended its number may be another's: it is signalled only once.
    if (FPid < 0 || FGroupEnded)
        return;
    // The group goes too: gdb's debuggee, or a compiler's assembler and linker.
    if (!Exited()) {
        ::kill(-FPid, SIGTERM);
        ::kill(FPid, SIGTERM);
        if (!WaitExit(std::chrono::steady_clock::now() + Grace)) {
            ::kill(-FPid, SIGKILL);
            ::kill(FPid, SIGKILL);
            int Status = 0;
            pid_t R;
            do
                R = ::waitpid(FPid, &Status, 0);
            while (R < 0 && errno == EINTR);
            Reaped(Status);
        }
    }
    // Whatever the child left in its group dies with it.
    ::kill(-FPid, SIGKILL);
    FGroupEnded = true;
    CloseInput();
}

} // namespace Debugger
