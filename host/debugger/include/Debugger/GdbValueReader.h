#pragma once
// gdb's text of a value of an Object Pascal program, read into a tree: "0x4a1230 'a'#13"
// (a string at its address), "90 'Z'" (a character), "0x4a1230 <SYM>" (a pointer),
// "{X = 1, Y = 2}" (a record), "{1, 2}" (an array), "{procedure (LONGINT)} 0x4a1230" (a
// routine value), anything else a scalar as written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

struct TGdbValueItem;
// One value of gdb's Pascal notation.
struct TGdbValue {
    enum class TKind { Scalar, Text, Char, Pointer, Aggregate, Routine };
    // Marks a #code of 128 or more in Codes: a code of a wide character stays a code,
    // it is no byte of UTF-8 (a quoted run's bytes are).
    static constexpr std::uint32_t WideCode = 0x80000000u;

    TKind Kind = TKind::Scalar;
    std::string Scalar; // as gdb wrote it; a pointer's hex address
    // A routine value's type as gdb writes it, "procedure (LONGINT)"; its Scalar is the
    // hex address the value is stored at, not the routine's: gdb 13 prints Free Pascal's
    // procedural types as routines, not as pointers to them.
    std::string Routine;
    std::vector<std::uint32_t> Codes; // a text's character codes, a quoted run as bytes
    bool Truncated = false;           // gdb cut a long text or array short
    std::vector<TGdbValueItem> Items; // named for a record's fields
};
struct TGdbValueItem {
    std::string Name; // empty in arrays
    TGdbValue Value;
};

// The whole of Text as one value; nothing when it is not gdb's notation or when
// anything follows the value.
std::optional<TGdbValue> ReadGdbValue(std::string_view Text);

} // namespace Debugger

#pragma GCC visibility pop
