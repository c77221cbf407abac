/*
 * Parses the text gdb prints for a Pascal value into a tree of TGdbValue nodes. ReadGdbValue sets
 * up one TValueReader, whose Value looks at the next characters and hands over to Routine,
 * Aggregate or Text, or takes a pointer or plain scalar itself. Routine and Aggregate call Value
 * again for what they contain, so nested records come out as nested Items. They share the cursor
 * FPos, which moves forward over what has been read. A failure at any depth gives nothing for the
 * whole text, and so does text left over at the end.
 */
#include <Debugger/GdbValueReader.h>

#include <Debugger/HexDigits.h>
#include <Debugger/PascalSource.h>

#include <utility>

namespace Debugger {

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsHex(char C) {
    return HexDigitValue(C) >= 0;
}

// Good for one reading: after a failure FPos and FDepth stay where they were. It holds only a
// view, so the text must outlive the reader.
class TValueReader {
public:
    explicit TValueReader(std::string_view Text) : FText(Text) {}
    bool AtEnd() const { return FPos >= FText.size(); }

    // Nothing for a text that is not gdb's notation.
    std::optional<TGdbValue> Value() {
        // Tested before the plain '{' below, or a routine would be taken for an aggregate.
        if (LooksAt("{procedure ") || LooksAt("{function "))
            return Routine();
        if (Peek() == '{')
            return Aggregate();
        std::size_t Start = FPos;
        // "0x4a1230 'text'": a string with its address; "90 'Z'": a character.
        if (LooksAt("0x")) {
            std::size_t P = FPos + 2;
            while (P < FText.size() && IsHex(FText[P]))
                ++P;
            std::string Hex(FText.substr(FPos + 2, P - FPos - 2));
            if (P + 1 < FText.size() && FText[P] == ' ' && IsTextStart(FText[P + 1])) {
                // The address is dropped, and FPos lands on the quote or '#' where Text has to
                // begin.
                FPos = P + 1;
                return Text(TGdbValue::TKind::Text);
            }
            FPos = P;
            // A pointer gdb names a symbol for: "0x4a1230 <I>".
            if (LooksAt(" <")) {
                std::size_t Close = FText.find('>', FPos);
                if (Close == std::string_view::npos)
                    return std::nullopt;
                FPos = Close + 1;
            }
            TGdbValue N;
            N.Kind = TGdbValue::TKind::Pointer;
            // The digits are kept without their prefix and the symbol is dropped: "0x4a1230 <I>"
            // gives "4a1230".
            N.Scalar = Hex;
            return N;
        }
        if (IsTextStart(Peek()))
            return Text(TGdbValue::TKind::Text);
        std::size_t P = FPos;
        if (P < FText.size() && FText[P] == '-')
            ++P;
        while (P < FText.size() && IsDigit(FText[P]))
            ++P;
        // "90 'Z'" becomes a Char with Scalar "90" and the single code 90. A number with no text
        // after it falls through to the plain scalar below.
        if (P > FPos && P + 1 < FText.size() && FText[P] == ' ' && IsTextStart(FText[P + 1])) {
            std::string Code(FText.substr(FPos, P - FPos));
            FPos = P + 1;
            auto N = Text(TGdbValue::TKind::Char);
            if (N)
                N->Scalar = std::move(Code);
            return N;
        }
        FPos = Start;
        // A set, "[CLRED, CLBLUE]", is one scalar; "<optimized out>" another; anything
        // else ends at a blank.
        char Close = Peek() == '[' ? ']' : Peek() == '<' ? '>' : '\0';
        // Searching for the closing mark keeps the commas and blanks inside a set; the loop below
        // would stop after "[CLRED".
        if (Close != '\0') {
            std::size_t End = FText.find(Close, FPos);
            if (End == std::string_view::npos)
                return std::nullopt;
            FPos = End + 1;
        } else {
            // "5...}": gdb's mark of an array cut short follows its last element.
            while (!AtEnd() && Peek() != ',' && Peek() != '}' && Peek() != ' ' && !LooksAt("...}"))
                ++FPos;
        }
        TGdbValue N;
        N.Scalar = std::string(FText.substr(Start, FPos - Start));
        // Catches empty input and a missing element, as in "{1, }".
        if (N.Scalar.empty())
            return std::nullopt;
        return N;
    }

private:
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    // Needs FPos to be at most the text's size, since substr throws beyond it. Near the end substr
    // gives a shorter piece, which compares unequal.
    bool LooksAt(std::string_view S) const { return FText.substr(FPos, S.size()) == S; }
    static bool IsTextStart(char C) { return C == '\'' || C == '#'; }

    // Joins quoted runs and '#' codes that follow each other directly into one list: 'ab'#10'c'
    // gives 97, 98, 10, 99. FPos must be on a quote or '#'.
    std::optional<TGdbValue> Text(TGdbValue::TKind Kind) {
        TGdbValue N;
        N.Kind = Kind;
        while (IsTextStart(Peek())) {
            if (Peek() == '\'') {
                for (++FPos;; ++FPos) {
                    if (AtEnd())
                        return std::nullopt;
                    if (Peek() == '\'') {
                        // A doubled quote stands for one quote in the text, so 'it''s' has four
                        // codes. A single one ends the run.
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
                // Eight digits at most keep Code within 32 bits. A ninth stays unread, and the
                // callers then fail on it.
                while (IsDigit(Peek()) && FPos - Start < 8)
                    Code = Code * 10 + static_cast<std::uint32_t>(FText[FPos++] - '0');
                if (FPos == Start)
                    return std::nullopt;
                // A code of a wide character stays a code: it is no byte of UTF-8.
                N.Codes.push_back(Code < 0x80 ? Code : Code | TGdbValue::WideCode);
            }
        }
        // A character is never cut: its "..." is its array's.
        if (Kind == TGdbValue::TKind::Text && LooksAt("...")) {
            N.Truncated = true;
            FPos += 3;
        }
        return N;
    }

    // "{procedure (LONGINT)} 0x4a1230 <U_$P$P_$$_A>": the type, then where the value is.
    std::optional<TGdbValue> Routine() {
        std::size_t Close = FText.find('}', FPos);
        if (Close == std::string_view::npos || FText.substr(Close + 1, 3) != " 0x")
            return std::nullopt;
        TGdbValue N;
        N.Kind = TGdbValue::TKind::Routine;
        N.Routine = std::string(FText.substr(FPos + 1, Close - FPos - 1));
        // Skips the brace and the blank, so that Value starts at "0x" and also takes the symbol
        // after the address.
        FPos = Close + 2;
        auto At = Value();
        if (!At || At->Kind != TGdbValue::TKind::Pointer)
            return std::nullopt;
        N.Scalar = std::move(At->Scalar);
        return N;
    }

    // Expects FPos on the opening brace and leaves it after the closing one. FDepth is lowered on
    // success only, which is enough because a failure ends the whole reading. "{A = 1, B = 2}"
    // gives two named Items with the Scalars "1" and "2".
    std::optional<TGdbValue> Aggregate() {
        // gdb nests as deep as the program's types; far deeper is no value of a program.
        if (++FDepth > 64)
            return std::nullopt;
        TGdbValue N;
        N.Kind = TGdbValue::TKind::Aggregate;
        ++FPos;
        if (Peek() == '}') {
            ++FPos;
            --FDepth;
            return N;
        }
        for (;;) {
            // An object's base class part, "<TOBJECT> = {...}": its fields are the object's.
            if (LooksAt("<")) {
                std::size_t Close = FText.find("> = {", FPos);
                if (Close == std::string_view::npos)
                    return std::nullopt;
                // Lands on the '{' of the base part, which the nested call skips itself.
                FPos = Close + 4;
                auto Base = Aggregate();
                if (!Base)
                    return std::nullopt;
                for (auto& Item : Base->Items)
                    N.Items.push_back(std::move(Item));
            } else if (LooksAt("_vptr$")) {
                // The class's VMT is no field of the program's.
                std::size_t Value = FText.find(" = ", FPos);
                if (Value == std::string_view::npos)
                    return std::nullopt;
                FPos = Value + 3;
                // The value is read only to move FPos past it; the result is thrown away.
                if (!this->Value())
                    return std::nullopt;
            } else if (!NamedItem(N)) {
                return std::nullopt;
            }
            // Beyond gdb's print elements: "{1, 2...}".
            if (LooksAt("...}")) {
                N.Truncated = true;
                // Stops on the brace, so the test below closes the aggregate: "{1, 2...}" gives
                // two Items and Truncated.
                FPos += 3;
            }
            if (Peek() == '}') {
                ++FPos;
                --FDepth;
                return N;
            }
            if (!LooksAt(", "))
                return std::nullopt;
            FPos += 2;
        }
    }

    // A field "NAME = value", or an array's element.
    bool NamedItem(TGdbValue& N) {
        std::string Name;
        std::size_t P = FPos;
        while (P < FText.size() && IsIdentifierChar(FText[P]))
            ++P;
        // Without " = " after the word FPos has not moved, so an array element such as TRUE is
        // read by Value as a nameless item.
        if (P > FPos && IsIdentifierStart(FText[FPos]) && FText.substr(P, 3) == " = ") {
            Name = std::string(FText.substr(FPos, P - FPos));
            FPos = P + 3;
        }
        auto Item = Value();
        if (!Item)
            return false;
        N.Items.push_back({std::move(Name), std::move(*Item)});
        return true;
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FDepth = 0;
};

} // namespace

std::optional<TGdbValue> ReadGdbValue(std::string_view Text) {
    TValueReader Reader(Text);
    auto Value = Reader.Value();
    // Text left over, as in "5 6", means the notation was not understood, so a half-read value is
    // not returned.
    if (!Value || !Reader.AtEnd())
        return std::nullopt;
    return Value;
}

} // namespace Debugger
