#pragma once
// The IDE debugger's display notation, made from what gdb prints for a value of an
// Object Pascal program: strings in source notation ('a'#$D#$A'b'), floats as the
// shortest decimal that reads back with the regional decimal separator, True/False,
// enumerations by name, nil or $HEX pointers, records (F: v; ...), arrays (v, ...).
// Pure functions.

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// The IDE's display modifiers: what follows the last comma of an expression.
struct TDisplayFormat {
    enum class TRadix { Natural, Hexadecimal, Decimal };
    TRadix Radix = TRadix::Natural;
    bool AsCharacter = false; // ,C: integers as characters
    bool AsString = false;    // ,S: an array of characters as one string
    int Digits = 0;           // ,F2..,F18: significant digits of floats; 0 for the shortest
    bool MemoryDump = false;  // ,M: the value's bytes (read by the engine)
};
// The format that a modifier group asks for (",X" -> hexadecimal); ,U ,T and unknown
// groups ask for nothing.
TDisplayFormat ParseDisplayModifier(std::u16string_view Modifier);
// Expression without its trailing ",LETTERS" group.
std::u16string_view StripDisplayModifier(std::u16string_view Expression);
// The group after the expression's last comma ("X", "F5"), empty when it has none.
std::u16string_view DisplayModifierOf(std::u16string_view Expression);

enum class TFloatKind { Single, Double, Extended };

struct TDisplayContext {
    char16_t DecimalSeparator = u'.';
    // Names as the program's source writes them, by upper-case spelling, since gdb
    // reports Free Pascal's identifiers in upper case. May be null.
    const std::map<std::string, std::string>* Names = nullptr;
    // The base type name of an expression (e.g. "ANSISTRING", "DOUBLE"), asked only for
    // values that gdb prints alike for different types: nil pointers and floats. May
    // be empty; then the value's own shape decides.
    std::function<std::string(const std::string& Expression)> TypeOf;
};

// gdb's text of Expression's value in the IDE's notation. A text that is not one of
// gdb's value shapes is returned as it is.
std::u16string GdbValueToDisplay(std::string_view Value, const std::string& Expression,
                                 const TDisplayContext& Context, const TDisplayFormat& Format = {});
// gdb's error message as the IDE shows it ("E2003 Undeclared identifier: 'X'").
std::u16string GdbErrorToDisplay(std::string_view Message);
// The IDE's display when there is no process to ask.
inline constexpr std::u16string_view NoProcessDisplay = u"Process not accessible";

// Text in source notation: printable runs quoted (quotes doubled), every other code as
// #$ and upper-case hex; the empty text as ''.
std::u16string QuoteDebuggerText(std::u16string_view Text);
// A float's shortest decimal that reads back as the same value of its kind, with the
// given separator (Digits > 0: that many significant digits instead); "+INF", "-INF"
// and "NAN" for the values that are no number.
std::u16string FormatDebuggerFloat(long double Value, TFloatKind Kind, char16_t Separator,
                                   int Digits = 0);
// The address in gdb's text of a pointer value ("0x4c1230", also after a type or before
// a symbol: "(^TPOINT) 0x4c1230 <POINT>"), or empty when it holds none. It goes into a
// command of its own, so nothing else of the text may.
std::string GdbAddressOf(std::string_view Value);
// Bytes as the ,M modifier shows them: two hex digits each, blank-separated.
std::u16string MemoryDumpDisplay(std::string_view Bytes);

// The identifiers of Object Pascal source, by upper-case spelling, as first written.
std::map<std::string, std::string> SourceIdentifiers(std::string_view Source);
// The declared types of the source's variables and fields ("NAME: TYPE"), by upper-case
// name, in upper case, aliases ("TName = string") resolved. gdb's own type queries fail
// on some of Free Pascal's types, so nil strings and floats are told apart by these.
std::map<std::string, std::string> SourceDeclarations(std::string_view Source);
// The declared type of the variable or field that Expression ends in, or empty.
std::string DeclaredTypeOf(const std::map<std::string, std::string>& Declarations,
                           std::string_view Expression);

} // namespace Debugger

#pragma GCC visibility pop
