// Watches evaluated together (TDebugSession::EvaluateAll) against real gdb and Free
// Pascal: the same texts as one by one, errors included, at the first stop and the
// next, and a gdb lost before or during the batch reported as one by one reports it.
#include "ProcessCheck.h"
#include "TestPrograms.h"

#include <Debugger/DebugSession.h>
#include <Debugger/DisplayFormatter.h>

#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Debugger;

namespace {

std::unique_ptr<TDebugSession> Stopped(const std::string& Program) {
    TDebugOptions O;
    O.Gdb.GdbPath = LUMIVEX_GDB;
    O.CompilerPath = LUMIVEX_FPC;
    auto S =
        std::make_unique<TDebugSession>(O, Programs + "/" + Program, std::vector<std::string>());
    S->Break(std::to_string(LineOf(Program, "{ STOP }")));
    S->Run();
    return S;
}

std::vector<std::u16string> Wide(const std::vector<const char*>& Watches) {
    std::vector<std::u16string> R;
    for (const char* W : Watches)
        R.push_back(Rtl::Utf8ToUtf16(W));
    return R;
}

std::vector<std::u16string> OneByOne(TDebugSession& S, const std::vector<std::u16string>& Watches) {
    std::vector<std::u16string> R;
    for (const auto& W : Watches)
        R.push_back(S.Evaluate(W));
    return R;
}

// The number of commands sent to gdb so far, from the transcript's last command.
std::size_t Sent(const TDebugSession& S) {
    std::string T = S.Transcript();
    std::size_t Last = T.rfind("\n> ");
    return Last == std::string::npos ? 0 : std::stoul(T.substr(Last + 3));
}

struct TBatchCase {
    const char* Name;
    const char* Program;
    std::vector<const char*> Watches;
    friend void PrintTo(const TBatchCase& C, std::ostream* OS) { *OS << C.Name; }
};

class EvaluatedTogether : public testing::TestWithParam<TBatchCase> {};

// Together first, in a gdb that has no helpers yet, then one by one; again after a step.
TEST_P(EvaluatedTogether, ShowWhatEachShowsAlone) {
    auto S = Stopped(GetParam().Program);
    auto Pids = S->Pids();
    auto Watches = Wide(GetParam().Watches);
    for (int Stop = 0; Stop < 2; ++Stop) {
        std::size_t Before = Sent(*S);
        auto Together = S->EvaluateAll(Watches);
        // A few batches however many watches: a command for each step of theirs, and
        // the helpers' set-up at the first stop.
        EXPECT_LE(Sent(*S) - Before, Stop == 0 ? 10U : 8U) << "at stop " << Stop;
        EXPECT_FALSE(Together.Error);
        EXPECT_EQ(Together.Displays, OneByOne(*S, Watches)) << "at stop " << Stop;
        S->Next();
    }
    if (HasFailure())
        std::cerr << S->Transcript();
    S.reset();
    for (pid_t P : Pids)
        EXPECT_TRUE(Gone(P));
}

INSTANTIATE_TEST_SUITE_P(
    Live, EvaluatedTogether,
    testing::Values(TBatchCase{"EveryKindOfValue",
                               "Types.pas",
                               {"Greeting", "Empty",     "Wide",       "Uni",        "Accented",
                                "Latin",    "Short",     "Text",       "Text[0]",    "Text[-1]",
                                "Letter",   "When",      "Ratio",      "Precise",    "Small",
                                "Done",     "Color",     "Colors",     "Point",      "Numbers",
                                "Count",    "Nothing",   "Somewhere",  "Count,X",    "Numbers,X",
                                "Ratio,F3", "Letter,D",  "Count,M",    "Greeting,U", "When,T",
                                "Nope",     "NoNumber^", "Point.Name", "Numbers[2]", "Count +"}},
                    TBatchCase{"EveryKindOfExpression",
                               "Expressions.pas",
                               {"Grid[1, 2]",
                                "Grid[1][2]",
                                "Grid[1]",
                                "Grid[2, 0]",
                                "Grid[0, 3]",
                                "Arr[1]",
                                "Arr[I + 2]",
                                "Arr[0]",
                                "Dyn[2]",
                                "Dyn[3]",
                                "NoDyn[0]",
                                "S[1]",
                                "S[6]",
                                "Sh[0]",
                                "Length(S)",
                                "Length(NoS)",
                                "Length(Dyn)",
                                "Length(NoDyn)",
                                "Length(Grid[0])",
                                "High(Dyn)",
                                "High(NoDyn)",
                                "Low(Arr)",
                                "High(TFruit)",
                                "Low(Fruit)",
                                "High(Integer)",
                                "Ord(Fruit)",
                                "Chr(65)",
                                "SizeOf(TPair)",
                                "SizeOf(Grid)",
                                "TFruit(2)",
                                "Integer(Fruit)",
                                "I div J",
                                "Negative shr 1",
                                "not B",
                                "not Ok",
                                "(I = 1) and Ok",
                                "Fruit = frBanana",
                                "P^.B",
                                "Pair.A + P^.B",
                                "@Pair = P",
                                "$10 + 1",
                                "7 / 2",
                                "Price * 2",
                                "Nope",
                                "Nope(1)",
                                "Grid[1",
                                "Fact(3)",
                                "Answer",
                                "I := 5",
                                "Price",
                                "Fruits",
                                "Some",
                                "WithNul",
                                "Length(WithNul)",
                                "Zero",
                                "Shape",
                                "NoShape",
                                "Shape.Width * Shape.Height",
                                "Dyn",
                                "NoDyn",
                                "S",
                                "NoS",
                                "Total"}},
                    // A question asked by several watches is asked once, and answers each.
                    TBatchCase{"TheSameWatchTwice",
                               "Types.pas",
                               {"Point", "Point", "Count", "Point.Name", "Count", "Nope", "Nope"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// gdb gone before the batch: what needs no gdb is shown, the rest fails as one by one.
TEST(EvaluatedTogetherLost, GdbKilledBefore) {
    auto S = Stopped("Types.pas");
    auto Pids = S->Pids();
    ::kill(Pids.at(0), SIGKILL);
    ASSERT_TRUE(Gone(Pids.at(0)));
    auto Together = S->EvaluateAll(Wide({"Count +", "Count", "Text"}));
    EXPECT_EQ(Together.Displays,
              std::vector<std::u16string>{u"E2029 Expression expected but end of file found"});
    ASSERT_TRUE(Together.Error);
    try {
        std::rethrow_exception(Together.Error);
    } catch (const EDebuggerError& E) {
        EXPECT_NE(std::string(E.what()).find("gdb was ended by SIGKILL"), std::string::npos)
            << E.what();
    }
    EXPECT_TRUE(S->Ended());
    EXPECT_EQ(S->EvaluateAll(Wide({"Count"})).Displays,
              std::vector<std::u16string>{std::u16string(NoProcessDisplay)});
    S.reset();
    for (pid_t P : Pids)
        EXPECT_TRUE(Gone(P));
}

// gdb killed while it has the first questions of the batch (when they are written to
// the file it reads them from): the same as one by one with gdb killed there.
TEST(EvaluatedTogetherLost, GdbKilledMidBatch) {
    auto S = Stopped("Types.pas");
    auto Pids = S->Pids();
    auto Watches = Wide({"Count +", "Greeting", "Count", "Point", "Numbers[2]"});
    int Watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, S->Folder().c_str(), IN_CLOSE_WRITE), 0);
    // Held stopped until the kill, so that however the threads are scheduled gdb cannot
    // answer the batch first: the first batch is the questions file, which needs no
    // answer before it is written.
    ::kill(Pids.at(0), SIGSTOP);
    std::thread Killer([&] {
        alignas(inotify_event) char Events[4096];
        pollfd P = {Watch, POLLIN, 0};
        while (::poll(&P, 1, 10000) == 1 && ::read(Watch, Events, sizeof Events) > 0) {
            const auto* E = reinterpret_cast<const inotify_event*>(Events);
            if (E->len > 0 && std::string(E->name) == ".lumivex-questions") {
                ::kill(Pids.at(0), SIGKILL);
                return;
            }
        }
    });
    auto Together = S->EvaluateAll(Watches);
    Killer.join();
    ::close(Watch);
    EXPECT_EQ(Together.Displays,
              std::vector<std::u16string>{u"E2029 Expression expected but end of file found"});
    ASSERT_TRUE(Together.Error);
    EXPECT_THROW(std::rethrow_exception(Together.Error), EDebuggerError);
    EXPECT_TRUE(S->Ended());
    S.reset();
    for (pid_t P : Pids)
        EXPECT_TRUE(Gone(P));
}

} // namespace
