// Building a program, with the scripted gdb (ScriptedGdb.cpp) as a compiler that
// misbehaves, so that Free Pascal is not needed: what it writes is bounded, and an exit
// that cannot be learnt is no build.
#include <Debugger/ChildProcess.h>
#include <Debugger/PascalBuild.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

using namespace Debugger;

namespace {

// A source that the scripted gdb, as a compiler, takes for its transcript.
std::filesystem::path Source(const TBuildFolder& Folder, const std::string& Transcript) {
    auto Path = Folder.Path() / "Program.pas";
    std::ofstream(Path) << Transcript;
    return Path;
}

TEST(PascalBuild, ACompilerThatWritesWithoutEndIsEnded) {
    TBuildFolder Folder;
    auto Before = std::chrono::steady_clock::now();
    try {
        BuildPascalProgram(Source(Folder, "flood Program.pas(1,1) Note: again\n"), Folder.Path(),
                           LUMIVEX_SCRIPTED_GDB, std::chrono::seconds(60));
        FAIL() << "no error";
    } catch (const ECompileError& E) {
        EXPECT_STREQ(E.what(), "the compiler wrote more than 16 MiB for Program.pas");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::seconds(30));
}

// With SIGCHLD ignored the kernel reaps the compiler: its status is unknown, which is
// an error, not a compiler that exited with 0.
TEST(PascalBuild, AnExitThatCannotBeLearntIsAnError) {
    TBuildFolder Folder;
    auto Old = std::signal(SIGCHLD, SIG_IGN);
    try {
        BuildPascalProgram(Source(Folder, "exit 0\n"), Folder.Path(), LUMIVEX_SCRIPTED_GDB);
        ADD_FAILURE() << "no error";
    } catch (const EChildProcessError& E) {
        EXPECT_EQ(std::string(E.what()), std::string("cannot learn how ") + LUMIVEX_SCRIPTED_GDB +
                                             " ended: No child processes");
    } catch (const std::exception& E) {
        ADD_FAILURE() << "another error: " << E.what();
    }
    std::signal(SIGCHLD, Old);
}

} // namespace
