#pragma once
// The IDE debugger's notation of texts and floats: strings in source notation
// ('a'#$D#$A'b'), floats as the shortest decimal that reads back with the regional
// decimal separator. Pure functions.

#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// One character of a text to be quoted.
struct TNotationChar {
    char32_t Value;
    bool Code; // to be written as a code whatever it is (a byte that is no UTF-8)
};

// Characters in source notation: printable runs quoted (quotes doubled), every other
// code, and a surrogate without its pair, as #$ and upper-case hex; none as ''.
std::u16string QuoteNotationChars(const std::vector<TNotationChar>& Chars);
// Text in source notation, its surrogate pairs as the characters they make.
std::u16string QuoteDebuggerText(std::u16string_view Text);

enum class TFloatKind { Single, Double, Extended };

// A float's shortest decimal that reads back as the same value of its kind, with the
// given separator (Digits > 0: that many significant digits instead); "+INF", "-INF"
// and "NAN" for the values that are no number.
std::u16string FormatDebuggerFloat(long double Value, TFloatKind Kind, char16_t Separator,
                                   int Digits = 0);

} // namespace Debugger

#pragma GCC visibility pop
