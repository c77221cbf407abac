#pragma once
// The IDE debugger's display of a value, made from what gdb prints for it: strings in
// source notation, floats as the shortest decimal with the regional separator,
// True/False, enumerations by name, nil or $HEX pointers, records (F: v; ...), arrays
// (v, ...), as the display modifiers ask. Pure functions.

#include <Debugger/DisplayModifiers.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

struct TDisplayContext {
    char16_t DecimalSeparator = u'.';
    // Names as the program's source writes them, by upper-case spelling, since gdb
    // reports Free Pascal's identifiers in upper case. May be null.
    const std::map<std::string, std::string>* Names = nullptr;
    // The base type name of an expression (e.g. "ANSISTRING", "DOUBLE"), asked only for
    // values that gdb prints alike for different types: nil pointers and floats. May
    // be empty; then the value's own shape decides.
    std::function<std::string(const std::string& Expression)> TypeOf;
    // The bytes of the value when it is an integer, 0 when unknown: ,X shows a negative
    // one as the bits it is stored in (-7 is $F9 in a ShortInt, $FFFFFFFFFFFFFFF9 in an
    // Int64); without it, and in records and arrays, as 32 bits or, below -2^31, 64.
    int IntegerSize = 0;
};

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
// gdb's error message as the IDE shows it ("E2003 Undeclared identifier: 'X'").
std::u16string GdbErrorToDisplay(std::string_view Message);
// The IDE's display when there is no process to ask.
inline constexpr std::u16string_view NoProcessDisplay = u"Process not accessible";

} // namespace Debugger

#pragma GCC visibility pop
