#pragma once
// The scenario language of lumivex-ide: one command a line. A program that speaks it
// has a table of commands whose rows each hold a command's syntax (its words, the
// shape of its argument, its parser); this unit reads lines against such a table and
// runs nothing.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Scenario {

class TLineParser;
struct TCommand;

// How a command is written.
struct TSyntax {
    using TParse = void (*)(TLineParser& P, TCommand& C);

    std::string_view Words; // "close window": matched whole, at word boundaries
    std::string_view Shape; // the argument as help shows it: "EXPR = TEXT", "on|off", ""
    // Reads the argument into the command; raises through the parser's Fail.
    TParse Parse;

    bool IsExpect() const { return Words.starts_with("expect "); }
    // "close window EXPR"
    std::string Usage() const;
    // The keywords that end the shape ("watches|eval", "EXPR visible|hidden|absent"),
    // in order.
    std::vector<std::string_view> Keywords() const;
};

// A table of commands as the reader sees it: the syntax of each row, in the table's
// order.
using TSyntaxTable = std::span<const TSyntax* const>;

struct TCommand {
    // The row that read the line, and its place in the table; null for a blank line or
    // a comment.
    const TSyntax* Syntax = nullptr;
    std::size_t Row = 0;
    bool Comment = false; // Source is then the text after "#"
    int Line = 0;
    std::string Source;  // the line as written, for transcripts
    std::u16string Expr; // EXPR
    std::u16string Text; // DISPLAY, TEXT (escapes resolved), CAPTION
    std::vector<std::u16string> List;
    long long Number = 0;
    // A keyword argument, read into its kind when the line is read.
    int Choice = 0;
    template <class E> E Kind() const { return static_cast<E>(Choice); }
};

struct TScript {
    std::string FileName;
    std::vector<TCommand> Commands;
};

// The longest line a script or the shell takes: longer is surely no command, and a
// reader that keeps it whole could be made to hold any amount.
constexpr std::size_t MaxLineBytes = std::size_t{64} << 20;
// What a longer line is told.
constexpr const char* LineTooLong = "the line is longer than 64 MiB";

// A file that cannot be used: its message reads "FILE:LINE: what is wrong", with the
// control characters of both escaped (they come from the user's file).
class EScriptError : public std::runtime_error {
public:
    EScriptError(const std::string& FileName, int Line, const std::string& What);
    const std::string& FileName() const { return FFileName; }
    int Line() const { return FLine; }

private:
    std::string FFileName;
    int FLine;
};

// The line is not in a row's shape; another row with the same words may read it.
class EShapeMismatch : public EScriptError {
public:
    using EScriptError::EScriptError;
};

// The argument of one command, after its words, read by the row's parser.
class TLineParser {
public:
    TLineParser(const std::string& FileName, int Line, const TSyntax& Syntax, std::string_view Rest)
        : FFileName(FileName), FLine(Line), FSyntax(Syntax), FRest(Rest) {}

    [[noreturn]] void Fail(const std::string& What) const;
    // Raises EShapeMismatch.
    [[noreturn]] void Mismatch(const std::string& What) const;
    // The same with "expected 'USAGE' (NOTE), got 'GOT'"; no note when it is empty.
    [[noreturn]] void FailExpected(std::string_view Got, std::string_view Note = {}) const;
    [[noreturn]] void MismatchExpected(std::string_view Got, std::string_view Note = {}) const;
    // "'watch EXPR = DISPLAY'"
    std::string Usage() const;

    std::string_view Rest() const { return FRest; }
    void NoArgument() const;
    // The rest of the line, not empty.
    std::string_view Argument() const;
    // One of the row's keywords, by its position in the shape.
    int Keyword() const;
    // The same for a part of the argument.
    int KeywordOf(std::string_view Word) const;
    // A whole number from 0 to 1000000000.
    long long Number() const;
    // "EXPR = VALUE", split at the first " = "; "EXPR =" gives an empty value (the
    // line's trailing blank is trimmed).
    std::pair<std::u16string, std::string_view> Assignment() const;
    // "= TEXT" after the words.
    std::string_view EqualsText() const;
    // Escapes resolved.
    std::u16string Text(std::string_view Escaped) const;
    // Items separated by " | "; none for an empty rest.
    std::vector<std::u16string> List() const;
    // Words separated by blanks, at least one. A word may be quoted ("dir with
    // blanks/Name.pas", "" for an empty one), with \" and \\ inside; a quote elsewhere
    // is an error.
    std::vector<std::u16string> Words() const;

private:
    std::string ExpectedWithUsage(std::string_view Got, std::string_view Note) const;

    const std::string& FFileName;
    int FLine;
    const TSyntax& FSyntax;
    std::string_view FRest;
};

// "expected EXPECTED, got GOT": how a line that does not read and an expect that does
// not hold are both told.
std::string ExpectedGot(std::string_view Expected, std::string_view Got);

// One line, numbered Line: a blank line, a comment, or a command of the table.
// Raises EScriptError when the line is unusable: an unknown command says "did you mean
// 'show'?" when a row's words are a slip of the keys away.
TCommand ParseLine(TSyntaxTable Table, const std::string& FileName, int Line,
                   std::string_view Text);
// Reads a whole script (UTF-8, a byte-order mark at its start skipped). Runs nothing;
// raises EScriptError at the first unusable line.
TScript ParseScript(TSyntaxTable Table, const std::string& FileName, std::string_view Text);

} // namespace Scenario
