// The program's terminal without gdb: the test opens the slave as the program would and
// writes and reads there. The master reads the program's own bytes; what is kept is
// its last lines; typed lines and ^D reach the program as a console gives them; input
// that the terminal would cut or that the program does not take is an error.
#include <Debugger/GdbSession.h>
#include <Debugger/ProgramTerminal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace Debugger;

namespace {

// The program's end of the terminal.
class TProgramEnd {
public:
    explicit TProgramEnd(const std::string& Name)
        : FFd(::open(Name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TProgramEnd() { ::close(FFd); }
    TProgramEnd(const TProgramEnd&) = delete;
    TProgramEnd& operator=(const TProgramEnd&) = delete;
    bool Open() const { return FFd >= 0; }
    void Write(std::string_view Text) const {
        while (!Text.empty()) {
            ssize_t N = ::write(FFd, Text.data(), Text.size());
            ASSERT_GT(N, 0) << std::strerror(errno);
            Text.remove_prefix(static_cast<std::size_t>(N));
        }
    }
    // One read, as the program's ReadLn makes it: a line, or "" at the input's end;
    // "(nothing)" when nothing comes within a second.
    std::string ReadLine() const {
        pollfd P = {FFd, POLLIN, 0};
        if (::poll(&P, 1, 1000) != 1)
            return "(nothing)";
        char Buffer[8192];
        ssize_t N = ::read(FFd, Buffer, sizeof Buffer);
        return N > 0 ? std::string(Buffer, static_cast<std::size_t>(N)) : std::string();
    }

private:
    int FFd;
};

std::string Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const EDebuggerError& E) {
        return E.what();
    }
    return "";
}

TEST(ProgramTerminal, ReadsTheProgramsOwnBytes) {
    TProgramTerminal T(100, 1 << 16);
    TProgramEnd Program(T.Name());
    ASSERT_TRUE(Program.Open()) << T.Name();
    int Calls = 0;
    T.OnOutput([&] { ++Calls; });
    // No CR added before a line end, the program's own CR kept.
    Program.Write("one\ntwo\r\nno end");
    EXPECT_TRUE(T.Drain());
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(T.Drain());
    EXPECT_EQ(T.Take(), "one\ntwo\r\nno end");
    EXPECT_EQ(T.Take(), "");
    // Take reads what has come itself, and gives it to its caller alone.
    Program.Write(" yet\n");
    EXPECT_EQ(T.Take(), " yet\n");
    EXPECT_EQ(T.Output(), "one\ntwo\r\nno end yet\n");
    EXPECT_EQ(Calls, 1);
}

struct TKeptCase {
    const char* Name;
    std::size_t Lines;
    std::size_t Bytes;
    std::string Written;
    std::string Kept;
    friend void PrintTo(const TKeptCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Kept : public testing::TestWithParam<TKeptCase> {};

TEST_P(Kept, AreTheLastLines) {
    const TKeptCase& C = GetParam();
    TProgramTerminal T(C.Lines, C.Bytes);
    TProgramEnd Program(T.Name());
    // In pieces, each taken before the next, so that what is dropped goes in steps.
    for (std::size_t At = 0; At < C.Written.size(); At += 7) {
        Program.Write(std::string_view(C.Written).substr(At, 7));
        T.Drain();
    }
    EXPECT_EQ(T.Output(), C.Kept);
    // Take gives what is kept, not what was dropped.
    EXPECT_EQ(T.Take(), C.Kept);
}

std::string Numbered(int From, int To) {
    std::string R;
    for (int I = From; I <= To; ++I)
        R += std::to_string(I) + "\n";
    return R;
}

INSTANTIATE_TEST_SUITE_P(
    ProgramTerminal, Kept,
    testing::Values(TKeptCase{"UnderTheLimit", 3, 100, "1\n2\n3\n", "1\n2\n3\n"},
                    TKeptCase{"LastLines", 3, 100, Numbered(1, 50), Numbered(48, 50)},
                    // A line not ended yet is a line.
                    TKeptCase{"LastLineNotEnded", 3, 100, Numbered(1, 50) + "x", "49\n50\nx"},
                    TKeptCase{"Bytes", 100, 8, "abcdefghijklmnopqrstuvwxyz", "stuvwxyz"},
                    // Never from the middle of a character.
                    TKeptCase{"BytesAtACharacter", 100, 4, "abcd\xc3\xa9xyz", "xyz"},
                    TKeptCase{"TenThousand", 10'000, 1 << 20, Numbered(1, 20'000),
                              Numbered(10'001, 20'000)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ProgramTerminal, TypedLinesReachTheProgramAsTyped) {
    TProgramTerminal T(100, 1 << 16);
    TProgramEnd Program(T.Name());
    T.Type("hello");
    EXPECT_EQ(Program.ReadLine(), "hello\n");
    // No byte is the terminal's to act on: CR, DEL, ^U, ^C, ^S, ^V.
    T.Type("a\rb\x7f"
           "c\x15"
           "d\x03"
           "e\x13"
           "f\x16");
    EXPECT_EQ(Program.ReadLine(), "a\rb\x7f"
                                  "c\x15"
                                  "d\x03"
                                  "e\x13"
                                  "f\x16\n");
    // Nothing typed is echoed to the output.
    EXPECT_EQ(T.Take(), "");
    T.Type("two\nlines");
    EXPECT_EQ(Program.ReadLine(), "two\n");
    EXPECT_EQ(Program.ReadLine(), "lines\n");
    T.Type(std::string(TProgramTerminal::MaxInputLine, 'x'));
    EXPECT_EQ(Program.ReadLine().size(), TProgramTerminal::MaxInputLine + 1);
    T.CloseInput();
    EXPECT_TRUE(T.InputClosed());
    EXPECT_EQ(Program.ReadLine(), "");
}

TEST(ProgramTerminal, InputItCannotTakeIsRefused) {
    TProgramTerminal T(100, 1 << 16);
    TProgramEnd Program(T.Name());
    EXPECT_EQ(Message([&] { T.Type(std::string(TProgramTerminal::MaxInputLine + 1, 'x')); }),
              "a line of input holds at most 4095 bytes, as the terminal takes it; this one has "
              "4096");
    EXPECT_EQ(Message([&] {
                  T.Type("a\x04"
                         "b");
              }),
              "a line of input cannot hold ^D, which ends the input ('close input' does)");
    EXPECT_EQ(Program.ReadLine(), "(nothing)");
    T.CloseInput();
    EXPECT_EQ(Message([&] { T.Type("late"); }), "the program's input is closed");
    EXPECT_EQ(Message([&] { T.CloseInput(); }), "the program's input is closed already");
    // The program ended: its input is open again, and what it did not read is gone.
    T.ProgramEnded();
    EXPECT_FALSE(T.InputClosed());
    T.Type("next run");
    EXPECT_EQ(Program.ReadLine(), "next run\n");
}

// A program that never reads: the terminal fills, and the input says so within its wait.
TEST(ProgramTerminal, InputThatIsNeverRead) {
    TProgramTerminal T(100, 1 << 16);
    TProgramEnd Program(T.Name());
    std::string Error;
    for (int I = 0; I < 1000 && Error.empty(); ++I)
        Error = Message([&] { T.Type(std::string(4000, 'x')); });
    EXPECT_TRUE(Error.starts_with("the program's terminal took only ")) << Error;
    EXPECT_TRUE(Error.ends_with(" of 4001 bytes of input: the program has not read its input"))
        << Error;
}

} // namespace
