#pragma once
// Runs a program as a user runs it, for the tests that check a whole program: no
// shell between (an argument vector for posix_spawn), standard input fed, both
// outputs collected, and a bounded wait. A child that outlives the bound is killed
// and reaped, and the test fails saying so; no path out leaves a child behind.
//
// Also a scratch folder that is the run's own, so that concurrent runs of the same
// test (two build trees, parallel test jobs) never share one.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

// Fills Buffer with the next part of standard input; 0 ends it.
using TInputSource = std::function<std::size_t(char* Buffer, std::size_t Size)>;
// Receives standard output part by part.
using TOutputSink = std::function<void(std::string_view Part)>;

inline TInputSource FromString(std::string Text) {
    return [Text = std::move(Text), Pos = std::size_t(0)](char* Buffer, std::size_t Size) mutable {
        std::size_t N = std::min(Size, Text.size() - Pos);
        std::memcpy(Buffer, Text.data() + Pos, N);
        Pos += N;
        return N;
    };
}

struct TChildRequest {
    std::string Program; // a path: nothing is looked up in PATH
    std::vector<std::string> Args;
    // Added to the test's environment, from which the locale variables are dropped so
    // that the user's settings never reach an expectation.
    std::vector<std::string> Env;
    TInputSource Input;                     // standard input; none: empty
    std::string InputFrom;                  // a file opened as standard input instead of Input
    TOutputSink Sink;                       // receives standard output instead of TChildRun::Out
    std::string OutputTo;                   // a file opened as standard output instead
    bool OutputClosed = false;              // standard output a pipe whose reader has gone
    std::filesystem::path WorkingDirectory; // empty: the test's
    std::chrono::milliseconds Bound{60'000};
};

struct TChildRun {
    int ExitStatus = -1; // -1 when the program did not exit by itself within the bound
    std::string Out;     // empty when a sink or a file took standard output
    std::string Err;
};

namespace ChildProgramDetail {

// Closes what it holds on every path out.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    bool Open() const { return FFd >= 0; }
    void Reset(int Fd) {
        Close();
        FFd = Fd;
    }
    void Close() {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
};

// Kills and reaps the child unless it was reaped already.
class TChild {
public:
    explicit TChild(pid_t Pid) : FPid(Pid) {}
    ~TChild() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    pid_t Pid() const { return FPid; }
    // The exit status, or -1 for a child ended by a signal.
    int Reap() {
        int Status = 0;
        pid_t Done;
        do
            Done = ::waitpid(FPid, &Status, 0);
        while (Done < 0 && errno == EINTR);
        FPid = -1;
        return Done > 0 && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }

private:
    pid_t FPid;
};

inline std::vector<char*> Pointers(std::vector<std::string>& Strings) {
    std::vector<char*> R;
    for (auto& S : Strings)
        R.push_back(S.data());
    R.push_back(nullptr);
    return R;
}

inline std::string Reason(const char* What, int Error) {
    return std::string(What) + ": " + std::strerror(Error);
}

} // namespace ChildProgramDetail

// Runs the request to its end or its bound. Problems of the test's own side (no pipe,
// no spawn) fail the test and read as a run that did not exit.
inline TChildRun RunChild(const TChildRequest& R) {
    using namespace ChildProgramDetail;
    using TClock = std::chrono::steady_clock;
    TChildRun Run;
    // A program that exits without reading all of its input must not end the test.
    ::signal(SIGPIPE, SIG_IGN);

    int In[2] = {-1, -1}, Out[2] = {-1, -1}, Err[2] = {-1, -1};
    const bool FeedInput = R.InputFrom.empty();
    const bool TakeOutput = R.OutputTo.empty();
    if ((FeedInput && ::pipe2(In, O_CLOEXEC) != 0) ||
        (TakeOutput && ::pipe2(Out, O_CLOEXEC) != 0) || ::pipe2(Err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << Reason("pipe", errno);
        for (int Fd : {In[0], In[1], Out[0], Out[1], Err[0], Err[1]})
            if (Fd >= 0)
                ::close(Fd);
        return Run;
    }
    TFd InWrite(In[1]), OutRead(Out[0]), ErrRead(Err[0]);
    TFd InRead(In[0]), OutWrite(Out[1]), ErrWrite(Err[1]);
    if (R.OutputClosed)
        OutRead.Close();

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (FeedInput)
        posix_spawn_file_actions_adddup2(&Actions, InRead.Get(), 0);
    else
        posix_spawn_file_actions_addopen(&Actions, 0, R.InputFrom.c_str(), O_RDONLY, 0);
    if (TakeOutput)
        posix_spawn_file_actions_adddup2(&Actions, OutWrite.Get(), 1);
    else
        posix_spawn_file_actions_addopen(&Actions, 1, R.OutputTo.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, ErrWrite.Get(), 2);
    if (!R.WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&Actions, R.WorkingDirectory.c_str());

    std::vector<std::string> Env;
    for (char** E = environ; *E != nullptr; ++E) {
        std::string_view V = *E;
        if (!V.starts_with("LC_ALL=") && !V.starts_with("LC_TIME=") && !V.starts_with("LANG="))
            Env.emplace_back(V);
    }
    Env.insert(Env.end(), R.Env.begin(), R.Env.end());
    std::vector<std::string> Args{R.Program};
    Args.insert(Args.end(), R.Args.begin(), R.Args.end());
    auto Argv = Pointers(Args);
    auto Envp = Pointers(Env);

    // As a shell starts it: SIGPIPE at its default, whatever the test does with it.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    sigset_t Default;
    sigemptyset(&Default);
    sigaddset(&Default, SIGPIPE);
    posix_spawnattr_setsigdefault(&Attributes, &Default);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t Pid = -1;
    const int Spawned =
        ::posix_spawn(&Pid, Argv[0], &Actions, &Attributes, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    InRead.Close();
    OutWrite.Close();
    ErrWrite.Close();
    if (Spawned != 0) {
        ADD_FAILURE() << R.Program << ": " << Reason("posix_spawn", Spawned);
        return Run;
    }
    TChild Child(Pid);
    TFd Exit(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)));
    if (!Exit.Open()) {
        ADD_FAILURE() << Reason("pidfd_open", errno);
        return Run;
    }

    if (InWrite.Open())
        ::fcntl(InWrite.Get(), F_SETFL, O_NONBLOCK);
    std::vector<char> Pending(1 << 16);
    std::size_t PendingBegin = 0, PendingEnd = 0;
    bool InputDone = !R.Input;
    bool Exited = false;
    const auto Deadline = TClock::now() + R.Bound;
    while (OutRead.Open() || ErrRead.Open() || !Exited) {
        if (InWrite.Open() && PendingBegin == PendingEnd && !InputDone) {
            PendingBegin = 0;
            PendingEnd = R.Input(Pending.data(), Pending.size());
            InputDone = PendingEnd == 0;
        }
        if (InputDone && PendingBegin == PendingEnd)
            InWrite.Close();

        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        pollfd Fds[4] = {{InWrite.Get(), POLLOUT, 0},
                         {OutRead.Get(), POLLIN, 0},
                         {ErrRead.Get(), POLLIN, 0},
                         {Exited ? -1 : Exit.Get(), POLLIN, 0}};
        const int Ready = Left.count() > 0 ? ::poll(Fds, 4, static_cast<int>(Left.count())) : 0;
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready < 0) {
            ADD_FAILURE() << Reason("poll", errno);
            return Run;
        }
        if (Ready == 0) {
            ADD_FAILURE() << R.Program << " did not end within " << R.Bound.count()
                          << " ms; it was killed";
            return Run; // Child kills and reaps it
        }
        if (InWrite.Open() && (Fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            ssize_t N =
                ::write(InWrite.Get(), Pending.data() + PendingBegin, PendingEnd - PendingBegin);
            if (N > 0)
                PendingBegin += static_cast<std::size_t>(N);
            else if (N < 0 && errno != EAGAIN && errno != EINTR)
                InWrite.Close(); // the program stopped reading (EPIPE): the rest is not wanted
        }
        char Buffer[1 << 16];
        for (int Index : {1, 2}) {
            TFd& Fd = Index == 1 ? OutRead : ErrRead;
            if (!Fd.Open() || (Fds[Index].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                continue;
            ssize_t N = ::read(Fd.Get(), Buffer, sizeof Buffer);
            if (N > 0) {
                std::string_view Part(Buffer, static_cast<std::size_t>(N));
                if (Index == 1 && R.Sink)
                    R.Sink(Part);
                else
                    (Index == 1 ? Run.Out : Run.Err).append(Part);
            } else if (N == 0 || errno != EINTR) {
                Fd.Close();
            }
        }
        if ((Fds[3].revents & POLLIN) != 0)
            Exited = true;
    }
    Run.ExitStatus = Child.Reap();
    return Run;
}

// A folder of the run's own under the test's temporary folder, made by mkdtemp so
// that no other run, of this test or another, can have it; removed with all it
// holds. Its name starts with Prefix and the test's name, to tell whose it was.
class TScratchDir {
public:
    explicit TScratchDir(std::string_view Prefix = "lumivex") {
        std::string Name(Prefix);
        if (const auto* Info = testing::UnitTest::GetInstance()->current_test_info()) {
            Name += '-';
            Name += std::string(Info->test_suite_name()) + "." + Info->name();
        }
        std::replace(Name.begin(), Name.end(), '/', '_');
        std::string Template =
            (std::filesystem::path(testing::TempDir()) / (Name + "-XXXXXX")).string();
        if (::mkdtemp(Template.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + Template);
        FDir = Template;
    }
    ~TScratchDir() {
        std::error_code Ec;
        std::filesystem::remove_all(FDir, Ec);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::filesystem::path& Dir() const { return FDir; }
    void Write(const std::string& Name, const std::string& Text) const {
        std::ofstream(FDir / Name, std::ios::binary) << Text;
    }

private:
    std::filesystem::path FDir;
};
