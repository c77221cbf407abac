// The shared way of running a program: what the program tests rely on when a
// program misbehaves.

#include <ChildProgram.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>

namespace {

// No child of the test is left, running or unreaped.
bool NoChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildProgram, AProgramThatOutlivesTheBoundIsKilledAndTheTestFails) {
    TChildRequest R;
    R.Program = LUMIVEX_SLEEP_PROGRAM;
    R.Args = {"60"};
    R.Bound = std::chrono::milliseconds(100);
    TChildRun Run;
    EXPECT_NONFATAL_FAILURE(Run = RunChild(R), "did not end within 100 ms; it was killed");
    EXPECT_EQ(Run.ExitStatus, -1);
    EXPECT_TRUE(NoChildLeft());
}

TEST(ChildProgram, AProgramThatCannotStartFailsTheTest) {
    TChildRequest R;
    R.Program = "/nonexistent/lumivex-program";
    TChildRun Run;
    EXPECT_NONFATAL_FAILURE(Run = RunChild(R), "posix_spawn");
    EXPECT_EQ(Run.ExitStatus, -1);
    EXPECT_TRUE(NoChildLeft());
}

// Scratch folders of one test are distinct and gone afterwards.
TEST(ScratchDir, EachIsItsOwnAndIsRemoved) {
    std::filesystem::path First, Second;
    {
        TScratchDir A("lumivex-support"), B("lumivex-support");
        First = A.Dir();
        Second = B.Dir();
        A.Write("file", "text");
        EXPECT_NE(First, Second);
        EXPECT_TRUE(std::filesystem::is_regular_file(First / "file"));
    }
    EXPECT_FALSE(std::filesystem::exists(First));
    EXPECT_FALSE(std::filesystem::exists(Second));
}

} // namespace
