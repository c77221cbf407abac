// Child processes: started without a shell, spoken to on pipes, every wait bounded,
// ended by pid and reaped.
#include "ProcessCheck.h"

#include <Debugger/ChildProcess.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Debugger;
using namespace std::chrono_literals;

namespace {

TDeadline Soon() {
    return std::chrono::steady_clock::now() + 5s;
}

// A shell that leaves a sleeper in its group and says its pid: what a compiler's
// driver leaves when its assembler hangs.
pid_t StartWithSleeper(TChildProcess& Shell) {
    std::string Out, Err;
    while (Out.find('\n') == std::string::npos &&
           Shell.Read(Out, Err, Soon()) == TChildProcess::TReadResult::Data) {
    }
    return static_cast<pid_t>(std::atoi(Out.c_str()));
}

const std::vector<std::string> LeavesASleeper = {
    "sh", "-c", "sleep 60 </dev/null >/dev/null 2>&1 & echo $!; exec sleep 60"};

// A signal's disposition set for one test, and put back.
class TDisposition {
public:
    TDisposition(int Signal, sighandler_t Handler)
        : FSignal(Signal), FOld(std::signal(Signal, Handler)) {}
    ~TDisposition() { std::signal(FSignal, FOld); }
    TDisposition(const TDisposition&) = delete;
    TDisposition& operator=(const TDisposition&) = delete;

private:
    int FSignal;
    sighandler_t FOld;
};

TEST(ChildProcess, TalksOverPipes) {
    TChildProcess Cat({"cat"});
    ASSERT_TRUE(Cat.Write("a line\n", Soon()));
    std::string Out, Err;
    while (Out.find('\n') == std::string::npos)
        ASSERT_EQ(Cat.Read(Out, Err, Soon()), TChildProcess::TReadResult::Data);
    EXPECT_EQ(Out, "a line\n");
    EXPECT_FALSE(Cat.Exited());
}

TEST(ChildProcess, ReportsItsExitStatus) {
    TChildProcess False({"false"});
    ASSERT_TRUE(False.WaitExit(Soon()));
    EXPECT_EQ(False.ExitStatus(), 1);
    EXPECT_EQ(False.TermSignal(), 0);
}

TEST(ChildProcess, ArgumentsAreNotReadByAShell) {
    TChildProcess Echo({"echo", "$HOME;", "*"}, true);
    std::string Out, Err;
    EXPECT_EQ(Echo.ReadAll(Out, Err, Soon()), TChildProcess::TReadResult::Closed);
    EXPECT_EQ(Out, "$HOME; *\n");
}

TEST(ChildProcess, MissingProgramIsAClearError) {
    try {
        TChildProcess Missing({"/nonexistent/program"});
        FAIL() << "started";
    } catch (const EChildProcessError& E) {
        EXPECT_STREQ(E.what(), "cannot start /nonexistent/program: No such file or directory");
    }
}

// A read that nothing answers ends at its deadline.
TEST(ChildProcess, ReadIsBounded) {
    TChildProcess Cat({"cat"});
    std::string Out, Err;
    EXPECT_EQ(Cat.Read(Out, Err, std::chrono::steady_clock::now() + 50ms),
              TChildProcess::TReadResult::Timeout);
}

TEST(ChildProcess, TerminateEndsAndReaps) {
    TChildProcess Sleep({"sleep", "60"});
    pid_t Pid = Sleep.Pid();
    Sleep.Terminate(1s);
    EXPECT_TRUE(Sleep.Exited());
    EXPECT_EQ(Sleep.TermSignal(), SIGTERM);
    EXPECT_EQ(::kill(Pid, 0), -1); // reaped: no such process any more
}

// Started by a program whose standard input is closed, the child still reads its pipe:
// the pipe takes descriptor 0, and it must reach the child open.
TEST(ChildProcess, TalksOverPipesWhenOurInputIsClosed) {
    int Saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(Saved, 0);
    ::close(0);
    std::string Out, Err;
    {
        TChildProcess Cat({"cat"});
        ::dup2(Saved, 0);
        ::close(Saved);
        ASSERT_TRUE(Cat.Write("a line\n", Soon()));
        while (Out.find('\n') == std::string::npos &&
               Cat.Read(Out, Err, Soon()) == TChildProcess::TReadResult::Data) {
        }
    }
    EXPECT_EQ(Out, "a line\n");
    EXPECT_EQ(Err, "");
}

// A child reaped by someone else has no exit status to tell: asking for it is an
// error, not exit code 0, and the number, no longer ours, is never signalled.
struct TTakenCase {
    const char* Name;
    std::function<void(TChildProcess&)> Take;
    friend void PrintTo(const TTakenCase& C, std::ostream* OS) { *OS << C.Name; }
};

class TakenExit : public testing::TestWithParam<TTakenCase> {};

TEST_P(TakenExit, IsAnError) {
    TDisposition Chld(SIGCHLD, SIG_DFL);
    std::unique_ptr<TDisposition> Ignored;
    if (std::string(GetParam().Name) == "SigchldIgnored")
        Ignored = std::make_unique<TDisposition>(SIGCHLD, SIG_IGN);
    TChildProcess True({"true"});
    GetParam().Take(True);
    ASSERT_TRUE(True.WaitExit(Soon()));
    try {
        True.ExitStatus();
        FAIL() << "a status of " << True.ExitStatus();
    } catch (const EChildProcessError& E) {
        EXPECT_STREQ(E.what(), "cannot learn how true ended: No child processes");
    }
    EXPECT_THROW(True.TermSignal(), EChildProcessError);
    True.Terminate();
}

INSTANTIATE_TEST_SUITE_P(ChildProcess, TakenExit,
                         testing::Values(TTakenCase{"ReapedByAnother",
                                                    [](TChildProcess& C) {
                                                        int Status = 0;
                                                        ASSERT_EQ(::waitpid(C.Pid(), &Status, 0),
                                                                  C.Pid());
                                                    }},
                                         // The kernel reaps it at once.
                                         TTakenCase{"SigchldIgnored", [](TChildProcess&) {}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The library leaves SIGPIPE to the program: with the default (which ends a program
// that writes to a pipe nobody reads), a write to a child that has gone is false, and
// leaves no SIGPIPE pending.
TEST(ChildProcess, WriteToAChildThatHasGone) {
    TDisposition Pipe(SIGPIPE, SIG_DFL);
    TChildProcess True({"true"});
    ASSERT_TRUE(True.WaitExit(Soon()));
    EXPECT_FALSE(True.Write("a line\n", Soon()));
    sigset_t Pending;
    sigemptyset(&Pending);
    ::sigpending(&Pending);
    EXPECT_EQ(sigismember(&Pending, SIGPIPE), 0);
}

// What a child leaves in its group ends with it, whether it exits or is ended.
TEST(ChildProcess, WhatItLeftInItsGroupEndsWhenItExits) {
    TChildProcess Shell({"sh", "-c", "sleep 60 </dev/null >/dev/null 2>&1 & echo $!"});
    pid_t Sleeper = StartWithSleeper(Shell);
    ASSERT_GT(Sleeper, 0);
    ASSERT_TRUE(Shell.WaitExit(Soon()));
    EXPECT_EQ(Shell.ExitStatus(), 0);
    EXPECT_TRUE(Gone(Sleeper));
}

TEST(ChildProcess, WhatItLeftInItsGroupEndsWhenItIsEnded) {
    TChildProcess Shell(LeavesASleeper);
    pid_t Sleeper = StartWithSleeper(Shell);
    ASSERT_GT(Sleeper, 0);
    Shell.Terminate(1s);
    EXPECT_TRUE(Gone(Sleeper));
}

// For a program's signal handler: every child's group ended at once, with the signal
// each was started with.
TEST(ChildProcess, EndChildGroupsNow) {
    TChildProcess Shell(LeavesASleeper);
    pid_t Sleeper = StartWithSleeper(Shell);
    ASSERT_GT(Sleeper, 0);
    EndChildGroupsNow();
    EXPECT_TRUE(Gone(Sleeper));
    ASSERT_TRUE(Shell.WaitExit(Soon()));
    EXPECT_EQ(Shell.TermSignal(), SIGKILL);
}

// A group that we do not lead (a debuggee's) is ended member by member; a process of
// another session, or our own group, is never touched.
TEST(ChildProcess, EndProcessGroupNow) {
    TChildProcess Shell(LeavesASleeper);
    pid_t Sleeper = StartWithSleeper(Shell);
    ASSERT_GT(Sleeper, 0);
    pid_t Group = 0, Session = 0;
    ASSERT_TRUE(ProcessGroupOf(Sleeper, Group, Session));
    EXPECT_EQ(Group, Shell.Pid());
    EXPECT_EQ(Session, ::getsid(0));
    EXPECT_EQ(EndProcessGroupNow(Group, Session + 1, SIGKILL), 0);
    EXPECT_EQ(EndProcessGroupNow(::getpgrp(), ::getsid(0), SIGKILL), 0);
    EXPECT_FALSE(Shell.Exited());
    EXPECT_EQ(EndProcessGroupNow(Group, Session, SIGKILL), 2);
    EXPECT_TRUE(Gone(Sleeper));
    ASSERT_TRUE(Shell.WaitExit(Soon()));
    EXPECT_EQ(Shell.TermSignal(), SIGKILL);
}

TEST(ChildProcess, SignalNames) {
    EXPECT_EQ(SignalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(SignalName(SIGKILL), "SIGKILL");
}

} // namespace
