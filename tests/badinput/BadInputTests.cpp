// Both programs fed what users get wrong: text that is not UTF-8, NUL bytes, empty
// input, input of a hundred megabytes, unknown options, files that are not there.
// Each answers with its documented exit status and message, or with the correct
// output; on an error nothing is written to standard output, not even a part.

#include <ChildProgram.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class TProgram { Convert, Ide };

const char* ProgramPath(TProgram P) {
    return P == TProgram::Convert ? LUMIVEX_CONVERT_PATH : LUMIVEX_IDE_PATH;
}

// Runs the program in Dir, streaming standard input from Input and standard output
// into Sink (or TChildRun::Out), so that neither side needs the whole of a large
// stream in memory. The bound leaves room for a hundred megabytes under the
// sanitizers on a busy machine (well over a minute).
TChildRun Spawn(TProgram Program, const std::vector<std::string>& Args, const TInputSource& Input,
                const std::filesystem::path& Dir, const TOutputSink& Sink = nullptr) {
    TChildRequest R;
    R.Program = ProgramPath(Program);
    R.Args = Args;
    R.Input = Input;
    R.Sink = Sink;
    R.WorkingDirectory = Dir;
    R.Bound = std::chrono::minutes(10);
    return RunChild(R);
}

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
    TScratchDir Scratch("lumivex-badinput");
    for (const auto& F : C.Files)
        Scratch.Write(F.Name, F.Text);
    TChildRun R = Spawn(C.Program, C.Args, FromString(C.Input), Scratch.Dir());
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
    {"DashAndLetterIsAnOption",
     TProgram::Convert,
     {"datetime", "-x"},
     "",
     {},
     2,
     "",
     "unknown option '-x'"},
    {"DashAndNumberIsText", TProgram::Convert, {"datetime", "-1x"}, "", {}, 0, "-1x\n", ""},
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
    TScratchDir Scratch("lumivex-badinput");
    const std::string Before = "watch Greeting = 'Hi'\nshow watches\nshow menu\n";
    Scratch.Write("before.ide", Before);
    Scratch.Write("failing.ide", Before + "expect cell Greeting = 'Ho'\nshow watches\n");
    TChildRun Reference =
        Spawn(TProgram::Ide, {"run", "before.ide"}, FromString(""), Scratch.Dir());
    ASSERT_EQ(Reference.ExitStatus, 0) << Reference.Err;
    ASSERT_FALSE(Reference.Out.empty());

    TChildRun R = Spawn(TProgram::Ide, {"run", "failing.ide"}, FromString(""), Scratch.Dir());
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
    TScratchDir Scratch("lumivex-badinput");
    const std::string Unit = "'Line of text 0123456789'#$D#$A";
    const std::size_t Lines = HundredMegabytes / Unit.size();
    TRepeatedOutput Out("Line of text 0123456789\r\n", Lines);
    TChildRun R = Spawn(TProgram::Convert, {"unquote"}, Repeated(Unit, HundredMegabytes),
                        Scratch.Dir(), std::ref(Out));
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_TRUE(Out.Whole()) << Out.Size() << " bytes, the first wrong at " << Out.Mismatch();
}

TEST(HundredMegabytes, IdeRunsTheCommandsAroundThePadding) {
    TScratchDir Scratch("lumivex-badinput");
    // Kilobyte comment lines, and one watch of a megabyte in their middle.
    const std::string Head = "watch Greeting = 'Hi'\n";
    const std::string Middle = "watch Long = " + Megabyte + "\n";
    const std::string Tail =
        "expect cell Greeting = 'Hi'\nexpect cell Long = " + Megabyte + "\n" + WatchesShown;
    Scratch.Write("short.ide", Head + Middle + Tail);
    TChildRun Reference = Spawn(TProgram::Ide, {"run", "short.ide"}, FromString(""), Scratch.Dir());
    ASSERT_EQ(Reference.ExitStatus, 0) << Reference.Err;
    // The megabyte's row is drawn, cut at the picture's edge.
    ASSERT_NE(Reference.Out.find(std::string(40, 'x') + "…"), std::string::npos) << Reference.Out;
    ASSERT_LT(Reference.Out.size(), 4096u);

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
    TChildRun R = Spawn(TProgram::Ide, {"run", "-"}, Input, Scratch.Dir());
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_TRUE(R.Out == Reference.Out) << "the output differs from the run without the padding";
}

// Output into a pipe whose reader has gone (`| head` that has had enough): an error
// named like any other, status 1, not the end of the program by SIGPIPE.
class ClosedOutput : public testing::TestWithParam<TProgram> {};

TEST_P(ClosedOutput, IsReported) {
    TChildRequest R;
    R.Program = ProgramPath(GetParam());
    R.Args = {"--version"};
    R.OutputClosed = true;
    TChildRun Run = RunChild(R);
    EXPECT_EQ(Run.ExitStatus, 1);
    std::string Name = GetParam() == TProgram::Convert ? "lumivex-convert" : "lumivex-ide";
    EXPECT_EQ(Run.Err, Name + ": cannot write standard output: Broken pipe\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedOutput, testing::Values(TProgram::Convert, TProgram::Ide),
                         [](const auto& Info) {
                             return Info.param == TProgram::Convert ? "Convert" : "Ide";
                         });

} // namespace
