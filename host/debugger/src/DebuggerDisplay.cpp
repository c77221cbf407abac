/*
 * Turns the text gdb prints for a Pascal value into the form a Pascal IDE's debugger shows. A
 * reader parses the text into a tree of nodes, and a formatter walks that tree, extending the
 * expression's path as it descends so that the context can be asked for types and source
 * spellings. Text the reader cannot take in whole is shown as gdb wrote it, so an odd value is
 * still displayed. Beside this path stand the parsing of display modifiers, the rewording of gdb's
 * errors, and the scan of Pascal source that yields the names and declared types a context can
 * use. The functions keep no state between calls.
 */
#include <Debugger/DebuggerDisplay.h>

#include <Rtl/SysUtils.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Debugger {

namespace {

// One value of gdb's Pascal notation.
struct TNodeItem;
// Which fields count depends on Kind: a Scalar or Pointer uses Scalar, a Text uses Codes and
// Truncated, an Aggregate uses Items. A Char uses two, its decimal code in Scalar and its
// characters in Codes, so that it can be shown either as a number or as text.
struct TNode {
    enum class TKind { Scalar, Text, Char, Pointer, Aggregate };
    TKind Kind = TKind::Scalar;
    std::string Scalar;               // as gdb wrote it; a pointer's hex address
    // Bit 31 is set on a code of 0x80 or more that came from the #N notation. Chars needs the mark
    // to tell a wide string's unit from a byte of UTF-8; Decode strips it.
    std::vector<std::uint32_t> Codes; // a text's character codes, a quoted run as bytes
    bool Truncated = false;           // gdb cut a long text short
    std::vector<TNodeItem> Items;     // named for a record's fields
};
struct TNodeItem {
    std::string Name; // empty in arrays
    TNode Value;
};

// These tests compare plain ASCII ranges, so the locale plays no part and a byte from 0x80 up is
// neither digit nor letter, whether char is signed or not.
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsIdentStart(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsIdent(char C) {
    return IsIdentStart(C) || IsDigit(C);
}
bool IsHex(char C) {
    return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// Pascal ignores case in names, so the maps built from source are keyed by this folding, and a
// lookup has to fold its name the same way. Bytes outside a to z stay as they are.
std::string Upper(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return R;
}

// Reads one value from left to right without copying the text, which must therefore outlive the
// reader. Value stops after the value it read, and the caller has to ask AtEnd to learn whether
// something was left over. After a failed read the position is wherever the trouble was, so the
// reader is of no further use.
class TValueReader {
public:
    explicit TValueReader(std::string_view Text) : FText(Text) {}
    bool AtEnd() const { return FPos >= FText.size(); }

    // Nothing for a text that is not gdb's notation.
    std::optional<TNode> Value() {
        if (Peek() == '{')
            return Aggregate();
        std::size_t Start = FPos;
        // "0x4a1230 'text'": a string with its address; "90 'Z'": a character.
        if (LooksAt("0x")) {
            // The hexadecimal form is tried before the decimal one: the digit loop further down
            // would stop at the x, and the address would end up as a plain scalar that Pointer
            // never sees.
            std::size_t P = FPos + 2;
            while (P < FText.size() && IsHex(FText[P]))
                ++P;
            std::string Hex(FText.substr(FPos + 2, P - FPos - 2));
            if (P + 1 < FText.size() && FText[P] == ' ' && IsTextStart(FText[P + 1])) {
                // The address is dropped and reading goes on at the quote, so "0x4a1230 'abc'"
                // becomes the same node as "'abc'".
                FPos = P + 1;
                return Text(TNode::TKind::Text);
            }
            FPos = P;
            // A pointer gdb names a symbol for: "0x4a1230 <I>".
            if (LooksAt(" <")) {
                std::size_t Close = FText.find('>', FPos);
                if (Close == std::string_view::npos)
                    return std::nullopt;
                FPos = Close + 1;
            }
            TNode N;
            N.Kind = TNode::TKind::Pointer;
            N.Scalar = Hex;
            return N;
        }
        if (IsTextStart(Peek()))
            return Text(TNode::TKind::Text);
        std::size_t P = FPos;
        if (P < FText.size() && FText[P] == '-')
            ++P;
        while (P < FText.size() && IsDigit(FText[P]))
            ++P;
        // Digits alone are not enough: without a blank and a quote or # after them they are an
        // ordinary number, which the scalar branch reads from the same place. "90 'Z'" gives a
        // Char with Scalar "90" and the single code 90.
        if (P > FPos && P + 1 < FText.size() && FText[P] == ' ' && IsTextStart(FText[P + 1])) {
            std::string Code(FText.substr(FPos, P - FPos));
            FPos = P + 1;
            auto N = Text(TNode::TKind::Char);
            if (N)
                N->Scalar = std::move(Code);
            return N;
        }
        FPos = Start;
        // A set, "[CLRED, CLBLUE]", is one scalar; "<optimized out>" another; anything
        // else ends at a blank.
        char Close = Peek() == '[' ? ']' : Peek() == '<' ? '>' : '\0';
        // Bracketed text is taken up to its closing mark, blanks and commas included. Otherwise a
        // set inside a record would be split at its own commas and its members taken for further
        // fields.
        if (Close != '\0') {
            std::size_t End = FText.find(Close, FPos);
            if (End == std::string_view::npos)
                return std::nullopt;
            FPos = End + 1;
        } else {
            // The comma or brace that ends the scalar is left unread, because Aggregate looks for
            // it to decide whether another item follows.
            while (!AtEnd() && Peek() != ',' && Peek() != '}' && Peek() != ' ')
                ++FPos;
        }
        TNode N;
        N.Scalar = std::string(FText.substr(Start, FPos - Start));
        // An empty scalar is refused here, which is what lets the formatter look at the first
        // character of a scalar without a check. It also makes empty input fail.
        if (N.Scalar.empty())
            return std::nullopt;
        return N;
    }

private:
    // The zero returned at the end equals none of the characters looked for, so callers compare
    // without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    // Relies on FPos not passing the end of the text: substr gives an empty view at the end but
    // throws beyond it. Each advance in the reader keeps to that.
    bool LooksAt(std::string_view S) const { return FText.substr(FPos, S.size()) == S; }
    static bool IsTextStart(char C) { return C == '\'' || C == '#'; }

    // Joins quoted runs and # codes that follow each other without a gap: "'a'#10'b'" gives the
    // codes 97, 10 and 98. A quote that is not closed, or a # without digits, fails the whole
    // value.
    std::optional<TNode> Text(TNode::TKind Kind) {
        TNode N;
        N.Kind = Kind;
        while (IsTextStart(Peek())) {
            if (Peek() == '\'') {
                for (++FPos;; ++FPos) {
                    if (AtEnd())
                        return std::nullopt;
                    if (Peek() == '\'') {
                        // Two quotes in a row inside a run stand for one, so "'It''s'" yields
                        // It's. The second is skipped here, and the loop's own step moves past it.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            N.Codes.push_back('\'');
                            ++FPos;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    N.Codes.push_back(static_cast<unsigned char>(Peek()));
                }
            } else {
                ++FPos;
                std::uint32_t Code = 0;
                std::size_t Start = FPos;
                // Eight digits give at most 99999999, which neither overflows nor reaches bit 31,
                // the bit used as the mark. A ninth digit stays unread and ends the text.
                while (IsDigit(Peek()) && FPos - Start < 8)
                    Code = Code * 10 + static_cast<std::uint32_t>(FText[FPos++] - '0');
                if (FPos == Start)
                    return std::nullopt;
                // A code of a wide character stays a code: it is no byte of UTF-8.
                N.Codes.push_back(Code < 0x80 ? Code : Code | 0x80000000u);
            }
        }
        if (LooksAt("...")) {
            N.Truncated = true;
            FPos += 3;
        }
        return N;
    }

    // FDepth counts the aggregates open at the moment, so both successful exits take one off. The
    // failing exits need not, since a failure gives up the whole value.
    std::optional<TNode> Aggregate() {
        // gdb nests as deep as the program's types; far deeper is no value of a program.
        if (++FDepth > 64)
            return std::nullopt;
        TNode N;
        N.Kind = TNode::TKind::Aggregate;
        ++FPos;
        // "{}" has to be caught before the loop, which expects at least one item. It is displayed
        // as "()".
        if (Peek() == '}') {
            ++FPos;
            --FDepth;
            return N;
        }
        for (;;) {
            std::string Name;
            std::size_t P = FPos;
            while (P < FText.size() && IsIdent(FText[P]))
                ++P;
            // A word is a field's name only when " = " follows. If not, FPos has not moved and the
            // same characters are read again as a value, which is how "{X = 1}" and "{CLRED}" are
            // told apart.
            if (P > FPos && IsIdentStart(FText[FPos]) && FText.substr(P, 3) == " = ") {
                Name = std::string(FText.substr(FPos, P - FPos));
                FPos = P + 3;
            }
            auto Item = Value();
            if (!Item)
                return std::nullopt;
            N.Items.push_back({std::move(Name), std::move(*Item)});
            if (Peek() == '}') {
                ++FPos;
                --FDepth;
                return N;
            }
            // After an item only a closing brace or a comma with a blank is accepted. Anything
            // else fails the whole value, and GdbValueToDisplay then shows gdb's own text rather
            // than part of a list.
            if (!LooksAt(", "))
                return std::nullopt;
            FPos += 2;
        }
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FDepth = 0;
};

// The text's characters: bytes that make UTF-8 become their characters, wide codes
// their UTF-16 units; a byte that is no UTF-8 stays a code (written #$XX).
struct TChar {
    // A code point, or one UTF-16 unit when it came from a wide string; QuoteChars copes with
    // both.
    char32_t Value;
    bool Code; // to be written as a code whatever it is
};

// Bytes written as # codes count here like quoted ones, so "#195#169" is decoded as one character.
// A value above 0xFF cannot be a byte and is taken as a character by itself.
std::vector<TChar> Decode(const std::vector<std::uint32_t>& Codes) {
    std::vector<TChar> R;
    for (std::size_t I = 0; I < Codes.size();) {
        std::uint32_t C = Codes[I] & 0x7FFFFFFFu;
        if (C < 0x80) {
            R.push_back({C, false});
            ++I;
            continue;
        }
        if (C > 0xFF) {
            R.push_back({C, false});
            ++I;
            continue;
        }
        int Length = C >= 0xF0 && C < 0xF5 ? 4 : C >= 0xE0 ? 3 : C >= 0xC2 && C < 0xE0 ? 2 : 0;
        char32_t Point = Length == 4 ? C & 7 : Length == 3 ? C & 0xF : C & 0x1F;
        bool Valid = Length > 0 && I + static_cast<std::size_t>(Length) <= Codes.size();
        // Each following byte adds six bits: for C3 A9 the first byte leaves 3, and 3 * 64 + 0x29
        // makes 0xE9. One that is not in the range 0x80 to 0xBF stops the sequence.
        for (int K = 1; Valid && K < Length; ++K) {
            std::uint32_t Next = Codes[I + static_cast<std::size_t>(K)] & 0x7FFFFFFFu;
            Valid = Next >= 0x80 && Next < 0xC0;
            Point = (Point << 6) | (Next & 0x3F);
        }
        // Refuses characters spelled in more bytes than they need, surrogates written as three
        // bytes, and values past the last code point.
        Valid = Valid && !(Length == 3 && (Point < 0x800 || (Point >= 0xD800 && Point < 0xE000))) &&
                !(Length == 4 && (Point < 0x10000 || Point > 0x10FFFF));
        if (Valid) {
            R.push_back({Point, false});
            I += static_cast<std::size_t>(Length);
        } else {
            // Only the first byte is given up, and decoding starts again at the next one, so a
            // broken sequence does not swallow the readable text after it.
            R.push_back({C, true});
            ++I;
        }
    }
    return R;
}

// Digits come out lowest first and are then copied in reverse. The loop runs at least once so that
// zero gives "0", and 64 bits fill at most the 16 places. No leading zeros are written; a caller
// that wants them adds them.
void AppendHex(std::u16string& Out, std::uint64_t V) {
    static constexpr std::array<char16_t, 16> Digits = {u'0', u'1', u'2', u'3', u'4', u'5',
                                                        u'6', u'7', u'8', u'9', u'A', u'B',
                                                        u'C', u'D', u'E', u'F'};
    char16_t Buffer[16];
    int N = 0;
    do {
        Buffer[N++] = Digits[V & 0xF];
        V >>= 4;
    } while (V != 0);
    while (N > 0)
        Out += Buffer[--N];
}

// Open tells whether a quoted run is in progress, so quotes are written only where text and codes
// meet: the characters a, line feed, b give 'a'#$A'b'. An empty text still gives a pair of quotes.
std::u16string QuoteChars(const std::vector<TChar>& Chars) {
    std::u16string R;
    bool Open = false;
    auto High = [](const TChar& C) { return !C.Code && C.Value >= 0xD800 && C.Value < 0xDC00; };
    auto Low = [](const TChar& C) { return !C.Code && C.Value >= 0xDC00 && C.Value < 0xE000; };
    for (std::size_t I = 0; I < Chars.size(); ++I) {
        const TChar& C = Chars[I];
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
                // A character above 0xFFFF takes two units: 0x1F600 less 0x10000 is 0xF600, whose
                // upper part 0x3D gives D83D and whose lower ten bits 0x200 give DE00. Units that
                // already came as a pair are copied one by one instead.
                R += static_cast<char16_t>(0xD800 + ((C.Value - 0x10000) >> 10));
                R += static_cast<char16_t>(0xDC00 + ((C.Value - 0x10000) & 0x3FF));
            } else
                R += static_cast<char16_t>(C.Value);
            continue;
        }
        if (Open)
            R += u'\'';
        Open = false;
        R += u"#$";
        AppendHex(R, C.Value);
    }
    if (Open)
        R += u'\'';
    return R.empty() ? u"''" : R;
}

std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

// The whole text must be the number: a trailing character, an empty text or a value outside 64
// signed bits gives nothing. Scalar relies on the last case to pass larger values on to Unsigned.
std::optional<long long> ParseInteger(std::string_view S) {
    long long V = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
    if (Ec != std::errc() || End != S.data() + S.size())
        return std::nullopt;
    return V;
}
std::optional<unsigned long long> Unsigned(std::string_view S, int Base = 10) {
    unsigned long long V = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V, Base);
    if (Ec != std::errc() || End != S.data() + S.size() || S.empty())
        return std::nullopt;
    return V;
}

// Digits alone do not make a float; a point or an exponent is needed too. An integer too large for
// 64 bits is therefore left as gdb wrote it instead of being rounded. A sign may stand only at the
// start or right after the exponent letter.
bool LooksFloat(std::string_view S) {
    if (S == "inf" || S == "-inf" || S.starts_with("nan") || S.starts_with("-nan"))
        return true;
    bool Digit = false, Mark = false;
    for (std::size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (IsDigit(C))
            Digit = true;
        else if (C == '.' || C == 'e' || C == 'E')
            Mark = true;
        else if (!((C == '-' || C == '+') && (I == 0 || S[I - 1] == 'e' || S[I - 1] == 'E')))
            return false;
    }
    return Digit && Mark;
}

// Zeros before the first other digit do not count, later ones do, and the exponent is left out:
// "0.00150" has three.
int SignificantDigits(std::string_view S) {
    int N = 0;
    bool Leading = true;
    for (char C : S) {
        if (C == 'e' || C == 'E')
            break;
        if (!IsDigit(C))
            continue;
        if (C != '0')
            Leading = false;
        if (!Leading)
            ++N;
    }
    return N;
}

// Type names are expected in upper case, and an empty one means unknown. Then 0.100000001, with
// nine digits, is taken as a Single and 0.10000000000000001, with seventeen, as a Double. A short
// text such as 1.5 falls to Double, whose shortest form has the same digits.
TFloatKind KindOfType(std::string_view Type, std::string_view Text) {
    if (Type == "SINGLE" || Type == "FLOAT")
        return TFloatKind::Single;
    if (Type == "EXTENDED" || Type == "LONG DOUBLE" || Type == "CEXTENDED")
        return TFloatKind::Extended;
    if (!Type.empty())
        return TFloatKind::Double;
    // gdb prints a Single with 9 significant digits, a Double with up to 17 and an
    // Extended with more.
    int N = SignificantDigits(Text);
    return N == 9 ? TFloatKind::Single : N > 17 ? TFloatKind::Extended : TFloatKind::Double;
}

// Text of UTF-16 units: each code is a character of its own, not a byte of UTF-8.
bool IsWideType(std::string_view Type) {
    return Type == "UNICODESTRING" || Type == "WIDESTRING" || Type == "WIDECHAR" ||
           Type == "PWIDECHAR" || Type == "UNICODECHAR" || Type == "PUNICODECHAR";
}

// Used to tell a nil string from a nil pointer. The prefix test takes in an AnsiString declared
// with a code page in parentheses.
bool IsStringType(std::string_view Type) {
    return Type == "ANSISTRING" || Type == "UNICODESTRING" || Type == "WIDESTRING" ||
           Type == "STRING" || Type == "SHORTSTRING" || Type.starts_with("ANSISTRING(") ||
           Type == "RAWBYTESTRING" || Type == "UTF8STRING";
}

// Holds references to the context and the format, so both must outlive it. Node sends each kind to
// its method, and Aggregate calls Node again for its items.
class TFormatter {
public:
    TFormatter(const TDisplayContext& Context, const TDisplayFormat& Format)
        : FContext(Context), FFormat(Format) {}

    // Path is the expression that names this value and is what types are asked by; an empty one
    // means no type is asked for. TopLevel is false for anything inside an aggregate.
    std::u16string Node(const TNode& N, const std::string& Path, bool TopLevel) {
        switch (N.Kind) {
        case TNode::TKind::Text: {
            std::u16string R = QuoteChars(Chars(N, Path));
            return N.Truncated ? R + u"..." : R;
        }
        case TNode::TKind::Char:
            return Character(N, Path);
        case TNode::TKind::Pointer:
            return Pointer(N, Path);
        case TNode::TKind::Aggregate:
            return Aggregate(N, Path);
        case TNode::TKind::Scalar:
            return Scalar(N.Scalar, Path, TopLevel);
        }
        return {};
    }

private:
    // An empty answer means the type is unknown, because nobody can be asked or because asking
    // threw. Callers then judge by the text alone, so a failed question about the type does not
    // cost the user the value.
    std::string TypeOf(const std::string& Path) {
        if (!FContext.TypeOf)
            return {};
        try {
            return FContext.TypeOf(Path);
        } catch (const std::exception&) {
            return {};
        }
    }

    // The character form comes first: 65 becomes 'A' and 10 becomes #$A, while a value outside the
    // character range is shown as a number after all.
    std::u16string Integer(long long V) {
        if (FFormat.AsCharacter && V >= 0 && V <= 0x10FFFF)
            return QuoteChars({{static_cast<char32_t>(V), false}});
        if (FFormat.Radix != TDisplayFormat::TRadix::Hexadecimal)
            return Wide(std::to_string(V));
        // Negative values as the 32 or 64 bits they are stored in.
        auto U = static_cast<std::uint64_t>(V);
        // The type is not known here, so the size is judged by the value: -1 gives $FFFFFFFF,
        // while -4294967296 does not fit 32 bits and gives $FFFFFFFF00000000.
        if (V < 0 && V >= INT32_MIN)
            U &= 0xFFFFFFFFu;
        std::u16string R = u"$";
        AppendHex(R, U);
        return R;
    }

    // Under a number format the code is shown instead of the character: "90 'Z'" is $5A in
    // hexadecimal and 90 in decimal.
    std::u16string Character(const TNode& N, const std::string& Path) {
        auto Code = ParseInteger(N.Scalar);
        if (Code && FFormat.Radix != TDisplayFormat::TRadix::Natural)
            return Integer(*Code);
        return QuoteChars(Chars(N, Path));
    }

    // Quoted runs come from gdb as UTF-8 whatever the type; codes are bytes of a byte
    // string, and UTF-16 units of a wide one.
    std::vector<TChar> Chars(const TNode& N, const std::string& Path) {
        // The type matters for codes from 0x80 to 0xFF: a lone #233 is the character U+00E9 in a
        // wide string, but in a byte string it is an incomplete sequence and is shown as #$E9.
        if (Path.empty() || !IsWideType(TypeOf(Path)))
            return Decode(N.Codes);
        std::vector<TChar> R;
        std::vector<std::uint32_t> Run;
        for (std::uint32_t C : N.Codes) {
            if ((C & 0x80000000u) != 0) {
                // The quoted bytes gathered so far are decoded before the unit is added, which
                // keeps the text in order. The last run has no unit after it and is decoded after
                // the loop.
                auto D = Decode(Run);
                R.insert(R.end(), D.begin(), D.end());
                Run.clear();
                // A unit is 16 bits: a larger code is none, and stays a code.
                std::uint32_t Unit = C & 0x7FFFFFFFu;
                R.push_back({static_cast<char32_t>(Unit), Unit > 0xFFFF});
            } else {
                Run.push_back(C);
            }
        }
        auto D = Decode(Run);
        R.insert(R.end(), D.begin(), D.end());
        return R;
    }

    std::u16string Pointer(const TNode& N, const std::string& Path) {
        // Zero is handled before the format is looked at, so nil reads the same under any
        // modifier. The type is asked for only then, since another address is shown alike for
        // strings and pointers.
        auto Address = Unsigned(N.Scalar, 16).value_or(0);
        if (Address == 0) {
            // A nil string is the empty string.
            if (!Path.empty() && IsStringType(TypeOf(Path)))
                return u"''";
            return u"nil";
        }
        if (FFormat.Radix == TDisplayFormat::TRadix::Decimal)
            return Wide(std::to_string(Address));
        std::u16string R = u"$";
        AppendHex(R, Address);
        return R;
    }

    std::u16string Aggregate(const TNode& N, const std::string& Path) {
        // The first item decides for the whole aggregate whether it is shown with field names or
        // as a list.
        bool Record = !N.Items.empty() && !N.Items.front().Name.empty();
        // ,S: an array of characters reads as one string.
        if (FFormat.AsString && !Record && !N.Items.empty()) {
            // The codes of all elements are joined before decoding, because one UTF-8 character
            // may be spread over several elements. If a single element is not a character, the
            // result is dropped and the usual list is written.
            std::vector<std::uint32_t> Codes;
            bool AllChars = true;
            for (const auto& [Name, Item] : N.Items) {
                AllChars = AllChars && Item.Kind == TNode::TKind::Char;
                Codes.insert(Codes.end(), Item.Codes.begin(), Item.Codes.end());
            }
            if (AllChars)
                return QuoteChars(Decode(Codes));
        }
        std::u16string R = u"(";
        int Index = 0;
        for (const auto& [Name, Item] : N.Items) {
            if (Index > 0)
                R += Record ? u"; " : u", ";
            // The path keeps gdb's spelling of the field; only the displayed name goes through
            // NameOf.
            std::string ItemPath = Path.empty() ? std::string()
                                   : Record     ? Path + "." + Name
                                                : Path + "[" + std::to_string(Index) + "]";
            if (Record)
                R += Wide(NameOf(Name)) + u": ";
            R += Node(Item, ItemPath, false);
            ++Index;
        }
        return R + u")";
    }

    // Gives a name the spelling found in the source, so that CLRED can be shown as clRed. A name
    // the map does not hold stays as gdb wrote it.
    std::string NameOf(const std::string& Name) const {
        if (FContext.Names != nullptr) {
            auto It = FContext.Names->find(Upper(Name));
            if (It != FContext.Names->end())
                return It->second;
        }
        return Name;
    }

    // Tries one reading after another and takes the first that fits; the integer readings come
    // before the float one. Text that none of them claims, such as "<optimized out>", is passed
    // through unchanged.
    std::u16string Scalar(const std::string& S, const std::string& Path, bool TopLevel) {
        if (S == "true")
            return u"True";
        if (S == "false")
            return u"False";
        if (auto V = ParseInteger(S))
            return Integer(*V);
        // Reached by values above the signed 64-bit range: 18446744073709551615 keeps its digits,
        // or becomes $FFFFFFFFFFFFFFFF in hexadecimal.
        if (auto U = Unsigned(S)) {
            if (FFormat.Radix == TDisplayFormat::TRadix::Hexadecimal) {
                std::u16string R = u"$";
                AppendHex(R, *U);
                return R;
            }
            return Wide(S);
        }
        if (LooksFloat(S)) {
            // Only the top level is asked: gdb's type printer fails on some aggregates.
            TFloatKind Kind = KindOfType(TopLevel && !Path.empty() ? TypeOf(Path) : "", S);
            long double V = 0;
            if (S.find("inf") != std::string::npos)
                V = S[0] == '-' ? -HUGE_VALL : HUGE_VALL;
            else if (S.find("nan") != std::string::npos)
                V = NAN;
            else
                V = std::strtold(S.c_str(), nullptr);
            return FormatDebuggerFloat(V, Kind, FContext.DecimalSeparator, FFormat.Digits);
        }
        if (S.size() >= 2 && S.front() == '[' && S.back() == ']') {
            std::u16string R = u"[";
            std::string_view Items = std::string_view(S).substr(1, S.size() - 2);
            for (std::size_t At = 0; At < Items.size();) {
                // With no further separator the search result is clamped to the end, so the last
                // member is taken whole and the step of two then ends the loop. An empty set skips
                // the loop and gives "[]".
                std::size_t End = std::min(Items.find(", ", At), Items.size());
                if (At > 0)
                    R += u", ";
                R += Wide(NameOf(std::string(Items.substr(At, End - At))));
                At = End + 2;
            }
            return R + u"]";
        }
        if (IsIdentStart(S[0])) {
            bool Ident = true;
            for (char C : S)
                Ident = Ident && IsIdent(C);
            if (Ident)
                return Wide(NameOf(S));
        }
        return Wide(S);
    }

    const TDisplayContext& FContext;
    const TDisplayFormat& FFormat;
};

} // namespace

// Only the first letter chooses the format, in either case, and just F reads on after it. An
// unknown letter leaves the defaults rather than reporting an error.
TDisplayFormat ParseDisplayModifier(std::u16string_view Modifier) {
    TDisplayFormat F;
    if (Modifier.empty())
        return F;
    char16_t Letter = Modifier[0] >= u'a' && Modifier[0] <= u'z'
                          ? static_cast<char16_t>(Modifier[0] - u'a' + u'A')
                          : Modifier[0];
    switch (Letter) {
    case u'X':
    case u'H':
        F.Radix = TDisplayFormat::TRadix::Hexadecimal;
        break;
    case u'D':
        F.Radix = TDisplayFormat::TRadix::Decimal;
        break;
    case u'C':
        F.AsCharacter = true;
        break;
    case u'S':
        F.AsString = true;
        break;
    case u'M':
        F.MemoryDump = true;
        break;
    case u'F': {
        int N = 0;
        // At most three characters after the F are looked at, which also keeps N small. F5 gives
        // 5; F1 and F19 are out of range and give 0, which FormatDebuggerFloat takes as no fixed
        // number of digits.
        for (std::size_t I = 1; I < Modifier.size() && I < 4; ++I)
            if (Modifier[I] >= u'0' && Modifier[I] <= u'9')
                N = N * 10 + (Modifier[I] - u'0');
        F.Digits = N >= 2 && N <= 18 ? N : 0;
        break;
    }
    default:
        break;
    }
    return F;
}

// Walks back over letters and digits and cuts only if a comma stands before them: "X,H" gives "X".
// In "A[1,2]" the bracket stops the walk at once, so the index list is left whole.
std::u16string_view StripDisplayModifier(std::u16string_view Expression) {
    std::size_t I = Expression.size();
    auto AlNum = [](char16_t C) {
        return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
    };
    while (I > 0 && AlNum(Expression[I - 1]))
        --I;
    if (I > 0 && Expression[I - 1] == u',')
        return Expression.substr(0, I - 1);
    return Expression;
}

std::u16string_view DisplayModifierOf(std::u16string_view Expression) {
    std::u16string_view Stripped = StripDisplayModifier(Expression);
    if (Stripped.size() == Expression.size())
        return {};
    // The one extra character skipped is the comma, which belongs to neither part. Equal lengths
    // above mean there was no comma to cut at.
    return Expression.substr(Stripped.size() + 1);
}

std::u16string GdbValueToDisplay(std::string_view Value, const std::string& Expression,
                                 const TDisplayContext& Context, const TDisplayFormat& Format) {
    TValueReader Reader(Value);
    auto Node = Reader.Value();
    // Both checks are needed: a value can be read successfully and still leave text behind, which
    // would vanish from the display.
    if (!Node || !Reader.AtEnd())
        return Wide(Value);
    TFormatter Formatter(Context, Format);
    return Formatter.Node(*Node, Expression, true);
}

// Known messages are recognised by how they start and put in the debugger's own words; for an
// unknown symbol the name between the quotes is kept. Other messages pass through without their
// closing full stops and line ends.
std::u16string GdbErrorToDisplay(std::string_view Message) {
    constexpr std::string_view NoSymbol = "No symbol \"";
    if (Message.starts_with(NoSymbol)) {
        std::size_t End = Message.find('"', NoSymbol.size());
        if (End != std::string_view::npos)
            return std::u16string(u"E2003 Undeclared identifier: '") +
                   Wide(Message.substr(NoSymbol.size(), End - NoSymbol.size())) + u"'";
    }
    if (Message.starts_with("Cannot access memory"))
        return u"Inaccessible value";
    if (Message.starts_with("The program has no registers") ||
        Message.starts_with("No frame selected") || Message.starts_with("No registers"))
        return std::u16string(NoProcessDisplay);
    std::string_view M = Message;
    while (!M.empty() && (M.back() == '.' || M.back() == '\n'))
        M.remove_suffix(1);
    return Wide(M);
}

std::u16string QuoteDebuggerText(std::u16string_view Text) {
    std::vector<TChar> Chars;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] < 0xE000) {
            // A surrogate pair is joined into one character here, and QuoteChars splits it again
            // when writing. A surrogate without its partner is passed on alone and comes out as a
            // code.
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        }
        Chars.push_back({C, false});
    }
    return QuoteChars(Chars);
}

// A positive Digits overrides Kind. Otherwise Kind sets the precision in which the shortest text
// that reads back as the same value is sought.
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
        R = std::to_chars(Buffer, End, Value, std::chars_format::general, Digits);
    } else if (Kind == TFloatKind::Single) {
        // The narrowing is what gives the short form: gdb's 0.100000001 becomes the nearest
        // Single, whose shortest text is 0.1. As a long double it would keep the extra digits.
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
    for (char C : S.substr(0, E))
        Out += C == '.' ? Separator : static_cast<char16_t>(C);
    if (E != std::string_view::npos) {
        Out += u'E';
        std::string_view Exp = S.substr(E + 1);
        // The exponent loses its plus sign and its leading zeros but keeps at least one digit:
        // 1e+300 becomes 1E300 and 1.5e-07 becomes 1.5E-7.
        if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
            if (Exp[0] == '-')
                Out += u'-';
            Exp.remove_prefix(1);
        }
        while (Exp.size() > 1 && Exp[0] == '0')
            Exp.remove_prefix(1);
        for (char C : Exp)
            Out += static_cast<char16_t>(C);
    }
    return Out;
}

// Returns the first hexadecimal address that stands as a word of its own, with its 0x, or an empty
// string if there is none. From "(PInteger) 0x4a1230 <I>" it takes 0x4a1230.
std::string GdbAddressOf(std::string_view Value) {
    auto IsHex = [](char C) {
        return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
    };
    for (std::size_t I = Value.find("0x"); I != std::string_view::npos;
         I = Value.find("0x", I + 1)) {
        // A whole word: not the tail of a name or a number.
        if (I > 0 && (IsIdent(Value[I - 1]) || Value[I - 1] == '$'))
            continue;
        std::size_t End = I + 2;
        while (End < Value.size() && IsHex(Value[End]))
            ++End;
        if (End > I + 2 && (End == Value.size() || !IsIdent(Value[End])))
            return std::string(Value.substr(I, End - I));
    }
    return {};
}

// Bytes are read as unsigned and padded to two digits, as AppendHex writes no leading zero: the
// bytes 10 and 255 give "0A FF".
std::u16string MemoryDumpDisplay(std::string_view Bytes) {
    std::u16string R;
    for (unsigned char B : Bytes) {
        if (!R.empty())
            R += u' ';
        if (B < 16)
            R += u'0';
        AppendHex(R, B);
    }
    return R;
}

namespace {

// Object Pascal source as words (spelt as written), quoted texts (as one "'") and single
// punctuation characters; comments of the three kinds and blanks left out.
template <class TVisit> void ForEachSourceToken(std::string_view Source, TVisit Visit) {
    for (std::size_t I = 0; I < Source.size();) {
        char C = Source[I];
        if (C == '\'') {
            // A doubled quote inside a text simply ends one text and starts the next, giving two
            // "'" tokens. Words inside the quotes are not reported either way.
            std::size_t End = Source.find('\'', I + 1);
            I = End == std::string_view::npos ? Source.size() : End + 1;
            Visit(std::string_view("'"));
        } else if (C == '{') {
            std::size_t End = Source.find('}', I + 1);
            I = End == std::string_view::npos ? Source.size() : End + 1;
        } else if (C == '(' && I + 1 < Source.size() && Source[I + 1] == '*') {
            std::size_t End = Source.find("*)", I + 2);
            I = End == std::string_view::npos ? Source.size() : End + 2;
        } else if (C == '/' && I + 1 < Source.size() && Source[I + 1] == '/') {
            std::size_t End = Source.find('\n', I);
            I = End == std::string_view::npos ? Source.size() : End;
        } else if (IsIdentStart(C)) {
            std::size_t Start = I;
            while (I < Source.size() && IsIdent(Source[I]))
                ++I;
            Visit(Source.substr(Start, I - Start));
        } else if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
            ++I;
        } else {
            Visit(Source.substr(I, 1));
            ++I;
        }
    }
}

} // namespace

std::map<std::string, std::string> SourceIdentifiers(std::string_view Source) {
    std::map<std::string, std::string> R;
    ForEachSourceToken(Source, [&](std::string_view Token) {
        // emplace keeps the entry already there, so the first spelling met in the source is the
        // one displayed.
        if (IsIdentStart(Token[0]))
            R.emplace(Upper(Token), std::string(Token));
    });
    return R;
}

// Works on the flat row of upper-case tokens without regard to scope: if a name is declared twice,
// the first type found is kept. Aliases are gathered in the same pass and resolved afterwards, so
// their order in the source does not matter.
std::map<std::string, std::string> SourceDeclarations(std::string_view Source) {
    std::vector<std::string> Tokens;
    ForEachSourceToken(Source, [&](std::string_view Token) { Tokens.push_back(Upper(Token)); });
    auto IsName = [](const std::string& T) { return !T.empty() && IsIdentStart(T[0]); };
    std::map<std::string, std::string> Declared, Aliases;
    for (std::size_t I = 0; I < Tokens.size(); ++I) {
        // NAME {, NAME} : TYPE followed by ; = ) or END
        if (Tokens[I] == ":" && I + 1 < Tokens.size() && IsName(Tokens[I + 1]) && I > 0 &&
            IsName(Tokens[I - 1])) {
            const std::string& Type = Tokens[I + 1];
            // Walks back from the colon, two tokens at a time, while commas join the names: in "A,
            // B: Integer" it records B, then A. The check on K comes before the look at K - 2,
            // which would otherwise wrap below zero.
            for (std::size_t K = I; K >= 1 && IsName(Tokens[K - 1]); K -= 2) {
                Declared.emplace(Tokens[K - 1], Type);
                if (K < 2 || Tokens[K - 2] != ",")
                    break;
            }
        } else if (Tokens[I] == "=" && I > 0 && IsName(Tokens[I - 1]) && I + 2 < Tokens.size() &&
                   IsName(Tokens[I + 1]) && Tokens[I + 2] == ";") {
            Aliases.emplace(Tokens[I - 1], Tokens[I + 1]);
        }
    }
    for (auto& [Name, Type] : Declared)
        for (int Depth = 0; Depth < 8; ++Depth) {
            auto It = Aliases.find(Type);
            if (It == Aliases.end() || It->second == Type)
                break;
            Type = It->second;
        }
    return Declared;
}

std::string DeclaredTypeOf(const std::map<std::string, std::string>& Declarations,
                           std::string_view Expression) {
    // Only a plain name or field path: an element's type is not declared by a name.
    if (Expression.empty() || Expression.back() == ']' || Expression.back() == '^')
        return {};
    // Only the last part of a path is looked up, so "Order.Price" is answered by whatever PRICE
    // was first declared as, in that record or elsewhere. An operator or a bracket in that part
    // gives no type.
    std::size_t Dot = Expression.find_last_of('.');
    std::string_view Last = Dot == std::string_view::npos ? Expression : Expression.substr(Dot + 1);
    for (char C : Last)
        if (!IsIdent(C))
            return {};
    auto It = Declarations.find(Upper(Last));
    if (It == Declarations.end())
        return {};
    // The platform's names for the same types.
    const std::string& T = It->second;
    // The formatter's tests know the string under its platform name, so a nil value declared as
    // plain String is recognised as an AnsiString and shown as empty text.
    if (T == "STRING")
        return "ANSISTRING";
    if (T == "TDATETIME" || T == "TDATE" || T == "TTIME" || T == "REAL")
        return "DOUBLE";
    return T;
}

} // namespace Debugger
