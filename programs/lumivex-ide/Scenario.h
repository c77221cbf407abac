#pragma once
// The scenario language of lumivex-ide: one command a line, read into a list of
// commands before anything runs, so that an unusable file changes nothing.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Scenario {

enum class TCommandKind {
    Comment, // kept for the demo's transcript; Text is the line after "#"
    Blank,
    Ide,    // Text: "2005", "2006" or "2007"
    Locale, // Text: a preset name
    Load,   // Text: a deliverable name or a path
    Unload,
    Desktop, // Text: "project" or "default"
    Wait,    // Number: milliseconds
    Watch,   // Expr = Text (the display)
    Value,   // likewise
    Focus,   // Expr; None for "focus none"
    Paint,
    Menu, // Text: a caption
    CloseWatches,
    OpenWatches,
    CloseWindow, // Expr
    Activate,    // Text: "watches" or "eval"
    Eval,
    Expression, // Text, verbatim
    Modifier,   // Text: a caption
    Evaluate,
    CloseEval,
    Show,              // Text: "watches", "menu", "eval" or "windows"
    ExpectLoaded,      // Negated for "expect not loaded"
    ExpectCell,        // Expr = Text
    ExpectMenu,        // List
    ExpectChecked,     // Text: a caption; Negated for "expect unchecked"
    ExpectWindowText,  // Expr = Text
    ExpectWindowState, // Expr, Text: "visible", "hidden" or "absent"
    ExpectWindows,     // Number
    ExpectExpression,  // Text
    ExpectResult,      // Text
    ExpectToolbar,     // List
    ExpectModifiers,   // List
};

struct TCommand {
    TCommandKind Kind = TCommandKind::Blank;
    int Line = 0;
    std::string Source;  // the line as written, for transcripts
    std::u16string Expr; // EXPR
    std::u16string Text; // DISPLAY, TEXT (escapes resolved), CAPTION or a keyword
    std::vector<std::u16string> List;
    long long Number = 0;
    bool None = false;
    bool Negated = false;
};

struct TScript {
    std::string FileName;
    std::vector<TCommand> Commands;
};

// A file that cannot be used: its message reads "FILE:LINE: what is wrong".
class EScriptError : public std::runtime_error {
public:
    EScriptError(const std::string& FileName, int Line, const std::string& What);
    const std::string& FileName() const { return FFileName; }
    int Line() const { return FLine; }

private:
    std::string FFileName;
    int FLine;
};

// Reads a whole script (UTF-8). Runs nothing; raises EScriptError at the first
// unusable line.
TScript ParseScript(const std::string& FileName, std::string_view Text);

// Resolves \r, \n, \t, \\ and \uXXXX; raises std::invalid_argument for any other
// backslash sequence.
std::u16string Unescape(std::u16string_view Text);
// The reverse, for messages: control characters, backslashes and lone surrogates
// written as escapes, everything else as UTF-8.
std::string Escape(std::u16string_view Text);
// Escape in double quotes.
std::string Quote(std::u16string_view Text);
// Items joined with " | ".
std::string JoinList(const std::vector<std::u16string>& Items);

} // namespace Scenario
