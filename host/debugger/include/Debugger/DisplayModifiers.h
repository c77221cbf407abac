#pragma once
// The IDE's display modifiers: one group of letters and digits after the last comma
// of an expression ("Greeting,U", "D,F5"), and the format that group asks for.

#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// An expression split from its modifier group.
struct TModifiedExpression {
    std::u16string_view Expression; // without the comma and the group
    std::u16string_view Modifier;   // the group ("X", "F5"); empty when there is none
};
// The one reading of "EXPR,MOD" for every caller: scanning back over ASCII letters and
// digits, a comma ends the expression ("A,X" -> "A" and "X"; "A," -> "A" and an empty
// group); anything else, or the start, means there is no group ("A[1,2]" stays whole).
TModifiedExpression SplitDisplayModifier(std::u16string_view Text);

// What a modifier group asks for.
struct TDisplayFormat {
    enum class TRadix { Natural, Hexadecimal, Decimal };
    TRadix Radix = TRadix::Natural;
    bool AsCharacter = false; // ,C: integers as characters
    bool AsString = false;    // ,S: an array of characters as one string
    int Digits = 0;           // ,F2..,F18: significant digits of floats; 0 for the shortest
    bool MemoryDump = false;  // ,M: the value's bytes (read by the engine)
};
// The format that a modifier group asks for (",X" -> hexadecimal); its first letter
// counts, of either case. ,U ,T and unknown groups ask for nothing.
TDisplayFormat ParseDisplayModifier(std::u16string_view Modifier);

} // namespace Debugger

#pragma GCC visibility pop
