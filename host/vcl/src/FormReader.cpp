/*
 * Builds a form from its textual description. ReadForm checks the encoding of the whole text, then
 * TReader pulls tokens from TLexer, always holding one that is not yet consumed, and walks the
 * nested objects by recursion. A property's value is first read into a TValue; then the name is
 * looked up, first as a published event to be bound to a method of the root, then in the setter
 * tables. Errors from setters carry no position, so the reader catches them and raises them again
 * with line and property. Nothing is rolled back: what was set before a failure stays set.
 */
#include <Vcl/FormReader.h>

#include <Rtl/TypInfo.h>
#include <Vcl/StdCtrls.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Vcl {

namespace {

std::u16string Num(std::int64_t N) {
    return Rtl::AsciiToUtf16(std::to_string(N));
}

std::u16string Wide(std::string_view Utf8) {
    return Rtl::Utf8ToUtf16(Utf8);
}

[[noreturn]] void Fail(int Line, std::u16string_view Message) {
    throw Rtl::EReadError(u"Line " + Num(Line) + u": " + std::u16string(Message));
}

// --- Tokens ----------------------------------------------------------------------

enum class TTokenKind { End, Ident, Integer, String, Symbol };

// Kind tells which of the other fields counts. A default token is End, and the lexer returns that
// at the end of the text however often it is asked.
struct TToken {
    TTokenKind Kind = TTokenKind::End;
    int Line = 1;
    std::string Text; // an identifier (dotted ones in one piece) or a symbol
    std::int64_t Int = 0;
    std::u16string Str; // a string's value
};

// Words a token for the "expected but found" messages; the contents of a string are left out.
std::u16string Describe(const TToken& T) {
    switch (T.Kind) {
    case TTokenKind::End:
        return u"the end of the description";
    case TTokenKind::Integer:
        return u"the number " + Num(T.Int);
    case TTokenKind::String:
        return u"a string";
    case TTokenKind::Ident:
    case TTokenKind::Symbol:
        break;
    }
    return u"'" + Wide(T.Text) + u"'";
}

// Plain ASCII ranges, independent of the locale. A byte of a multi-byte character therefore ends
// an identifier and is accepted only inside a quoted string.
bool IsIdentStart(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsIdentChar(char C) {
    return IsIdentStart(C) || IsDigit(C);
}

bool IsHexDigit(char C) {
    return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// Scans the text byte by byte and keeps only a view of it, so the text must outlive the lexer.
// Each reading method starts at the first character of its token and leaves FPos just behind the
// last.
class TLexer {
public:
    explicit TLexer(std::string_view AText) : FText(AText) {}

    TToken Next() {
        SkipBlanks();
        TToken T;
        // Taken after the blanks are skipped, so that it is the line on which the token itself
        // starts.
        T.Line = FLine;
        if (FPos >= FText.size())
            return T;
        char C = FText[FPos];
        // The first character decides the kind. A sign counts as part of a number only with a
        // digit right behind it; alone it is an unexpected character.
        if (IsIdentStart(C))
            ReadIdent(T);
        else if (IsDigit(C) || ((C == '-' || C == '+') && IsDigit(Peek(1))))
            ReadInteger(T);
        else if (C == '\'' || C == '#')
            ReadString(T);
        else if (C == '=' || C == ':' || C == '[' || C == ']' || C == ',') {
            T.Kind = TTokenKind::Symbol;
            T.Text = std::string(1, C);
            ++FPos;
        } else
            Fail(FLine, u"Unexpected character " + CharName(C));
        return T;
    }

private:
    // Past the end this gives '\0', which matches none of the characters tested for, so callers
    // need no bounds check of their own.
    char Peek(std::size_t Ahead) const {
        return FPos + Ahead < FText.size() ? FText[FPos + Ahead] : '\0';
    }

    static std::u16string CharName(char C) {
        // Made unsigned first, as char may be signed: byte 0xC3 is then reported as 195 and not as
        // a negative number.
        auto U = static_cast<unsigned char>(C);
        if (U >= 0x20 && U < 0x7F)
            return u"'" + std::u16string(1, static_cast<char16_t>(U)) + u"'";
        return u"(byte " + Num(U) + u")";
    }

    void SkipBlanks() {
        while (FPos < FText.size()) {
            char C = FText[FPos];
            // Only the line feed counts, so a CR LF pair advances the line by one.
            if (C == '\n')
                ++FLine;
            else if (C != ' ' && C != '\t' && C != '\r')
                return;
            ++FPos;
        }
    }

    void ReadIdent(TToken& T) {
        std::size_t Start = FPos;
        // A dot is taken only when another identifier follows. In "Font." the token ends before
        // the dot, which the next call then refuses.
        for (;;) {
            while (FPos < FText.size() && IsIdentChar(FText[FPos]))
                ++FPos;
            // A dotted name such as Font.Name is one property path.
            if (Peek(0) == '.' && IsIdentStart(Peek(1)))
                ++FPos;
            else
                break;
        }
        T.Kind = TTokenKind::Ident;
        T.Text = std::string(FText.substr(Start, FPos - Start));
    }

    void ReadInteger(TToken& T) {
        bool Negative = FText[FPos] == '-';
        if (FText[FPos] == '-' || FText[FPos] == '+')
            ++FPos;
        // Kept within 32 bits plus a sign, which every integer property fits.
        constexpr std::int64_t Limit = std::int64_t{1} << 32;
        std::int64_t V = 0;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
            V = V * 10 + (FText[FPos] - '0');
            // Tested at each digit, so V is at most 2^32 when it is multiplied by ten and cannot
            // overflow 64 bits. The narrower range of a property is checked later, in IntValue.
            if (V > Limit)
                Fail(FLine, u"Integer out of range");
            ++FPos;
        }
        // This has to come before the identifier test, because 'e' is an identifier character too
        // and 1e5 would otherwise be reported as an invalid number.
        if (Peek(0) == '.' || Peek(0) == 'e' || Peek(0) == 'E')
            Fail(FLine, u"Floating-point values are not supported");
        // Refuses 12abc as a whole instead of splitting it into a number and a name.
        if (IsIdentChar(Peek(0)))
            Fail(FLine, u"Invalid number");
        T.Kind = TTokenKind::Integer;
        T.Int = Negative ? -V : V;
    }

    // Quoted pieces and character codes written without blanks between them form
    // one string: 'first'#13#10'second'.
    void ReadString(TToken& T) {
        T.Kind = TTokenKind::String;
        for (;;) {
            char C = Peek(0);
            if (C == '\'') {
                ++FPos;
                std::string Piece;
                // A quoted piece must close on its own line, so FLine needs no update in here. In
                // 'it''s' the first inner quote sees another behind it and is skipped, the second
                // is appended, and the result is it's.
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail(FLine, u"Unterminated string");
                    if (FText[FPos] == '\'') {
                        if (Peek(1) != '\'')
                            break;
                        ++FPos; // a doubled quote stands for one
                    }
                    Piece += FText[FPos++];
                }
                ++FPos;
                // Converted only when the piece is complete, since a character may take several
                // bytes of UTF-8.
                T.Str += Wide(Piece);
            } else if (C == '#') {
                ++FPos;
                // A code is appended as one UTF-16 unit without conversion, so a character beyond
                // 0xFFFF takes two codes, its surrogates, as in #55357#56832.
                T.Str += ReadCharCode();
            } else
                return;
        }
    }

    // Reads the digits after '#', decimal as in #13 or hexadecimal as in #$0D.
    char16_t ReadCharCode() {
        bool Hex = Peek(0) == '$';
        if (Hex)
            ++FPos;
        std::uint32_t V = 0;
        std::size_t Digits = 0;
        while (FPos < FText.size() && (Hex ? IsHexDigit(FText[FPos]) : IsDigit(FText[FPos]))) {
            char C = FText[FPos++];
            // Setting bit 0x20 turns an upper-case letter into lower case: 'F' becomes 'f', and
            // 'f' - 'a' + 10 is 15.
            int D = IsDigit(C) ? C - '0' : (C | 0x20) - 'a' + 10;
            V = V * (Hex ? 16 : 10) + static_cast<std::uint32_t>(D);
            // Tested at each digit, so a long run of digits cannot wrap V round into the valid
            // range.
            if (V > 0xFFFF)
                Fail(FLine, u"Character code out of range");
            ++Digits;
        }
        // Catches both a bare '#' and a '#$' with no hexadecimal digit behind it.
        if (Digits == 0)
            Fail(FLine, u"Character code expected after '#'");
        return static_cast<char16_t>(V);
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
};

// --- Property values ---------------------------------------------------------------

enum class TValueKind { Integer, String, Ident, Set };

// A value as written, before it is known which property it is for. Kind selects the field that
// counts, and the converters below refuse a kind that does not suit the property.
struct TValue {
    TValueKind Kind = TValueKind::Integer;
    std::int64_t Int = 0;
    std::u16string Str;
    std::string Ident;
    std::vector<std::string> Elements; // of a set
};

// Setters raise EReadError without a line; the reader adds where it was.
[[noreturn]] void BadValue(std::u16string_view Expected) {
    throw Rtl::EReadError(u"Invalid property value: " + std::u16string(Expected) + u" expected");
}

// Keywords, class, property and method names and enumeration values are all matched through this
// one test, so that they follow the same rule.
bool SameIdent(std::string_view A, std::string_view B) {
    return Rtl::SameClassName(A, B);
}

// Min and Max must lie within int for the final cast to keep the value. The lexer lets larger
// numbers through: 3000000000 is refused here, by the default range.
int IntValue(const TValue& V, std::int64_t Min = std::numeric_limits<int>::min(),
             std::int64_t Max = std::numeric_limits<int>::max()) {
    if (V.Kind != TValueKind::Integer)
        BadValue(u"an integer");
    if (V.Int < Min || V.Int > Max)
        throw Rtl::EReadError(u"Integer " + Num(V.Int) + u" out of range (" + Num(Min) + u" to " +
                              Num(Max) + u")");
    return static_cast<int>(V.Int);
}

// The reference points into V and is good only as long as V is.
const std::u16string& StrValue(const TValue& V) {
    if (V.Kind != TValueKind::String)
        BadValue(u"a string");
    return V.Str;
}

template <class E> struct TEnumName {
    std::string_view Name;
    E Value;
};

template <class E, std::size_t N>
E LookUp(const std::array<TEnumName<E>, N>& Names, std::string_view Ident) {
    for (const auto& N2 : Names)
        if (SameIdent(N2.Name, Ident))
            return N2.Value;
    throw Rtl::EReadError(u"Invalid property value " + Wide(Ident));
}

template <class E, std::size_t N>
E EnumValue(const TValue& V, const std::array<TEnumName<E>, N>& Names) {
    if (V.Kind != TValueKind::Ident)
        BadValue(u"an identifier");
    return LookUp(Names, V.Ident);
}

template <class E, std::size_t N>
std::uint8_t SetValue(const TValue& V, const std::array<TEnumName<E>, N>& Names) {
    if (V.Kind != TValueKind::Set)
        BadValue(u"a set");
    // Each enumerator is used as a bit mask. An empty set gives 0, an element named twice changes
    // nothing, and an unknown one throws before the property is touched.
    std::uint8_t R = 0;
    for (const auto& Element : V.Elements)
        R |= static_cast<std::uint8_t>(LookUp(Names, Element));
    return R;
}

constexpr std::array<TEnumName<bool>, 2> Booleans = {{{"False", false}, {"True", true}}};

constexpr std::array<TEnumName<TAlign>, 7> Aligns = {{{"alNone", TAlign::alNone},
                                                      {"alTop", TAlign::alTop},
                                                      {"alBottom", TAlign::alBottom},
                                                      {"alLeft", TAlign::alLeft},
                                                      {"alRight", TAlign::alRight},
                                                      {"alClient", TAlign::alClient},
                                                      {"alCustom", TAlign::alCustom}}};

constexpr std::array<TEnumName<TBorderIcon>, 4> BorderIconNames = {
    {{"biSystemMenu", TBorderIcon::biSystemMenu},
     {"biMinimize", TBorderIcon::biMinimize},
     {"biMaximize", TBorderIcon::biMaximize},
     {"biHelp", TBorderIcon::biHelp}}};

constexpr std::array<TEnumName<TFontStyle>, 4> FontStyleNames = {
    {{"fsBold", TFontStyle::fsBold},
     {"fsItalic", TFontStyle::fsItalic},
     {"fsUnderline", TFontStyle::fsUnderline},
     {"fsStrikeOut", TFontStyle::fsStrikeOut}}};

constexpr std::array<TEnumName<TColor>, 3> ColorNames = {
    {{"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow}}};

constexpr std::array<TEnumName<TFontCharset>, 1> CharsetNames = {
    {{"DEFAULT_CHARSET", DEFAULT_CHARSET}}};

bool BoolValue(const TValue& V) {
    return EnumValue(V, Booleans);
}

TColor ColorValue(const TValue& V) {
    if (V.Kind == TValueKind::Integer)
        return IntValue(V);
    return EnumValue(V, ColorNames);
}

TFontCharset CharsetValue(const TValue& V) {
    // A number is held to 0 to 255 before the cast, so that an excessive one raises an error and
    // is not cut short.
    if (V.Kind == TValueKind::Integer)
        return static_cast<TFontCharset>(IntValue(V, 0, 255));
    return EnumValue(V, CharsetNames);
}

// --- Classes and their properties ----------------------------------------------------

struct TPropSetter {
    // Set is a plain function pointer, so the lambdas in the tables cannot capture; all they need
    // comes in as the instance and the value.
    std::string_view Name;
    void (*Set)(TComponent& Instance, const TValue& Value);
};

template <class C> C& Of(TComponent& I) {
    return static_cast<C&>(I); // the table's class test has passed
}

const std::array ControlProps = {
    TPropSetter{"Left",
                [](TComponent& I, const TValue& V) { Of<TControl>(I).SetLeft(IntValue(V)); }},
    TPropSetter{"Top", [](TComponent& I, const TValue& V) { Of<TControl>(I).SetTop(IntValue(V)); }},
    TPropSetter{"Width",
                [](TComponent& I, const TValue& V) { Of<TControl>(I).SetWidth(IntValue(V)); }},
    TPropSetter{"Height",
                [](TComponent& I, const TValue& V) { Of<TControl>(I).SetHeight(IntValue(V)); }},
    TPropSetter{"Align", [](TComponent& I,
                            const TValue& V) { Of<TControl>(I).SetAlign(EnumValue(V, Aligns)); }},
};

const std::array WinControlProps = {
    TPropSetter{"ClientWidth",
                [](TComponent& I, const TValue& V) {
                    // SetClientSize takes both dimensions but a description gives them one at a
                    // time, so the other is read back from the control. ClientHeight below does
                    // the same, and the two may come in either order.
                    auto& C = Of<TWinControl>(I);
                    C.SetClientSize(IntValue(V), C.ClientHeight());
                }},
    TPropSetter{"ClientHeight",
                [](TComponent& I, const TValue& V) {
                    auto& C = Of<TWinControl>(I);
                    C.SetClientSize(C.ClientWidth(), IntValue(V));
                }},
};

// A dotted entry such as Font.Name matches as a whole, because the lexer delivers the path as one
// identifier.
const std::array FormProps = {
    TPropSetter{"Caption",
                [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).SetCaption(StrValue(V)); }},
    TPropSetter{"BorderIcons",
                [](TComponent& I, const TValue& V) {
                    Of<TCustomForm>(I).SetBorderIcons(SetValue(V, BorderIconNames));
                }},
    TPropSetter{"Color",
                [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).SetColor(ColorValue(V)); }},
    TPropSetter{"Font.Name", [](TComponent& I,
                                const TValue& V) { Of<TCustomForm>(I).Font().Name = StrValue(V); }},
    TPropSetter{
        "Font.Height",
        [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).Font().Height = IntValue(V); }},
    TPropSetter{"Font.Charset",
                [](TComponent& I, const TValue& V) {
                    Of<TCustomForm>(I).Font().Charset = CharsetValue(V);
                }},
    TPropSetter{
        "Font.Color",
        [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).Font().Color = ColorValue(V); }},
    TPropSetter{"Font.Style",
                [](TComponent& I, const TValue& V) {
                    Of<TCustomForm>(I).Font().Style = SetValue(V, FontStyleNames);
                }},
    TPropSetter{
        "OldCreateOrder",
        [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).SetOldCreateOrder(BoolValue(V)); }},
    TPropSetter{
        "PixelsPerInch",
        [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).SetPixelsPerInch(IntValue(V)); }},
    TPropSetter{
        "TextHeight",
        [](TComponent& I, const TValue& V) { Of<TCustomForm>(I).SetTextHeight(IntValue(V)); }},
};

const std::array MemoProps = {
    TPropSetter{"TabOrder",
                [](TComponent& I, const TValue& V) { Of<TMemo>(I).SetTabOrder(IntValue(V)); }},
};

// Ties a property table to a test for its class. Props is only a view, so the table behind it must
// live as long as this entry.
struct TClassProps {
    bool (*Is)(const TComponent& Instance);
    std::span<const TPropSetter> Props;
};

// True for descendants as well, which is what lets a derived class use its base's table and makes
// the static_cast in Of valid.
template <class C> bool IsA(const TComponent& I) {
    return dynamic_cast<const C*>(&I) != nullptr;
}

// Most derived first; a property comes from the first table that has it.
const std::array ClassProps = {
    TClassProps{&IsA<TMemo>, MemoProps},
    TClassProps{&IsA<TCustomForm>, FormProps},
    TClassProps{&IsA<TWinControl>, WinControlProps},
    TClassProps{&IsA<TControl>, ControlProps},
};

// Goes on to the next matching table when a name is not found: for a form, Left is in neither
// FormProps nor WinControlProps and comes from ControlProps. The result is null when no table has
// the name.
const TPropSetter* FindSetter(const TComponent& Instance, std::string_view Name) {
    for (const auto& C : ClassProps) {
        if (!C.Is(Instance))
            continue;
        for (const auto& P : C.Props)
            if (SameIdent(P.Name, Name))
                return &P;
    }
    return nullptr;
}

// The classes a description may create children of; extend as descriptions need.
struct TChildClass {
    std::string_view Name;
    TComponent* (*Create)(TComponent* Owner); // the result is owned by Owner
};

const std::array ChildClasses = {
    TChildClass{"TMemo", [](TComponent* Owner) -> TComponent* { return new TMemo(Owner); }},
};

// Returns null for a class that is not in the table; ReadChild turns that into an error.
const TChildClass* FindChildClass(std::string_view Name) {
    for (const auto& C : ChildClasses)
        if (SameIdent(C.Name, Name))
            return &C;
    return nullptr;
}

// Components are marked as loading while their properties are read.
class TLoadingScope {
public:
    explicit TLoadingScope(TComponent& AComponent) : FComponent(AComponent) {
        FComponent.SetLoading(true);
    }
    // Also runs when an exception leaves the scope, so a failed read does not leave the component
    // marked as loading.
    ~TLoadingScope() { FComponent.SetLoading(false); }
    // A copy would clear the flag when it went, while the original scope was still open.
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    TComponent& FComponent;
};

// --- The reader ------------------------------------------------------------------------

class TReader {
public:
    // Reads the first token at once, since the other methods expect FToken to hold the next
    // unconsumed one. A bad first token therefore throws from the constructor.
    TReader(TCustomForm& ARoot, std::string_view Text) : FRoot(ARoot), FLexer(Text) { Advance(); }

    void ReadRoot() {
        ExpectKeyword("object");
        auto [Name, ClassName] = ReadObjectHeader();
        // Checked before anything is changed, so a description of another class leaves the form as
        // it was.
        if (!SameIdent(ClassName, FRoot.ClassName()))
            Fail(FHeaderLine, u"The description is of class " + Wide(ClassName) + u", not " +
                                  Wide(FRoot.ClassName()));
        TLoadingScope Loading(FRoot);
        SetComponentName(FRoot, UniqueRootName(Wide(Name)), FHeaderLine);
        // The path is the name as written, even if the form was given a suffix, so that messages
        // match the text.
        ReadBody(FRoot, Wide(Name));
        // Only one root object is allowed; anything behind its closing end is an error.
        if (FToken.Kind != TTokenKind::End)
            Fail(FToken.Line,
                 u"End of the description expected but " + Describe(FToken) + u" found");
    }

private:
    void Advance() { FToken = FLexer.Next(); }

    bool IsKeyword(std::string_view Word) const {
        return FToken.Kind == TTokenKind::Ident && SameIdent(FToken.Text, Word);
    }

    [[noreturn]] void Expected(std::u16string_view What) const {
        Fail(FToken.Line, std::u16string(What) + u" expected but " + Describe(FToken) + u" found");
    }

    void ExpectKeyword(std::string_view Word) {
        if (!IsKeyword(Word))
            Expected(u"'" + Wide(Word) + u"'");
        Advance();
    }

    void ExpectSymbol(char Symbol) {
        if (FToken.Kind != TTokenKind::Symbol || FToken.Text[0] != Symbol)
            Expected(u"'" + std::u16string(1, static_cast<char16_t>(Symbol)) + u"'");
        Advance();
    }

    // A plain identifier: no dots.
    std::string ExpectName(std::u16string_view What) {
        // The lexer makes a dotted path one token, so the dot has to be refused here.
        if (FToken.Kind != TTokenKind::Ident || FToken.Text.find('.') != std::string::npos)
            Expected(What);
        std::string Name = FToken.Text;
        Advance();
        return Name;
    }

    // "NAME: CLASS" after the word object.
    std::pair<std::string, std::string> ReadObjectHeader() {
        // Noted before the header is consumed, so that errors found later, such as an unknown
        // class or a refused name, point to the line of the object's name.
        FHeaderLine = FToken.Line;
        std::string Name = ExpectName(u"Component name");
        ExpectSymbol(':');
        std::string ClassName = ExpectName(u"Class name");
        return {Name, ClassName};
    }

    // As the platform's reader names a root: a name that another of the application's
    // forms (owned or not) already has gets the first free suffix _1, _2, ... Only the
    // forms are looked at: a clash with another component of the owner is left to
    // SetName, which raises there as it does on the platform.
    std::u16string UniqueRootName(const std::u16string& Name) const {
        auto Taken = [&](std::u16string_view N) {
            // The root itself is passed over, or it would clash with its own name. If other forms
            // are called Form1 and Form1_1, the loop below tries both and settles on Form1_2.
            for (int I = 0; I < Screen->FormCount(); ++I)
                if (Screen->Forms(I) != &FRoot && Rtl::SameText(Screen->Forms(I)->Name(), N))
                    return true;
            return false;
        };
        std::u16string Candidate = Name;
        for (int I = 1; Taken(Candidate); ++I)
            Candidate = Name + u"_" + Num(I);
        return Candidate;
    }

    static void SetComponentName(TComponent& C, const std::u16string& Name, int Line) {
        // SetName knows nothing of the text, so its errors get the line here.
        try {
            C.SetName(Name);
        } catch (const Rtl::Exception& E) {
            Fail(Line, E.Message());
        }
    }

    // Properties and child objects up to the closing end.
    void ReadBody(TComponent& Instance, const std::u16string& Path) {
        for (;;) {
            // The words end and object are tested before properties, so neither can serve as a
            // property name.
            if (IsKeyword("end")) {
                Advance();
                return;
            }
            if (IsKeyword("object")) {
                Advance();
                ReadChild(Instance);
                continue;
            }
            // A missing end shows up here, as the End token is no identifier.
            if (FToken.Kind != TTokenKind::Ident)
                Expected(u"Property name or 'end'");
            ReadProperty(Instance, Path);
        }
    }

    void ReadChild(TComponent& Enclosing) {
        auto [Name, ClassName] = ReadObjectHeader();
        int Line = FHeaderLine;
        const TChildClass* Class = FindChildClass(ClassName);
        if (Class == nullptr)
            Fail(Line, u"Class " + Wide(ClassName) + u" not found");
        // With an owner from the start, the child is not lost if a later step throws: it stays
        // with the root.
        TComponent* Child = Class->Create(&FRoot); // owned by the root, as form fields are
        // Each child has its own loading mark, cleared at its own end; the root's lasts until the
        // whole description is read.
        TLoadingScope Loading(*Child);
        SetComponentName(*Child, Wide(Name), Line);
        if (auto* Control = dynamic_cast<TControl*>(Child)) {
            auto* Parent = dynamic_cast<TWinControl*>(&Enclosing);
            if (Parent == nullptr)
                Fail(Line, u"Control " + Wide(Name) + u" cannot be a child of " +
                               Wide(Enclosing.ClassName()));
            // The parent is set before the body is read, because SetAlign asks the parent to align
            // and has no effect on the bounds without one.
            Control->SetParent(Parent);
        }
        ReadBody(*Child, Wide(Name));
    }

    void ReadProperty(TComponent& Instance, const std::u16string& Path) {
        // The line of the property's name, kept because the value may continue on later lines.
        int Line = FToken.Line;
        std::string Name = FToken.Text;
        Advance();
        ExpectSymbol('=');
        TValue Value = ReadValue();
        // The value is read outside the try on purpose of position: syntax errors in it already
        // carry a line and would otherwise get a second one. Inside are the lookup, the conversion
        // and the setter, whose errors do not.
        try {
            if (const Rtl::TEventPropInfo* Event = Instance.FindPublishedEvent(Name))
                BindEvent(Instance, *Event, Value);
            else if (const TPropSetter* Setter = FindSetter(Instance, Name))
                Setter->Set(Instance, Value);
            else
                throw Rtl::EReadError(u"Class " + Wide(Instance.ClassName()) +
                                      u" has no property " + Wide(Name));
        } catch (const Rtl::Exception& E) {
            Fail(Line, u"Error reading " + Path + u"." + Wide(Name) + u": " + E.Message());
        }
    }

    void BindEvent(TComponent& Instance, const Rtl::TEventPropInfo& Event, const TValue& Value) {
        if (Value.Kind != TValueKind::Ident || Value.Ident.find('.') != std::string::npos)
            BadValue(u"a method name");
        // Handlers are sought in the root, also when the event belongs to a child component.
        const TPublishedMethod* Method = FRoot.FindPublishedMethod(Value.Ident);
        if (Method == nullptr)
            throw Rtl::EReadError(u"Class " + Wide(FRoot.ClassName()) +
                                  u" has no published method " + Wide(Value.Ident));
        // The event receives a bare code pointer, so comparing the type names is what ensures that
        // the handler has the signature the event will call it with.
        if (Method->TypeName != Event.TypeName)
            throw Rtl::EReadError(u"Method " + Wide(Method->Name) + u" is a " +
                                  Wide(Method->TypeName) + u", the event a " +
                                  Wide(Event.TypeName));
        // The root is stored as the object of the method, so the handler runs on the form and not
        // on the component that raises the event.
        Event.Set(Instance, Rtl::TMethod{Method->Code, &FRoot});
    }

    // Leaves FToken on the token behind the value. ReadSet consumes its own brackets, which is why
    // that case returns without the Advance at the end.
    TValue ReadValue() {
        TValue V;
        switch (FToken.Kind) {
        case TTokenKind::Integer:
            V.Kind = TValueKind::Integer;
            V.Int = FToken.Int;
            break;
        case TTokenKind::String:
            V.Kind = TValueKind::String;
            V.Str = FToken.Str;
            break;
        case TTokenKind::Ident:
            V.Kind = TValueKind::Ident;
            V.Ident = FToken.Text;
            break;
        case TTokenKind::Symbol:
            if (FToken.Text[0] == '[')
                return ReadSet();
            // Expected does not return, so this case cannot run on into the next.
            Expected(u"Property value");
        case TTokenKind::End:
            Expected(u"Property value");
        }
        Advance();
        return V;
    }

    TValue ReadSet() {
        TValue V;
        V.Kind = TValueKind::Set;
        Advance(); // [
        // The empty set is handled apart because the loop wants a name after the bracket and after
        // each comma; a trailing comma as in [biHelp,] is thus an error.
        if (FToken.Kind == TTokenKind::Symbol && FToken.Text[0] == ']') {
            Advance();
            return V;
        }
        for (;;) {
            V.Elements.push_back(ExpectName(u"Set element"));
            if (FToken.Kind == TTokenKind::Symbol && FToken.Text[0] == ',') {
                Advance();
                continue;
            }
            ExpectSymbol(']');
            return V;
        }
    }

    TCustomForm& FRoot;
    TLexer FLexer;
    TToken FToken;
    int FHeaderLine = 1;
};

} // namespace

// The result points into Table and is null when no entry matches; of several equal names the first
// wins.
const TPublishedMethod* FindMethod(std::span<const TPublishedMethod> Table, std::string_view Name) {
    for (const auto& M : Table)
        if (SameIdent(M.Name, Name))
            return &M;
    return nullptr;
}

void ReadForm(TCustomForm& Root, std::string_view Text) {
    // Checked for the whole text before the form is touched, as the lexer works on single bytes
    // and does not look at the encoding.
    if (std::size_t Bad = Rtl::ValidateUtf8(Text); Bad != std::string_view::npos) {
        auto Line =
            1 + std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Bad), '\n');
        Fail(static_cast<int>(Line),
             u"Invalid UTF-8 at byte " + Num(static_cast<std::int64_t>(Bad)));
    }
    TReader(Root, Text).ReadRoot();
}

// Gives no line, since a component that was never made has no place in the text to point to.
void RaiseMissingFormComponent(const TComponent& Root, std::u16string_view Name) {
    throw Rtl::EReadError(u"The description of " + Wide(Root.ClassName()) + u" made no " +
                          std::u16string(Name) + u" of the class that the form expects");
}

} // namespace Vcl
