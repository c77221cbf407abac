/*
 * Reads a Pascal expression into a tree and writes that tree out again, either as normalized
 * Pascal text or as an expression for gdb. ReadPascalExpression has TLexer cut the text into
 * tokens and TParser build the nodes, within limits on their number and nesting. TranslateToGdb
 * walks the finished tree with TTranslator, which asks a TExpressionScope about names, types and
 * values as it goes, because the gdb text depends on them. For a watch, the whole tree is first
 * checked for calls and assignments. Failures along the way are thrown as EExpressionError with a
 * message worded like the compiler's.
 */
#include <Debugger/PascalExpression.h>

#include <Debugger/DebuggerNotation.h>
#include <Debugger/HexDigits.h>
#include <Debugger/PascalSource.h>

#include <Rtl/SysUtils.h>

#include <array>
#include <limits>

namespace Debugger {

// The base is initialized first, so it converts Display to UTF-8 before the member moves the
// string away. Swapping these uses would leave what() empty.
EExpressionError::EExpressionError(std::u16string Display)
    : std::runtime_error(Rtl::Utf16ToUtf8(Display)), FDisplay(std::move(Display)) {}

std::u16string CallInWatchDisplay(std::string_view Routine) {
    return u"Function call not allowed in a watch: '" + Rtl::Utf8ToUtf16(Routine) + u"'";
}

namespace {

using TNode = TPascalExpression;
using TKind = TPascalExpression::TKind;

// Being noreturn, both overloads let a function end in Fail without a return value after it.
[[noreturn]] void Fail(std::u16string Display) {
    throw EExpressionError(std::move(Display));
}
[[noreturn]] void Fail(std::string_view Display) {
    throw EExpressionError(Rtl::Utf8ToUtf16(Display));
}

bool IsDigit(char32_t C) {
    return C >= '0' && C <= '9';
}
// The test against 0x80 has to come before the narrowing cast: U+0141 cut to a char would be 0x41,
// the letter 'A', and pass as a hex digit. The two identifier tests below guard themselves the
// same way.
bool IsHexDigit(char32_t C) {
    return C < 0x80 && HexDigitValue(static_cast<char>(C)) >= 0;
}
bool IsIdentStart(char32_t C) {
    return C < 0x80 && IsIdentifierStart(static_cast<char>(C));
}
bool IsIdent(char32_t C) {
    return C < 0x80 && IsIdentifierChar(static_cast<char>(C));
}

std::string Hex(std::uint64_t V) {
    std::string R;
    AppendHex(R, V);
    return R;
}

// ---- Tokens ----------------------------------------------------------------------

struct TToken {
    enum class TType { End, Name, Word, Integer, Float, Characters, Symbol };
    TType Type = TType::End;
    std::string Text; // a name as written, a reserved word in lower case, a symbol
    // Value is filled for an Integer and Chars for a Characters token. A Float keeps only its
    // Text, so its digits are never rounded here.
    std::uint64_t Value = 0;
    std::u32string Chars;
};

// The reserved words an expression may hold.
bool IsReservedWord(std::string_view Lowered) {
    // The argument must already be in lower case. The words in, is and as are listed although no
    // operator level accepts them, so that the parser can refuse them by name.
    for (std::string_view W :
         {"and", "or", "xor", "not", "div", "mod", "shl", "shr", "nil", "in", "is", "as"})
        if (Lowered == W)
            return true;
    return false;
}

// The token as the compiler's messages name it.
std::string Describe(const TToken& T) {
    switch (T.Type) {
    case TToken::TType::End:
        return "end of file";
    case TToken::TType::Name:
        return "identifier '" + T.Text + "'";
    case TToken::TType::Word:
        return "'" + UpperCaseIdentifier(T.Text) + "'";
    case TToken::TType::Integer:
    case TToken::TType::Float:
        return "number";
    case TToken::TType::Characters:
        return "string constant";
    case TToken::TType::Symbol:
        return "'" + T.Text + "'";
    }
    return {};
}

// Makes one pass over the text. It holds only a view, so the caller's text must outlive it. The
// list it returns ends with exactly one End token, which is what stops the parser from reading
// past its tokens.
class TLexer {
public:
    explicit TLexer(std::u16string_view Text) : FText(Text) {}

    std::vector<TToken> Tokens() {
        std::vector<TToken> R;
        for (;;) {
            R.push_back(Next());
            if (R.back().Type == TToken::TType::End)
                return R;
        }
    }

private:
    // Reading past the end gives a zero character, so looking ahead needs no bounds check. A zero
    // may also stand in the text itself, which is why loops ask AtEnd separately.
    char32_t Peek(std::size_t Ahead = 0) const {
        return FPos + Ahead < FText.size() ? FText[FPos + Ahead] : U'\0';
    }
    bool AtEnd() const { return FPos >= FText.size(); }

    // One character of the text: a surrogate pair is one.
    char32_t TakeChar() {
        // Must not be called at the end. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600; a surrogate without its partner is returned as it stands.
        char32_t C = FText[FPos++];
        if (C >= 0xD800 && C < 0xDC00 && !AtEnd() && FText[FPos] >= 0xDC00 && FText[FPos] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (FText[FPos++] - 0xDC00);
        return C;
    }

    TToken Next() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n'))
            ++FPos;
        TToken T;
        if (AtEnd())
            return T;
        char32_t C = Peek();
        if (IsIdentStart(C)) {
            std::size_t Start = FPos;
            while (!AtEnd() && IsIdent(Peek()))
                ++FPos;
            for (std::size_t I = Start; I < FPos; ++I)
                T.Text += static_cast<char>(FText[I]);
            // Only reserved words are stored in lower case, since the parser compares them
            // exactly. A name keeps its spelling for messages and for gdb.
            std::string L = LowerCaseIdentifier(T.Text);
            if (IsReservedWord(L)) {
                T.Type = TToken::TType::Word;
                T.Text = L;
            } else {
                T.Type = TToken::TType::Name;
            }
            return T;
        }
        if (IsDigit(C))
            return Number();
        if (C == '$') {
            ++FPos;
            T.Type = TToken::TType::Integer;
            std::size_t Start = FPos;
            while (!AtEnd() && IsHexDigit(Peek())) {
                // If any of the top four bits is set, multiplying by 16 would push it out. So
                // $FFFFFFFFFFFFFFFF still fits and one more digit fails, while leading zeros cost
                // nothing.
                if (T.Value >> 60 != 0)
                    Fail(u"E2099 Overflow in conversion or arithmetic operation");
                T.Value = T.Value * 16 + DigitValue(Peek());
                ++FPos;
            }
            // Refuses a '$' without digits, and also $12G, where a letter follows the digits
            // directly.
            if (FPos == Start || IsIdent(Peek()))
                Fail(u"E2029 Expression expected but '$' found");
            return T;
        }
        if (C == '\'' || C == '#')
            return Characters();
        ++FPos;
        T.Type = TToken::TType::Symbol;
        T.Text = static_cast<char>(C);
        char32_t N = Peek();
        // The two-character symbols are taken whole before the single ones are checked. A ':'
        // without '=' falls through to that check and is refused, as it is not in the list.
        if ((C == ':' && N == '=') || (C == '<' && (N == '>' || N == '=')) ||
            (C == '>' && N == '=')) {
            T.Text += static_cast<char>(N);
            ++FPos;
            return T;
        }
        if (std::u32string_view(U"+-*/=<>()[].,^@").find(C) == std::u32string_view::npos) {
            // Steps back so that TakeChar can read both halves of a surrogate pair: the message
            // then names one character with its full code. Control characters are left out of the
            // quotes and shown by code only.
            --FPos;
            char32_t Bad = TakeChar();
            std::u16string Shown;
            if (Bad > 0xFFFF) {
                Shown += static_cast<char16_t>(0xD800 + ((Bad - 0x10000) >> 10));
                Shown += static_cast<char16_t>(0xDC00 + ((Bad - 0x10000) & 0x3FF));
            } else if (Bad >= 0x20 && Bad != 0x7F) {
                Shown += static_cast<char16_t>(Bad);
            }
            Fail(u"E2038 Illegal character in input file: '" + Shown + u"' (#$" +
                 Rtl::Utf8ToUtf16(Hex(Bad)) + u")");
        }
        return T;
    }

    // The caller must have tested C as a decimal or hexadecimal digit, since HexDigitValue gives a
    // negative value for anything else.
    static unsigned DigitValue(char32_t C) {
        return static_cast<unsigned>(HexDigitValue(static_cast<char>(C)));
    }

    TToken Number() {
        TToken T;
        std::size_t Start = FPos;
        while (!AtEnd() && IsDigit(Peek()))
            ++FPos;
        bool Float = false;
        // "1.5", not "1..2" nor "1.Field".
        if (Peek() == '.' && IsDigit(Peek(1))) {
            Float = true;
            ++FPos;
            while (!AtEnd() && IsDigit(Peek()))
                ++FPos;
        }
        // An 'e' counts as an exponent only if digits follow, with or without a sign. In "2e" it
        // is left standing, and the identifier check below refuses it. The step of 2 covers the
        // 'e' and the sign or first digit.
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
            Float = true;
            FPos += 2;
            while (!AtEnd() && IsDigit(Peek()))
                ++FPos;
        }
        if (IsIdent(Peek()))
            Fail(u"E2066 Missing operator or semicolon");
        for (std::size_t I = Start; I < FPos; ++I)
            T.Text += static_cast<char>(FText[I]);
        if (Float) {
            T.Type = TToken::TType::Float;
            return T;
        }
        T.Type = TToken::TType::Integer;
        for (char D : T.Text) {
            auto Digit = static_cast<std::uint64_t>(D - '0');
            // Tests before multiplying, since unsigned overflow would wrap silently. After
            // 1844674407370955161 a digit 5 gives the largest UInt64 and passes; for a 6 the limit
            // is one lower and the number is refused.
            if (T.Value > (std::numeric_limits<std::uint64_t>::max() - Digit) / 10)
                Fail(u"E2099 Overflow in conversion or arithmetic operation");
            T.Value = T.Value * 10 + Digit;
        }
        return T;
    }

    // 'quoted'#13#$A'runs', one constant.
    TToken Characters() {
        // Quoted runs and character codes that touch are joined: 'It''s'#13 gives the five
        // characters I, t, ', s and code 13. A space between two parts ends the constant.
        TToken T;
        T.Type = TToken::TType::Characters;
        while (Peek() == '\'' || Peek() == '#') {
            if (Peek() == '\'') {
                for (++FPos;;) {
                    if (AtEnd())
                        Fail(u"E2052 Unterminated string");
                    if (Peek() == '\'') {
                        ++FPos;
                        // A quote followed by another stands for one quote in the text; a single
                        // one closes the run.
                        if (Peek() != '\'')
                            break;
                        ++FPos;
                        T.Chars += U'\'';
                        continue;
                    }
                    T.Chars += TakeChar();
                }
                continue;
            }
            ++FPos;
            bool HexCode = Peek() == '$';
            if (HexCode)
                ++FPos;
            std::uint64_t Code = 0;
            std::size_t Start = FPos;
            while (!AtEnd() && (HexCode ? IsHexDigit(Peek()) : IsDigit(Peek()))) {
                Code = Code * (HexCode ? 16 : 10) + DigitValue(Peek());
                // Checked after every digit, so Code never gets large enough to overflow, however
                // many digits follow.
                if (Code > 0x10FFFF)
                    Fail(u"E2099 Overflow in conversion or arithmetic operation");
                ++FPos;
            }
            if (FPos == Start)
                Fail(u"E2029 Expression expected but '#' found");
            T.Chars += static_cast<char32_t>(Code);
        }
        return T;
    }

    std::u16string_view FText;
    std::size_t FPos = 0;
};

// ---- Reading ---------------------------------------------------------------------

// Every walk of an expression (its translation, its text, its destruction) recurses
// through it: the reader bounds its nodes, and with them its depth, far beyond any
// watch a person writes.
constexpr int MaxNodes = 1000;
constexpr std::u16string_view TooComplicated = u"Expression too complicated";

// Object Pascal's four levels: unary operators, then * / div mod and shl shr, then
// + - or xor, then the comparisons; a sign before a term applies to the whole term.
class TParser {
public:
    explicit TParser(std::vector<TToken> Tokens) : FTokens(std::move(Tokens)) {}

    // An assignment is accepted only at the top, and once: its right side is an Expression, which
    // stops at a second ":=", so "A := B := C" is refused. What stands on the left is not checked
    // here.
    std::unique_ptr<TNode> Statement() {
        auto Left = Expression();
        if (IsSymbol(":=")) {
            ++FPos;
            auto A = Make(TKind::Assignment, ":=");
            A->Operands.push_back(std::move(Left));
            A->Operands.push_back(Expression());
            Left = std::move(A);
        }
        if (Current().Type != TToken::TType::End)
            Fail(u"E2066 Missing operator or semicolon");
        return Left;
    }

private:
    std::unique_ptr<TNode> Make(TKind Kind, std::string Text = {}) {
        // Counts nodes over the whole expression, not per branch, and every node the parser makes
        // goes through here.
        if (++FNodes > MaxNodes)
            Fail(std::u16string(TooComplicated));
        auto N = std::make_unique<TNode>();
        N->Kind = Kind;
        N->Text = std::move(Text);
        return N;
    }

    const TToken& Current() const { return FTokens[FPos]; }
    bool IsSymbol(std::string_view S) const {
        return Current().Type == TToken::TType::Symbol && Current().Text == S;
    }
    bool IsWord(std::string_view S) const {
        return Current().Type == TToken::TType::Word && Current().Text == S;
    }
    void Expect(std::string_view Symbol) {
        if (!IsSymbol(Symbol))
            Fail("E2029 '" + std::string(Symbol) + "' expected but " + Describe(Current()) +
                 " found");
        ++FPos;
    }
    std::unique_ptr<TNode> Binary(std::string Op, std::unique_ptr<TNode> L,
                                  std::unique_ptr<TNode> R) {
        auto B = Make(TKind::Binary, std::move(Op));
        B->Operands.push_back(std::move(L));
        B->Operands.push_back(std::move(R));
        return B;
    }
    // The current token when it is one of Ops.
    std::optional<std::string> Operator(std::initializer_list<std::string_view> Ops) const {
        // The type is checked first so that a number, name or quoted text is never taken for an
        // operator.
        const TToken& T = Current();
        if (T.Type != TToken::TType::Symbol && T.Type != TToken::TType::Word)
            return std::nullopt;
        for (std::string_view Op : Ops)
            if (T.Text == Op)
                return T.Text;
        return std::nullopt;
    }

    // Comparisons group from the left, so A = B = C is read as (A = B) = C.
    std::unique_ptr<TNode> Expression() {
        auto Left = Simple();
        while (auto Op = Operator({"=", "<>", "<", ">", "<=", ">="})) {
            ++FPos;
            Left = Binary(*Op, std::move(Left), Simple());
        }
        // These words would otherwise end the expression quietly here and lead to a less fitting
        // message from whichever caller expected something else.
        if (IsWord("in") || IsWord("is") || IsWord("as"))
            Fail("E2066 Missing operator or semicolon");
        return Left;
    }

    std::unique_ptr<TNode> Simple() {
        std::unique_ptr<TNode> Left;
        // The sign takes in one whole Term and no more: -2 * 3 + 1 is read as (-(2 * 3)) + 1.
        if (IsSymbol("-") || IsSymbol("+")) {
            std::string Sign = Current().Text;
            ++FPos;
            Left = Make(TKind::Unary, Sign);
            Left->Operands.push_back(Term());
        } else {
            Left = Term();
        }
        while (auto Op = Operator({"+", "-", "or", "xor"})) {
            ++FPos;
            Left = Binary(*Op, std::move(Left), Term());
        }
        return Left;
    }

    std::unique_ptr<TNode> Term() {
        auto Left = Factor();
        // Since "and" binds like "*", A = B and C = D is read as (A = (B and C)) = D, as Pascal
        // does without parentheses.
        while (auto Op = Operator({"*", "/", "div", "mod", "and", "shl", "shr"})) {
            ++FPos;
            Left = Binary(*Op, std::move(Left), Factor());
        }
        return Left;
    }

    std::unique_ptr<TNode> Factor() {
        // Parentheses make no nodes, so the limit on nodes would not stop a long run of "(". This
        // count does, since every nested expression comes back through Factor before the outer one
        // has counted down.
        if (++FDepth > 200)
            Fail(std::u16string(TooComplicated));
        std::unique_ptr<TNode> R;
        // The operand is another Factor, suffixes included: @A.B takes the address of A.B, while
        // "not A = B" is (not A) = B. A sign is accepted here too, for cases such as A * -B.
        if (IsWord("not") || IsSymbol("@") || IsSymbol("-") || IsSymbol("+")) {
            R = Make(TKind::Unary, Current().Text);
            ++FPos;
            R->Operands.push_back(Factor());
        } else {
            R = Postfix(Atom());
        }
        --FDepth;
        return R;
    }

    std::unique_ptr<TNode> Atom() {
        // A reference into FTokens, which does not change during parsing, so T stays valid after
        // FPos has moved on.
        const TToken& T = Current();
        switch (T.Type) {
        case TToken::TType::Name: {
            ++FPos;
            return Make(TKind::Name, T.Text);
        }
        case TToken::TType::Integer: {
            auto N = Make(TKind::Integer);
            N->Value = T.Value;
            ++FPos;
            return N;
        }
        case TToken::TType::Float:
            ++FPos;
            return Make(TKind::Float, T.Text);
        case TToken::TType::Characters: {
            auto N = Make(TKind::Characters);
            N->Chars = T.Chars;
            ++FPos;
            return N;
        }
        case TToken::TType::Word:
            if (T.Text == "nil") {
                ++FPos;
                return Make(TKind::Nil);
            }
            break;
        case TToken::TType::Symbol:
            if (T.Text == "(") {
                ++FPos;
                // The inner tree is returned as it is. The grouping lives in the shape of the
                // tree, and the writers put their own parentheses back.
                auto Inner = Expression();
                Expect(")");
                return Inner;
            }
            break;
        case TToken::TType::End:
            break;
        }
        Fail("E2029 Expression expected but " + Describe(T) + " found");
    }

    // Wraps Base once for each suffix, from left to right: A.B[1]^ becomes a Dereference of an
    // Index of a Field of A. Operand 0 is always what the suffix applies to, so a call's arguments
    // begin at operand 1.
    std::unique_ptr<TNode> Postfix(std::unique_ptr<TNode> Base) {
        for (;;) {
            if (IsSymbol("[")) {
                ++FPos;
                // A[I, J] is A[I][J].
                for (;;) {
                    auto Index = Make(TKind::Index);
                    Index->Operands.push_back(std::move(Base));
                    Index->Operands.push_back(Expression());
                    Base = std::move(Index);
                    if (!IsSymbol(","))
                        break;
                    ++FPos;
                }
                Expect("]");
            } else if (IsSymbol(".")) {
                ++FPos;
                if (Current().Type != TToken::TType::Name)
                    Fail("E2029 Identifier expected but " + Describe(Current()) + " found");
                auto Field = Make(TKind::Field, Current().Text);
                ++FPos;
                Field->Operands.push_back(std::move(Base));
                Base = std::move(Field);
            } else if (IsSymbol("^")) {
                ++FPos;
                auto D = Make(TKind::Dereference);
                D->Operands.push_back(std::move(Base));
                Base = std::move(D);
            } else if (IsSymbol("(")) {
                ++FPos;
                auto Call = Make(TKind::Call);
                Call->Operands.push_back(std::move(Base));
                // F() skips the loop and leaves a Call with a single operand, while a trailing
                // comma as in F(A,) fails because an Expression must follow.
                if (!IsSymbol(")"))
                    for (;;) {
                        Call->Operands.push_back(Expression());
                        if (!IsSymbol(","))
                            break;
                        ++FPos;
                    }
                Expect(")");
                Base = std::move(Call);
            } else {
                return Base;
            }
        }
    }

    std::vector<TToken> FTokens;
    std::size_t FPos = 0;
    // FDepth goes down again when a Factor is finished; FNodes only grows.
    int FDepth = 0;
    int FNodes = 0;
};

// The characters in the IDE's notation, as the display writes a text.
std::string CharactersText(const std::u32string& Chars) {
    std::vector<TNotationChar> Notation;
    for (char32_t C : Chars)
        Notation.push_back({C, false});
    return Rtl::Utf16ToUtf8(QuoteNotationChars(Notation));
}

} // namespace

std::unique_ptr<TPascalExpression> ReadPascalExpression(std::u16string_view Expression) {
    TLexer Lexer(Expression);
    // The whole text is cut into tokens before parsing starts, so an illegal character near the
    // end is reported ahead of a syntax error before it. An empty text gives just the End token
    // and fails as a missing expression.
    TParser Parser(Lexer.Tokens());
    return Parser.Statement();
}

// Puts parentheses round every unary and binary operation, so the text shows how the input was
// grouped: A+B*2 gives (A+(B*2)). Numbers come out in decimal, $10 as 16.
std::string PascalExpressionText(const TPascalExpression& E) {
    auto Op = [&](std::size_t I) { return PascalExpressionText(*E.Operands[I]); };
    switch (E.Kind) {
    case TKind::Name:
    case TKind::Float:
        return E.Text;
    case TKind::Integer:
        return std::to_string(E.Value);
    case TKind::Characters:
        return CharactersText(E.Chars);
    case TKind::Nil:
        return "nil";
    case TKind::Unary:
        return "(" + E.Text + (E.Text == "not" ? " " : "") + Op(0) + ")";
    case TKind::Binary: {
        // Word operators need spaces, or A div B would run together into one name. The first
        // letter tells them from symbols; a Binary node from the parser always has a text.
        bool Word = IsIdentStart(static_cast<unsigned char>(E.Text[0]));
        return "(" + Op(0) + (Word ? " " + E.Text + " " : E.Text) + Op(1) + ")";
    }
    case TKind::Index:
        return Op(0) + "[" + Op(1) + "]";
    case TKind::Field:
        return Op(0) + "." + E.Text;
    case TKind::Dereference:
        return Op(0) + "^";
    case TKind::Call: {
        std::string R = Op(0) + "(";
        for (std::size_t I = 1; I < E.Operands.size(); ++I)
            R += (I > 1 ? ", " : "") + Op(I);
        return R + ")";
    }
    case TKind::Assignment:
        return Op(0) + " := " + Op(1);
    }
    return {};
}

// ---- Translation -----------------------------------------------------------------

namespace {

using TType = TValueType::TKind;

enum class TIntrinsic { None, Length, High, Low, Ord, Chr, SizeOf };

// Only a bare name counts, so Rec.Length(X) is not an intrinsic. The scope is not asked, so these
// names win over a routine of the program with the same name.
TIntrinsic IntrinsicOf(const TNode& Callee) {
    if (Callee.Kind != TKind::Name)
        return TIntrinsic::None;
    std::string N = LowerCaseIdentifier(Callee.Text);
    if (N == "length")
        return TIntrinsic::Length;
    if (N == "high")
        return TIntrinsic::High;
    if (N == "low")
        return TIntrinsic::Low;
    if (N == "ord")
        return TIntrinsic::Ord;
    if (N == "chr")
        return TIntrinsic::Chr;
    if (N == "sizeof")
        return TIntrinsic::SizeOf;
    return TIntrinsic::None;
}

// The debug information's names of the platform's types that Free Pascal names otherwise.
std::string DebugTypeName(std::string_view Name) {
    static const std::array<std::pair<std::string_view, std::string_view>, 9> Aliases = {{
        {"INTEGER", "LONGINT"},
        {"CARDINAL", "LONGWORD"},
        {"UINT64", "QWORD"},
        {"NATIVEINT", "INT64"},
        {"NATIVEUINT", "QWORD"},
        {"STRING", "ANSISTRING"},
        {"REAL", "DOUBLE"},
        {"ANSICHAR", "CHAR"},
        {"TDATETIME", "DOUBLE"},
    }};
    // Matched without regard to case: Integer gives LONGINT. A name outside the table comes back
    // as it was written, which TypeName uses to see whether an alias applied.
    std::string U = UpperCaseIdentifier(Name);
    for (const auto& [From, To] : Aliases)
        if (U == From)
            return std::string(To);
    return std::string(Name);
}

// gdb's own names of the types that a program need not declare.
std::string PrimitiveTypeName(std::string_view DebugName) {
    // Asked with the name that DebugTypeName gives, so Integer reaches "int" by way of LONGINT. An
    // empty result means that there is no such name.
    static const std::array<std::pair<std::string_view, std::string_view>, 6> Primitive = {{
        {"LONGINT", "int"},
        {"INT64", "long"},
        {"SMALLINT", "short"},
        {"DOUBLE", "double"},
        {"SINGLE", "float"},
        {"CHAR", "char"},
    }};
    for (const auto& [From, To] : Primitive)
        if (UpperCaseIdentifier(DebugName) == From)
            return std::string(To);
    return {};
}

// Writes gdb text from the leaves up. A translated operand can be used several times, once to ask
// for its type or value and again in the result, so calls of routines and assignments are not
// pasted in raw: the text that FScope.Hold returns stands for them.
class TTranslator {
public:
    TTranslator(TExpressionScope& Scope, TEvaluationPurpose Purpose)
        : FScope(Scope), FPurpose(Purpose) {}

    // Refused before anything is evaluated: a watch never changes the program.
    void CheckChangesNothing(const TNode& E) {
        if (E.Kind == TKind::Assignment)
            Fail(std::u16string(AssignmentInWatchDisplay));
        // A routine's name alone is already a call in Pascal, even without parentheses.
        if (E.Kind == TKind::Name && FScope.KindOf(E.Text) == TNameKind::Routine)
            Fail(CallInWatchDisplay(E.Text));
        if (E.Kind == TKind::Call) {
            const TNode& Callee = *E.Operands[0];
            // Anything but a plain name before the parentheses, such as Obj.Run(1), cannot be a
            // typecast or an intrinsic and counts as a call.
            if (Callee.Kind != TKind::Name)
                Fail(CallInWatchDisplay(PascalExpressionText(Callee)));
            if (IntrinsicOf(Callee) == TIntrinsic::None) {
                // A typecast changes nothing; an unknown name is reported as undeclared.
                if (TypeName(Callee.Text).empty() &&
                    FScope.KindOf(Callee.Text) != TNameKind::Unknown)
                    Fail(CallInWatchDisplay(Callee.Text));
            }
        }
        // A call's operand 0 was judged above and is skipped; looked at as a plain name, an
        // intrinsic that the scope knows as a routine would be refused.
        for (std::size_t I = E.Kind == TKind::Call ? 1 : 0; I < E.Operands.size(); ++I)
            CheckChangesNothing(*E.Operands[I]);
    }

    // Can do more than build text: on the way it asks the scope for types and values and hands it
    // calls and assignments, so emitting the same node twice is not harmless.
    std::string Emit(const TNode& E) {
        switch (E.Kind) {
        case TKind::Name:
            return Name(E);
        case TKind::Integer:
            return std::to_string(E.Value);
        case TKind::Float:
            return E.Text;
        case TKind::Characters:
            return Character(E);
        case TKind::Nil:
            return "nil";
        case TKind::Unary:
            return Unary(E);
        case TKind::Binary:
            return Binary(E);
        case TKind::Index:
            return Index(E);
        case TKind::Field:
            return Emit(*E.Operands[0]) + "." + E.Text;
        case TKind::Dereference:
            return Emit(*E.Operands[0]) + "^";
        case TKind::Call:
            return Call(E);
        case TKind::Assignment:
            return Assignment(E);
        }
        return {};
    }

private:
    // The name gdb knows a type by, or empty when Name is no type.
    std::string TypeName(const std::string& Name) {
        // Tries the debug information's name, then the name as written, then gdb's own. NativeInt
        // becomes INT64 if the scope knows that as a type, and otherwise "long", unless the
        // program declares a NativeInt itself.
        std::string Debug = DebugTypeName(Name);
        if (FScope.KindOf(Debug) == TNameKind::Type)
            return Debug;
        if (Debug != Name && FScope.KindOf(Name) == TNameKind::Type)
            return Name;
        return PrimitiveTypeName(Debug);
    }

    TValueType TypeOf(const TNode& E, const std::string& Gdb) {
        // For places where the translation depends on the type, so an unknown one is refused and
        // not guessed. The node serves only to word the message.
        TValueType T = FScope.TypeOf(Gdb);
        if (T.Kind == TType::Unknown)
            Fail("The debugger cannot tell the type of " + PascalExpressionText(E));
        return T;
    }

    std::string Name(const TNode& E) {
        std::string L = LowerCaseIdentifier(E.Text);
        // Decided before the scope is asked, so a symbol of the program cannot take the place of
        // these two constants.
        if (L == "true" || L == "false")
            return L;
        switch (FScope.KindOf(E.Text)) {
        case TNameKind::Value:
            return FScope.ValueName(E.Text);
        case TNameKind::Routine:
            // The parentheses are added because the bare name means a call in Pascal.
            return FScope.Hold(E.Text + "()");
        case TNameKind::Type:
            Fail(u"E2029 '(' expected but end of file found");
        case TNameKind::Unknown:
            break;
        }
        Fail(u"E2003 Undeclared identifier: '" + Rtl::Utf8ToUtf16(E.Text) + u"'");
    }

    std::string Character(const TNode& E) {
        if (E.Chars.size() != 1)
            Fail(u"E2008 Incompatible types: only a constant of one character can be evaluated");
        // Always by its code: gdb would type 'a' as C's char, an integer.
        char32_t C = E.Chars[0];
        // 'A' becomes CHAR(65), and the euro sign, code 8364, becomes WIDECHAR(8364).
        return (C < 0x100 ? "CHAR(" : "WIDECHAR(") + std::to_string(C) + ")";
    }

    static bool IsStored(const TNode& E) {
        // Tells values read with a declared type from literals and computed results. The sum of
        // two Currency variables is not stored: its operands were scaled already, and scaling the
        // sum again would divide by 10000 twice.
        return E.Kind == TKind::Name || E.Kind == TKind::Field || E.Kind == TKind::Index ||
               E.Kind == TKind::Dereference || E.Kind == TKind::Call;
    }

    // An operand of arithmetic. A Currency is scaled, or gdb would compute with the
    // integer it is stored as. Widened, an unsigned integer narrower than 64 bits
    // becomes an Int64, as Pascal computes with it (-C of a Cardinal 5 is -5; C's rules
    // would keep it unsigned).
    std::string Operand(const TNode& E, bool Widened = true) {
        std::string X = Emit(E);
        if (!IsStored(E))
            return X;
        TValueType T = FScope.TypeOf(X);
        // A Currency of 12.5 is held as 125000, and dividing by 10000.0 gives 12.5 back. An
        // unknown type passes through unchanged, unlike in TypeOf above.
        if (T.Kind == TType::Currency)
            return "(" + X + " / 10000.0)";
        if (Widened && T.Kind == TType::Integer && !T.Signed && T.Size > 0 && T.Size < 8)
            return "long(" + X + ")";
        return X;
    }

    std::string Unary(const TNode& E) {
        const std::string& Op = E.Text;
        // "@" needs the variable itself, not a scaled or widened copy of its value. "not" needs
        // the operand's own size, because the mask below is made from it.
        std::string X = Op == "@" ? Emit(*E.Operands[0]) : Operand(*E.Operands[0], Op != "not");
        if (Op == "-")
            return "(-" + X + ")";
        if (Op == "+")
            return "(" + X + ")";
        if (Op == "@")
            return "(@" + X + ")";
        // not: logical on a Boolean, bitwise on an integer (gdb's is C's ! on both).
        TValueType T = TypeOf(*E.Operands[0], X);
        if (T.Kind == TType::Boolean)
            return "(not " + X + ")";
        if (T.Kind != TType::Integer)
            Fail(u"E2015 Operator not applicable to this operand type");
        // In two's complement, -1 - X flips every bit: not 5 is -6. An unsigned value is flipped
        // within its own width instead, so a Byte 5 gives 5 xor 0xFF = 250.
        if (T.Signed)
            return "(-1 - " + X + ")";
        return "(" + X + " xor 0x" + Hex(Mask(T.Size)) + ")";
    }

    static std::uint64_t Mask(int Size) {
        // Shifting a 64-bit value by 64 is undefined, so a size of 8 or more is answered
        // separately. A size of 1 gives 255 and a size of 2 gives 65535.
        return Size >= 8 ? std::numeric_limits<std::uint64_t>::max()
                         : (std::uint64_t(1) << (8 * Size)) - 1;
    }

    std::string Binary(const TNode& E) {
        const std::string& Op = E.Text;
        if (Op == "shl" || Op == "shr") {
            // A shift works on the operand's own bits, at least an Integer's 32.
            std::string L = Operand(*E.Operands[0], false);
            std::string R = Operand(*E.Operands[1]);
            // For an Integer -8, "shr 1" first masks to 0xFFFFFFF8 and then gives 2147483644. The
            // left operand is not widened, so T.Size is still that of its own type.
            TValueType T = TypeOf(*E.Operands[0], L);
            if (T.Kind != TType::Integer)
                Fail(u"E2015 Operator not applicable to this operand type");
            // Pascal shifts the bits in; gdb would keep a negative number's sign.
            if (Op == "shr" && T.Signed)
                return "((" + L + " and 0x" + Hex(Mask(std::max(T.Size, 4))) + ") shr " + R + ")";
            return "(" + L + " " + Op + " " + R + ")";
        }
        std::string L = Operand(*E.Operands[0]);
        // The left side must be evaluated before the right side is even translated, since emitting
        // a call hands it to the scope. If the right side changes nothing, both are simply given
        // to gdb.
        if ((Op == "and" || Op == "or") && FPurpose == TEvaluationPurpose::EvaluateModify &&
            ChangesSomething(*E.Operands[1])) {
            // Boolean and/or stop once the left operand decides ({$B-}): a call on the
            // right runs only when the program's own evaluation would run it.
            if (TypeOf(*E.Operands[0], L).Kind == TType::Boolean) {
                bool Left = FScope.OrdinalOf(L) != 0;
                // A false left side decides "and" and a true one decides "or"; in both cases the
                // comparison holds and the right side is never emitted.
                if (Left == (Op == "or"))
                    return Left ? "true" : "false";
            }
        }
        std::string R = Operand(*E.Operands[1]);
        return "(" + L + " " + Op + " " + R + ")";
    }

    // Whether evaluating E would call or assign.
    bool ChangesSomething(const TNode& E) {
        // Borrows the check made for watches: whatever would be refused there counts as a change
        // here, at any depth of E.
        try {
            CheckChangesNothing(E);
        } catch (const EExpressionError&) {
            return true;
        }
        return false;
    }

    // A Currency is stored as ten-thousandths: what is assigned to one is scaled (and
    // rounded as the program's own assignment rounds), unless it is a Currency too.
    std::string Assignment(const TNode& E) {
        const TNode& ValueNode = *E.Operands[1];
        std::string Target = Emit(*E.Operands[0]);
        std::string Value = Emit(ValueNode);
        // A stored Currency is copied as it is, since both sides have the same scale. Anything
        // else is turned into ten-thousandths, so 12.5 is assigned as 125000. A sum of Currencies
        // belongs here too, because its operands were divided on the way.
        if (FScope.TypeOf(Target).Kind == TType::Currency &&
            !(IsStored(ValueNode) && FScope.TypeOf(Value).Kind == TType::Currency))
            Value = std::to_string(FScope.CurrencyOf(Value));
        return FScope.Hold("(" + Target + " := " + Value + ")");
    }

    // An index is an ordinal: gdb would take a real number's integer part.
    std::string Ordinal(const TNode& E) {
        std::string X = Emit(E);
        // A literal is known to be an ordinal, so the scope is not asked about its type.
        if (E.Kind == TKind::Integer)
            return X;
        // A type the debugger cannot tell is left to the ordinal question, which refuses
        // what is no ordinal.
        TValueType T = E.Kind == TKind::Float ? TValueType{TType::Float, "", 10} : FScope.TypeOf(X);
        // A literal such as 1.5 was given a Float type of size 10 above, so it is named 'Extended'
        // in the message without a question to the scope.
        if (T.Kind != TType::Unknown && !IsOrdinal(T.Kind))
            Fail(u"E2010 Incompatible types: 'Integer' and '" + Rtl::Utf8ToUtf16(SpelledType(T)) +
                 u"'");
        return X;
    }

    // A type as the compiler's messages name it.
    static std::string SpelledType(const TValueType& T) {
        switch (T.Kind) {
        case TType::Float:
            return T.Size == 4 ? "Single" : T.Size == 8 ? "Double" : "Extended";
        case TType::Currency:
            return "Currency";
        // Both string types share this kind, and Size tells them apart: 2 means UnicodeString.
        case TType::AnsiString:
            return T.Size == 2 ? "UnicodeString" : "AnsiString";
        case TType::ShortString:
            return "ShortString";
        case TType::Pointer:
        case TType::Class:
            return !T.Name.empty() ? T.Name : "Pointer";
        default:
            return !T.Name.empty() ? T.Name : "untyped";
        }
    }

    std::string Index(const TNode& E) {
        const TNode& BaseNode = *E.Operands[0];
        std::string Base = Emit(BaseNode);
        std::string I = Ordinal(*E.Operands[1]);
        TValueType T = TypeOf(BaseNode, Base);
        // Asks for the index's value before any text is returned. An index out of bounds thus
        // fails here and never becomes part of an expression for gdb.
        auto Check = [&](std::int64_t Low, std::int64_t High) {
            std::int64_t V = FScope.OrdinalOf(I);
            if (V < Low || V > High)
                Fail(u"E1012 Constant expression violates subrange bounds");
        };
        switch (T.Kind) {
        case TType::StaticArray:
            // Uses the declared bounds, so for an array[3..7] index 2 fails. The index itself goes
            // out unshifted.
            Check(T.Low, T.High);
            return Base + "[" + I + "]";
        case TType::DynamicArray: {
            // What is stored before a dynamic array is its highest index, not its length. With
            // nothing stored there the range becomes 0..-1, which refuses every index.
            auto High = FScope.StoredBefore(Base);
            Check(0, High.value_or(-1));
            return Base + "^[" + I + "]";
        }
        case TType::AnsiString: {
            // For this kind the stored number is the length, so an absent one gives the range 1..0
            // and every index is refused.
            auto Length = FScope.StoredBefore(Base);
            Check(1, Length.value_or(0));
            // gdb counts a string's characters from 0, Pascal from 1.
            return Base + "[" + I + " - 1]";
        }
        case TType::ShortString: {
            std::int64_t V = FScope.OrdinalOf(I);
            // Size includes the length byte: a string[10] takes 11 bytes and allows 0 to 10. The
            // limit is the room declared, not the current length.
            if (V < 0 || V >= T.Size)
                Fail(u"E1012 Constant expression violates subrange bounds");
            // Its character 0 is its length.
            if (V == 0)
                return "CHAR(" + Base + ".length)";
            return Base + ".st[" + I + "]";
        }
        case TType::Pointer:
            // Before what a pointer points to is nothing of the program's.
            Check(0, std::numeric_limits<std::int64_t>::max());
            return Base + "[" + I + "]";
        default:
            Fail(u"E2016 Array type required");
        }
    }

    std::string Call(const TNode& E) {
        const TNode& Callee = *E.Operands[0];
        // Operand 0 is the callee, so it is left out of the count. Below, an intrinsic is tried
        // first, then a typecast, then a routine.
        std::size_t Count = E.Operands.size() - 1;
        TIntrinsic Intrinsic = IntrinsicOf(Callee);
        if (Intrinsic != TIntrinsic::None) {
            if (Count < 1)
                Fail(u"E2035 Not enough actual parameters");
            if (Count > 1)
                Fail(u"E2034 Too many actual parameters");
            return CallIntrinsic(Intrinsic, *E.Operands[1]);
        }
        if (Callee.Kind == TKind::Name) {
            std::string Type = TypeName(Callee.Text);
            if (!Type.empty()) {
                if (Count != 1)
                    Fail(Count < 1 ? u"E2035 Not enough actual parameters"
                                   : u"E2034 Too many actual parameters");
                // A typecast goes out under the name gdb knows the type by and is not held, since
                // it changes nothing itself.
                return Type + "(" + Emit(*E.Operands[1]) + ")";
            }
            if (FScope.KindOf(Callee.Text) == TNameKind::Unknown)
                Fail(u"E2003 Undeclared identifier: '" + Rtl::Utf8ToUtf16(Callee.Text) + u"'");
        }
        // A plain name must not go through Emit: Name would see a routine, add "()" and hold a
        // call of its own before the arguments are even read.
        std::string R = Callee.Kind == TKind::Name ? Callee.Text : Emit(Callee);
        R += "(";
        for (std::size_t I = 1; I < E.Operands.size(); ++I)
            R += (I > 1 ? ", " : "") + Emit(*E.Operands[I]);
        return FScope.Hold(R + ")");
    }

    // Length, High, Low, Ord, Chr and SizeOf, as the compiler defines them; gdb knows only
    // sizeof.
    std::string CallIntrinsic(TIntrinsic Intrinsic, const TNode& Argument) {
        // High(TFruit), SizeOf(TRec): a type; the others take a value.
        std::string Type = Argument.Kind == TKind::Name ? TypeName(Argument.Text) : std::string();
        // Answered before the type is looked up, because it applies to types and values of any
        // kind and leaves the size to gdb.
        if (Intrinsic == TIntrinsic::SizeOf)
            return "sizeof(" + (Type.empty() ? Emit(Argument) : Type) + ")";
        std::string X;
        TValueType T;
        if (!Type.empty()) {
            // Length, Ord and Chr need a value, so a type name given to them is refused.
            if (Intrinsic != TIntrinsic::High && Intrinsic != TIntrinsic::Low)
                Fail(u"E2008 Incompatible types");
            // An ordinal type's value tells its range.
            X = Type + "(0)";
            T = TypeOf(Argument, X);
            if (!IsOrdinal(T.Kind))
                Fail(u"E2008 Incompatible types");
        } else {
            X = Emit(Argument);
            T = TypeOf(Argument, X);
        }
        switch (Intrinsic) {
        case TIntrinsic::Ord:
            // The ordinal of an integer is the integer itself; the other ordinal kinds are cast so
            // that gdb gives a number.
            if (T.Kind == TType::Integer)
                return X;
            if (!IsOrdinal(T.Kind))
                Fail(u"E2001 Ordinal type required");
            return "int(" + X + ")";
        case TIntrinsic::Chr:
            if (T.Kind != TType::Integer)
                Fail(u"E2008 Incompatible types");
            return "CHAR(" + X + ")";
        case TIntrinsic::Length:
            switch (T.Kind) {
            case TType::StaticArray:
                // For an array[3..7] this is 7 - 3 + 1 = 5, known from the type alone.
                return std::to_string(T.High - T.Low + 1);
            case TType::DynamicArray:
                // The highest index plus one: three elements store 2 and give 3, and an empty
                // array gives -1 + 1 = 0. For an AnsiString the stored number already is the
                // length.
                return std::to_string(FScope.StoredBefore(X).value_or(-1) + 1);
            case TType::AnsiString:
                return std::to_string(FScope.StoredBefore(X).value_or(0));
            case TType::ShortString:
                return "int(" + X + ".length)";
            default:
                Fail(u"E2008 Incompatible types");
            }
        case TIntrinsic::High:
        case TIntrinsic::Low: {
            bool High = Intrinsic == TIntrinsic::High;
            switch (T.Kind) {
            case TType::StaticArray:
                return std::to_string(High ? T.High : T.Low);
            case TType::DynamicArray:
                // An empty array has the high bound -1, so a range from Low to High holds nothing.
                return High ? std::to_string(FScope.StoredBefore(X).value_or(-1)) : "0";
            case TType::ShortString:
                // A string[10] has size 11, with one byte for the length, so its high bound is 10.
                return High ? std::to_string(T.Size - 1) : "0";
            case TType::Integer:
                return IntegerBound(T, High);
            case TType::Boolean:
                return High ? "true" : "false";
            case TType::Enumeration:
            case TType::Char:
                // The number is cast back to its type, so that the result has the argument's type
                // and is not a plain integer.
                return T.Name + "(" + std::to_string(High ? T.High : T.Low) + ")";
            default:
                Fail(u"E2008 Incompatible types");
            }
        }
        case TIntrinsic::SizeOf:
        case TIntrinsic::None:
            break;
        }
        return {};
    }

    static bool IsOrdinal(TType K) {
        return K == TType::Integer || K == TType::Boolean || K == TType::Char ||
               K == TType::Enumeration;
    }

    static std::string IntegerBound(const TValueType& T, bool High) {
        // A size of zero or less gives no bits and is refused, as no bound can be worked out from
        // it.
        int Bits = 8 * std::min(T.Size, 8);
        if (Bits <= 0)
            Fail(u"E2008 Incompatible types");
        // A subrange's own bounds (0..9), not its storage's.
        if (T.Low != 0 || T.High != 0)
            return std::to_string(High ? T.High : T.Low);
        if (!T.Signed)
            return High ? std::to_string(Mask(T.Size)) : "0";
        // Half the mask is the highest signed value: for size 2, 65535 >> 1 = 32767, and the
        // lowest is -32767 - 1 = -32768.
        auto Max = static_cast<std::int64_t>(Mask(T.Size) >> 1);
        // The lowest Int64 has no literal of its own.
        if (!High && Bits == 64)
            return "(-" + std::to_string(Max) + " - 1)";
        return High ? std::to_string(Max) : std::to_string(-Max - 1);
    }

    // Held by reference, so the scope must outlive the translator.
    TExpressionScope& FScope;
    TEvaluationPurpose FPurpose;
};

} // namespace

std::string TranslateToGdb(const TPascalExpression& Expression, TExpressionScope& Scope,
                           TEvaluationPurpose Purpose) {
    TTranslator T(Scope, Purpose);
    // The check covers the whole tree before the first Emit, because Emit would already hand a
    // call to the scope by the time it reached a forbidden part further on.
    if (Purpose == TEvaluationPurpose::Watch)
        T.CheckChangesNothing(Expression);
    return T.Emit(Expression);
}

} // namespace Debugger
