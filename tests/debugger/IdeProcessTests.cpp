// lumivex-ide leaves nothing behind that its debugging session started, however it
// ends: the program's process group (what the program forked among it) at `stop`,
// `ide`, a new `debug`, the end of a file and exit; when a signal ends it, the
// compiler's own children and the program's group too. gdb and the compiler are the
// scripted gdb (ScriptedGdb.cpp), so neither gdb nor Free Pascal is needed.
#include "ProcessCheck.h"

#include <ChildProgram.h>
#include <Debugger/ChildProcess.h>
#include <Debugger/PascalBuild.h>
#include <ScriptedStartUp.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Debugger;

namespace {

const std::string StartUp = std::string(ScriptedStartUp) + ScriptedNoRtlStops;

// `run`: gdb starts the program, which forks, and it stops; its pid is written to
// File then, when the session has learnt of it.
std::string RunsAndForks(const std::filesystem::path& File) {
    return "> -exec-run\ninferior\n< =thread-group-started,id=\"i1\",pid=\"{PID}\"\n"
           "< {T}^running\n< *stopped,reason=\"breakpoint-hit\",frame={line=\"3\"}\n"
           "pid " +
           File.string() + "\n";
}

void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

struct TEndCase {
    const char* Name;
    std::string Script; // after "debug PROGRAM" and "run"; PROGRAM stands for the program
    int ExitStatus;
    friend void PrintTo(const TEndCase& C, std::ostream* OS) { *OS << C.Name; }
};

class IdeEnds : public testing::TestWithParam<TEndCase> {};

TEST_P(IdeEnds, TheProgramsGroup) {
    TBuildFolder Folder;
    auto PidFile = Folder.Path() / "pid";
    auto Program = Folder.Path() / "program.gdb";
    WriteFile(Program, StartUp + RunsAndForks(PidFile));
    std::string Script = "debug " + Program.string() + "\nrun\n" + GetParam().Script;
    for (std::size_t At; (At = Script.find("PROGRAM")) != std::string::npos;)
        Script.replace(At, 7, Program.string());
    WriteFile(Folder.Path() / "script.ide", Script);

    TChildRequest R;
    R.Program = LUMIVEX_IDE;
    R.Args = {"run", (Folder.Path() / "script.ide").string()};
    R.Env = {std::string("LUMIVEX_GDB=") + LUMIVEX_SCRIPTED_GDB};
    R.Bound = std::chrono::seconds(60);
    TChildRun Run = RunChild(R);
    EXPECT_EQ(Run.ExitStatus, GetParam().ExitStatus) << Run.Err;
    pid_t Group = PidWrittenTo(PidFile, std::chrono::seconds(1));
    ASSERT_GT(Group, 0) << "the program did not start: " << Run.Err;
    EXPECT_EQ(GroupLeftAfterAWhile(Group), std::vector<pid_t>());
}

INSTANTIATE_TEST_SUITE_P(Debugger, IdeEnds,
                         testing::Values(TEndCase{"Stop", "stop\n", 0},
                                         TEndCase{"Ide", "ide 2006\n", 0},
                                         TEndCase{"DebugAgain", "debug PROGRAM\n", 0},
                                         TEndCase{"EndOfTheFile", "", 0},
                                         // A failed expect ends the program at once.
                                         TEndCase{"Exit", "expect loaded\n", 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TSignalCase {
    const char* Name;
    const char* Variable;   // the program that the scripted gdb stands for
    const char* SourceName; // what "debug" is given
    std::function<std::string(const std::filesystem::path& PidFile)> Transcript;
    const char* Then; // after "debug"
    friend void PrintTo(const TSignalCase& C, std::ostream* OS) { *OS << C.Name; }
};

class IdeEndedBySignal : public testing::TestWithParam<TSignalCase> {};

// The compiler and gdb end by their death signal, but what they leave in a group
// would not: lumivex-ide's handler ends the groups.
TEST_P(IdeEndedBySignal, LeavesNothing) {
    const TSignalCase& C = GetParam();
    TBuildFolder Folder;
    auto PidFile = Folder.Path() / "pid";
    auto Source = Folder.Path() / C.SourceName;
    WriteFile(Source, C.Transcript(PidFile));
    auto Script = Folder.Path() / "script.ide";
    WriteFile(Script, "debug " + Source.string() + "\n" + C.Then);

    const char* Saved = std::getenv(C.Variable);
    std::string Before = Saved != nullptr ? Saved : "";
    ::setenv(C.Variable, LUMIVEX_SCRIPTED_GDB, 1);
    TChildProcess Ide({LUMIVEX_IDE, "run", Script.string()});
    if (Saved != nullptr)
        ::setenv(C.Variable, Before.c_str(), 1);
    else
        ::unsetenv(C.Variable);

    pid_t Left = PidWrittenTo(PidFile);
    ASSERT_GT(Left, 0) << "nothing was started";
    pid_t Group = 0, Session = 0;
    ASSERT_TRUE(ProcessGroupOf(Left, Group, Session));
    ASSERT_FALSE(GroupMembers(Group).empty());
    ::kill(Ide.Pid(), SIGTERM);
    ASSERT_TRUE(Ide.WaitExit(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_EQ(Ide.TermSignal(), SIGTERM);
    EXPECT_EQ(GroupLeftAfterAWhile(Group), std::vector<pid_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Debugger, IdeEndedBySignal,
    testing::Values(
        // A compiler whose assembler hangs: the compiler is ended by the kernel, its
        // assembler by us.
        TSignalCase{"CompilersChildren", "LUMIVEX_FPC", "Compiler.pas",
                    [](const std::filesystem::path& PidFile) {
                        return "child " + PidFile.string() + "\nsleep 60000\n";
                    },
                    ""},
        // A program that forked, and runs while lumivex-ide waits for it to stop.
        TSignalCase{"ProgramsGroup", "LUMIVEX_GDB", "program.gdb",
                    [](const std::filesystem::path& PidFile) {
                        return StartUp +
                               "> -exec-run\ninferior\n"
                               "< =thread-group-started,id=\"i1\",pid=\"{PID}\"\n"
                               "< {T}^running\n< *stopped,reason=\"end-stepping-range\"\n"
                               "> -exec-next\n< {T}^running\npid " +
                               PidFile.string() + "\nsleep 60000\n";
                    },
                    "run\nnext\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
