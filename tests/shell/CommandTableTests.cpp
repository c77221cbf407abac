// The table of commands: the README documents every row and nothing else; lines are
// read into their rows and keyword kinds; help and the version facts read the tables.

#include "Commands.h"
#include "Runner.h"
#include "TextEscapes.h"

#include <Ide/IdeVersions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace LumivexIde;
using namespace Ide;
using Scenario::EScriptError;

namespace {

// The README's tables of commands, by the heading of their first column: the
// scenario language's commands and expects, and the debugger's commands, which may
// stand in a section of their own.
constexpr const char* CommandTables[] = {"command", "expect", "debugging"};

// The usages in the first column of those tables, wherever they stand in the README:
// each `...` there, with "\|" read as "|"; by table.
std::map<std::string, std::set<std::string>> DocumentedUsages() {
    std::ifstream In(LUMIVEX_README);
    std::map<std::string, std::set<std::string>> R;
    std::string Table; // the table being read, empty outside one of ours
    for (std::string Line; std::getline(In, Line);) {
        // A line that doesn't start with a bar ends the table, so a later table counts only if its
        // own first column has one of the headings.
        if (!Line.starts_with("|")) {
            Table.clear();
            continue;
        }
        // The first cell ends at the first "|" that is not escaped.
        std::size_t Cell = 1;
        // Starts behind the line's opening bar and passes over "\|". For "| `show watches\|menu` |
        // Draws |" it stops at the bar after the closing backtick, and the cell is " `show
        // watches\|menu` ".
        while (Cell < Line.size() && !(Line[Cell] == '|' && Line[Cell - 1] != '\\'))
            ++Cell;
        std::string First = Line.substr(1, Cell - 1);
        // The cell still has its blanks, so a heading matches only with exactly one blank on each
        // side.
        for (const char* Heading : CommandTables) {
            if (First == std::string(" ") + Heading + " ") {
                Table = Heading;
                // Makes the entry even when no usage follows, so that the tests can tell a table
                // without usages from one the README lacks.
                R[Table];
            }
        }
        if (Table.empty())
            continue;
        // Takes the cell's backticks in pairs, as a cell may hold several usages. Heading and
        // separator rows have no backticks and add nothing.
        for (std::size_t Open = First.find('`'); Open != std::string::npos;
             Open = First.find('`', Open + 1)) {
            std::size_t Close = First.find('`', Open + 1);
            std::string Usage = First.substr(Open + 1, Close - Open - 1);
            // Drops the backslash and keeps the bar, so "show watches\|menu" becomes "show
            // watches|menu", the form Usage() gives. Each round removes one "\|", which ends the
            // loop.
            for (std::size_t Bar; (Bar = Usage.find("\\|")) != std::string::npos;)
                Usage.erase(Bar, 1);
            R[Table].insert(Usage);
            // Moves to the closing backtick, so that the loop's next search starts behind it and
            // doesn't take it for an opening one.
            Open = Close;
        }
    }
    return R;
}

} // namespace

// Compares the two sets in both directions, so a failure tells whether the README or the table of
// commands lacks the usage. Adding, renaming or removing a command therefore needs the same change
// in the README.
TEST(CommandTable, ReadmeDocumentsEveryRowAndNothingElse) {
    std::set<std::string> Rows;
    for (const auto& Row : Commands())
        Rows.insert(Row.Syntax.Usage());
    auto Tables = DocumentedUsages();
    std::set<std::string> Documented;
    // A missing table stops the test here; going on would report each of its commands as
    // undocumented and bury the cause.
    for (const char* Heading : CommandTables) {
        ASSERT_TRUE(Tables.count(Heading)) << "the README has no table headed '" << Heading << "'";
        EXPECT_FALSE(Tables[Heading].empty()) << Heading;
        Documented.insert(Tables[Heading].begin(), Tables[Heading].end());
    }
    for (const auto& U : Rows)
        EXPECT_TRUE(Documented.count(U)) << "not in the README's tables: " << U;
    for (const auto& U : Documented)
        EXPECT_TRUE(Rows.count(U)) << "in the README but not a command: " << U;
}

// The debugger's commands are told in the README's table of their own, beside its
// notation, not scattered among the scripted ones.
TEST(CommandTable, TheDebuggersRowsAreInTheDebuggingTable) {
    // Looking up with [] gives an empty set for a table that wasn't found, so the checks then fail
    // by name instead of throwing.
    auto Tables = DocumentedUsages();
    for (const char* U : {"debug PROGRAM [ARGS]", "break FILE:LINE", "break LINE", "run", "next",
                          "step", "continue", "finish", "stop", "watch EXPR", "show place"}) {
        EXPECT_TRUE(Tables["debugging"].count(U)) << U;
        EXPECT_FALSE(Tables["command"].count(U)) << U;
    }
}

// Usages have to be unique because the other tests here identify a row by its usage alone. Parse
// and Run are checked for null since a row without either could not be read or carried out.
TEST(CommandTable, EachUsageIsOneRowWithHelp) {
    std::set<std::string> Seen;
    for (const auto& Row : Commands()) {
        std::string Usage = Row.Syntax.Usage();
        // insert() reports false in second when the usage was already there, which is how a
        // duplicate row shows.
        EXPECT_TRUE(Seen.insert(Usage).second) << Usage;
        EXPECT_FALSE(Row.Help.empty()) << Usage;
        EXPECT_NE(Row.Syntax.Parse, nullptr) << Usage;
        EXPECT_NE(Row.Run, nullptr) << Usage;
    }
}

namespace {

// A line and the row expected to read it. Choice is compared as a plain int, so one field serves
// the different enums of the keywords; rows without a keyword expect 0.
struct TReadCase {
    const char* Name;
    const char* Line;
    const char* Usage; // the row that takes the line
    int Choice;        // its keyword's kind, where it has one
};

// Stands in the same unnamed namespace as the type, where googletest's lookup by argument finds
// it.
void PrintTo(const TReadCase& C, std::ostream* Os) {
    *Os << C.Line;
}

class LinesReadIntoRows : public testing::TestWithParam<TReadCase> {};

} // namespace

TEST_P(LinesReadIntoRows, TheRowAndTheKind) {
    const auto& P = GetParam();
    TCommand C = ParseLine("t.ide", 1, P.Line);
    // Stops here on null, as the next checks read through the pointer.
    ASSERT_NE(C.Syntax, nullptr);
    EXPECT_EQ(C.Syntax->Usage(), P.Usage);
    // Compares addresses, not contents: the command must point into the table itself, and RowOf
    // must lead back to that same row. A copied row would fail even with equal text.
    EXPECT_EQ(&RowOf(C).Syntax, C.Syntax) << "the row of the table that read it";
    EXPECT_EQ(C.Choice, P.Choice);
}

// Many of these lines could fit two rows, and the case fixes which one wins. "focus none" goes to
// the keyword's row, not to "focus EXPR" with a watch called none. "expect window A = B hidden" is
// a text check, because the "=" outweighs the state word at the end. "next" is not the alias "n"
// with something after it, and "b 12" differs from "b Greeting.pas:12" by the shape of its
// argument. File names may contain blanks, as in "clear Blank Name.pas:12".
INSTANTIATE_TEST_SUITE_P(
    Commands, LinesReadIntoRows,
    testing::Values(
        TReadCase{"Ide2005", "ide 2005", "ide 2005|2006|2007", int(Ide::TIdeVersion::d2005)},
        TReadCase{"Ide2007", "ide 2007", "ide 2005|2006|2007", int(Ide::TIdeVersion::d2007)},
        TReadCase{"DesktopDefault", "desktop default", "desktop project|default",
                  int(TDesktop::Default)},
        TReadCase{"ActivateEval", "activate eval", "activate watches|eval", int(TIdeForm::Eval)},
        TReadCase{"ShowWindows", "show windows", "show watches|menu|eval|windows",
                  int(TShowWhat::Windows)},
        TReadCase{"ShowMenu", "show menu", "show watches|menu|eval|windows", int(TShowWhat::Menu)},
        TReadCase{"FocusNoneOverFocus", "focus none", "focus none", 0},
        TReadCase{"FocusRow", "focus nonesuch", "focus EXPR", 0},
        TReadCase{"WindowText", "expect window A = B hidden", "expect window EXPR = TEXT", 0},
        TReadCase{"WindowState", "expect window A B hidden",
                  "expect window EXPR visible|hidden|absent", int(TWindowState::Hidden)},
        TReadCase{"HelpAlone", "help", "help", 0},
        TReadCase{"HelpPrefix", "help close", "help PREFIX", 0},
        TReadCase{"AliasAlone", "n", "n", 0}, TReadCase{"AliasNotAPrefix", "next", "next", 0},
        TReadCase{"AliasWithLine", "b 12", "b LINE", 0},
        TReadCase{"AliasWithFileLine", "b Greeting.pas:12", "b FILE:LINE", 0},
        TReadCase{"LongestWords", "close window Greeting", "close window EXPR", 0},
        TReadCase{"ShowStackOverShow", "show stack", "show stack", 0},
        TReadCase{"ClearLine", "clear 12", "clear LINE", 0},
        TReadCase{"ClearFileLine", "clear Blank Name.pas:12", "clear FILE:LINE", 0},
        TReadCase{"ExpectPlace", "expect place = Blank Name.pas:12", "expect place = FILE:LINE",
                  0}),
    [](const auto& I) { return std::string(I.param.Name); });

// debug's words: a quoted one keeps its blanks, with \" and \\ inside; a backslash
// outside quotes is the word's own.
TEST(CommandTable, ProgramWordsMayBeQuoted) {
    TCommand D = ParseLine(
        "t.ide", 1, R"(debug "dir with blanks/Blank Name.pas"  "one arg" a\b "" "\"q\" \\")");
    // Text repeats the first word of List, the program's name, with its quotes already taken off.
    EXPECT_EQ(D.Text, u"dir with blanks/Blank Name.pas");
    EXPECT_EQ(D.List, (std::vector<std::u16string>{u"dir with blanks/Blank Name.pas", u"one arg",
                                                   u"a\\b", u"", u"\"q\" \\"}));
    TCommand Plain = ParseLine("t.ide", 2, "debug Greeting.pas one two");
    EXPECT_EQ(Plain.List, (std::vector<std::u16string>{u"Greeting.pas", u"one", u"two"}));
}

TEST(CommandTable, ArgumentsAreReadWithTheLine) {
    // The C++ literal puts a backslash and a t into the line; the parser turns them into the tab
    // expected below. The expression is all that stands before the "=", blanks included.
    TCommand W = ParseLine("t.ide", 3, "expect window A B = x\\ty");
    EXPECT_EQ(W.Expr, u"A B");
    EXPECT_EQ(W.Text, u"x\ty");
    // With no "=", the last word is the state and everything before it the expression, so a
    // caption of two words needs no quotes.
    TCommand S = ParseLine("t.ide", 4, "expect window Some Caption absent");
    EXPECT_EQ(S.Expr, u"Some Caption");
    EXPECT_EQ(S.Kind<TWindowState>(), TWindowState::Absent);
}

namespace {

// Message leaves out the place, "t.ide:7: ", which the test puts in front for every case.
struct TRefusalCase {
    const char* Name;
    const char* Line;
    const char* Message;
};

void PrintTo(const TRefusalCase& C, std::ostream* Os) {
    // Some lines hold control characters, which would garble the test's name.
    *Os << Scenario::Printable(C.Line);
}

class UnusableLines : public testing::TestWithParam<TRefusalCase> {};

} // namespace

// The refusal has to be an EScriptError whose whole text matches; another type of exception passes
// the handler and googletest reports it as a failure.
TEST_P(UnusableLines, NameTheLineAndWhatIsWrong) {
    const auto& P = GetParam();
    try {
        ParseLine("t.ide", 7, P.Line);
        // Reached only when the line was read after all.
        FAIL() << "read: " << P.Line;
    } catch (const EScriptError& E) {
        EXPECT_EQ(std::string(E.what()), std::string("t.ide:7: ") + P.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnusableLines,
    testing::Values(
        TRefusalCase{"UnknownWord", "walk", "unknown command 'walk'"},
        TRefusalCase{"OneSlip", "sho watches", "unknown command 'sho': did you mean 'show'?"},
        TRefusalCase{"Swapped", "loda Lumivex110", "unknown command 'loda': did you mean 'load'?"},
        TRefusalCase{"TwoEquallyClose", "stap",
                     "unknown command 'stap': did you mean 'step' or 'stop'?"},
        TRefusalCase{"TwoSlipsInALongWord", "autoshwo on",
                     "unknown command 'autoshwo': did you mean 'autoshow'?"},
        // One letter is a slip away from every alias: none is offered.
        TRefusalCase{"AliasesNotOffered", "x", "unknown command 'x'"},
        TRefusalCase{"SlipInTheSecondWord", "close windwo A",
                     "unknown command 'close windwo A': 'close' is followed by watches, window, "
                     "eval, input; did you mean 'close window'?"},
        // An escape and a bell of the line would reach the terminal raw.
        TRefusalCase{"ControlCharactersEscaped", "wa\x1B]0;owned\x07lk now",
                     "unknown command 'wa\\u001B]0;owned\\u0007lk'"},
        TRefusalCase{"ControlCharactersOfAnArgument",
                     "rows \x1B[2J\xC2\x9B"
                     "2J\tC:\\",
                     "expected 'rows N' (a whole number from 0 to 1000000000), got "
                     "'\\u001B[2J\\u009B2J\\tC:\\'"},
        TRefusalCase{"OneRowFamily", "open eval", "expected 'open watches', got 'open eval'"},
        TRefusalCase{"Family", "close all",
                     "unknown command 'close all': 'close' is followed by watches, window, eval, "
                     "input"},
        TRefusalCase{"BadKeyword", "show all",
                     "expected 'show watches|menu|eval|windows', got 'all'"},
        TRefusalCase{"BadVersion", "ide 2010", "expected 'ide 2005|2006|2007', got '2010'"},
        TRefusalCase{"SharedWordsNeitherShape", "expect window A shown",
                     "expected 'expect window EXPR = TEXT' or 'expect window EXPR "
                     "visible|hidden|absent', got 'A shown'"},
        // The shape was recognised: its own error, not the rows' list.
        TRefusalCase{"SharedWordsBadEscape", "expect window A = \\q",
                     "bad escape '\\q' (known: \\r \\n \\t \\\\ \\uXXXX)"},
        TRefusalCase{"NoArgument", "unload now", "'unload' takes no argument"},
        TRefusalCase{"UnclosedQuote", "debug \"dir/A.pas x",
                     "the quoted word \"dir/A.pas x has no closing quote"},
        TRefusalCase{"QuoteInsideWord", "debug a\"b\"",
                     "a quote inside the word 'a\"b\"': only a whole word may be quoted"},
        TRefusalCase{"QuoteNotEndingAWord", "debug \"a\"b",
                     "a quoted word must end at a blank, got '\"a\"b'"},
        TRefusalCase{"OtherEscapeInQuotes", "debug \"a\\n\"",
                     "in a quoted word only \\\" and \\\\ are escapes, got '\\n'"},
        TRefusalCase{"EmptyProgram", "debug \"\" x", "the program's name is empty"},
        TRefusalCase{"PlaceWithoutLine", "expect place = A.pas",
                     "expected 'expect place = FILE:LINE' (a place FILE:LINE), got '= A.pas'"}),
    [](const auto& I) { return std::string(I.param.Name); });

namespace {

// An argument of the row's shape, for a line that reads.
std::string ArgumentOf(const Scenario::TSyntax& Row) {
    // Keyed by the shape exactly as the table of commands spells it. The empty shape maps to an
    // empty argument, for rows that are words alone.
    static const std::map<std::string_view, std::string> Samples = {{"", ""},
                                                                    {"EXPR", "A"},
                                                                    {"N", "1"},
                                                                    {"MS", "1"},
                                                                    {"= TEXT", "= x"},
                                                                    {"CAPTION", "X"},
                                                                    {"TEXT", "x"},
                                                                    {"LIST", "A"},
                                                                    {"LINE", "1"},
                                                                    {"FILE:LINE", "A.pas:1"},
                                                                    {"EXPR = TEXT", "A = 1"},
                                                                    {"= TEXT", "= x"},
                                                                    {"= FILE:LINE", "= A.pas:1"}};
    auto It = Samples.find(Row.Shape);
    // A row with needs and a new shape should get a sample above; "?" is no argument made for it.
    return It == Samples.end() ? std::string("?") : It->second;
}

} // namespace

// Each row's needs are checked before it runs, each with the message that tells how
// to get it; a run without them goes on, an expect without them fails.
TEST(CommandTable, WhatARowNeedsIsCheckedWithItsMessage) {
    // One message for each need that a row can have. A new kind of need must be added here, or the
    // test stops at the first row that uses it.
    const std::map<TNeeds, std::string> Messages = {
        {TNeeds::WatchList, "the watch list window is closed (open it with 'open watches')"},
        {TNeeds::Dialog, "there is no Evaluate/Modify dialog (open it with 'eval')"},
        {TNeeds::Session, "there is no program being debugged (start one with 'debug PROGRAM')"},
        // A stopped program is one being debugged first: without a session, that is missing.
        {TNeeds::Stopped, "there is no program being debugged (start one with 'debug PROGRAM')"}};
    int Checked = 0;
    for (const auto& Row : Commands()) {
        if (Row.Needs == TNeeds::Nothing)
            continue;
        // Must come before Messages.at() below, which would throw for a need without a message.
        ASSERT_TRUE(Messages.count(Row.Needs)) << Row.Syntax.Usage();
        std::string Line = std::string(Row.Syntax.Words);
        // The blank is added only with an argument, so a row of words alone gets no trailing
        // blank.
        if (std::string A = ArgumentOf(Row.Syntax); !A.empty())
            Line.append(" ").append(A);
        std::ostringstream Out, Err;
        // A new runner for each row, so that nothing an earlier row opened or started can meet
        // this one's need.
        TRunner Runner(TRunOptions(), Out, Err);
        Runner.Begin("t.ide");
        Runner.Step(ParseLine("t.ide", 1, "close watches"));
        std::string Expected = "t.ide:2: " + Messages.at(Row.Needs);
        try {
            // The two kinds of row part here. A command returns normally after writing its message
            // and a newline to Err, while an expect throws ECheckFailed with the same text and no
            // newline. Each branch checks IsExpect() to catch a row that takes the wrong way.
            Runner.Step(ParseLine("t.ide", 2, Line));
            EXPECT_FALSE(Row.Syntax.IsExpect()) << Line << ": an expect that cannot hold";
            EXPECT_EQ(Err.str(), Expected + "\n") << Line;
        } catch (const ECheckFailed& E) {
            EXPECT_TRUE(Row.Syntax.IsExpect()) << Line;
            EXPECT_EQ(E.what(), Expected) << Line;
        }
        // Empty output shows that the need was checked before the row could do its work.
        EXPECT_EQ(Out.str(), "") << Line << ": the runner ran";
        Runner.End();
        ++Checked;
    }
    // Keeps the test from passing on a table whose rows have lost their needs and were all
    // skipped.
    EXPECT_GT(Checked, 20);
}

TEST(CommandTable, ALongerLineIsRefused) {
    // "watch A = " is 10 bytes, so the line is exactly MaxLineBytes long, the longest still
    // allowed. One more "x" below takes it over the limit, which tests both sides of the boundary.
    std::string Line = "watch A = " + std::string(Scenario::MaxLineBytes - 10, 'x');
    EXPECT_EQ(ParseLine("t.ide", 3, Line).Syntax->Usage(), "watch EXPR = DISPLAY")
        << "a line of 64 MiB is read";
    Line += "x";
    try {
        ParseLine("t.ide", 3, Line);
        FAIL() << "a line over 64 MiB was read";
    } catch (const EScriptError& E) {
        EXPECT_STREQ(E.what(), "t.ide:3: the line is longer than 64 MiB");
    }
}

// Every row under the heading of its group, the groups in the man page's order.
TEST(CommandHelp, ListsEveryRowUnderItsGroup) {
    std::string All = CommandList();
    std::size_t Last = 0;
    // Where each group starts in the text, in the order of the groups, with the text's end added
    // last. Group G then covers the stretch from Headings[G] to Headings[G + 1].
    std::vector<std::size_t> Headings;
    for (TGroup G : {TGroup::Ide, TGroup::Session, TGroup::Debugging, TGroup::Expects}) {
        std::size_t At = All.find("\n" + std::string(GroupHeading(G)) + ":\n");
        // The first heading opens the text and has no newline before it, so the search above can't
        // find it; it must stand at position 0.
        if (G == TGroup::Ide)
            At = All.starts_with(std::string(GroupHeading(G)) + ":\n") ? 0 : std::string::npos;
        ASSERT_NE(At, std::string::npos) << GroupHeading(G);
        // Positions that never go down prove the order of the groups.
        EXPECT_GE(At, Last) << GroupHeading(G);
        Headings.push_back(Last = At);
    }
    // Gives the last group an end, so that G + 1 is a valid index for it too.
    Headings.push_back(All.size());
    for (const auto& Row : Commands()) {
        // The usage whole: followed by the help's column, or by its line's end.
        std::size_t At = All.find("\n  " + Row.Syntax.Usage() + "  ");
        // A usage may also stand alone on its line, with no help after it on that line. Asking for
        // two blanks or a newline behind it keeps "break LINE" or "n" from matching the start of a
        // longer usage.
        if (At == std::string::npos)
            At = All.find("\n  " + Row.Syntax.Usage() + "\n");
        ASSERT_NE(At, std::string::npos) << Row.Syntax.Usage();
        // The enum's value serves as an index, so TGroup must number its groups from 0 in the
        // order of the loop above.
        auto G = static_cast<std::size_t>(GroupOf(Row));
        EXPECT_TRUE(At > Headings[G] && At < Headings[G + 1])
            << Row.Syntax.Usage() << " is not under " << GroupHeading(GroupOf(Row));
    }
    // An alias belongs to the group of the command it shortens. The result of the search is used
    // directly, so the table must keep a row "n".
    EXPECT_EQ(GroupOf(*std::find_if(Commands().begin(), Commands().end(),
                                    [](const auto& R) { return R.Syntax.Words == "n"; })),
              TGroup::Debugging);
}

TEST(CommandHelp, FindsTheRowsByPrefix) {
    std::string Close = CommandHelp("close");
    EXPECT_NE(Close.find("close window EXPR"), std::string::npos);
    EXPECT_NE(Close.find("close eval"), std::string::npos);
    EXPECT_EQ(Close.find("open watches"), std::string::npos);
    // A prefix may end inside a word; "clo" gives the same text as "close" because it selects the
    // same rows.
    EXPECT_EQ(CommandHelp("clo"), Close);
    std::string Exp = CommandHelp("exp");
    EXPECT_NE(Exp.find("expression TEXT"), std::string::npos);
    EXPECT_NE(Exp.find("expect modifiers LIST"), std::string::npos);
    // Searches the whole answer, help texts included, so "eval" may not appear in the help of any
    // row that starts with "exp" either.
    EXPECT_EQ(Exp.find("eval"), std::string::npos);
    // No match gives an empty string, not an error.
    EXPECT_EQ(CommandHelp("zzz"), "");
}

TEST(IdeVersions, TheIdeCommandTakesEveryVersion) {
    // The row's shape and the table of versions are written separately; this holds them together,
    // so a new version has to appear in both.
    for (const auto& Row : Commands()) {
        if (Row.Syntax.Words == "ide") {
            EXPECT_EQ(Row.Syntax.Shape, IdeVersionNames("|"));
        }
    }
    // Goes from each version's name through the parser and back to its enum value, which fails if
    // the keywords and the enum fall out of step.
    for (const auto& Facts : IdeVersions()) {
        TCommand C = ParseLine("t.ide", 1, std::string("ide ").append(Facts.Name));
        EXPECT_EQ(C.Kind<TIdeVersion>(), Facts.Version);
    }
}

TEST(IdeVersions, NamesAndTheServicesEachAnswers) {
    EXPECT_EQ(IdeVersionNames("|"), "2005|2006|2007");
    ASSERT_NE(FindIdeVersion("2006"), nullptr);
    EXPECT_EQ(FindIdeVersion("2006")->Version, TIdeVersion::d2006);
    // An unknown name gives null, so callers have to check before they read the version.
    EXPECT_EQ(FindIdeVersion("2010"), nullptr);
    using ToolsApi::IOTAServices;
    // A version answers to its own identifier and may answer to an older one: 2007 accepts both
    // the 2005 and the 2007 one, while 2006 refuses that of 2007.
    EXPECT_TRUE(AnswersServicesIID(TIdeVersion::d2005, IOTAServices::IID2005));
    EXPECT_FALSE(AnswersServicesIID(TIdeVersion::d2006, IOTAServices::IID2007));
    EXPECT_TRUE(AnswersServicesIID(TIdeVersion::d2007, IOTAServices::IID2005));
    EXPECT_TRUE(AnswersServicesIID(TIdeVersion::d2007, IOTAServices::IID2007));
    // The order of the list is part of what is checked here: rtl comes first for 2005, designide
    // last for 2007, each with its version's number.
    EXPECT_EQ(ProvidedPackages(TIdeVersion::d2005).front(), "rtl90");
    EXPECT_EQ(ProvidedPackages(TIdeVersion::d2007).back(), "designide100");
}
