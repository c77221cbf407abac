/*
 * Reads lines of a command language against a caller's table of syntaxes, and runs nothing. A
 * script is cut into lines; each is checked, trimmed and matched to the rows with the longest
 * fitting words, and those rows' parsers then read the rest of the line through a TLineParser into
 * a command. Two kinds of exception steer this: a shape mismatch lets the next row with the same
 * words try, while a plain script error ends the reading at once. The remaining code turns a
 * failed match into a message with the expected form or a near spelling.
 */
#include "Scenario.h"
#include "TextEscapes.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <charconv>

namespace Scenario {

namespace {

// The carriage return counts as blank, so lines ending in CR LF read like those ending in LF.
bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

// The rows with the longest words that begin the line, by their place in the table.
std::vector<std::size_t> MatchRows(TSyntaxTable Table, std::string_view Line) {
    std::vector<std::size_t> Same;
    std::string_view Best;
    for (std::size_t I = 0; I < Table.size(); ++I) {
        std::string_view Words = Table[I]->Words;
        // The words must end where the line ends or at a space: "show" fits "show x" but not
        // "shower".
        bool Matches =
            Line.starts_with(Words) && (Line.size() == Words.size() || Line[Words.size()] == ' ');
        if (!Matches)
            continue;
        // With rows "run" and "run to", the line "run to x" keeps only "run to", whichever comes
        // first in the table. Matching rows are all prefixes of the same line, so those of equal
        // length have equal words and are collected together in table order.
        if (Same.empty() || Words.size() > Best.size()) {
            Best = Words;
            Same.clear();
        }
        if (Words == Best)
            Same.push_back(I);
    }
    return Same;
}

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of
// neighbours ("loda" is one from "load").
std::size_t Distance(std::string_view A, std::string_view B) {
    std::vector<std::vector<std::size_t>> D(A.size() + 1, std::vector<std::size_t>(B.size() + 1));
    for (std::size_t I = 0; I <= A.size(); ++I)
        D[I][0] = I;
    for (std::size_t J = 0; J <= B.size(); ++J)
        D[0][J] = J;
    for (std::size_t I = 1; I <= A.size(); ++I)
        for (std::size_t J = 1; J <= B.size(); ++J) {
            std::size_t Cost = A[I - 1] == B[J - 1] ? 0 : 1;
            D[I][J] = std::min({D[I - 1][J] + 1, D[I][J - 1] + 1, D[I - 1][J - 1] + Cost});
            // Two swapped neighbours cost one step instead of two substitutions. For "loda" and
            // "load" the last cell is D[2][2] + 1 = 1, since "lo" already agrees.
            if (I > 1 && J > 1 && A[I - 1] == B[J - 2] && A[I - 2] == B[J - 1])
                D[I][J] = std::min(D[I][J], D[I - 2][J - 2] + 1);
        }
    return D[A.size()][B.size()];
}

// The candidates closest to Typed, when they are close: one slip in a short word, two
// in a longer one. Candidates of one or two letters (the debugger's aliases) are never
// offered: any short slip would be near them.
// Each is offered after Before ("expect ").
std::string Suggestion(std::string_view Typed, const std::vector<std::string_view>& Candidates,
                       std::string_view Before = {}) {
    std::size_t Allowed = Typed.size() <= 4 ? 1 : 2;
    // One more than allowed, so the first candidate within the limit always becomes the best so
    // far.
    std::size_t Best = Allowed + 1;
    std::vector<std::string_view> Closest;
    for (auto C : Candidates) {
        // The duplicate test matters because callers pass the first word of every row, and rows
        // often share it.
        if (C.size() < 3 || std::find(Closest.begin(), Closest.end(), C) != Closest.end())
            continue;
        std::size_t D = Distance(Typed, C);
        if (D > Allowed)
            continue;
        if (D < Best) {
            Best = D;
            Closest.clear();
        }
        if (D == Best)
            Closest.push_back(C);
    }
    std::string R;
    for (std::size_t I = 0; I < Closest.size(); ++I)
        R.append(I == 0 ? "did you mean '" : " or '").append(Before).append(Closest[I]).append("'");
    return R.empty() ? R : R + "?";
}

// Explains a line that MatchRows could not place. When no row begins with the line's first word,
// that word is compared with all first words; otherwise the message is built from the rows that do
// share it.
[[noreturn]] void UnknownCommand(TSyntaxTable Table, const std::string& FileName, int Line,
                                 std::string_view Text) {
    std::string_view First = Text.substr(0, Text.find(' '));
    std::vector<const TSyntax*> Family;
    for (const auto* Row : Table)
        if (Row->Words.substr(0, Row->Words.find(' ')) == First)
            Family.push_back(Row);
    if (Family.empty()) {
        std::vector<std::string_view> Firsts;
        for (const auto* Row : Table)
            Firsts.push_back(Row->Words.substr(0, Row->Words.find(' ')));
        std::string Unknown = std::string("unknown command '").append(First) + "'";
        if (std::string Hint = Suggestion(First, Firsts); !Hint.empty())
            Unknown.append(": ").append(Hint);
        throw EScriptError(FileName, Line, Unknown);
    }
    // A one-word row would already have matched, so this row has further words that the line lacks
    // or misspells. Its whole usage is shown: "expected 'close window EXPR', got 'close windw'".
    if (Family.size() == 1)
        throw EScriptError(FileName, Line,
                           ExpectedGot("'" + Family.front()->Usage() + "'",
                                       std::string("'").append(Text).append("'")));
    // What may follow the first word: the rest of each row's words, or its shape.
    std::vector<std::string_view> Seen;
    std::string Next;
    for (const auto* Row : Family) {
        std::string_view After =
            Row->Words.size() > First.size() ? Row->Words.substr(First.size() + 1) : Row->Shape;
        if (After.empty() || std::find(Seen.begin(), Seen.end(), After) != Seen.end())
            continue;
        Seen.push_back(After);
        Next.append(Next.empty() ? "" : ", ").append(After);
    }
    // A slip in the second word: "expect wathces".
    std::string_view Second = Text.substr(std::min(Text.size(), First.size() + 1));
    Second = Second.substr(0, Second.find(' '));
    std::vector<std::string_view> Seconds;
    for (const auto* Row : Family)
        if (Row->Words.size() > First.size())
            Seconds.push_back(Row->Words.substr(First.size() + 1));
    std::string Hint =
        Second.empty() ? std::string() : Suggestion(Second, Seconds, std::string(First) + " ");
    if (!Hint.empty())
        Hint.insert(0, "; ");
    throw EScriptError(FileName, Line,
                       std::string("unknown command '").append(Text) + "': '" + std::string(First) +
                           "' is followed by " + Next + Hint);
}

} // namespace

std::string TSyntax::Usage() const {
    std::string U(Words);
    if (!Shape.empty())
        U.append(" ").append(Shape);
    return U;
}

std::vector<std::string_view> TSyntax::Keywords() const {
    std::vector<std::string_view> R;
    // The keywords are the shape's last part: "EXPR visible|hidden|absent".
    std::string_view S = Shape.substr(Shape.rfind(' ') + 1);
    for (;;) {
        std::size_t Bar = S.find('|');
        R.push_back(S.substr(0, Bar));
        if (Bar == std::string_view::npos)
            return R;
        S = S.substr(Bar + 1);
    }
}

// ParseLine does not catch this one to try another row, so a row's parser should use it only when
// no other row with the same words could read the line.
void TLineParser::Fail(const std::string& What) const {
    throw EScriptError(FFileName, FLine, What);
}

void TLineParser::Mismatch(const std::string& What) const {
    throw EShapeMismatch(FFileName, FLine, What);
}

void TLineParser::FailExpected(std::string_view Got, std::string_view Note) const {
    Fail(ExpectedWithUsage(Got, Note));
}

void TLineParser::MismatchExpected(std::string_view Got, std::string_view Note) const {
    Mismatch(ExpectedWithUsage(Got, Note));
}

std::string TLineParser::ExpectedWithUsage(std::string_view Got, std::string_view Note) const {
    std::string Expected = Usage();
    if (!Note.empty())
        Expected.append(" (").append(Note).append(")");
    return ExpectedGot(Expected, std::string("'").append(Got).append("'"));
}

std::string TLineParser::Usage() const {
    return std::string("'") + FSyntax.Usage() + "'";
}

// Raised as a mismatch, so a row without an argument can share its words with a row that takes
// one.
void TLineParser::NoArgument() const {
    if (!FRest.empty())
        Mismatch(std::string("'").append(FSyntax.Words) + "' takes no argument");
}

std::string_view TLineParser::Argument() const {
    if (FRest.empty())
        Mismatch(std::string("missing argument: ") + Usage());
    return FRest;
}

int TLineParser::Keyword() const {
    return KeywordOf(Argument());
}

// The result is the keyword's place in the shape: with "on|off", "off" gives 1. Reordering a shape
// therefore changes the numbers its parser receives.
int TLineParser::KeywordOf(std::string_view A) const {
    auto Words = FSyntax.Keywords();
    for (std::size_t I = 0; I < Words.size(); ++I)
        if (A == Words[I])
            return static_cast<int>(I);
    MismatchExpected(A);
}

long long TLineParser::Number() const {
    std::string_view A = Argument();
    long long N = 0;
    // from_chars stops at the first character it cannot use, so comparing End with the end of the
    // argument refuses "12x". It takes no leading blank or plus sign, and a value too big for long
    // long is reported in Ec.
    auto [End, Ec] = std::from_chars(A.data(), A.data() + A.size(), N);
    // A billion milliseconds is eleven emulated days: plenty, and far from overflow.
    if (Ec != std::errc() || End != A.data() + A.size() || N < 0 || N > 1'000'000'000)
        MismatchExpected(A, "a whole number from 0 to 1000000000");
    return N;
}

// "a = b = c" splits into "a" and "b = c". The right side is a view into the caller's line, with
// its escapes unresolved, and is valid only as long as that text lives.
std::pair<std::u16string, std::string_view> TLineParser::Assignment() const {
    std::string_view A = Argument();
    std::size_t Eq = A.find(" = ");
    std::string_view Left, Right;
    if (Eq != std::string_view::npos) {
        Left = A.substr(0, Eq);
        Right = A.substr(Eq + 3);
    } else if (A.size() >= 2 && A.substr(A.size() - 2) == " =") {
        Left = A.substr(0, A.size() - 2);
    } else {
        MismatchExpected(A);
    }
    // Reached when an extra blank follows the command's words, so that the argument itself starts
    // with " =".
    if (Left.empty())
        Mismatch(std::string("missing expression before ' = ' in ") + Usage());
    return {Wide(Left), Right};
}

std::string_view TLineParser::EqualsText() const {
    std::string_view A = Argument();
    // An empty text arrives as a lone "=", because ParseLine has trimmed the blank after it.
    if (A == "=")
        return {};
    if (A.substr(0, 2) != "= ")
        MismatchExpected(A);
    return A.substr(2);
}

// Turns Unescape's std::invalid_argument into a script error that carries the file and line. It
// goes through Fail, so a bad escape stops the line even if other rows share its words.
std::u16string TLineParser::Text(std::string_view Escaped) const {
    try {
        return Unescape(Wide(Escaped));
    } catch (const std::invalid_argument& E) {
        Fail(E.what());
    }
}

std::vector<std::u16string> TLineParser::List() const {
    std::vector<std::u16string> Items;
    // Uses the rest directly, not Argument(), because an empty list is allowed here. A bar without
    // a space on both sides stays part of its item.
    std::string_view A = FRest;
    if (A.empty())
        return Items;
    for (;;) {
        std::size_t Sep = A.find(" | ");
        Items.push_back(Wide(A.substr(0, Sep)));
        if (Sep == std::string_view::npos)
            return Items;
        A = A.substr(Sep + 3);
    }
}

std::vector<std::u16string> TLineParser::Words() const {
    std::string_view A = Argument();
    std::vector<std::u16string> R;
    std::size_t At = 0;
    while (At < A.size()) {
        // Only the space separates words; a tab inside the argument stays in its word.
        if (A[At] == ' ') {
            ++At;
            continue;
        }
        std::string Word;
        if (A[At] != '"') {
            std::size_t End = std::min(A.find(' ', At), A.size());
            Word = A.substr(At, End - At);
            if (Word.find('"') != std::string::npos)
                Fail("a quote inside the word '" + Word + "': only a whole word may be quoted");
            At = End;
        } else {
            // Open stays at the opening quote so that messages can show the word from its start.
            std::size_t Open = At++;
            for (;;) {
                if (At >= A.size())
                    Fail("the quoted word " + std::string(A.substr(Open)) +
                         " has no closing quote");
                char C = A[At++];
                if (C == '"')
                    break;
                if (C == '\\') {
                    // A backslash at the very end of the argument has no next character; the NUL
                    // put in its place fails the test below and is left out of the message.
                    char Next = At < A.size() ? A[At] : '\0';
                    if (Next != '"' && Next != '\\')
                        Fail(std::string(
                                 "in a quoted word only \\\" and \\\\ are escapes, got '\\") +
                             (At < A.size() ? std::string(1, Next) : std::string()) + "'");
                    // The escaped character is added after the closing-quote test has passed, so
                    // \" puts a quote in the word without ending it.
                    C = Next;
                    ++At;
                }
                Word += C;
            }
            if (At < A.size() && A[At] != ' ')
                Fail("a quoted word must end at a blank, got '" + std::string(A.substr(Open)) +
                     "'");
        }
        // Also reached for "", which adds an empty word.
        R.push_back(Wide(Word));
    }
    return R;
}

std::string ExpectedGot(std::string_view Expected, std::string_view Got) {
    return std::string("expected ").append(Expected).append(", got ").append(Got);
}

// Only the message is escaped; FileName() returns the name as it was given.
EScriptError::EScriptError(const std::string& FileName, int Line, const std::string& What)
    : std::runtime_error(Printable(FileName) + ":" + std::to_string(Line) + ": " + Printable(What)),
      FFileName(FileName), FLine(Line) {}

TCommand ParseLine(TSyntaxTable Table, const std::string& FileName, int Line, std::string_view L) {
    // The length is tested first, so an overlong line is refused before the scans below go through
    // it.
    if (L.size() > MaxLineBytes)
        throw EScriptError(FileName, Line, LineTooLong);
    if (Rtl::ValidateUtf8(L) != std::string_view::npos)
        throw EScriptError(FileName, Line, "the line is not valid UTF-8");
    if (L.find('\0') != std::string_view::npos)
        throw EScriptError(FileName, Line, "the line holds a NUL character");
    // Assignment and EqualsText rely on this trim: they expect an empty value to end in "=" with
    // no blank after it.
    while (!L.empty() && IsBlank(L.back()))
        L.remove_suffix(1);
    std::size_t Start = 0;
    while (Start < L.size() && IsBlank(L[Start]))
        ++Start;
    L.remove_prefix(Start);

    TCommand C;
    C.Line = Line;
    if (L.empty())
        return C;
    if (L.front() == '#') {
        C.Comment = true;
        L.remove_prefix(1);
        // Just one blank is dropped, so any further indentation of the comment text is kept.
        if (!L.empty() && L.front() == ' ')
            L.remove_prefix(1);
        C.Source = std::string(L);
        return C;
    }
    C.Source = std::string(L);
    std::vector<std::size_t> Same = MatchRows(Table, L);
    if (Same.empty())
        UnknownCommand(Table, FileName, Line, L);
    std::size_t WordsSize = Table[Same.front()]->Words.size();
    // The extra 1 skips the space that MatchRows found after the words. Rest is a view into the
    // caller's text, and further blanks stay at its front.
    std::string_view Rest = L.size() > WordsSize ? L.substr(WordsSize + 1) : "";
    // Rows that share their words differ in the shape of their argument: the first
    // that reads it takes the line.
    for (std::size_t Row : Same) {
        // Each row fills a fresh copy, so fields set by a parser that then reports a mismatch do
        // not leak into the next attempt.
        TCommand Try = C;
        Try.Syntax = Table[Row];
        Try.Row = Row;
        TLineParser P(FileName, Line, *Try.Syntax, Rest);
        try {
            Try.Syntax->Parse(P, Try);
            return Try;
        } catch (const EShapeMismatch&) {
            // With a single row its own message is the most exact and goes out unchanged; with
            // several, the loop goes on and the error after it names every usage.
            if (Same.size() == 1)
                throw;
        }
    }
    std::string Shapes;
    for (std::size_t I = 0; I < Same.size(); ++I)
        Shapes.append(I == 0 ? "" : " or ").append("'").append(Table[Same[I]]->Usage()).append("'");
    throw EScriptError(FileName, Line,
                       ExpectedGot(Shapes, std::string("'").append(Rest).append("'")));
}

// Each line gives one command, blank lines and comments included, so Commands[I] comes from line I
// + 1.
TScript ParseScript(TSyntaxTable Table, const std::string& FileName, std::string_view Text) {
    TScript Script;
    Script.FileName = FileName;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    int Line = 0;
    while (!Text.empty()) {
        ++Line;
        std::size_t End = Text.find('\n');
        std::string_view L = Text.substr(0, End);
        // Text becomes empty after a final newline, so "a\nb\n" gives two commands and no blank
        // third one.
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        Script.Commands.push_back(ParseLine(Table, FileName, Line, L));
    }
    return Script;
}

} // namespace Scenario
