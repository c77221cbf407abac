// The gdb session's protocol against a scripted gdb (ScriptedGdb.cpp), without gdb or
// Free Pascal: tokens, the streams of an answer, early stops, async records, answers
// split across reads, a gdb that dies mid-answer or writes without end, the log and
// its replay, and the debuggee's process group ended with the session.
#include "ProcessCheck.h"

#include <Debugger/GdbSession.h>
#include <Debugger/PascalBuild.h>
#include <ScriptedStartUp.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Debugger;
using namespace std::chrono_literals;

namespace {

const std::string StartUp = ScriptedStartUp;

TGdbOptions ScriptedOptions() {
    TGdbOptions O;
    O.GdbPath = LUMIVEX_SCRIPTED_GDB;
    O.AnswerBound = 2s;
    O.ExitBound = 500ms;
    O.LogFile.clear();
    return O;
}

std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

long PeakKib() {
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.starts_with("VmHWM:"))
            return std::atol(Line.c_str() + 6);
    return 0;
}

class Scripted : public testing::Test {
protected:
    void TearDown() override {
        // What was exchanged says why a case failed.
        if (HasFailure() && Session)
            std::cerr << "exchanged with the scripted gdb:\n" << Session->TranscriptText();
        Session.reset();
    }
    std::filesystem::path Write(const std::string& Name, const std::string& Text) {
        std::filesystem::path Path = Folder.Path() / Name;
        std::ofstream(Path, std::ios::binary) << Text;
        return Path;
    }
    // A session whose gdb answers the start-up, then from Transcript.
    TGdbSession& Start(const std::string& Transcript, TGdbOptions O = ScriptedOptions()) {
        return StartRaw(StartUp + Transcript, std::move(O));
    }
    TGdbSession& StartRaw(const std::string& Transcript, TGdbOptions O = ScriptedOptions()) {
        TranscriptPath = Write("transcript", Transcript);
        Session = std::make_unique<TGdbSession>(O, TranscriptPath.string(),
                                                std::vector<std::string>(), Terminal);
        return *Session;
    }

    TBuildFolder Folder;
    TProgramTerminal Terminal{100, 1 << 16};
    std::filesystem::path TranscriptPath;
    std::unique_ptr<TGdbSession> Session;
};

// ---- Answers ---------------------------------------------------------------------

struct TAnswerCase {
    const char* Name;
    std::string Transcript; // after the start-up; the command sent is -x
    std::string Class;
    std::string Value; // the result's value, or its msg for an error
    std::string Console = {};
    std::string Log = {};
    std::string Note = {}; // a note the transcript must hold
    friend void PrintTo(const TAnswerCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Answers : public Scripted, public testing::WithParamInterface<TAnswerCase> {};

TEST_P(Answers, AreRead) {
    const TAnswerCase& C = GetParam();
    TGdbAnswer A = Start(C.Transcript).Command("-x");
    EXPECT_EQ(A.Result.Class, C.Class);
    EXPECT_EQ(A.Failed() ? A.Error() : A.Result.Results.Get("value"), C.Value);
    EXPECT_EQ(A.Console, C.Console);
    EXPECT_EQ(A.Log, C.Log);
    if (!C.Note.empty()) {
        const auto& T = Session->Transcript();
        EXPECT_NE(std::find(T.begin(), T.end(), C.Note), T.end()) << C.Note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    GdbSession, Answers,
    testing::Values(
        // An answer with another token answers another command.
        TAnswerCase{"ByItsToken", "> -x\n< 99^done,value=\"stale\"\n< {T}^done,value=\"2\"\n",
                    "done", "2"},
        TAnswerCase{"StreamsKeptApart",
                    "> -x\n< ~\"one \"\n< &\"warning: w\\n\"\n< @\"target\"\n< ~\"two\"\n"
                    "< {T}^done\n",
                    "done", "", "one two", "warning: w\n"},
        TAnswerCase{"SplitAcrossReads",
                    "> -x\npart {T}^do\nsleep 50\npart ne,value=\"4\nsleep 50\npart 2\"\n<\n",
                    "done", "42"},
        TAnswerCase{"AsyncRecordsBetween",
                    "> -x\n< =thread-group-added,id=\"i1\"\n< *running,thread-id=\"all\"\n"
                    "< +download,section=\".text\"\n< (gdb)\n< {T}^done,value=\"1\"\n",
                    "done", "1"},
        TAnswerCase{"LineEndsWithCarriageReturns", "> -x\n< ~\"a\"\r\n< {T}^done,value=\"1\"\r\n",
                    "done", "1", "a"},
        // Not the protocol: nothing to act on, but kept where a report sees it.
        TAnswerCase{"NotMiGoesToTheTranscript",
                    "> -x\n< Segmentation fault\n< {T}^done,value=\"1\"\n", "done", "1", "", "",
                    "# not MI, left out: bad MI record at column 1: not a record in "
                    "'Segmentation fault'"},
        TAnswerCase{"Error",
                    "> -x\n< {T}^error,msg=\"No symbol \\\"Nope\\\" in current context.\"\n",
                    "error", "No symbol \"Nope\" in current context."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- A gdb that is lost ----------------------------------------------------------

struct TLostCase {
    const char* Name;
    std::string Transcript; // after the start-up; the command sent is -x
    std::function<void(TGdbOptions&)> Options;
    std::string Message; // {TRANSCRIPT} stands for the transcript's path
    friend void PrintTo(const TLostCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Lost : public Scripted, public testing::WithParamInterface<TLostCase> {};

TEST_P(Lost, IsReportedWithinItsBound) {
    const TLostCase& C = GetParam();
    TGdbOptions O = ScriptedOptions();
    if (C.Options)
        C.Options(O);
    auto& S = Start(C.Transcript, O);
    std::string Expected = C.Message;
    if (auto At = Expected.find("{TRANSCRIPT}"); At != std::string::npos)
        Expected.replace(At, 12, TranscriptPath.string());
    auto Before = std::chrono::steady_clock::now();
    try {
        S.Command("-x");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_EQ(E.what(), Expected);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 5s);
    EXPECT_FALSE(S.Running());
    EXPECT_THROW(S.Command("-y"), EDebuggerError);
    // However much gdb wrote, the transcript keeps its last lines, each cut short.
    ASSERT_LE(S.Transcript().size(), TGdbSession::TranscriptLines);
    for (const auto& Line : S.Transcript())
        EXPECT_LE(Line.size(), TGdbSession::TranscriptLineCap + 40);
    EXPECT_TRUE(S.Transcript().back().starts_with("# the session is lost: "))
        << S.Transcript().back();
}

const std::function<void(TGdbOptions&)> ShortBound = [](TGdbOptions& O) { O.AnswerBound = 300ms; };
const std::function<void(TGdbOptions&)> SmallCap = [](TGdbOptions& O) {
    O.TextCap = 1 << 20;
    O.AnswerBound = 10s;
};

INSTANTIATE_TEST_SUITE_P(
    GdbSession, Lost,
    testing::Values(
        TLostCase{"DiesMidAnswer",
                  "> -x\npart {T}^do\n! internal-error: a problem\n"
                  "! A problem internal to GDB has been detected,\nexit 1\n",
                  nullptr,
                  "gdb ended while waiting for the answer to '-x' (2 s) (gdb exited with 1)\n"
                  "the last lines gdb wrote on standard error:\ninternal-error: a problem\n"
                  "A problem internal to GDB has been detected,"},
        TLostCase{"KilledMidAnswer", "> -x\npart {T}^do\ndie KILL\n", nullptr,
                  "gdb ended while waiting for the answer to '-x' (2 s) (gdb was ended by "
                  "SIGKILL)"},
        TLostCase{"Silent", "> -x\nsleep 5000\n", ShortBound,
                  "gdb did not answer within the bound while waiting for the answer to '-x' "
                  "(0.3 s)"},
        TLostCase{"SilentAndStaying", "ignore-term\n> -x\nsleep 5000\n", ShortBound,
                  "gdb did not answer within the bound while waiting for the answer to '-x' "
                  "(0.3 s)"},
        // Writing without end keeps every read busy: the bound holds all the same.
        TLostCase{"WritesRecordsWithoutEnd", "> -x\nflood =thread-group-added,id=\"i1\"\n",
                  ShortBound,
                  "gdb did not answer within the bound while waiting for the answer to '-x' "
                  "(0.3 s)"},
        TLostCase{"WritesNonMiWithoutEnd", "> -x\nflood Segmentation fault\n", ShortBound,
                  "gdb did not answer within the bound while waiting for the answer to '-x' "
                  "(0.3 s)"},
        TLostCase{"ALineWithoutEnd", "> -x\nflood-bytes\n", SmallCap,
                  "gdb wrote a line longer than 1 MiB while waiting for the answer to '-x' "
                  "(10 s)"},
        TLostCase{"StreamWithoutEnd", "> -x\nflood ~\"" + std::string(1000, 'x') + "\"\n", SmallCap,
                  "gdb wrote more than 1 MiB of text in one answer while waiting for the "
                  "answer to '-x' (10 s)"},
        // The scripted gdb's own complaint, as gdb's last words.
        TLostCase{"AnotherCommandThanExpected", "> -y\n< {T}^done\n", nullptr,
                  "gdb ended while waiting for the answer to '-x' (2 s) (gdb exited with 3)\n"
                  "the last lines gdb wrote on standard error:\n"
                  "scripted gdb: {TRANSCRIPT}:13: expected '-y', got '7-x'"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// With the default cap, as for a gdb that is `cat /dev/zero`: the session fails at
// the cap, long before its bound, and what it held is bounded by the cap.
TEST_F(Scripted, EndlessWriterIsCapped) {
    TGdbOptions O = ScriptedOptions();
    O.TextCap = TGdbOptions().TextCap;
    O.AnswerBound = 60s;
    auto& S = Start("> -x\nflood-bytes\n", O);
    long Before = PeakKib();
    try {
        S.Command("-x");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "gdb wrote a line longer than 32 MiB while waiting for the "
                               "answer to '-x' (60 s)");
    }
    EXPECT_LT(PeakKib() - Before, 256L << 10);
}

// ---- Batches ---------------------------------------------------------------------

// A batch of -a, -b and -c, tokens 7, 8 and 9 after the start-up: each answer is found
// by its token and has the streams written before it.
struct TAnswerOf {
    std::string Class;
    std::string Value; // the result's value, or its msg for an error
    std::string Console = {};
};

struct TBatchCase {
    const char* Name;
    std::string Transcript; // after the start-up
    std::vector<TAnswerOf> Answers;
    friend void PrintTo(const TBatchCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Batches : public Scripted, public testing::WithParamInterface<TBatchCase> {};

TEST_P(Batches, AnswerEachCommand) {
    const TBatchCase& C = GetParam();
    auto& S = Start(C.Transcript);
    std::vector<std::string> Commands = {"-a", "-b", "-c"};
    auto Answers = S.Commands(Commands);
    ASSERT_EQ(Answers.size(), C.Answers.size());
    for (std::size_t I = 0; I < Answers.size(); ++I) {
        const TGdbAnswer& A = Answers[I];
        EXPECT_EQ(A.Result.Class, C.Answers[I].Class) << Commands[I];
        EXPECT_EQ(A.Failed() ? A.Error() : A.Result.Results.Get("value"), C.Answers[I].Value)
            << Commands[I];
        EXPECT_EQ(A.Console, C.Answers[I].Console) << Commands[I];
    }
    // The session goes on: the next command has the next token.
    EXPECT_EQ(S.Command("-d").Result.Results.Get("value"), "d");
}

const std::string NextAnswered = "> 10-d\n< 10^done,value=\"d\"\n";

INSTANTIATE_TEST_SUITE_P(
    GdbSession, Batches,
    testing::Values(
        // gdb reads them all before it answers any.
        TBatchCase{"WrittenTogether",
                   "> 7-a\n> 8-b\n> 9-c\n< ~\"for a\"\n< 7^done,value=\"1\"\n< 8^done,value=\"2\"\n"
                   "< ~\"for c\"\n< 9^done,value=\"3\"\n" +
                       NextAnswered,
                   {{"done", "1", "for a"}, {"done", "2"}, {"done", "3", "for c"}}},
        TBatchCase{"AnsweredOutOfOrder",
                   "> -a\n> -b\n> -c\n< 9^done,value=\"3\"\n< ~\"for a\"\n< 7^done,value=\"1\"\n"
                   "< 8^done,value=\"2\"\n" +
                       NextAnswered,
                   {{"done", "1", "for a"}, {"done", "2"}, {"done", "3"}}},
        TBatchCase{"AnErrorInTheMiddle",
                   "> -a\n< {T}^done,value=\"1\"\n> -b\n< {T}^error,msg=\"No symbol \\\"B\\\".\"\n"
                   "> -c\n< {T}^done,value=\"3\"\n" +
                       NextAnswered,
                   {{"done", "1"}, {"error", "No symbol \"B\"."}, {"done", "3"}}},
        // Async records between the answers are noted as for one command; an answer of
        // another command, and one that repeats a token, answer nothing here.
        TBatchCase{"AsyncRecordsBetween",
                   "> -a\n> -b\n> -c\n< 7^done,value=\"1\"\n< =thread-group-added,id=\"i1\"\n"
                   "< *stopped,reason=\"end-stepping-range\",frame={line=\"4\"}\n< 3^done\n"
                   "< (gdb)\n< 8^done,value=\"2\"\n< 7^done,value=\"again\"\n"
                   "< *running,thread-id=\"all\"\n< 9^done,value=\"3\"\n" +
                       NextAnswered,
                   {{"done", "1"}, {"done", "2"}, {"done", "3"}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Scripted, AnEmptyBatchAsksNothing) {
    auto& S = Start("> -d\n< {T}^done,value=\"d\"\n");
    EXPECT_TRUE(S.Commands({}).empty());
    EXPECT_EQ(S.Command("-d").Result.Results.Get("value"), "d");
}

// gdb lost after the first answer: the batch fails as one command would, and names the
// command whose answer it was waiting for.
TEST_F(Scripted, GdbDyingMidBatchFailsTheBatch) {
    auto& S = Start("> -a\n> -b\n> -c\n< 7^done,value=\"1\"\npart 8^do\n! a problem\nexit 1\n");
    std::vector<std::string> Commands = {"-a", "-b", "-c"};
    try {
        S.Commands(Commands);
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "gdb ended while waiting for the answer to '-b' (2 s) (gdb exited "
                               "with 1)\nthe last lines gdb wrote on standard error:\na problem");
    }
    EXPECT_FALSE(S.Running());
    EXPECT_THROW(S.Commands(Commands), EDebuggerError);
}

// More than the window holds: the rest waits for answers, so gdb's input never fills
// while it waits for its output to be read.
TEST_F(Scripted, ALongBatchGoesThroughTheWindow) {
    std::vector<std::string> Commands;
    std::string Transcript;
    for (int I = 0; I < 100; ++I) {
        Commands.push_back("-x " + std::string(1000, 'a' + I % 26));
        Transcript += "> -x *\n< {T}^done,value=\"" + std::to_string(I) + "\"\n";
    }
    ASSERT_GT(Commands.size() * 1000, 2 * TGdbSession::CommandWindow);
    auto Answers = Start(Transcript).Commands(Commands);
    ASSERT_EQ(Answers.size(), Commands.size());
    for (std::size_t I = 0; I < Answers.size(); ++I)
        EXPECT_EQ(Answers[I].Result.Results.Get("value"), std::to_string(I));
}

// ---- Stops -----------------------------------------------------------------------

struct TStopCase {
    const char* Name;
    std::string Transcript; // after the start-up; the command sent is -exec-next
    TStopEvent::TReason Reason;
    int Line;
    int ExitCode;
    friend void PrintTo(const TStopCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Stops : public Scripted, public testing::WithParamInterface<TStopCase> {};

TEST_P(Stops, AreWaitedFor) {
    const TStopCase& C = GetParam();
    TStopEvent E = Start(C.Transcript).RunToStop("-exec-next");
    EXPECT_EQ(E.Reason, C.Reason);
    EXPECT_EQ(E.Line, C.Line);
    EXPECT_EQ(E.ExitCode, C.ExitCode);
}

INSTANTIATE_TEST_SUITE_P(
    GdbSession, Stops,
    testing::Values(
        TStopCase{"AfterRunning",
                  "> -exec-next\n< {T}^running\n< *running,thread-id=\"all\"\nsleep 50\n"
                  "< =library-loaded,id=\"/lib/x.so\"\n< ~\"Breakpoint 1\\n\"\n"
                  "< *stopped,reason=\"breakpoint-hit\",frame={func=\"main\",file=\"a.pas\","
                  "line=\"9\"}\n",
                  TStopEvent::TReason::Breakpoint, 9, 0},
        // The stop may come before the answer that says the program runs.
        TStopCase{"BeforeTheAnswer",
                  "> -exec-next\n< *stopped,reason=\"end-stepping-range\",frame={line=\"7\"}\n"
                  "< {T}^running\n",
                  TStopEvent::TReason::Step, 7, 0},
        TStopCase{"Exited",
                  "> -exec-next\n< {T}^running\n< *stopped,reason=\"exited\",exit-code=\"03\"\n",
                  TStopEvent::TReason::Exited, 0, 3},
        // A late answer to an earlier command, then this one's.
        TStopCase{"AfterALateAnswer",
                  "> -exec-next\n< 1^done\n< {T}^running\n"
                  "< *stopped,reason=\"end-stepping-range\",frame={line=\"8\"}\n",
                  TStopEvent::TReason::Step, 8, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A stop that came while another command was answered is not the next command's.
TEST_F(Scripted, AStopBeforeTheCommandIsNotItsStop) {
    auto& S = Start("> -x\n< *stopped,reason=\"end-stepping-range\",frame={line=\"1\"}\n"
                    "< {T}^done\n> -exec-next\n< {T}^running\n"
                    "< *stopped,reason=\"end-stepping-range\",frame={line=\"2\"}\n");
    S.Command("-x");
    EXPECT_EQ(S.RunToStop("-exec-next").Line, 2);
}

TEST_F(Scripted, ARefusedRunIsAnError) {
    auto& S = Start("> -exec-next\n< {T}^error,msg=\"The program is not being run.\"\n");
    try {
        S.RunToStop("-exec-next");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "The program is not being run.");
    }
    EXPECT_TRUE(S.Running());
}

// ---- The debuggee's process group ------------------------------------------------

// gdb starts the program in a session of its own, and the program forks a child.
const std::string RunsAndForks =
    "> -exec-run\ninferior\n< =thread-group-started,id=\"i1\",pid=\"{PID}\"\n< {T}^running\n"
    "< *stopped,reason=\"breakpoint-hit\",frame={line=\"3\"}\n";

struct TEndCase {
    const char* Name;
    std::string Transcript; // after the program has stopped
    std::function<void(TGdbSession&)> End;
    friend void PrintTo(const TEndCase& C, std::ostream* OS) { *OS << C.Name; }
};

class ProgramGroup : public Scripted, public testing::WithParamInterface<TEndCase> {};

// Nothing the program forked is left, however the session ends.
TEST_P(ProgramGroup, EndsWithTheSession) {
    const TEndCase& C = GetParam();
    auto& S = Start(RunsAndForks + C.Transcript);
    S.RunToStop("-exec-run");
    ASSERT_TRUE(S.ProgramRunning());
    ASSERT_EQ(S.Pids().size(), 2U);
    pid_t Group = S.Pids()[1];
    ASSERT_EQ(GroupMembers(Group).size(), 2U);
    C.End(S);
    EXPECT_EQ(GroupLeftAfterAWhile(Group), std::vector<pid_t>());
}

void Close(TGdbSession& S) {
    S.Close();
}

INSTANTIATE_TEST_SUITE_P(
    GdbSession, ProgramGroup,
    testing::Values(
        // gdb leaves when asked, without ending the program.
        TEndCase{"GdbLeaves", "", Close},
        TEndCase{"GdbStaysAndIsEnded", "ignore-term\n> -gdb-exit\nsleep 5000\n", Close},
        TEndCase{"GdbIsLost", "> -x\ndie KILL\n",
                 [](TGdbSession& S) { EXPECT_THROW(S.Command("-x"), EDebuggerError); }},
        // The program exits, gdb reaps it; its child stays in its group till the end.
        TEndCase{"AfterTheProgramExited",
                 "> -exec-continue\nend-inferior\n< {T}^running\n"
                 "< =thread-group-exited,id=\"i1\",exit-code=\"0\"\n"
                 "< *stopped,reason=\"exited-normally\"\n",
                 [](TGdbSession& S) {
                     EXPECT_EQ(S.RunToStop("-exec-continue").Reason, TStopEvent::TReason::Exited);
                     EXPECT_FALSE(S.ProgramRunning());
                     EXPECT_EQ(S.Pids().size(), 1U);
                     S.Close();
                 }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Long runs, pauses and the program's terminal ----------------------------------

// The program runs as long as it likes: past the answer bound, its stop is waited for.
TEST_F(Scripted, ARunOutlastsTheAnswerBound) {
    TGdbOptions O = ScriptedOptions();
    O.AnswerBound = 300ms;
    auto& S = Start("> -exec-continue\n< {T}^running\nsleep 800\n"
                    "< *stopped,reason=\"end-stepping-range\",frame={line=\"4\"}\n",
                    O);
    EXPECT_EQ(S.RunToStop("-exec-continue").Line, 4);
}

// Once paused, the stop is an answer like any other, and its bound says so.
TEST_F(Scripted, AStopAfterAPauseIsBounded) {
    TGdbOptions O = ScriptedOptions();
    O.AnswerBound = 300ms;
    auto& S = Start(RunsAndForks + "> -exec-continue\n< {T}^running\nsleep 5000\n", O);
    S.RunToStop("-exec-run");
    pid_t Program = S.Pids()[1];
    auto Before = std::chrono::steady_clock::now();
    try {
        S.RunToStop("-exec-continue", Before + 100ms);
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "gdb did not answer within the bound while waiting for the "
                               "program to stop after its pause (0.3 s)");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 3s);
    // The pause was SIGINT to the program, which the scripted one dies of.
    EXPECT_TRUE(Gone(Program));
}

// A front end's descriptor is served while the program runs; it may pause the program.
TEST_F(Scripted, AFrontEndPausesWhileTheProgramRuns) {
    auto& S = Start(RunsAndForks + "> -exec-continue\n< {T}^running\nsleep 200\n"
                                   "< *stopped,reason=\"signal-received\",signal-name=\"SIGINT\","
                                   "signal-meaning=\"Interrupt\",frame={line=\"5\"}\n");
    S.RunToStop("-exec-run");
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    ASSERT_EQ(::write(Pipe[1], "p", 1), 1);
    int Served = 0;
    S.WhileRunning(Pipe[0], [&] {
        char C;
        ASSERT_EQ(::read(Pipe[0], &C, 1), 1);
        ++Served;
        S.Pause();
    });
    TStopEvent E = S.RunToStop("-exec-continue");
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Paused);
    EXPECT_EQ(E.Line, 5);
    EXPECT_EQ(Served, 1);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
}

// The run is answered, then given up with the same token: an error at once, not a wait.
TEST_F(Scripted, ARunGivenUpIsAnError) {
    auto& S = Start("> -exec-finish\n< {T}^running\n< *running,thread-id=\"all\"\n"
                    "< {T}^error,msg=\"\\\"finish\\\" not meaningful in the outermost frame.\"\n");
    auto Before = std::chrono::steady_clock::now();
    try {
        S.RunToStop("-exec-finish");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "\"finish\" not meaningful in the outermost frame.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 1s);
    EXPECT_TRUE(S.Running());
}

// Killed from outside while stopped: gdb has not noticed; the next run says what
// happened, whichever way gdb refuses it.
class KilledWhileStopped : public Scripted, public testing::WithParamInterface<std::string> {};

TEST_P(KilledWhileStopped, TheNextRunSaysSo) {
    auto& S = Start(RunsAndForks + GetParam() +
                    "> -interpreter-exec console kill\n"
                    "< =thread-group-exited,id=\"i1\"\n< {T}^done\n");
    S.RunToStop("-exec-run");
    pid_t Program = S.Pids()[1];
    ASSERT_EQ(::kill(Program, SIGKILL), 0);
    ASSERT_TRUE(Gone(Program));
    TStopEvent E = S.RunToStop("-exec-next");
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Exited);
    EXPECT_EQ(E.Signal, "SIGKILL");
    EXPECT_EQ(E.Meaning, "Killed");
    EXPECT_FALSE(S.ProgramRunning());
    EXPECT_TRUE(S.Running());
}

INSTANTIATE_TEST_SUITE_P(
    GdbSession, KilledWhileStopped,
    testing::Values("> -exec-next\n< {T}^running\n< {T}^error,msg=\"Command aborted.\"\n",
                    "> -exec-next\n< {T}^error,msg=\"Cannot access memory at address 0x401090\"\n"),
    [](const auto& Info) { return Info.index == 0 ? "AfterRunning" : "AtOnce"; });

// What the program writes comes while it runs, not at its stop.
TEST_F(Scripted, OutputComesAsItIsWritten) {
    auto& S = Start("> -exec-continue\n< {T}^running\ntty tick 1\nsleep 300\ntty tick 2\n"
                    "sleep 50\n< *stopped,reason=\"exited-normally\"\n");
    std::vector<std::string> Seen;
    Terminal.OnOutput([&] { Seen.push_back(Terminal.Take()); });
    EXPECT_EQ(S.RunToStop("-exec-continue").Reason, TStopEvent::TReason::Exited);
    Seen.push_back(Terminal.Take());
    std::string All;
    for (const auto& T : Seen)
        All += T;
    EXPECT_EQ(All, "tick 1\ntick 2\n");
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.front(), "tick 1\n");
    EXPECT_EQ(Terminal.Output(), "tick 1\ntick 2\n");
}

// ---- The log ---------------------------------------------------------------------

const std::string Talks = "> -x\n! a warning\nsleep 50\n< ~\"hi\"\n< {T}^done,value=\"1\"\n";

TEST_F(Scripted, LogHoldsEveryExchange) {
    TGdbOptions O = ScriptedOptions();
    O.LogFile = (Folder.Path() / "mi.log").string();
    Start(Talks, O).Command("-x");
    Session->Close();
    std::string Log = ReadFile(O.LogFile);
    std::string Head = "# started ";
    ASSERT_TRUE(Log.starts_with(Head)) << Log;
    std::string First = Log.substr(0, Log.find('\n') + 1);
    EXPECT_TRUE(First.ends_with(std::string(": ") + LUMIVEX_SCRIPTED_GDB +
                                " --interpreter=mi -nx -q " + TranscriptPath.string() + "\n"))
        << First;
    EXPECT_EQ(Log.substr(First.size()), "> 1-gdb-set startup-with-shell off\n< 1^done\n"
                                        "> 2-gdb-set confirm off\n< 2^done\n"
                                        "> 3-gdb-set pagination off\n< 3^done\n"
                                        "> 4-gdb-set print elements 4096\n< 4^done\n"
                                        "> 5-gdb-set print repeats unlimited\n< 5^done\n"
                                        "> 6-inferior-tty-set \"" +
                                            Terminal.Name() +
                                            "\"\n< 6^done\n"
                                            "> 7-x\n! a warning\n< ~\"hi\"\n< 7^done,value=\"1\"\n"
                                            "> 8-gdb-exit\n< 8^exit\n");
}

// A log is a transcript: the scripted gdb replays it, and the session gets the same.
TEST_F(Scripted, ALogReplays) {
    TGdbOptions O = ScriptedOptions();
    O.LogFile = (Folder.Path() / "mi.log").string();
    Start(Talks, O).Command("-x");
    Session->Close();
    std::string Log = ReadFile(O.LogFile);
    TGdbAnswer A = StartRaw(Log).Command("-x");
    EXPECT_EQ(A.Console, "hi");
    EXPECT_EQ(A.Result.Results.Get("value"), "1");
}

TEST_F(Scripted, LogNamedByTheEnvironment) {
    ::setenv("LUMIVEX_MI_LOG", "/some/where/mi.log", 1);
    EXPECT_EQ(TGdbOptions().LogFile, "/some/where/mi.log");
    ::unsetenv("LUMIVEX_MI_LOG");
    EXPECT_EQ(TGdbOptions().LogFile, "");
}

TEST_F(Scripted, LogThatCannotBeWritten) {
    TGdbOptions O = ScriptedOptions();
    O.LogFile = "/nonexistent/mi.log";
    try {
        Start("", O);
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(),
                     "cannot write the MI log /nonexistent/mi.log: No such file or directory");
    }
}

} // namespace
