// The program's input and output, long runs and pauses, with real gdb and Free
// Pascal: what the program writes comes as it writes it, and exactly its own bytes;
// typed lines and the input's end reach it; a run may outlast the answer bound; a
// pause, timed or asked from another thread, is a stop like any other; a program
// killed while stopped is reported at the next step at once.
#include "ProcessCheck.h"
#include "TestPrograms.h"

#include <Debugger/BuildCache.h>
#include <Debugger/DebugSession.h>
#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace Debugger;
using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

class ProgramRun : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && Session)
            std::cerr << "exchanged with gdb:\n" << Session->Transcript();
        std::vector<pid_t> Pids = Session ? Session->Pids() : std::vector<pid_t>();
        Session.reset();
        for (pid_t P : Pids)
            EXPECT_TRUE(Gone(P)) << "process " << P << " outlived its session";
    }
    TDebugSession& Start(const std::string& Program, const std::vector<std::string>& Args = {},
                         TDebugOptions O = Options()) {
        Session = std::make_unique<TDebugSession>(O, Programs + "/" + Program, Args);
        return *Session;
    }
    std::unique_ptr<TDebugSession> Session;
};

TEST_F(ProgramRun, InputAndOutputAreTheProgramsOwn) {
    auto& S = Start("Echo.pas");
    // Typed before the program runs, read once it does.
    S.Input("early");
    S.Break(std::to_string(LineOf("Echo.pas", "{ READ }")));
    ASSERT_EQ(S.Run().Reason, TStopEvent::TReason::Breakpoint) << S.Describe();
    // Neither the input nor an echo of it, nor a CR the terminal would add.
    EXPECT_EQ(S.TakeOutput(), "name? ");
    S.Input("with  blanks ");
    ASSERT_EQ(S.Continue().Reason, TStopEvent::TReason::Breakpoint) << S.Describe();
    EXPECT_EQ(S.TakeOutput(), "got early\n");
    S.CloseInput();
    EXPECT_THROW(S.Input("late"), EDebuggerError);
    ASSERT_EQ(S.Continue().Reason, TStopEvent::TReason::Exited) << S.Describe();
    EXPECT_EQ(S.TakeOutput(), "got with  blanks \nlines 2\n");
    EXPECT_EQ(S.TakeOutput(), "");
    EXPECT_EQ(S.Output(), "name? got early\ngot with  blanks \nlines 2\n");
    // Kept once the session has ended, too.
    S.Close();
    EXPECT_EQ(S.Output(), "name? got early\ngot with  blanks \nlines 2\n");
}

// Longer than the bound on gdb's answers, and the output shown as it comes.
TEST_F(ProgramRun, ALongRunShowsItsOutputAsItComes) {
    TDebugOptions O = Options();
    O.Gdb.AnswerBound = 1s;
    auto& S = Start("Ticks.pas", {"4", "500"}, O);
    std::vector<std::pair<TClock::time_point, std::string>> Seen;
    S.OnOutput([&] { Seen.emplace_back(TClock::now(), S.TakeOutput()); });
    auto Began = TClock::now();
    ASSERT_EQ(S.Run().Reason, TStopEvent::TReason::Exited) << S.Describe();
    EXPECT_GT(TClock::now() - Began, 2s);
    Seen.emplace_back(TClock::now(), S.TakeOutput());
    std::string All;
    for (const auto& [When, Text] : Seen)
        All += Text;
    EXPECT_EQ(All, "tick 1\ntick 2\ntick 3\ntick 4\ndone\n");
    ASSERT_GE(Seen.size(), 4U);
    EXPECT_EQ(Seen.front().second, "tick 1\n");
    // The first tick was seen well before the program ended.
    EXPECT_LT(Seen.front().first - Began, Seen.back().first - Began - 1s);
}

// A timed pause is a stop: the program's variables can be read, and it goes on.
TEST_F(ProgramRun, PausesAfterItsTime) {
    auto& S = Start("Forever.pas");
    S.PauseAfter(300ms);
    auto Began = TClock::now();
    const TStopEvent& E = S.Run();
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Paused) << S.Describe();
    EXPECT_GE(TClock::now() - Began, 300ms);
    EXPECT_TRUE(S.Describe().starts_with("paused at Forever.pas:")) << S.Describe();
    long First = std::stol(Rtl::Utf16ToUtf8(S.Evaluate(u"I")));
    EXPECT_GT(First, 0);
    // Only the next command: this one would run on without end, so it is paused too.
    S.PauseAfter(200ms);
    EXPECT_EQ(S.Continue().Reason, TStopEvent::TReason::Paused) << S.Describe();
    EXPECT_GT(std::stol(Rtl::Utf16ToUtf8(S.Evaluate(u"I"))), First);
}

// Asked from another thread while the program runs (and sleeps in the run-time
// library); a pause asked before a command is not that command's.
TEST_F(ProgramRun, PausedFromAnotherThread) {
    auto& S = Start("Ticks.pas", {"1000", "100"});
    S.Pause();
    std::atomic<bool> Ticked = false;
    S.OnOutput([&] { Ticked = true; });
    std::thread Pauser([&] {
        for (auto Until = TClock::now() + 30s; !Ticked && TClock::now() < Until;)
            std::this_thread::sleep_for(10ms);
        S.Pause();
    });
    const TStopEvent& E = S.Run();
    Pauser.join();
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Paused) << S.Describe();
    EXPECT_TRUE(Ticked);
    EXPECT_TRUE(S.TakeOutput().starts_with("tick 1\n"));
    EXPECT_TRUE(S.ProgramRunning());
}

// Killed from outside while stopped: the next step says so at once, not at a bound.
TEST_F(ProgramRun, KilledWhileStopped) {
    auto& S = Start("Echo.pas");
    S.Input("one");
    S.Break(std::to_string(LineOf("Echo.pas", "{ READ }")));
    ASSERT_EQ(S.Run().Reason, TStopEvent::TReason::Breakpoint) << S.Describe();
    ASSERT_EQ(S.Pids().size(), 2U);
    ASSERT_EQ(::kill(S.Pids()[1], SIGKILL), 0);
    ASSERT_TRUE(Gone(S.Pids()[1]));
    for (int I = 0; I < 2; ++I) {
        auto Began = TClock::now();
        if (I == 0) {
            const TStopEvent& E = S.Next();
            EXPECT_EQ(E.Reason, TStopEvent::TReason::Exited);
            EXPECT_EQ(E.Signal, "SIGKILL");
            EXPECT_EQ(S.Describe(), "the program was ended by SIGKILL (Killed)");
        } else {
            // And the program is gone for the session, too.
            EXPECT_THROW(S.Next(), EDebuggerError);
        }
        EXPECT_LT(TClock::now() - Began, 5s);
    }
    EXPECT_FALSE(S.ProgramRunning());
    EXPECT_FALSE(S.Ended());
    // The next run is a new program, with its input open again.
    S.Input("two");
    S.CloseInput();
    ASSERT_EQ(S.Run().Reason, TStopEvent::TReason::Breakpoint) << S.Describe();
}

} // namespace
