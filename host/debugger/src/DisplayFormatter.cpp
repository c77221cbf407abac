/*
 * Turns values as gdb prints them into the text that the debugger shows in Pascal notation.
 * GdbValueToDisplay and ValueToDisplay have the text read into a tree of TGdbValue nodes, and
 * TFormatter walks that tree from Node, which hands each node to the method for its kind;
 * Aggregate calls Node again for its items. Along with the node goes a path, the gdb expression of
 * that value, by which the formatter asks for types where the printed text alone is ambiguous. A
 * value that cannot be shown raises EExpressionError from any depth, and the two entry functions
 * turn it into the displayed message.
 */
#include <Debugger/DisplayFormatter.h>

#include <Debugger/DebuggerNotation.h>
#include <Debugger/GdbValueReader.h>
#include <Debugger/HexDigits.h>
#include <Debugger/MemoryDump.h>
#include <Debugger/PascalSource.h>

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace Debugger {

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// The text's characters: bytes that make UTF-8 become their characters, wide codes
// their UTF-16 units; a byte that is no UTF-8 stays a code (written #$XX).
std::vector<TNotationChar> Decode(const std::vector<std::uint32_t>& Codes) {
    // Walks the codes with a variable step: a recognised UTF-8 sequence takes two to four of them,
    // anything else one. The second member of a TNotationChar tells whether it is to be written as
    // a code.
    std::vector<TNotationChar> R;
    for (std::size_t I = 0; I < Codes.size();) {
        // The WideCode mark is taken off first, since the range tests below compare plain numbers.
        std::uint32_t C = Codes[I] & ~TGdbValue::WideCode;
        if (C < 0x80) {
            R.push_back({C, false});
            ++I;
            continue;
        }
        // More than 0xFF cannot be a byte, so it can be no part of a UTF-8 sequence and passes
        // through as one unit.
        if (C > 0xFF) {
            R.push_back({C, false});
            ++I;
            continue;
        }
        // The lead byte gives the length of the sequence. 0xC0 and 0xC1 give 0, as they could
        // begin nothing but overlong forms, and so do the continuation bytes 0x80 to 0xBF. For the
        // bytes C3 A9 the length is 2 and Point starts as 3; the loop then makes (3 << 6) | 0x29 =
        // 0xE9.
        int Length = C >= 0xF0 && C < 0xF5 ? 4 : C >= 0xE0 ? 3 : C >= 0xC2 && C < 0xE0 ? 2 : 0;
        char32_t Point = Length == 4 ? C & 7 : Length == 3 ? C & 0xF : C & 0x1F;
        // The length is checked against the end before the loop reads ahead, so a sequence cut off
        // at the end of the text counts as invalid.
        bool Valid = Length > 0 && I + static_cast<std::size_t>(Length) <= Codes.size();
        for (int K = 1; Valid && K < Length; ++K) {
            std::uint32_t Next = Codes[I + static_cast<std::size_t>(K)] & ~TGdbValue::WideCode;
            Valid = Next >= 0x80 && Next < 0xC0;
            Point = (Point << 6) | (Next & 0x3F);
        }
        // Well-formed bytes may still encode no character: overlong forms (E0 80 80 would give 0),
        // surrogates and points beyond 0x10FFFF are refused.
        Valid = Valid && !(Length == 3 && (Point < 0x800 || (Point >= 0xD800 && Point < 0xE000))) &&
                !(Length == 4 && (Point < 0x10000 || Point > 0x10FFFF));
        if (Valid) {
            R.push_back({Point, false});
            I += static_cast<std::size_t>(Length);
        } else {
            // Just the one code is used up, so the bytes after it get their own chance to begin a
            // character.
            R.push_back({C, true});
            ++I;
        }
    }
    return R;
}

std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

// The whole text must be the number: "12a", an empty text and a value outside Int64 all give
// nullopt. Scalar relies on that to try the next reading.
std::optional<long long> ParseInteger(std::string_view S) {
    long long V = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
    if (Ec != std::errc() || End != S.data() + S.size())
        return std::nullopt;
    return V;
}
// Takes no sign and no "0x": from_chars would stop at the x and the text would be refused, so
// callers cut the prefix off before they ask with base 16.
std::optional<unsigned long long> Unsigned(std::string_view S, int Base = 10) {
    unsigned long long V = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V, Base);
    if (Ec != std::errc() || End != S.data() + S.size() || S.empty())
        return std::nullopt;
    return V;
}

// A float needs a digit and a point or exponent, so "12" is none, and a name such as FRAPPLE fails
// at its first letter. A sign may stand at the start or right after the exponent letter, as in
// "-1.5e+20". The prefix test for nan also lets through a payload printed after it.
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

// Counts from the first digit that is not zero: "0.00123" has 3, "1.50000000e+10" has 9, and a
// plain zero has 0.
int SignificantDigits(std::string_view S) {
    int N = 0;
    bool Leading = true;
    for (char C : S) {
        // The exponent's digits say nothing about precision.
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

using TType = TValueType::TKind;

// A known float type decides by its size; the number of printed digits is the fallback when the
// type could not be learned.
TFloatKind KindOfType(const TValueType& Type, std::string_view Text) {
    if (Type.Kind == TType::Float)
        return Type.Size == 4   ? TFloatKind::Single
               : Type.Size == 8 ? TFloatKind::Double
                                : TFloatKind::Extended;
    // gdb prints a Single with 9 significant digits, a Double with up to 17 and an
    // Extended with more.
    int N = SignificantDigits(Text);
    // "0.100000001" has 9 significant digits and counts as a Single, while "0.1" has 1 and counts
    // as a Double.
    return N == 9 ? TFloatKind::Single : N > 17 ? TFloatKind::Extended : TFloatKind::Double;
}

// Text of UTF-16 units: each code is a character of its own, not a byte of UTF-8.
bool IsWide(const TValueType& Type) {
    // The names are compared in upper case, the form in which DeclaredValueType and the gdb
    // helpers give them.
    if (Type.Kind == TType::Pointer)
        return Type.Name == "PWIDECHAR" || Type.Name == "PUNICODECHAR";
    // For a string type, Size is the size of one character, not of the string.
    return (Type.Kind == TType::AnsiString || Type.Kind == TType::Char) && Type.Size == 2;
}

bool IsString(const TValueType& Type) {
    return Type.Kind == TType::AnsiString || Type.Kind == TType::ShortString;
}

// Reads an item that is exactly one character, such as a bound of 'a'..'e'. Numbers, names and
// longer texts give nullopt, which lets Set and Member go on to their other readings.
std::optional<std::uint32_t> CodeOf(std::string_view Item) {
    auto V = ReadGdbValue(Item);
    if (!V || (V->Kind != TGdbValue::TKind::Text && V->Kind != TGdbValue::TKind::Char) ||
        V->Codes.size() != 1)
        return std::nullopt;
    return V->Codes[0] & ~TGdbValue::WideCode;
}

// A set's members at most: a set holds no more than 256.
constexpr long long MaxSetMembers = 256;

// Built for a single display: it holds references to the context and the format and a plain
// pointer to the source, so all three must outlive it. Paths are gdb expressions; an empty path
// means that the place of the value is unknown, and its type then stays unknown too.
class TFormatter {
public:
    // Source may be null: then only the context tells types.
    TFormatter(const TDisplayContext& Context, const TDisplayFormat& Format, TValueSource* Source)
        : FContext(Context), FFormat(Format), FSource(Source) {}

    // TopLevel is true for the outermost value alone, because the context's IntegerSize describes
    // that value and none of its items.
    std::u16string Node(const TGdbValue& N, const std::string& Path, bool TopLevel) {
        switch (N.Kind) {
        case TGdbValue::TKind::Text: {
            std::u16string R = QuoteNotationChars(Chars(N, Path));
            return R + Cut(N, u"...");
        }
        case TGdbValue::TKind::Char:
            return Character(N, Path);
        case TGdbValue::TKind::Pointer:
            return Pointer(N, Path);
        case TGdbValue::TKind::Aggregate:
            return Aggregate(N, Path);
        case TGdbValue::TKind::Routine:
            return Routine(N);
        case TGdbValue::TKind::Scalar:
            return Scalar(N.Scalar, Path, TopLevel);
        }
        // Reached just for a Kind outside the cases above; such a value shows as nothing.
        return {};
    }

private:
    // Asks the source first and the context second. A default TValueType stands for "not known",
    // and callers then fall back on what the printed text shows.
    TValueType TypeOf(const std::string& Path) {
        if (Path.empty())
            return {};
        if (FSource != nullptr) {
            try {
                TValueType T = FSource->TypeOf(Path);
                // An Unknown kind is no refusal, so the context may still have an answer.
                if (T.Kind != TType::Unknown)
                    return T;
            } catch (const std::exception&) {
                // The debugger said no: no guess from elsewhere.
                return {};
            }
        }
        // The context's callback is optional.
        if (!FContext.TypeOf)
            return {};
        try {
            return FContext.TypeOf(Path);
        } catch (const std::exception&) {
            return {};
        }
    }

    // The character form wins over the radix; a value outside 0 to 0x10FFFF is no character and
    // shows as a number even then.
    std::u16string Integer(long long V, bool TopLevel = false) {
        if (FFormat.AsCharacter && V >= 0 && V <= 0x10FFFF)
            return QuoteNotationChars({{static_cast<char32_t>(V), false}});
        if (FFormat.Radix != TDisplayFormat::TRadix::Hexadecimal)
            return Wide(std::to_string(V));
        // Negative values as the bits they are stored in.
        auto U = static_cast<std::uint64_t>(V);
        // Size 0 means unknown. With size 2, -1 is masked to $FFFF; with size 0 it is taken for 32
        // bits and shows as $FFFFFFFF, while a value below INT32_MIN keeps all 64 bits. Size 8
        // must skip the mask, since a shift by 64 bits is undefined.
        int Size = TopLevel ? FContext.IntegerSize : 0;
        if (V < 0 && Size > 0 && Size < 8)
            U &= (std::uint64_t(1) << (8 * Size)) - 1;
        else if (V < 0 && Size == 0 && V >= INT32_MIN)
            U &= 0xFFFFFFFFu;
        std::u16string R = u"$";
        AppendHex(R, U);
        return R;
    }

    // A character shows quoted in the natural format; when a radix was asked for, its code shows
    // as an integer instead. If the code does not parse, the quoted form is used whatever the
    // radix.
    std::u16string Character(const TGdbValue& N, const std::string& Path) {
        auto Code = ParseInteger(N.Scalar);
        if (Code && FFormat.Radix != TDisplayFormat::TRadix::Natural)
            return Integer(*Code);
        return QuoteNotationChars(Chars(N, Path));
    }

    // Quoted runs come from gdb as UTF-8 whatever the type; codes are bytes of a byte
    // string, and UTF-16 units of a wide one.
    std::vector<TNotationChar> Chars(const TGdbValue& N, const std::string& Path) {
        // For any other type, unknown ones included, the codes are read as bytes that may form
        // UTF-8.
        if (!IsWide(TypeOf(Path)))
            return Decode(N.Codes);
        std::vector<TNotationChar> R;
        // Collects neighbouring unmarked codes, so that the bytes of one UTF-8 character are
        // decoded together. The run is emptied before each marked code to keep the characters in
        // order.
        std::vector<std::uint32_t> Run;
        for (std::uint32_t C : N.Codes) {
            if ((C & TGdbValue::WideCode) != 0) {
                auto D = Decode(Run);
                R.insert(R.end(), D.begin(), D.end());
                Run.clear();
                // A unit is 16 bits: a larger code is none, and stays a code.
                std::uint32_t Unit = C & ~TGdbValue::WideCode;
                R.push_back({static_cast<char32_t>(Unit), Unit > 0xFFFF});
            } else {
                Run.push_back(C);
            }
        }
        // The last run has no marked code after it that would have emptied it.
        auto D = Decode(Run);
        R.insert(R.end(), D.begin(), D.end());
        return R;
    }

    // Needs the type just for address 0, where a string and another pointer differ. Other
    // addresses show in hexadecimal unless decimal was asked for.
    std::u16string Pointer(const TGdbValue& N, const std::string& Path) {
        auto Address = Unsigned(N.Scalar, 16).value_or(0);
        if (Address == 0) {
            // A nil string is the empty string.
            if (IsString(TypeOf(Path)))
                return u"''";
            return u"nil";
        }
        if (FFormat.Radix == TDisplayFormat::TRadix::Decimal)
            return Wide(std::to_string(Address));
        std::u16string R = u"$";
        AppendHex(R, Address);
        return R;
    }

    // A routine value as the IDE shows a procedure: the routine's name, its address when
    // no routine starts there, nil.
    std::u16string Routine(const TGdbValue& N) {
        // N.Scalar is the address where the routine value is stored, not the routine's own;
        // CodeAddressAt reads what lies there. Without a source nothing can be read, and the
        // display becomes the error below.
        std::optional<std::string> Code;
        if (auto At = Unsigned(N.Scalar, 16); At && FSource != nullptr)
            Code = FSource->CodeAddressAt(*At);
        if (!Code)
            throw EExpressionError(u"The debugger cannot read the routine of this " +
                                   Wide(N.Routine));
        // For "0x401210 <VISITED>" the blank is at 8: the part before it, without its "0x", is
        // parsed as 401210 in base 16, and the symbol is the 7 characters from position 10.
        // Without a blank the whole text is the address.
        std::string_view Text = *Code;
        std::size_t Blank = Text.find(' ');
        auto Address = Unsigned(Text.substr(0, Blank).substr(Text.starts_with("0x") ? 2 : 0), 16);
        if (!Address)
            throw EExpressionError(u"The debugger cannot read the routine of this " +
                                   Wide(N.Routine));
        if (*Address == 0)
            return u"nil";
        // "<VISITED>" names where a routine starts; "<VISITED+16>" is inside one.
        if (Blank != std::string_view::npos && Text.substr(Blank).starts_with(" <") &&
            Text.ends_with('>')) {
            std::string Symbol(Text.substr(Blank + 2, Text.size() - Blank - 3));
            if (!Symbol.empty() && IsIdentifierStart(Symbol[0]) &&
                std::all_of(Symbol.begin(), Symbol.end(), IsIdentifierChar))
                return Wide(NameOf(Symbol));
        }
        std::u16string R = u"$";
        AppendHex(R, *Address);
        return R;
    }

    // A nested routine's value, {Proc = ..., Self = PARENTFP}: its frame link is the
    // compiler's, not the program's.
    static bool IsNestedRoutine(const TGdbValue& N) {
        return N.Items.size() == 2 && N.Items[0].Name == "Proc" && N.Items[1].Name == "Self" &&
               N.Items[0].Value.Kind == TGdbValue::TKind::Routine &&
               N.Items[0].Value.Routine.find("parentfp") != std::string::npos;
    }

    // The first item decides between a record, whose items have names, and an array, whose items
    // have none. An empty aggregate has no first item and shows as "()".
    std::u16string Aggregate(const TGdbValue& N, const std::string& Path) {
        if (IsNestedRoutine(N))
            return Routine(N.Items[0].Value);
        bool Record = !N.Items.empty() && !N.Items.front().Name.empty();
        // ,S: an array of characters reads as one string.
        if (FFormat.AsString && !Record && !N.Items.empty()) {
            // The codes of all elements are joined before decoding, so a UTF-8 character spread
            // over several elements comes out whole. One item that is no character sends the array
            // to the ordinary list below.
            std::vector<std::uint32_t> Codes;
            bool AllChars = true;
            for (const auto& [Name, Item] : N.Items) {
                AllChars = AllChars && Item.Kind == TGdbValue::TKind::Char;
                Codes.insert(Codes.end(), Item.Codes.begin(), Item.Codes.end());
            }
            if (AllChars)
                return QuoteNotationChars(Decode(Codes)) + Cut(N, u"...");
        }
        // Every element has the type of the first: its path has the array's first index.
        std::string ElementPath = Record || Path.empty() ? std::string() : ElementOf(Path);
        std::u16string R = u"(";
        int Index = 0;
        for (const auto& [Name, Item] : N.Items) {
            if (Index > 0)
                R += Record ? u"; " : u", ";
            // Field X of R has the path "R.X". All elements of an array share one path, so a
            // source that remembers types by expression has one expression to look up. An unknown
            // path stays empty instead of becoming ".X" or "[0]", which gdb could not evaluate.
            std::string ItemPath = Path.empty() ? std::string()
                                   : Record     ? Path + "." + Name
                                                : ElementPath;
            if (Record)
                R += Wide(NameOf(Name)) + u": ";
            R += Node(Item, ItemPath, false);
            ++Index;
        }
        // The mark stands inside the parenthesis, as in "(1, 2...)".
        return R + Cut(N, u"...") + u")";
    }

    // What marks a value that gdb cut short; a whole value may not be.
    std::u16string Cut(const TGdbValue& N, std::u16string_view Mark) const {
        if (!N.Truncated)
            return {};
        // The throw leaves the whole recursion, so a cut anywhere inside replaces the entire
        // display and no partial value is shown.
        if (FContext.Whole)
            throw EExpressionError(std::u16string(WholeValueTooLongDisplay));
        return std::u16string(Mark);
    }

    // A dynamic array is a pointer to its data for gdb, hence the "^" before the index. A static
    // array is indexed by its own lower bound: one that starts at 1 gives "A[1]". Other kinds use
    // index 0.
    std::string ElementOf(const std::string& Path) {
        TValueType T = TypeOf(Path);
        if (T.Kind == TType::DynamicArray)
            return Path + "^[0]";
        return Path + "[" + std::to_string(T.Kind == TType::StaticArray ? T.Low : 0) + "]";
    }

    // The names are looked up in upper case and replaced by the spelling stored for them; a name
    // without an entry stays as gdb gave it.
    std::string NameOf(const std::string& Name) const {
        if (FContext.Names != nullptr) {
            auto It = FContext.Names->find(UpperCaseIdentifier(Name));
            if (It != FContext.Names->end())
                return It->second;
        }
        return Name;
    }

    // The order of the tests matters. "-0" has to be caught before the integers, which would drop
    // its sign, integers come before floats, and True and False before the names, where they would
    // count as identifiers.
    std::u16string Scalar(const std::string& S, const std::string& Path, bool TopLevel) {
        if (S == "true")
            return u"True";
        if (S == "false")
            return u"False";
        // gdb prints a float's negative zero as "-0"; the integer has none.
        if (S == "-0")
            return u"-0";
        if (auto V = ParseInteger(S)) {
            // A Currency is stored as an Int64 of ten-thousandths.
            if (TypeOf(Path).Kind == TType::Currency)
                return CurrencyToDisplay(*V, FContext, FFormat);
            return Integer(*V, TopLevel);
        }
        // Values above the largest Int64 arrive here, such as 18446744073709551615, which
        // ParseInteger refuses.
        if (auto U = Unsigned(S)) {
            if (FFormat.Radix == TDisplayFormat::TRadix::Hexadecimal) {
                std::u16string R = u"$";
                AppendHex(R, *U);
                return R;
            }
            return Wide(S);
        }
        if (LooksFloat(S)) {
            // The kind affects how many digits are shown, so it is settled from the type or the
            // original text before the text becomes a long double.
            TFloatKind Kind = KindOfType(TypeOf(Path), S);
            long double V = 0;
            if (S.find("inf") != std::string::npos)
                V = S[0] == '-' ? -HUGE_VALL : HUGE_VALL;
            else if (S.find("nan") != std::string::npos)
                V = NAN;
            else
                V = std::strtold(S.c_str(), nullptr);
            return FormatDebuggerFloat(V, Kind, FContext.DecimalSeparator, FFormat.Digits);
        }
        // Without its brackets the empty set is an empty text, for which Set returns "[]".
        if (S.size() >= 2 && S.front() == '[' && S.back() == ']')
            return Set(std::string_view(S).substr(1, S.size() - 2));
        // S may be empty here: S[0] is then the terminating null character, which may be read.
        if (IsIdentifierStart(S[0])) {
            bool Ident = true;
            for (char C : S)
                Ident = Ident && IsIdentifierChar(C);
            if (Ident)
                return Wide(NameOf(S));
        }
        // What fits none of the forms above shows as gdb wrote it.
        return Wide(S);
    }

    // gdb writes a set's runs as ranges ("[FRAPPLE..FRCHERRY]", "[1..5, 9]",
    // "['a'..'e']"); the IDE names every member.
    std::u16string Set(std::string_view Items) {
        std::vector<std::u16string> Members;
        for (std::size_t At = 0; At < Items.size();) {
            // After the last item find gives npos, which min turns into the end. For "1..5, 9" the
            // first item ends at 4 and the next starts at 6; after "9" At is 9, beyond the size 7,
            // and the loop ends.
            std::size_t End = std::min(Items.find(", ", At), Items.size());
            std::string_view Item = Items.substr(At, End - At);
            At = End + 2;
            std::size_t Range = Item.find("..");
            if (Range == std::string_view::npos) {
                Members.push_back(Member(Item));
                continue;
            }
            // The bounds are tried as numbers, then as characters, then as names of an
            // enumeration.
            std::string_view First = Item.substr(0, Range), Last = Item.substr(Range + 2);
            auto FromNumber = ParseInteger(First), ToNumber = ParseInteger(Last);
            auto FromCode = CodeOf(First), ToCode = CodeOf(Last);
            // The limit keeps a range that is no real set from filling the list: 0..255 spans 255
            // and passes, a wider one goes on to the other readings. Character codes are
            // subtracted unsigned, so a reversed range wraps to a large number and is refused in
            // the same way.
            if (FromNumber && ToNumber && *ToNumber - *FromNumber < MaxSetMembers) {
                for (long long V = *FromNumber; V <= *ToNumber; ++V)
                    Members.push_back(Wide(std::to_string(V)));
            } else if (FromCode && ToCode && *ToCode - *FromCode < MaxSetMembers) {
                for (std::uint32_t C = *FromCode; C <= *ToCode; ++C)
                    Members.push_back(QuoteNotationChars({{C, false}}));
            } else {
                // The source lists the members of the enumeration that First belongs to. Without a
                // source the list is empty, and the range ends in the error below.
                std::vector<std::string> Enumeration;
                if (FSource != nullptr)
                    Enumeration = FSource->MembersWith(std::string(First));
                auto From = std::find(Enumeration.begin(), Enumeration.end(), First);
                // The search starts at From, so a reversed range finds no end; if First is
                // missing, From is already the end and so is To.
                auto To = std::find(From, Enumeration.end(), Last);
                if (To == Enumeration.end())
                    throw EExpressionError(u"The debugger cannot name the members of " +
                                           Wide(Item));
                // Last belongs to the range. To is a real element here, so To + 1 is at most the
                // end of the list.
                for (auto It = From; It != To + 1; ++It)
                    Members.push_back(Wide(NameOf(*It)));
            }
        }
        std::u16string R = u"[";
        for (std::size_t I = 0; I < Members.size(); ++I)
            R += (I > 0 ? u", " : u"") + Members[I];
        return R + u"]";
    }

    // One member as gdb writes it: a number, a character, an enumeration's member.
    std::u16string Member(std::string_view Item) {
        // The character reading comes first, because a quoted character is no name to look up.
        if (auto Code = CodeOf(Item))
            return QuoteNotationChars({{*Code, false}});
        return Wide(NameOf(std::string(Item)));
    }

    const TDisplayContext& FContext;
    const TDisplayFormat& FFormat;
    TValueSource* FSource; // the caller's, for one display
};

} // namespace

// Works from the printed text and the context alone. Text that cannot be read as a value shows
// unchanged; an enumeration range inside a set cannot be named without a source and shows as its
// error message.
std::u16string GdbValueToDisplay(std::string_view Value, const std::string& Expression,
                                 const TDisplayContext& Context, const TDisplayFormat& Format) {
    auto Read = ReadGdbValue(Value);
    if (!Read)
        return Wide(Value);
    TFormatter Formatter(Context, Format, nullptr);
    try {
        return Formatter.Node(*Read, Expression, true);
    } catch (const EExpressionError& Error) {
        return Error.Display();
    }
}

// Unlike GdbValueToDisplay this one can ask the debugger, so it learns the type first and fetches
// strings, dynamic arrays and instances in the way that suits them.
std::u16string ValueToDisplay(TValueSource& Source, const std::string& Expression,
                              const TDisplayContext& Context, const TDisplayFormat& Format) {
    try {
        std::string E = Expression;
        TValueType T = Source.TypeOf(E);
        // A copy, because the integer's size holds for this value alone and the caller's context
        // is const. The formatter refers to it, so it must live until Node returns.
        TDisplayContext Sized = Context;
        if (T.Kind == TType::Integer)
            Sized.IntegerSize = T.Size;
        std::optional<TGdbValue> Value;
        std::string Text;
        // What gdb prints otherwise than the program holds it.
        switch (T.Kind) {
        case TType::AnsiString:
            // When the source gives no text, Value stays empty and the plain evaluation below
            // takes over.
            Value = Source.TextOf(E);
            break;
        case TType::DynamicArray:
            if (auto Elements = Source.ElementsOf(E)) {
                Text = *Elements;
                Value = ReadGdbValue(Text);
            }
            break;
        case TType::Class:
            // An instance shows as its fields; gdb prints the reference.
            if (GdbAddressOf(Source.ValueOf(E)) == "0x0")
                return u"nil";
            // The path follows the dereference, so that the fields' types are asked as
            // "(SHAPE)^.NAME". Nil has to be ruled out first, as there is nothing behind it to
            // read.
            E = "(" + E + ")^";
            break;
        default:
            break;
        }
        // Elements that were fetched but could not be read leave Text filled; they are shown as
        // they are and not evaluated a second time.
        if (!Value && Text.empty()) {
            Text = Source.ValueOf(E);
            Value = ReadGdbValue(Text);
        }
        if (!Value)
            return Wide(Text);
        TFormatter Formatter(Sized, Format, &Source);
        return Formatter.Node(*Value, E, true);
    } catch (const EExpressionError& Error) {
        return Error.Display();
    }
}

// Knows a type by its declared name, in any case, without asking the debugger. Several names share
// one description: TDATETIME and REAL both come back as DOUBLE. An unknown name gives the kind
// Unknown with the name in upper case.
TValueType DeclaredValueType(std::string_view Name) {
    static const std::pair<std::string_view, TValueType> Known[] = {
        {"SINGLE", {TType::Float, "SINGLE", 4}},
        {"DOUBLE", {TType::Float, "DOUBLE", 8}},
        {"REAL", {TType::Float, "DOUBLE", 8}},
        {"TDATETIME", {TType::Float, "DOUBLE", 8}},
        {"EXTENDED", {TType::Float, "EXTENDED", 10}},
        {"CURRENCY", {TType::Currency, "CURRENCY", 8, true}},
        {"STRING", {TType::AnsiString, "ANSISTRING", 1}},
        {"ANSISTRING", {TType::AnsiString, "ANSISTRING", 1}},
        {"RAWBYTESTRING", {TType::AnsiString, "RAWBYTESTRING", 1}},
        {"UTF8STRING", {TType::AnsiString, "UTF8STRING", 1}},
        {"UNICODESTRING", {TType::AnsiString, "UNICODESTRING", 2}},
        {"WIDESTRING", {TType::AnsiString, "WIDESTRING", 2}},
        {"SHORTSTRING", {TType::ShortString, "SHORTSTRING", 256}},
        {"CHAR", {TType::Char, "CHAR", 1}},
        {"ANSICHAR", {TType::Char, "CHAR", 1}},
        {"WIDECHAR", {TType::Char, "WIDECHAR", 2}},
        {"UNICODECHAR", {TType::Char, "WIDECHAR", 2}},
        {"PWIDECHAR", {TType::Pointer, "PWIDECHAR", 8}},
        {"PUNICODECHAR", {TType::Pointer, "PUNICODECHAR", 8}},
    };
    std::string U = UpperCaseIdentifier(Name);
    for (const auto& [KnownName, Type] : Known)
        if (U == KnownName)
            return Type;
    // An AnsiString with a code page, such as ANSISTRING(1252), keeps its full name.
    if (U.starts_with("ANSISTRING("))
        return {TType::AnsiString, U, 1};
    return {TType::Unknown, U};
}

// Stored counts ten-thousandths, so 12500 shows as 1.25 with a point as separator. The hexadecimal
// form shows the 64 stored bits, not the amount.
std::u16string CurrencyToDisplay(std::int64_t Stored, const TDisplayContext& Context,
                                 const TDisplayFormat& Format) {
    if (Format.Radix == TDisplayFormat::TRadix::Hexadecimal) {
        std::u16string R = u"$";
        AppendHex(R, static_cast<std::uint64_t>(Stored));
        return R;
    }
    if (Format.Digits > 0)
        return FormatDebuggerFloat(static_cast<long double>(Stored) / 10000, TFloatKind::Extended,
                                   Context.DecimalSeparator, Format.Digits);
    // In integers: a float would not hold the largest ones' last decimals.
    std::uint64_t Magnitude =
        Stored < 0 ? 0 - static_cast<std::uint64_t>(Stored) : static_cast<std::uint64_t>(Stored);
    // Magnitude is unsigned because the lowest Int64 has no positive counterpart. The remainder
    // needs its leading zeros back before the trailing ones go: 10500 leaves 500, which becomes
    // "0500" and then "05", so 1.05 and not 1.5.
    std::string Fraction = std::to_string(Magnitude % 10000);
    Fraction.insert(0, 4 - Fraction.size(), '0');
    while (!Fraction.empty() && Fraction.back() == '0')
        Fraction.pop_back();
    // The sign is taken from Stored, since the whole part of -5000 is 0 and would lose it: the
    // result is -0.5.
    std::u16string R =
        Wide(std::string(Stored < 0 ? "-" : "").append(std::to_string(Magnitude / 10000)));
    if (!Fraction.empty())
        R += Context.DecimalSeparator + Wide(Fraction);
    return R;
}

// Rewords known gdb messages by their beginnings: No symbol "FOO" in current context. becomes
// E2003 Undeclared identifier: 'FOO'. The helpers' own messages that begin with an error number
// match none of them and pass through.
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
    // Other messages keep their words and lose the periods and line ends after them.
    std::string_view M = Message;
    while (!M.empty() && (M.back() == '.' || M.back() == '\n'))
        M.remove_suffix(1);
    return Wide(M);
}

} // namespace Debugger
