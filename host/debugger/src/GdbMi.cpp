/*
 * Turns one line of gdb's MI output into a TMiRecord, and quotes text for the commands that go the
 * other way. ParseMiRecord reads an optional token, chooses by the next character between a stream
 * record and a result or async record, and lets a TMiReader walk the rest from left to right.
 * Tuples and lists become TMiValue trees by recursion, which Find and Get then search by name.
 * Input that breaks the grammar ends in EMiSyntaxError; the session logs such a line and reads the
 * next.
 */
#include <Debugger/GdbMi.h>

#include <Debugger/HexDigits.h>

namespace Debugger {

namespace {

// A cursor over one line: each reading method starts at FPos and leaves it just behind what it
// took. FLine is only a view, so the text must outlive the reader.
class TMiReader {
public:
    explicit TMiReader(std::string_view Line) : FLine(Line) {}

    [[noreturn]] void Fail(const std::string& What) const {
        throw EMiSyntaxError(std::string("bad MI record at column ") + std::to_string(FPos + 1) +
                             ": " + What + " in '" + std::string(FLine) + "'");
    }
    bool AtEnd() const { return FPos >= FLine.size(); }
    // The '\0' at the end matches no character of the grammar, so Expect and Value fail there
    // instead of reading past the line.
    char Peek() const { return AtEnd() ? '\0' : FLine[FPos]; }
    void Expect(char C) {
        if (Peek() != C)
            Fail(std::string("expected '") + C + "'");
        ++FPos;
    }
    std::string_view Rest() const { return FLine.substr(FPos); }

    std::string Variable() {
        std::size_t Start = FPos;
        while (!AtEnd() && Peek() != '=' && Peek() != ',' && Peek() != '{' && Peek() != '}' &&
               Peek() != '[' && Peek() != ']' && Peek() != '"')
            ++FPos;
        if (FPos == Start)
            Fail("expected a name");
        return std::string(FLine.substr(Start, FPos - Start));
    }
    // FPos moves only on success, so an error inside the string is reported at the column of its
    // opening quote.
    std::string CString() {
        if (Peek() != '"')
            Fail("expected a c-string");
        std::size_t Used = 0;
        try {
            std::string S = ParseMiCString(Rest(), Used);
            FPos += Used;
            return S;
        } catch (const EMiSyntaxError& E) {
            Fail(E.what());
        }
    }
    // Calls itself for nested values. FDepth falls again on both ways out of a tuple or list;
    // after a failure it stays raised, which does no harm because ParseMiRecord's reader goes with
    // the exception.
    TMiValue Value() {
        TMiValue V;
        char C = Peek();
        if (C == '"') {
            V.Text = CString();
        } else if (C == '{' || C == '[') {
            // gdb's records nest a few levels; a line nested far deeper is no record of
            // its, and must not take the stack with it.
            if (++FDepth > MaxDepth)
                Fail("values nested too deeply");
            V.Kind = C == '{' ? TMiValue::TKind::Tuple : TMiValue::TKind::List;
            char Close = C == '{' ? '}' : ']';
            ++FPos;
            if (Peek() == Close) {
                ++FPos;
                --FDepth;
                return V;
            }
            for (;;) {
                // A list holds values or results; a tuple results only.
                if (V.Kind == TMiValue::TKind::List &&
                    (Peek() == '"' || Peek() == '{' || Peek() == '[')) {
                    // A bare value in a list gets an empty name: ["1",a="2"] gives the items ("",
                    // 1) and (a, 2).
                    V.Items.emplace_back(std::string(), Value());
                } else {
                    std::string Name = Variable();
                    Expect('=');
                    V.Items.emplace_back(std::move(Name), Value());
                }
                if (Peek() == Close) {
                    ++FPos;
                    --FDepth;
                    return V;
                }
                Expect(',');
            }
        } else {
            Fail("expected a value");
        }
        return V;
    }
    // ",name=value" until the end of the line.
    TMiValue Results() {
        // Each result brings its own leading comma, the first too, since Class stops in front of
        // it. A plain "^done" gives an empty tuple.
        TMiValue R;
        R.Kind = TMiValue::TKind::Tuple;
        while (!AtEnd()) {
            Expect(',');
            std::string Name = Variable();
            Expect('=');
            R.Items.emplace_back(std::move(Name), Value());
        }
        return R;
    }
    std::string Class() {
        std::size_t Start = FPos;
        while (!AtEnd() && Peek() != ',')
            ++FPos;
        if (FPos == Start)
            Fail("expected a record class");
        return std::string(FLine.substr(Start, FPos - Start));
    }
    std::optional<unsigned long> Token() {
        std::size_t Start = FPos;
        unsigned long N = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            // Checked before the multiplication, so N never passes 1,000,000,009 and fits an
            // unsigned long of 32 bits as well.
            if (N > 100'000'000)
                Fail("token out of range");
            N = N * 10 + static_cast<unsigned long>(Peek() - '0');
            ++FPos;
        }
        if (FPos == Start)
            return std::nullopt;
        return N;
    }
    void Skip() { ++FPos; }

private:
    static constexpr int MaxDepth = 256;
    std::string_view FLine;
    std::size_t FPos = 0;
    int FDepth = 0;
};

} // namespace

// The first of several items with the same name wins. The pointer leads into Items and holds only
// as long as they stay unchanged.
const TMiValue* TMiValue::Find(std::string_view Name) const {
    for (const auto& [N, V] : Items)
        if (N == Name)
            return &V;
    return nullptr;
}

// A missing name, a tuple or list, and an empty string all give the same empty text; who must tell
// them apart uses Find.
std::string TMiValue::Get(std::string_view Name) const {
    const TMiValue* V = Find(Name);
    return V != nullptr && V->Kind == TKind::String ? V->Text : std::string();
}

// Text may go on after the closing quote: Used counts the characters up to and including it, and
// is set only on success.
std::string ParseMiCString(std::string_view Text, std::size_t& Used) {
    if (Text.empty() || Text[0] != '"')
        throw EMiSyntaxError("a c-string begins with '\"'");
    std::string R;
    auto Octal = [](char C) { return C >= '0' && C <= '7'; };
    for (std::size_t I = 1; I < Text.size(); ++I) {
        char C = Text[I];
        if (C == '"') {
            Used = I + 1;
            return R;
        }
        if (C != '\\') {
            R += C;
            continue;
        }
        // A backslash as the last character leaves the loop, and so ends in the error for a
        // missing quote.
        if (++I >= Text.size())
            break;
        char E = Text[I];
        switch (E) {
        case 'n':
            R += '\n';
            break;
        case 't':
            R += '\t';
            break;
        case 'r':
            R += '\r';
            break;
        case 'a':
            R += '\a';
            break;
        case 'b':
            R += '\b';
            break;
        case 'f':
            R += '\f';
            break;
        case 'v':
            R += '\v';
            break;
        case 'e':
            R += '\x1B';
            break;
        // Two digits at most, so that a digit of the text behind them is kept: \x414 is 'A' (4 *
        // 16 + 1 = 65) and then '4'.
        case 'x': {
            int V = 0, Digits = 0;
            while (Digits < 2 && I + 1 < Text.size() && HexDigitValue(Text[I + 1]) >= 0) {
                V = V * 16 + HexDigitValue(Text[++I]);
                ++Digits;
            }
            if (Digits == 0)
                throw EMiSyntaxError("'\\x' without hexadecimal digits");
            R += static_cast<char>(V);
            break;
        }
        default:
            if (Octal(E)) {
                int V = E - '0';
                // Up to three digits make one byte, not one character: \303\251 gives 0xC3 0xA9, a
                // single letter in UTF-8. The mask below cuts values past 255, such as \777.
                for (int D = 1; D < 3 && I + 1 < Text.size() && Octal(Text[I + 1]); ++D)
                    V = V * 8 + (Text[++I] - '0');
                R += static_cast<char>(V & 0xFF);
            } else {
                // \" \\ and any other escaped character stand for themselves.
                R += E;
            }
        }
    }
    throw EMiSyntaxError("a c-string without its closing '\"'");
}

// A command is one line to gdb, so a raw line break in the text would cut it in two. Bytes other
// than those handled here pass unchanged.
std::string QuoteMiCString(std::string_view Text) {
    std::string R = "\"";
    for (char C : Text) {
        if (C == '"' || C == '\\')
            R += '\\';
        if (C == '\n')
            R += "\\n";
        else if (C == '\r')
            R += "\\r";
        else if (C == '\t')
            R += "\\t";
        else
            R += C;
    }
    return R + "\"";
}

TMiRecord ParseMiRecord(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    TMiRecord R;
    // Only the comparison with the prompt ignores trailing blanks; a record is parsed from Line
    // itself, where a blank behind its last value is an error.
    std::string_view Trimmed = Line;
    while (!Trimmed.empty() && Trimmed.back() == ' ')
        Trimmed.remove_suffix(1);
    if (Trimmed == "(gdb)")
        return R;
    TMiReader P(Line);
    R.Token = P.Token();
    char C = P.Peek();
    switch (C) {
    case '~':
    case '@':
    case '&':
        if (R.Token)
            P.Fail("a stream record takes no token");
        R.Kind = C == '~'   ? TMiRecordKind::Console
                 : C == '@' ? TMiRecordKind::Target
                            : TMiRecordKind::Log;
        P.Skip();
        R.Stream = P.CString();
        if (!P.AtEnd())
            P.Fail("text after the c-string");
        return R;
    case '^':
    case '*':
    case '+':
    case '=':
        R.Kind = C == '^'   ? TMiRecordKind::Result
                 : C == '*' ? TMiRecordKind::ExecAsync
                 : C == '+' ? TMiRecordKind::StatusAsync
                            : TMiRecordKind::NotifyAsync;
        P.Skip();
        R.Class = P.Class();
        R.Results = P.Results();
        return R;
    // An empty line ends here too, since Peek gives '\0' for it.
    default:
        P.Fail("not a record");
    }
}

} // namespace Debugger
