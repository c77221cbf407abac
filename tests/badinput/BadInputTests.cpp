// Both programs fed what users get wrong: text that is not UTF-8, NUL bytes, empty
// input, input of a hundred megabytes, unknown options, files that are not there.
// Each answers with its documented exit status and message, or with the correct
// output; on an error nothing is written to standard output, not even a part.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class TProgram { Convert, Ide };

const char* ProgramPath(TProgram P) {
    return P == TProgram::Convert ? LUMIVEX_CONVERT_PATH : LUMIVEX_IDE_PATH;
}

struct TRun {
    int ExitStatus = -1; // -1 when the program did not exit by itself
    std::string Out;     // empty when a sink took standard output
    std::string Err;
};

// Fills Buffer with the next part of standard input; 0 ends it.
using TInputSource = std::function<std::size_t(char* Buffer, std::size_t Size)>;
// Receives standard output part by part.
using TOutputSink = std::function<void(std::string_view Part)>;

TInputSource FromString(std::string Text) {
    return [Text = std::move(Text), Pos = std::size_t(0)](char* Buffer, std::size_t Size) mutable {
        std::size_t N = std::min(Size, Text.size() - Pos);
        std::memcpy(Buffer, Text.data() + Pos, N);
        Pos += N;
        return N;
    };
}

void Check(bool Ok, const char* What) {
    if (!Ok)
        throw std::runtime_error(std::string(What) + ": " + std::strerror(errno));
}

// Runs the program in Dir with the test's environment minus the locale variables,
// streaming standard input from Input and standard output into Sink (or TRun::Out),
// so that neither side needs the whole of a large stream in memory.
TRun Spawn(TProgram Program, const std::vector<std::string>& Args, const TInputSource& Input,
           const fs::path& Dir, const TOutputSink& Sink = nullptr) {
    // A program that exits without reading all of its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    int In[2], Out[2], Err[2];
    Check(pipe2(In, O_CLOEXEC) == 0 && pipe2(Out, O_CLOEXEC) == 0 && pipe2(Err, O_CLOEXEC) == 0,
          "pipe");

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
    posix_spawn_file_actions_addchdir_np(&Actions, Dir.c_str());

    std::vector<std::string> Env;
    for (char** E = environ; *E != nullptr; ++E) {
        std::string_view V = *E;
        if (!V.starts_with("LC_ALL=") && !V.starts_with("LC_TIME=") && !V.starts_with("LANG="))
            Env.emplace_back(V);
    }
    std::vector<char*> Argv{const_cast<char*>(ProgramPath(Program))};
    for (const auto& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    std::vector<char*> Envp;
    for (auto& E : Env)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);

    pid_t Pid = -1;
    const int Spawned = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    close(In[0]);
    close(Out[1]);
    close(Err[1]);
    if (Spawned != 0) {
        close(In[1]);
        close(Out[0]);
        close(Err[0]);
        errno = Spawned;
        Check(false, "posix_spawn");
    }

    TRun R;
    fcntl(In[1], F_SETFL, O_NONBLOCK);
    std::vector<char> Pending(1 << 16);
    std::size_t PendingBegin = 0, PendingEnd = 0;
    bool InputDone = false;
    int InFd = In[1], OutFd = Out[0], ErrFd = Err[0];
    while (OutFd >= 0 || ErrFd >= 0) {
        if (InFd >= 0 && PendingBegin == PendingEnd && !InputDone) {
            PendingBegin = 0;
            PendingEnd = Input(Pending.data(), Pending.size());
            InputDone = PendingEnd == 0;
        }
        if (InFd >= 0 && InputDone) {
            close(InFd);
            InFd = -1;
        }
        pollfd Fds[3] = {{InFd, POLLOUT, 0}, {OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
        Check(poll(Fds, 3, -1) >= 0 || errno == EINTR, "poll");
        if (InFd >= 0 && (Fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            ssize_t N = write(InFd, Pending.data() + PendingBegin, PendingEnd - PendingBegin);
            if (N > 0) {
                PendingBegin += static_cast<std::size_t>(N);
            } else if (N < 0 && errno != EAGAIN) {
                // The program stopped reading (EPIPE): the rest is not wanted.
                close(InFd);
                InFd = -1;
            }
        }
        char Buffer[1 << 16];
        for (auto [Index, Fd, Target] :
             {std::tuple{1, &OutFd, &R.Out}, std::tuple{2, &ErrFd, &R.Err}}) {
            if (*Fd < 0 || (Fds[Index].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                continue;
            ssize_t N = read(*Fd, Buffer, sizeof Buffer);
            if (N > 0) {
                if (Index == 1 && Sink)
                    Sink(std::string_view(Buffer, static_cast<std::size_t>(N)));
                else
                    Target->append(Buffer, static_cast<std::size_t>(N));
            } else if (N == 0 || errno != EINTR) {
                close(*Fd);
                *Fd = -1;
            }
        }
    }
    if (InFd >= 0)
        close(InFd);
    int Status = 0;
    Check(waitpid(Pid, &Status, 0) == Pid, "waitpid");
    R.ExitStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}

// A directory of the test's own, removed afterwards.
class TScratch {
public:
    TScratch() {
        const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
        std::string Id = std::string(Info->test_suite_name()) + "." + Info->name();
        for (char& C : Id)
            if (C == '/')
                C = '_';
        FDir = fs::path(testing::TempDir()) / ("lumivex-badinput-" + Id);
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    ~TScratch() { fs::remove_all(FDir); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    const fs::path& Dir() const { return FDir; }
    void Write(const std::string& Name, const std::string& Text) const {
        std::ofstream(FDir / Name, std::ios::binary) << Text;
    }

private:
    fs::path FDir;
};

// --- The table ---------------------------------------------------------------------------

struct TFile {
    std::string Name;
    std::string Text;
};

struct TBadInput {
    const char* Name;
    TProgram Program;
    std::vector<std::string> Args;
    std::string Input;        // standard input
    std::vector<TFile> Files; // written into the working directory first
    int ExitStatus;
    std::string Out; // all of standard output
    std::string Err; // a part of standard error; empty: nothing at all
};

void PrintTo(const TBadInput& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class BadInput : public testing::TestWithParam<TBadInput> {};

TEST_P(BadInput, AnswersAsDocumented) {
    const TBadInput& C = GetParam();
    TScratch Scratch;
    for (const auto& F : C.Files)
        Scratch.Write(F.Name, F.Text);
    TRun R = Spawn(C.Program, C.Args, FromString(C.Input), Scratch.Dir());
    EXPECT_EQ(R.ExitStatus, C.ExitStatus) << R.Err;
    EXPECT_EQ(R.Out, C.Out);
    if (C.Err.empty())
        EXPECT_EQ(R.Err, "");
    else
        EXPECT_NE(R.Err.find(C.Err), std::string::npos) << R.Err;
}

// Text with NUL bytes, as written.
template <std::size_t N> std::string Bytes(const char (&Text)[N]) {
    return std::string(Text, N - 1);
}

const std::string Megabyte(1 << 20, 'x');
const std::string WatchesShown = "show watches\n";

// A scenario line that would write to standard output, were it run.
const TFile ShowingFile{"show.ide", "watch A = 1\n" + WatchesShown};

const TBadInput ConvertCases[] = {
    // Text that is not UTF-8: exit 1, the offset of the first bad byte, no output.
    {"EncodedSurrogate",
     TProgram::Convert,
     {"unquote"},
     "xy\xED\xA0\x80",
     {},
     1,
     "",
     "invalid UTF-8 in standard input at byte offset 2"},
    {"BeyondTheLastCodePoint",
     TProgram::Convert,
     {"unquote"},
     "xy\xF4\x90\x80\x80",
     {},
     1,
     "",
     "invalid UTF-8 in standard input at byte offset 2"},
    {"OverlongSlash",
     TProgram::Convert,
     {"datetime"},
     "1\xC0\xAF",
     {},
     1,
     "",
     "invalid UTF-8 in standard input at byte offset 1"},
    {"BadByteAfterAMegabyte",
     TProgram::Convert,
     {"unquote"},
     "'" + Megabyte + "'#$D#$A'\xFE'",
     {},
     1,
     "",
     "invalid UTF-8 in standard input at byte offset 1048585"},
    {"LineBreakBeforeBadByte",
     TProgram::Convert,
     {"unquote"},
     "'a'\n\xFF\n",
     {},
     1,
     "",
     "invalid UTF-8 in standard input at byte offset 4"},
    // Empty input is a text like any other.
    {"EmptyUnquote", TProgram::Convert, {"unquote"}, "", {}, 0, "", ""},
    {"EmptyDatetime", TProgram::Convert, {"datetime"}, "", {}, 0, "\n", ""},
    {"OnlyTheFinalBreak", TProgram::Convert, {"unquote"}, "\r\n", {}, 0, "", ""},
    {"EmptyArgument", TProgram::Convert, {"datetime", ""}, "ignored", {}, 0, "\n", ""},
    // A NUL ends the text of a string display; a number with one is no number.
    {"NulEndsTheText",
     TProgram::Convert,
     {"unquote"},
     Bytes("'ab'#$D#$A'c\0d'"),
     {},
     0,
     "ab\r\n'c\r\n",
     ""},
    {"LeadingNulLeavesNothing", TProgram::Convert, {"unquote"}, Bytes("\0'a'"), {}, 0, "", ""},
    {"NulInANumberKeepsIt",
     TProgram::Convert,
     {"datetime"},
     Bytes("39448.75\0"),
     {},
     0,
     Bytes("39448.75\0\n"),
     ""},
    // Unknown options: exit 2 before anything is read or written.
    {"UnknownOptionAfterCommand",
     TProgram::Convert,
     {"unquote", "--zz"},
     "'a'",
     {},
     2,
     "",
     "unknown option '--zz'"},
    {"UnknownOptionWithValue",
     TProgram::Convert,
     {"--bogus=1", "unquote", "x"},
     "",
     {},
     2,
     "",
     "unknown option '--bogus'"},
    {"SingleDashIsText", TProgram::Convert, {"datetime", "-x"}, "", {}, 0, "-x\n", ""},
    {"OptionAfterDoubleDashIsText",
     TProgram::Convert,
     {"unquote", "--", "--zz"},
     "",
     {},
     0,
     "--zz\r\n",
     ""},
    // The program reads no files: a name is text to convert.
    {"FileNameIsText",
     TProgram::Convert,
     {"unquote", "missing.txt"},
     "",
     {},
     0,
     "missing.txt\r\n",
     ""},
};

const TBadInput IdeCases[] = {
    // An unusable file: exit 2 naming file and line; nothing runs, so no output.
    {"InvalidUtf8Line",
     TProgram::Ide,
     {"run", "bad.ide"},
     "",
     {{"bad.ide", WatchesShown + "watch B = \xFF\n"}},
     2,
     "",
     "bad.ide:2: the line is not valid UTF-8"},
    {"InvalidUtf8OnStdin",
     TProgram::Ide,
     {"run", "-"},
     WatchesShown + "watch\xC3\n",
     {},
     2,
     "",
     "<stdin>:2: the line is not valid UTF-8"},
    {"InvalidUtf8InALaterFile",
     TProgram::Ide,
     {"run", "show.ide", "bad.ide"},
     "",
     {ShowingFile, {"bad.ide", "\n\n\xED\xA0\x80\n"}},
     2,
     "",
     "bad.ide:3: the line is not valid UTF-8"},
    {"NulByte",
     TProgram::Ide,
     {"run", "nul.ide"},
     "",
     {{"nul.ide", WatchesShown + Bytes("watch B = a\0b\n")}},
     2,
     "",
     "nul.ide:2: the line holds a NUL character"},
    {"NulInAComment",
     TProgram::Ide,
     {"run", "-"},
     WatchesShown + Bytes("# \0\n"),
     {},
     2,
     "",
     "<stdin>:2: the line holds a NUL character"},
    // Empty scenarios run and check nothing.
    {"EmptyFile", TProgram::Ide, {"run", "empty.ide"}, "", {{"empty.ide", ""}}, 0, "", ""},
    {"EmptyStdin", TProgram::Ide, {"run", "-"}, "", {}, 0, "", ""},
    {"OnlyBlanksAndComments", TProgram::Ide, {"run", "-"}, "\n   \n# nothing\n\t\n", {}, 0, "", ""},
    // Unknown options: exit 2, wherever they stand, and nothing runs.
    {"UnknownOptionAfterFiles",
     TProgram::Ide,
     {"run", "show.ide", "--bogus"},
     "",
     {ShowingFile},
     2,
     "",
     "lumivex-ide: unknown option '--bogus'"},
    {"UnknownSingleDashOption",
     TProgram::Ide,
     {"-x", "run", "show.ide"},
     "",
     {ShowingFile},
     2,
     "",
     "lumivex-ide: unknown option '-x'"},
    // Files that are not there or are no files: exit 2 naming them, nothing runs.
    {"MissingFile",
     TProgram::Ide,
     {"run", "missing.ide"},
     "",
     {},
     2,
     "",
     "missing.ide: cannot read the scenario: No such file or directory"},
    {"MissingLaterFile",
     TProgram::Ide,
     {"run", "show.ide", "missing.ide"},
     "",
     {ShowingFile},
     2,
     "",
     "missing.ide: cannot read the scenario: No such file or directory"},
    {"DirectoryAsFile",
     TProgram::Ide,
     {"run", "."},
     "",
     {},
     2,
     "",
     ".: cannot read the scenario: it is a directory"},
};

auto CaseName = [](const testing::TestParamInfo<TBadInput>& Info) {
    return std::string(Info.param.Name);
};
INSTANTIATE_TEST_SUITE_P(Convert, BadInput, testing::ValuesIn(ConvertCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Ide, BadInput, testing::ValuesIn(IdeCases), CaseName);

// --- A failing expect ends the run between commands -----------------------------------------

// Exit 1 at the first failing expect: what ran before it was written out whole, as a
// run of those commands alone writes it, and nothing after it.
TEST(FailingExpect, OutputBeforeItIsWhole) {
    TScratch Scratch;
    const std::string Before = "watch Greeting = 'Hi'\nshow watches\nshow menu\n";
    Scratch.Write("before.ide", Before);
    Scratch.Write("failing.ide", Before + "expect cell Greeting = 'Ho'\nshow watches\n");
    TRun Reference = Spawn(TProgram::Ide, {"run", "before.ide"}, FromString(""), Scratch.Dir());
    ASSERT_EQ(Reference.ExitStatus, 0) << Reference.Err;
    ASSERT_FALSE(Reference.Out.empty());

    TRun R = Spawn(TProgram::Ide, {"run", "failing.ide"}, FromString(""), Scratch.Dir());
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Out, Reference.Out);
    EXPECT_EQ(R.Err, "failing.ide:4: expected cell Greeting = \"'Ho'\", got \"'Hi'\"\n");
}

// --- A hundred megabytes --------------------------------------------------------------------

constexpr std::size_t HundredMegabytes = 100u << 20;

// Standard input made of Unit repeated up to Size bytes, made as it is written.
TInputSource Repeated(std::string Unit, std::size_t Size, std::string Head = "",
                      std::string Tail = "") {
    std::size_t Units = (Size - Head.size() - Tail.size()) / Unit.size();
    return [=, Pos = std::size_t(0), Done = std::size_t(0), Stage = 0](char* Buffer,
                                                                       std::size_t Max) mutable {
        std::size_t N = 0;
        while (N < Max && Stage < 3) {
            const std::string& Part = Stage == 0 ? Head : Stage == 1 ? Unit : Tail;
            std::size_t Take = std::min(Max - N, Part.size() - Pos);
            std::memcpy(Buffer + N, Part.data() + Pos, Take);
            N += Take;
            Pos += Take;
            if (Pos == Part.size()) {
                Pos = 0;
                if (Stage != 1 || ++Done == Units)
                    ++Stage;
            }
        }
        return N;
    };
}

// Compares standard output with Unit repeated Count times, part by part.
class TRepeatedOutput {
public:
    TRepeatedOutput(std::string Unit, std::size_t Count) : FUnit(std::move(Unit)), FCount(Count) {}
    void operator()(std::string_view Part) {
        for (char C : Part) {
            if (FMismatch == std::string::npos &&
                (FSize >= FUnit.size() * FCount || C != FUnit[FSize % FUnit.size()]))
                FMismatch = FSize;
            ++FSize;
        }
    }
    bool Whole() const { return FMismatch == std::string::npos && FSize == FUnit.size() * FCount; }
    std::size_t Size() const { return FSize; }
    std::size_t Mismatch() const { return FMismatch; }

private:
    std::string FUnit;
    std::size_t FCount;
    std::size_t FSize = 0;
    std::size_t FMismatch = std::string::npos;
};

TEST(HundredMegabytes, ConvertUnquotesEveryLine) {
    TScratch Scratch;
    const std::string Unit = "'Line of text 0123456789'#$D#$A";
    const std::size_t Lines = HundredMegabytes / Unit.size();
    TRepeatedOutput Out("Line of text 0123456789\r\n", Lines);
    TRun R = Spawn(TProgram::Convert, {"unquote"}, Repeated(Unit, HundredMegabytes), Scratch.Dir(),
                   std::ref(Out));
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_TRUE(Out.Whole()) << Out.Size() << " bytes, the first wrong at " << Out.Mismatch();
}

TEST(HundredMegabytes, IdeRunsTheCommandsAroundThePadding) {
    TScratch Scratch;
    // Kilobyte comment lines, and one watch of a megabyte in their middle.
    const std::string Head = "watch Greeting = 'Hi'\n";
    const std::string Middle = "watch Long = " + Megabyte + "\n";
    const std::string Tail =
        "expect cell Greeting = 'Hi'\nexpect cell Long = " + Megabyte + "\n" + WatchesShown;
    Scratch.Write("short.ide", Head + Middle + Tail);
    TRun Reference = Spawn(TProgram::Ide, {"run", "short.ide"}, FromString(""), Scratch.Dir());
    ASSERT_EQ(Reference.ExitStatus, 0) << Reference.Err;
    ASSERT_NE(Reference.Out.find(Megabyte), std::string::npos);

    std::string Comment = "#";
    while (Comment.size() < 1023)
        Comment += " padding";
    Comment.resize(1023);
    Comment += '\n';
    const std::size_t Half = (HundredMegabytes / 2) / Comment.size();
    auto First = Repeated(Comment, Half * Comment.size() + Head.size(), Head);
    auto Second =
        Repeated(Comment, Half * Comment.size() + Middle.size() + Tail.size(), Middle, Tail);
    bool FirstDone = false;
    TInputSource Input = [&](char* Buffer, std::size_t Size) {
        if (!FirstDone) {
            if (std::size_t N = First(Buffer, Size); N != 0)
                return N;
            FirstDone = true;
        }
        return Second(Buffer, Size);
    };
    TRun R = Spawn(TProgram::Ide, {"run", "-"}, Input, Scratch.Dir());
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_TRUE(R.Out == Reference.Out) << "the output differs from the run without the padding";
}

} // namespace
