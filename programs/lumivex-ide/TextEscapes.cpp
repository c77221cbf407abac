/*
 * Translates between the escaped text of a script line and the UTF-16 it stands for, and makes
 * message text printable. Unescape reads escapes into code units; Escape goes the other way and
 * yields UTF-8, and Quote and JoinList build on it. Printable stands apart: it takes UTF-8 bytes
 * that may be malformed and leaves backslashes alone, so its result cannot be turned back
 * reliably. No state is kept between calls.
 */
#include "TextEscapes.h"

#include <Rtl/SysUtils.h>

#include <array>
#include <stdexcept>

namespace Scenario {

namespace {

int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

} // namespace

std::u16string Unescape(std::u16string_view Text) {
    std::u16string R;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char16_t C = Text[I];
        if (C != u'\\') {
            R += C;
            continue;
        }
        if (I + 1 >= Text.size())
            throw std::invalid_argument("bad escape: '\\' at the end of the line");
        char16_t E = Text[++I];
        switch (E) {
        case u'r':
            R += u'\r';
            break;
        case u'n':
            R += u'\n';
            break;
        case u't':
            R += u'\t';
            break;
        case u'\\':
            R += u'\\';
            break;
        case u'u': {
            char16_t Unit = 0;
            for (int D = 0; D < 4; ++D) {
                int H = I + 1 < Text.size() ? HexDigit(Text[I + 1]) : -1;
                if (H < 0)
                    throw std::invalid_argument("bad escape: '\\u' needs four hexadecimal digits");
                Unit = static_cast<char16_t>(Unit * 16 + H);
                ++I;
            }
            R += Unit;
            break;
        }
        default:
            throw std::invalid_argument(std::string("bad escape '\\") +
                                        Rtl::Utf16ToUtf8(std::u16string(1, E)) +
                                        "' (known: \\r \\n \\t \\\\ \\uXXXX)");
        }
    }
    return R;
}

std::string Escape(std::u16string_view Text) {
    static constexpr std::array<char, 16> Hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    auto IsHigh = [](char16_t C) { return C >= 0xD800 && C <= 0xDBFF; };
    auto IsLow = [](char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; };
    std::string R;
    // What needs no escape goes to UTF-8 a run at a time, a surrogate pair within it.
    std::size_t Plain = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char16_t C = Text[I];
        // A whole pair stays in the plain run, so a surrogate that reaches the test below is a
        // lone one.
        if (IsHigh(C) && I + 1 < Text.size() && IsLow(Text[I + 1])) {
            ++I;
            continue;
        }
        bool Escaped = C == u'\\' || C < 0x20 || (C >= 0x7F && C <= 0x9F) || IsHigh(C) || IsLow(C);
        if (!Escaped)
            continue;
        // The pending run must go out before its escape. For a, b, line break, c: at I = 2 "ab" is
        // written, Plain becomes 3, and the final append writes "c".
        R += Rtl::Utf16ToUtf8(Text.substr(Plain, I - Plain));
        Plain = I + 1;
        if (C == u'\\') {
            R += "\\\\";
        } else if (C == u'\r') {
            R += "\\r";
        } else if (C == u'\n') {
            R += "\\n";
        } else if (C == u'\t') {
            R += "\\t";
        } else {
            R += "\\u";
            // Highest digit first: 0x1B gives 0, 0, 1, B.
            for (int Shift = 12; Shift >= 0; Shift -= 4)
                R += Hex[(C >> Shift) & 0xF];
        }
    }
    // Plain is at most Text.size(), so substr is valid even when the last character was escaped.
    return R.append(Rtl::Utf16ToUtf8(Text.substr(Plain)));
}

std::string Printable(std::string_view Text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string R;
    R.reserve(Text.size());
    std::size_t I = 0;
    while (I < Text.size()) {
        std::size_t Bad = Rtl::ValidateUtf8(Text.substr(I));
        std::string_view Good =
            Text.substr(I, Bad == std::string_view::npos ? Text.size() - I : Bad);
        for (std::size_t J = 0; J < Good.size(); ++J) {
            auto B = static_cast<unsigned char>(Good[J]);
            // C1 controls are U+0080..U+009F: 0xC2 0x80..0x9F in UTF-8.
            unsigned Control = B < 0x20 || B == 0x7F ? B : 0x100;
            if (B == 0xC2 && J + 1 < Good.size() && static_cast<unsigned char>(Good[J + 1]) < 0xA0)
                Control = static_cast<unsigned char>(Good[++J]);
            // A message may hold lines of its own (a compiler's); a script's line has no
            // line break to copy.
            if (Control == 0x100 || Control == '\n')
                R += Good[J];
            else if (Control == '\r')
                R += "\\r";
            else if (Control == '\t')
                R += "\\t";
            else
                R.append("\\u00").append(1, Hex[Control >> 4]).append(1, Hex[Control & 0xF]);
        }
        I += Good.size();
        // Text left over means validation stopped at a bad byte. Just that byte is consumed, so
        // the loop advances and checks afresh from the next: 0xFF 0x41 gives \xFF, then A.
        if (I < Text.size()) {
            auto B = static_cast<unsigned char>(Text[I++]);
            R.append("\\x").append(1, Hex[B >> 4]).append(1, Hex[B & 0xF]);
        }
    }
    return R;
}

std::string Quote(std::u16string_view Text) {
    return std::string("\"").append(Escape(Text)).append("\"");
}

// An empty list gives an empty string.
std::string JoinList(const std::vector<std::u16string>& Items) {
    std::string R;
    for (std::size_t I = 0; I < Items.size(); ++I)
        R.append(I == 0 ? "" : " | ").append(Escape(Items[I]));
    return R;
}

} // namespace Scenario
