// Child processes: started without a shell, spoken to on pipes, every wait bounded,
// ended by pid and reaped.
#include <Debugger/ChildProcess.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace Debugger;
using namespace std::chrono_literals;

namespace {

TDeadline Soon() {
    return std::chrono::steady_clock::now() + 5s;
}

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

TEST(ChildProcess, SignalNames) {
    EXPECT_EQ(SignalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(SignalName(SIGKILL), "SIGKILL");
}

} // namespace
