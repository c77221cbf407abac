// lumivex-convert run as a user runs it: arguments, standard input, output bytes,
// messages and exit statuses.

#include <ChildProgram.h>
#include <LumivexVersion.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs the program with the test's environment plus Env ("NAME=value" each), Input
// on standard input; standard output goes to OutputTo and standard input comes from
// InputFrom instead when they are given (Out stays empty then).
std::size_t CodePoints(std::string_view Utf8) {
    // In UTF-8 each code point has exactly one byte that is not of the form 10xxxxxx, so counting
    // the bytes that fail this mask counts characters. "ü" is the two bytes C3 BC: C3 counts, BC
    // does not, and the result is 1. Invalid UTF-8 is not detected, and a wide character still
    // counts as one.
    return static_cast<std::size_t>(
        std::count_if(Utf8.begin(), Utf8.end(), [](char C) { return (C & 0xC0) != 0x80; }));
}

// Every test in this file starts the program through this function, so a change to the request
// reaches all of them. The parameters are positional: a test that needs only OutputTo or InputFrom
// still has to spell out the ones before it.
TChildRun RunProgram(const std::vector<std::string>& Args, const std::string& Input = "",
                     const std::vector<std::string>& Env = {}, const std::string& OutputTo = "",
                     const std::string& InputFrom = "") {
    TChildRequest R;
    R.Program = LUMIVEX_CONVERT_PATH;
    R.Args = Args;
    R.Env = Env;
    R.Input = FromString(Input);
    R.InputFrom = InputFrom;
    R.OutputTo = OutputTo;
    // The same bound of 30 seconds goes into every request, whatever the arguments are.
    R.Bound = std::chrono::seconds(30);
    return RunChild(R);
}

// One successful run. The tables fill it by position, so a field added in the middle shifts the
// values of every case below.
struct TCase {
    // Also becomes the last part of the test's name, so it must be unique within its table and
    // hold only characters GoogleTest accepts there: letters, digits and underscores.
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    std::vector<std::string> Env;
    // Compared byte for byte, line breaks included: "\r\n" and "\n" are different results here.
    std::string Out;
    // GoogleTest finds this friend by argument-dependent lookup when it prints a parameter.
    // Without it, listings and failure messages would show the raw bytes of the struct.
    friend void PrintTo(const TCase& C, std::ostream* OS) { *OS << C.Name; }
};

// Empty on purpose: it only ties TCase to the TEST_P below, which lets several tables (Commands,
// Options) run through the same body.
class Converts : public testing::TestWithParam<TCase> {};

TEST_P(Converts, WritesTheResult) {
    const auto& C = GetParam();
    TChildRun R = RunProgram(C.Args, C.Input, C.Env);
    // The error text is streamed into the failure, since a wrong status alone would not tell why
    // the program stopped.
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Out);
    // A successful run must also be silent, so a warning on standard error fails the case even
    // when the output is right.
    EXPECT_EQ(R.Err, "");
}

// The date numbers count days from 30 December 1899, with the fraction as time of day: 39448 is 1
// January 2008 and .75 is 18:00. Below zero the fraction still runs forward, so -1.25 is day -1,
// 29 December, at 06:00. In 0.09521484375 the time is 8,226,562.5 ms, which goes to the even
// 8,226,562, or 02:17:06.562. For standard input one final break is dropped: three after 'a' leave
// two in the output.
INSTANTIATE_TEST_SUITE_P(
    Commands, Converts,
    testing::Values(
        TCase{"UnquoteArgument", {"unquote", "'Line1'#$D#$A'Line2'"}, "", {}, "Line1\r\nLine2\r\n"},
        TCase{"UnquoteLf", {"unquote", "--lf", "'Line1'#$D#$A'Line2'"}, "", {}, "Line1\nLine2\n"},
        TCase{"UnquoteStdinDropsFinalLf", {"unquote"}, "'a'#$D#$A'b'\n", {}, "a\r\nb\r\n"},
        TCase{"UnquoteStdinDropsFinalCrLf", {"unquote", "--lf"}, "'a'\r\n", {}, "a\n"},
        TCase{"UnquoteStdinDropsOnlyOneBreak", {"unquote", "--lf"}, "'a'\n\n\n", {}, "a\n\n"},
        TCase{"UnquoteEmptyStdin", {"unquote"}, "", {}, ""},
        TCase{
            "UnquoteUtf8Survives", {"unquote"}, "'Grüße'#$D#$A'世界 😀'", {}, "Grüße\r\n世界 😀\r\n"},
        TCase{"DatetimeArgument", {"datetime", "39448.75"}, "", {}, "1/1/2008 6:00:00 PM\n"},
        TCase{"DatetimeStdin", {"datetime"}, "39448.75\n", {}, "1/1/2008 6:00:00 PM\n"},
        TCase{"DatetimeNegativeNumberIsText",
              {"datetime", "-1.25"},
              "",
              {},
              "12/29/1899 6:00:00 AM\n"},
        TCase{"DatetimeNoNumberUnchanged", {"datetime", "'abc'"}, "", {}, "'abc'\n"},
        TCase{"DatetimeLocale",
              {"--locale", "de-DE", "datetime", "39448,75"},
              "",
              {},
              "01.01.2008 18:00:00\n"},
        TCase{"DatetimeLocaleInline",
              {"datetime", "--locale=ja-JP", "39448.75"},
              "",
              {},
              "2008/01/01 18:00:00\n"},
        TCase{"DatetimeLocaleFromLang",
              {"datetime", "39448,75"},
              "",
              {"LANG=de_DE.UTF-8"},
              "01.01.2008 18:00:00\n"},
        TCase{"DatetimeOptionBeatsEnvironment",
              {"--locale", "en-US", "datetime", "39448.75"},
              "",
              {"LC_ALL=fr_FR.UTF-8"},
              "1/1/2008 6:00:00 PM\n"},
        TCase{"DatetimeOverrides",
              {"datetime", "--decimal-separator", ",", "--short-date", "yyyy-mm-dd", "--long-time",
               "h:nn ampm", "--am", "vorm.", "--pm", "nachm.", "39448,75"},
              "",
              {},
              "2008-01-01 6:00 nachm.\n"},
        TCase{"DatetimeHalfMillisecondToEven",
              {"datetime", "--long-time", "hh:nn:ss.zzz", "0.09521484375"},
              "",
              {},
              "12/30/1899 02:17:06.562\n"},
        TCase{"DatetimeDayBeforeFirstCarries",
              {"datetime", "-693594.9999999999"},
              "",
              {},
              "1/1/0001\n"},
        TCase{"DatetimeAfterDoubleDash", {"datetime", "--", "--x"}, "", {}, "--x\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The GNU way: options anywhere, long ones shortened while unambiguous, "-" standard
// input; a dash and a number is a number.
INSTANTIATE_TEST_SUITE_P(
    Options, Converts,
    testing::Values(
        TCase{"Abbreviated",
              {"--loc", "de-DE", "datetime", "39448,75"},
              "",
              {},
              "01.01.2008 18:00:00\n"},
        TCase{"AbbreviatedWithInlineValue",
              {"datetime", "--short=yyyy-mm-dd", "39448"},
              "",
              {},
              "2008-01-01\n"},
        TCase{"AfterTheText",
              {"datetime", "39448,75", "--locale=de-DE"},
              "",
              {},
              "01.01.2008 18:00:00\n"},
        TCase{"DashIsStandardInput", {"unquote", "--lf", "-"}, "'a'#$D#$A'b'\n", {}, "a\nb\n"},
        TCase{"DashAfterDoubleDashIsStandardInput",
              {"datetime", "--", "-"},
              "0\n",
              {},
              "12/30/1899\n"},
        TCase{"NegativeNumberAfterAnOption",
              {"datetime", "--locale", "de-DE", "-1,25"},
              "",
              {},
              "29.12.1899 06:00:00\n"},
        // No number to the parser, but a text, not an option.
        TCase{"DashAndSeparatorIsText", {"datetime", "--lon", "hh:nn", "-.25"}, "", {}, "-.25\n"},
        // The examples of --help.
        TCase{"HelpExamplesIsoAndMilliseconds",
              {"datetime", "--short-date", "yyyy-mm-dd", "--long-time", "hh:nn:ss.zzz",
               "39449.7952435764"},
              "",
              {},
              "2008-01-02 19:05:09.045\n"},
        TCase{"HelpExamplesMonthNameAndTwelveHours",
              {"datetime", "--short-date", "d mmmm yyyy", "--long-time", "h:nn am/pm",
               "39449.7952435764"},
              "",
              {},
              "2 January 2008 7:05 pm\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// One failing run. It has no field for the output, because the test demands that there is none,
// and none for the environment, which stays as the test's own.
struct TFailCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    // The tables below expect 1 for text that is not valid UTF-8 and 2 for a wrong command line.
    int ExitStatus;
    std::string Message; // a part of the message on standard error
    friend void PrintTo(const TFailCase& C, std::ostream* OS) { *OS << C.Name; }
};

class Fails : public testing::TestWithParam<TFailCase> {};

TEST_P(Fails, WithAMessageAndNoOutput) {
    const auto& C = GetParam();
    TChildRun R = RunProgram(C.Args, C.Input);
    EXPECT_EQ(R.ExitStatus, C.ExitStatus);
    // Output must stay empty on failure, so the program may not write a partial result before it
    // finds the error.
    EXPECT_EQ(R.Out, "");
    // Only a part is searched for, so the program's name and the closing hint go unchecked here;
    // UsageErrorEndsWithTheHint compares a whole message.
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
}

// Offsets count bytes from 0 within the one text or value at fault, not within the command line.
// In 'ab\xFF' the quote is byte 0, a is 1, b is 2 and the bad byte 3. A sequence cut short is
// reported at its first byte, hence 2 for "12\xC3". When adding cases, note that a C++ \x escape
// swallows all hexadecimal digits that follow it, so a letter from a to f right after one needs a
// split literal.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Fails,
    testing::Values(TFailCase{"InvalidUtf8OnStdin",
                              {"unquote"},
                              "'ab\xFF'",
                              1,
                              "invalid UTF-8 in standard input at byte offset 3"},
                    TFailCase{
                        "TruncatedSequenceOnStdin", {"datetime"}, "12\xC3", 1, "at byte offset 2"},
                    TFailCase{"InvalidUtf8InText",
                              {"unquote", "x\xC0\xAF"},
                              "",
                              1,
                              "invalid UTF-8 in TEXT at byte offset 1"},
                    TFailCase{"InvalidUtf8InValue",
                              {"--am", "\xFF", "datetime", "1"},
                              "",
                              1,
                              "invalid UTF-8 in the value of --am at byte offset 0"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Messages give the full option name even when a shortened one was typed: --loc is reported as
// --locale and --vers=2 as --version. --lo fits both --locale and --long-time, so it is refused
// with both listed, while one more letter would settle it. For -abc only the first letter is
// named. An option that has no effect on the chosen command is an error, not ignored. The known
// locales are matched in this order, and the help test below looks for the same list.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, Fails,
    testing::Values(
        TFailCase{"NoCommand", {}, "", 2, "missing command"},
        TFailCase{"UnknownCommand", {"reverse", "x"}, "", 2, "unknown command 'reverse'"},
        TFailCase{
            "UnknownOption", {"--verbose", "unquote", "x"}, "", 2, "unknown option '--verbose'"},
        TFailCase{"UnknownLocale",
                  {"--locale", "xx-YY", "datetime", "1"},
                  "",
                  2,
                  "unknown locale 'xx-YY'; known: en-US, en-GB, de-DE, fr-FR, ja-JP"},
        TFailCase{"MissingValue",
                  {"datetime", "1", "--locale"},
                  "",
                  2,
                  "option '--locale' needs a value"},
        TFailCase{"MissingValueOfAnAbbreviation",
                  {"datetime", "1", "--loc"},
                  "",
                  2,
                  "option '--locale' needs a value"},
        TFailCase{
            "ValueForFlag", {"--lf=yes", "unquote", "x"}, "", 2, "option '--lf' takes no value"},
        TFailCase{"ValueForAbbreviatedFlag",
                  {"--vers=2", "unquote", "x"},
                  "",
                  2,
                  "option '--version' takes no value"},
        TFailCase{"AmbiguousAbbreviation",
                  {"--lo", "x", "datetime", "1"},
                  "",
                  2,
                  "option '--lo' is ambiguous; possibilities: '--locale' '--long-time'"},
        TFailCase{"DashAndLetterIsAnOption", {"datetime", "-abc"}, "", 2, "unknown option '-a'"},
        TFailCase{"TwoTexts", {"unquote", "a", "b"}, "", 2, "unexpected argument 'b'"},
        TFailCase{"SeparatorTooLong",
                  {"--decimal-separator", "::", "datetime", "1"},
                  "",
                  2,
                  "--decimal-separator needs one character"},
        TFailCase{"SeparatorIsDigit",
                  {"--decimal-separator", "5", "datetime", "1"},
                  "",
                  2,
                  "--decimal-separator needs one character"},
        TFailCase{"LfForDatetime",
                  {"datetime", "--lf", "1"},
                  "",
                  2,
                  "option '--lf' does nothing for 'datetime'"},
        TFailCase{"LocaleForUnquote",
                  {"--locale", "de-DE", "unquote", "x"},
                  "",
                  2,
                  "option '--locale' does nothing for 'unquote'"},
        TFailCase{"PictureForUnquote",
                  {"unquote", "--short-date=yyyy", "x"},
                  "",
                  2,
                  "option '--short-date' does nothing for 'unquote'"},
        TFailCase{"ShortOptionUnknown", {"-x", "unquote"}, "", 2, "unknown option '-x'"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Every usage error ends with the same hint, after the message.
TEST(Program, UsageErrorEndsWithTheHint) {
    // This command line lacks a command as well, but the unknown option is what has to be
    // reported.
    TChildRun R = RunProgram({"--nope"});
    EXPECT_EQ(R.ExitStatus, 2);
    // The whole of standard error is compared, so an additional line or a missing final break
    // fails too.
    EXPECT_EQ(R.Err, "lumivex-convert: unknown option '--nope'\nTry 'lumivex-convert --help'.\n");
}

// A failed read names the system's reason.
TEST(Program, UnreadableInputNamesTheReason) {
    // A directory can be opened for reading, but reading from it fails, so the error arises in the
    // read itself and not at the start. The empty arguments only fill the places before InputFrom.
    TChildRun R = RunProgram({"unquote"}, "", {}, "", testing::TempDir());
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "lumivex-convert: cannot read standard input: Is a directory\n");
}

// The parameter is the option itself, so both spellings must pass the same checks.
class Help : public testing::TestWithParam<const char*> {};

TEST_P(Help, DescribesCommandsOptionsAndLocales) {
    TChildRun R = RunProgram({GetParam()});
    EXPECT_EQ(R.ExitStatus, 0);
    // With a start position of 0, rfind can match only at the very beginning, so the usage line
    // has to come first.
    EXPECT_EQ(R.Out.rfind("Usage: lumivex-convert", 0), 0u) << R.Out;
    // The picture entries keep their surrounding blanks so that they match a row of the table; a
    // bare "h hh" or "s ss" could be met by accident elsewhere. The locale list has to appear in
    // exactly this order.
    for (const char* Part : {"unquote", "datetime", "--lf", "-h, --help", "-V, --version",
                             "en-US, en-GB, de-DE, fr-FR, ja-JP", "Format pictures",
                             "  d dd ddd dddd ", "  m mm mmm mmmm ", "  yy yyyy ", "  h hh ",
                             "  n nn ", "  s ss ", "  z zzz ", "  am/pm a/p ", "  ampm "})
        EXPECT_NE(R.Out.find(Part), std::string::npos) << Part;
    EXPECT_EQ(R.Err, "");
}

// Every line fits a terminal of 80 columns.
TEST_P(Help, FitsEightyColumns) {
    TChildRun R = RunProgram({GetParam()});
    std::istringstream Lines(R.Out);
    // The width is taken in code points, not bytes, so a character outside ASCII does not make a
    // line count as longer than it looks. getline has already removed the break.
    for (std::string Line; std::getline(Lines, Line);)
        EXPECT_LE(CodePoints(Line), 80u) << Line;
}

// "-h" and "--help" cannot serve as test names because of their dashes, so the names come from the
// position. They are right only while "-h" stays first in the list.
INSTANTIATE_TEST_SUITE_P(Program, Help, testing::Values("-h", "--help"),
                         [](const auto& Info) { return Info.index == 0 ? "Short" : "Long"; });

struct TVersionCase {
    const char* Name;
    std::vector<std::string> Args;
    friend void PrintTo(const TVersionCase& C, std::ostream* OS) { *OS << C.Name; }
};

// The expected text is the same for each case, so the parameter carries arguments only.
class Version : public testing::TestWithParam<TVersionCase> {};

// The GNU form: name and version, the copyright, the licence.
TEST_P(Version, IsTheProjectsInTheGnuForm) {
    TChildRun R = RunProgram(GetParam().Args);
    EXPECT_EQ(R.ExitStatus, 0);
    // LUMIVEX_VERSION is joined with its neighbours at compile time, so it must be a string
    // literal. A new version number then needs no change here.
    EXPECT_EQ(R.Out, "lumivex-convert " LUMIVEX_VERSION "\n"
                     "Copyright (c) 2026 The Lumivex authors\n"
                     "License MIT <https://opensource.org/licenses/MIT>.\n");
    EXPECT_EQ(R.Err, "");
}

// AfterCommand shows that --version wins over a command already given: unquote does not run, and
// only the version text is printed.
INSTANTIATE_TEST_SUITE_P(Program, Version,
                         testing::Values(TVersionCase{"Short", {"-V"}},
                                         TVersionCase{"Long", {"--version"}},
                                         TVersionCase{"AfterCommand", {"unquote", "--version"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// After "--", -h is a text like any other.
TEST(Program, ShortOptionAfterDoubleDashIsText) {
    TChildRun R = RunProgram({"datetime", "--", "-h"});
    EXPECT_EQ(R.ExitStatus, 0) << R.Err;
    // datetime returns a text that holds no number unchanged, so seeing -h again proves that it
    // was taken as text and did not bring up the help.
    EXPECT_EQ(R.Out, "-h\n");
}

// Holds no expected message, since each case must end in the same one.
struct TWriteCase {
    const char* Name;
    std::vector<std::string> Args;
    friend void PrintTo(const TWriteCase& C, std::ostream* OS) { *OS << C.Name; }
};

class WriteFailure : public testing::TestWithParam<TWriteCase> {};

// A full device: nothing can be written, and both the status and the message say so.
TEST_P(WriteFailure, IsReported) {
    // /dev/full opens normally but refuses every write. Short output may sit in a buffer until it
    // is flushed, so the program passes only if it also notices a failure at that late point.
    // R.Out stays empty when the output is redirected, so it is not checked.
    TChildRun R = RunProgram(GetParam().Args, "", {}, "/dev/full");
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(R.Err, "lumivex-convert: cannot write standard output: No space left on device\n");
}

// Result, help and version are three different things to print, and each has to report the failed
// write.
INSTANTIATE_TEST_SUITE_P(Program, WriteFailure,
                         testing::Values(TWriteCase{"Result", {"unquote", "x"}},
                                         TWriteCase{"Help", {"--help"}},
                                         TWriteCase{"Version", {"--version"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
