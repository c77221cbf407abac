/*
 * Turns character values and floating-point numbers into the UTF-16 text a debugger displays.
 * Characters come out as quoted runs mixed with #$ hex codes. Plain text is first decoded into
 * code points and then passes through the same quoting routine as ready-made character lists, so
 * both follow one set of rules. Numbers take a separate path: they are formatted as narrow
 * characters, then rewritten with the caller's separator and a compact exponent.
 */
#include <Debugger/DebuggerNotation.h>

#include <Debugger/HexDigits.h>

#include <charconv>
#include <cmath>

namespace Debugger {

std::u16string QuoteNotationChars(const std::vector<TNotationChar>& Chars) {
    std::u16string R;
    bool Open = false;
    // An element flagged Code never counts as half of a pair, so a neighbouring surrogate is then
    // written as a code too.
    auto High = [](const TNotationChar& C) {
        return !C.Code && C.Value >= 0xD800 && C.Value < 0xDC00;
    };
    auto Low = [](const TNotationChar& C) {
        return !C.Code && C.Value >= 0xDC00 && C.Value < 0xE000;
    };
    for (std::size_t I = 0; I < Chars.size(); ++I) {
        const TNotationChar& C = Chars[I];
        // A wide string's surrogate units are text in pairs; one alone is no character
        // and is written as its code, or the display would not be UTF-16.
        bool Paired = (High(C) && I + 1 < Chars.size() && Low(Chars[I + 1])) ||
                      (Low(C) && I > 0 && High(Chars[I - 1]));
        bool Surrogate = C.Value >= 0xD800 && C.Value < 0xE000;
        bool Printable = !C.Code && C.Value >= 0x20 && C.Value != 0x7F && C.Value <= 0x10FFFF &&
                         (!Surrogate || Paired);
        if (Printable) {
            if (!Open)
                R += u'\'';
            Open = true;
            if (C.Value == u'\'')
                R += u"''";
            else if (C.Value > 0xFFFF) {
                // Values above 0xFFFF need two UTF-16 units: 0x1F600 less 0x10000 is 0xF600,
                // giving 0xD83D and 0xDE00.
                R += static_cast<char16_t>(0xD800 + ((C.Value - 0x10000) >> 10));
                R += static_cast<char16_t>(0xDC00 + ((C.Value - 0x10000) & 0x3FF));
            } else
                R += static_cast<char16_t>(C.Value);
            continue;
        }
        // The quoted run must end before a code starts; the next printable character opens a new
        // one.
        if (Open)
            R += u'\'';
        Open = false;
        R += u"#$";
        AppendHex(R, C.Value);
    }
    if (Open)
        R += u'\'';
    // Empty input still yields a pair of quotes, so the result is never blank.
    return R.empty() ? u"''" : R;
}

std::u16string QuoteDebuggerText(std::u16string_view Text) {
    std::vector<TNotationChar> Chars;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] < 0xE000) {
            // Joins a valid pair into one code point and skips its second unit. A lone surrogate
            // stays as it is and ends up as a hex code.
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        }
        Chars.push_back({C, false});
    }
    return QuoteNotationChars(Chars);
}

std::u16string FormatDebuggerFloat(long double Value, TFloatKind Kind, char16_t Separator,
                                   int Digits) {
    if (std::isnan(Value))
        return u"NAN";
    if (std::isinf(Value))
        return Value < 0 ? u"-INF" : u"+INF";
    char Buffer[128];
    std::to_chars_result R;
    char* End = Buffer + sizeof Buffer;
    if (Digits > 0) {
        // A positive Digits sets the count of significant digits and overrides Kind.
        R = std::to_chars(Buffer, End, Value, std::chars_format::general, Digits);
    } else if (Kind == TFloatKind::Single) {
        // Narrowing first gives the shortest text that round-trips as a float, so a Single holding
        // 0.1 shows 0.1 and not the extra digits of the wider type.
        R = std::to_chars(Buffer, End, static_cast<float>(Value));
    } else if (Kind == TFloatKind::Double) {
        R = std::to_chars(Buffer, End, static_cast<double>(Value));
    } else {
        R = std::to_chars(Buffer, End, Value);
    }
    std::string_view S(Buffer, static_cast<std::size_t>(R.ptr - Buffer));
    // The IDE's form: "1E300", "1.5E-7", the regional separator.
    std::u16string Out;
    std::size_t E = S.find('e');
    // With no exponent E is npos, and substr then covers the whole text.
    for (char C : S.substr(0, E))
        Out += C == '.' ? Separator : static_cast<char16_t>(C);
    if (E != std::string_view::npos) {
        Out += u'E';
        std::string_view Exp = S.substr(E + 1);
        if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
            if (Exp[0] == '-')
                Out += u'-';
            Exp.remove_prefix(1);
        }
        // to_chars writes at least two exponent digits, so "e-07" becomes "E-7"; the size test
        // keeps a last zero.
        while (Exp.size() > 1 && Exp[0] == '0')
            Exp.remove_prefix(1);
        for (char C : Exp)
            Out += static_cast<char16_t>(C);
    }
    return Out;
}

} // namespace Debugger
