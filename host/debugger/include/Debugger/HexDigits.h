#pragma once
// Hexadecimal digits, both ways, for every part of the engine that reads or writes
// them: gdb's \x escapes, its memory contents and addresses, and the IDE's $HEX and
// #$HEX notation (upper case, as the IDE writes it).

#include <cstdint>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// The digit of a value 0..15, upper case.
constexpr char HexDigit(unsigned Value) {
    return "0123456789ABCDEF"[Value & 0xF];
}

// The value of a digit of either case, or -1 when C is no hexadecimal digit.
constexpr int HexDigitValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Value in upper-case digits without leading zeros ("0" for 0).
void AppendHex(std::u16string& Out, std::uint64_t Value);
void AppendHex(std::string& Out, std::uint64_t Value);
// Each byte of Bytes as two upper-case digits ("41C3A9" for "Aé" in UTF-8).
std::string HexOfBytes(std::string_view Bytes);

} // namespace Debugger

#pragma GCC visibility pop
