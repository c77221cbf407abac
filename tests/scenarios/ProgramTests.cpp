// lumivex-ide's command line, run as a user runs it: its options, their mistakes,
// its help, and output that cannot be written.

#include <ChildProgram.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The scenario files of this folder are named relative to it.
TChildRun RunIde(const std::vector<std::string>& Args, const std::string& OutputTo = "",
                 const std::string& Input = "") {
    TChildRequest R;
    R.Program = LUMIVEX_IDE_PATH;
    R.Args = Args;
    R.Input = FromString(Input);
    R.OutputTo = OutputTo;
    R.WorkingDirectory = LUMIVEX_SCENARIO_DIR;
    R.Bound = std::chrono::seconds(60);
    return RunChild(R);
}

// One command line and the whole of what it must answer. ExitStatus and Err are compared exactly,
// Out by searching, so a row can name a telling piece of a long output.
struct TOptionCase {
    const char* Name;
    std::vector<std::string> Args;
    int ExitStatus;
    std::string Err; // standard error, exactly
    std::string Out; // a part of standard output; empty: none at all
    // googletest finds this by argument-dependent lookup and shows the case's name for a
    // parameter, where it would otherwise dump the struct's bytes.
    friend void PrintTo(const TOptionCase& C, std::ostream* OS) { *OS << C.Name; }
};

class IdeOptions : public testing::TestWithParam<TOptionCase> {};

// Runs once for each row of both suites below, accepted and refused command lines alike. The
// status check prints standard error too, since that usually tells why the status differs.
TEST_P(IdeOptions, AreReadTheGnuWay) {
    const auto& C = GetParam();
    TChildRun R = RunIde(C.Args);
    EXPECT_EQ(R.ExitStatus, C.ExitStatus) << R.Err;
    EXPECT_EQ(R.Err, C.Err);
    // An empty string is found at position 0 of every output, so a search would prove nothing for
    // a row that expects silence; that case needs the comparison with "".
    if (C.Out.empty())
        EXPECT_EQ(R.Out, "");
    else
        EXPECT_NE(R.Out.find(C.Out), std::string::npos) << R.Out;
}

// A std::string rather than a literal, so that the rows below can join it to their messages with
// +.
const std::string Hint = "Try 'lumivex-ide --help'.\n";

// Option reading succeeds in each of these, even where the run then fails: after "--", "--echo" is
// a file name, so status 2 comes from the missing file and no hint follows. "--pack" and
// "--package" both stand for "--package-dir". The two rows of box drawing for "--col=20" are
// exactly 20 characters wide, borders included. The lambda's names become parts of test names, so
// they must be unique in the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Accepted, IdeOptions,
    testing::Values(
        TOptionCase{
            "Abbreviated", {"--pack", LUMIVEX_PACKAGE_DIR, "run", "loading.ide"}, 0, "", ""},
        TOptionCase{"AbbreviatedWithInlineValue",
                    {"--package=" LUMIVEX_PACKAGE_DIR, "run", "loading.ide"},
                    0,
                    "",
                    ""},
        TOptionCase{"AfterTheFiles", {"run", "show.ide", "--ec"}, 0, "", "  > watch Greeting = "},
        TOptionCase{"ShortOnesTogether", {"-Vh"}, 0, "", "lumivex-ide "},
        TOptionCase{"ColumnsAbbreviated",
                    {"--col=20", "run", "show.ide"},
                    0,
                    "",
                    "┌─ Watch List · … ─┐\n│   Expr… │ Value  │\n"},
        TOptionCase{"FileAfterDoubleDash",
                    {"run", "--", "--echo"},
                    2,
                    "--echo: cannot read the scenario: No such file or directory\n",
                    ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Each row ends with status 2, writes nothing to standard output and closes its message with the
// hint. Messages give an option's full name even when an abbreviation was typed: "--ec=1" is
// reported as '--echo', "--pack" as '--package-dir'. An unknown option is named without its value,
// so "--bogus=1" gives '--bogus'. In "-xV" the unknown letter wins, and the known V after it
// prints nothing. 19 and 10001 lie one step outside the range from 20 to 10000.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, IdeOptions,
    testing::Values(
        TOptionCase{"UnknownShort",
                    {"-x", "run", "show.ide"},
                    2,
                    "lumivex-ide: unknown option '-x'\n" + Hint,
                    ""},
        TOptionCase{"UnknownShortAmongKnownOnes",
                    {"-xV"},
                    2,
                    "lumivex-ide: unknown option '-x'\n" + Hint,
                    ""},
        TOptionCase{"UnknownLong",
                    {"run", "show.ide", "--bogus=1"},
                    2,
                    "lumivex-ide: unknown option '--bogus'\n" + Hint,
                    ""},
        TOptionCase{"ValueForAFlag",
                    {"--strict=yes", "run", "show.ide"},
                    2,
                    "lumivex-ide: option '--strict' takes no value\n" + Hint,
                    ""},
        TOptionCase{"ValueForAnAbbreviatedFlag",
                    {"--ec=1", "run", "show.ide"},
                    2,
                    "lumivex-ide: option '--echo' takes no value\n" + Hint,
                    ""},
        TOptionCase{"MissingValueOfAnAbbreviation",
                    {"run", "show.ide", "--pack"},
                    2,
                    "lumivex-ide: option '--package-dir' needs a folder\n" + Hint,
                    ""},
        TOptionCase{
            "NumberIsNoFile", {"run", "-1"}, 2, "lumivex-ide: unknown option '-1'\n" + Hint, ""},
        TOptionCase{"ColumnsWithoutANumber",
                    {"run", "show.ide", "--columns"},
                    2,
                    "lumivex-ide: option '--columns' needs a number of columns\n" + Hint,
                    ""},
        TOptionCase{"ColumnsNotANumber",
                    {"--columns", "wide", "run", "show.ide"},
                    2,
                    "lumivex-ide: option '--columns' needs a whole number from 20 to 10000, "
                    "got 'wide'\n" +
                        Hint,
                    ""},
        TOptionCase{"ColumnsTooFew",
                    {"--columns=19", "run", "show.ide"},
                    2,
                    "lumivex-ide: option '--columns' needs a whole number from 20 to 10000, "
                    "got '19'\n" +
                        Hint,
                    ""},
        TOptionCase{"ColumnsTooMany",
                    {"--columns=10001"},
                    2,
                    "lumivex-ide: option '--columns' needs a whole number from 20 to 10000, "
                    "got '10001'\n" +
                        Hint,
                    ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Counts the bytes that begin a character, by leaving out UTF-8's continuation bytes, whose top
// two bits are 10. "…" is E2 80 A6: E2 & C0 is C0 and counts, 80 and A6 both give 80 and don't, so
// the result is 1 where size() says 3.
std::size_t CodePoints(std::string_view Utf8) {
    return static_cast<std::size_t>(
        std::count_if(Utf8.begin(), Utf8.end(), [](char C) { return (C & 0xC0) != 0x80; }));
}

// Every line, the table's commands among them, fits a terminal of 80 columns.
TEST(IdeHelp, FitsEightyColumns) {
    TChildRun R = RunIde({"--help"});
    EXPECT_EQ(R.ExitStatus, 0);
    std::istringstream Lines(R.Out);
    int Count = 0;
    // Count goes up once per line read and outlives the loop, for the check below.
    for (std::string Line; std::getline(Lines, Line); ++Count)
        EXPECT_LE(CodePoints(Line), 80u) << Line;
    // Without this, an empty or cut-off help would pass, as the loop would find no line that is
    // too long.
    EXPECT_GT(Count, 60) << "the table's commands are listed";
}

// The plug-in's window of a value of 100,000 lines: "show windows" writes the lines
// its height holds, not the value.
TEST(IdePictures, AHundredThousandLinesDrawAsManyAsAreShown) {
    // The first line stands alone and the loop adds 99,999 more, each led by a carriage return and
    // line feed in Pascal's notation: 6 + 99,999 × 12 = 1,199,994 bytes.
    std::string Value = "'Line'";
    for (int I = 1; I < 100000; ++I)
        Value += "#$D#$A'Line'";
    // The file name "-" makes the program read the scenario from standard input, which carries a
    // value far too long for a command-line argument.
    TChildRun R = RunIde({"run", "-"}, "",
                         "load Lumivex110\nwatch Report = " + Value +
                             "\ndesktop project\nfocus Report\nmenu Show Multiline "
                             "String\nshow windows\n");
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_NE(R.Out.find("│ lines 1–13 of 100000 "), std::string::npos) << R.Out;
    // The value alone is about 1.2 million bytes, so this bound fails as soon as the picture
    // carries more than a small part of it.
    EXPECT_LT(R.Out.size(), 8192u) << R.Out;
}

// One way to make the program write to standard output; the expected status and message are the
// same for all, so they stand in the test.
struct TWriteCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    friend void PrintTo(const TWriteCase& C, std::ostream* OS) { *OS << C.Name; }
};

class IdeWriteFailure : public testing::TestWithParam<TWriteCase> {};

// A full device: the status says so, and the message says why, also when the write
// failed long before the end.
TEST_P(IdeWriteFailure, NamesTheSystemsReason) {
    // Linux opens /dev/full like any file but fails each write to it with ENOSPC, whose text ends
    // the message expected below.
    TChildRun R = RunIde(GetParam().Args, "/dev/full", GetParam().Input);
    // Status 1 keeps a failed write apart from bad usage, which ends with 2.
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Err, "lumivex-ide: cannot write standard output: No space left on device\n");
}

// Every case must produce some output, or no write could fail. The shell therefore gets a command
// that draws: fed through a pipe, it prints only what it is asked for.
INSTANTIATE_TEST_SUITE_P(Program, IdeWriteFailure,
                         testing::Values(TWriteCase{"Help", {"--help"}, ""},
                                         TWriteCase{"Version", {"--version"}, ""},
                                         TWriteCase{"Run", {"run", "show.ide"}, ""},
                                         TWriteCase{"Demo", {}, ""},
                                         TWriteCase{"Shell", {"shell"}, "show watches\n"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
