#pragma once
// The IDE debugger's display of a value, made from what gdb prints for it: strings in
// source notation, floats as the shortest decimal with the regional separator,
// True/False, enumerations by name, nil or $HEX pointers, records (F: v; ...), arrays
// (v, ...), Currency with its decimals, sets by their members and routine values by the
// routine's name wherever they are, as the display modifiers ask. GdbValueToDisplay is a pure
// function; ValueToDisplay asks what gdb's text does not tell through a seam that tests answer
// without gdb.

#include <Debugger/DisplayModifiers.h>
#include <Debugger/GdbValueReader.h>
#include <Debugger/PascalExpression.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

struct TDisplayContext {
    char16_t DecimalSeparator = u'.';
    // Names as the program's source writes them, by upper-case spelling, since gdb
    // reports Free Pascal's identifiers in upper case. May be null.
    const std::map<std::string, std::string>* Names = nullptr;
    // The type of an expression, asked for values that gdb prints alike for different
    // types: nil pointers, texts, integers (a Currency is one) and floats. The
    // expression of an element is its array's with the array's first index. May be
    // empty, and may answer TKind::Unknown; then the value's own shape decides.
    std::function<TValueType(const std::string& Expression)> TypeOf;
    // The bytes of the value when it is an integer, 0 when unknown: ,X shows a negative
    // one as the bits it is stored in (-7 is $F9 in a ShortInt, $FFFFFFFFFFFFFFF9 in an
    // Int64); without it, and in records and arrays, as 32 bits or, below -2^31, 64.
    int IntegerSize = 0;
    // The value whole, for a copy: a text or array that gdb cut is an error
    // (WholeValueTooLongDisplay), never a shorter value.
    bool Whole = false;
};

// How many characters or elements a whole value has at most: far beyond what a person
// copies, short of what would exhaust the debugger.
inline constexpr std::size_t WholeValueLimit = std::size_t(64) << 20;
inline constexpr std::u16string_view WholeValueTooLongDisplay =
    u"The value is too long to copy whole: more than 67108864 characters or elements";

// gdb's text of Expression's value in the IDE's notation. A text that is not one of
// gdb's value shapes is returned as it is.
std::u16string GdbValueToDisplay(std::string_view Value, const std::string& Expression,
                                 const TDisplayContext& Context, const TDisplayFormat& Format = {});
// A Currency, stored as an Int64 of ten-thousandths, as the IDE shows it: its decimals
// without trailing zeros (12.3456); ,F with that many significant digits, as a float;
// ,X the integer it is stored as ($1E240), as ,M shows its bytes. ,D, ,C and ,S do not
// apply to it.
std::u16string CurrencyToDisplay(std::int64_t Stored, const TDisplayContext& Context,
                                 const TDisplayFormat& Format = {});
// What the display asks of the program about a value, by gdb expression: the session
// answers through gdb.
class TValueSource {
public:
    virtual ~TValueSource() = default;
    // TKind::Unknown when the debugger cannot tell; EExpressionError for gdb's error.
    virtual TValueType TypeOf(const std::string& Expression) = 0;
    // gdb's text of the value; EExpressionError with its display when gdb has none.
    virtual std::string ValueOf(const std::string& Expression) = 0;
    // A string's whole text by its stored length (gdb's own print stops at a NUL);
    // nothing when the debugger cannot read it.
    virtual std::optional<TGdbValue> TextOf(const std::string& Expression) = 0;
    // A dynamic array's elements in gdb's notation ({1, 2}); gdb prints the pointer.
    virtual std::optional<std::string> ElementsOf(const std::string& Expression) = 0;
    // The members of the enumeration that Member belongs to, in order.
    virtual std::vector<std::string> MembersWith(const std::string& Member) = 0;
    // gdb's text of the code address stored at Address, with the symbol it names:
    // "0x401210 <VISITED>"; nothing when the memory cannot be read.
    virtual std::optional<std::string> CodeAddressAt(std::uint64_t Address) = 0;
};

// The display of the value of gdb expression Expression, each part of it by its type:
// a string by its stored length, a dynamic array's elements, a class instance's fields
// (nil when unassigned), sets by every member, Currency scaled. Context.TypeOf answers
// only where Source cannot tell (TKind::Unknown without an error). An error as the IDE
// shows it.
std::u16string ValueToDisplay(TValueSource& Source, const std::string& Expression,
                              const TDisplayContext& Context, const TDisplayFormat& Format = {});
// What a declared type's name tells the display (SINGLE is a 4-byte float, WIDESTRING a
// string of 2-byte units); TKind::Unknown for the names it does not know.
TValueType DeclaredValueType(std::string_view Name);
// gdb's error message as the IDE shows it ("E2003 Undeclared identifier: 'X'").
std::u16string GdbErrorToDisplay(std::string_view Message);
// The IDE's display when there is no process to ask.
inline constexpr std::u16string_view NoProcessDisplay = u"Process not accessible";

} // namespace Debugger

#pragma GCC visibility pop
