#include "Scenario.h"

#include <LocaleList.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <array>
#include <charconv>

namespace Scenario {

namespace {

using K = TCommandKind;

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

// One line's reader: the words of a command, then its argument verbatim.
class TLineParser {
public:
    TLineParser(const std::string& FileName, int Line, std::string_view Text)
        : FFileName(FileName), FLine(Line), FRest(Text) {}

    [[noreturn]] void Fail(const std::string& What) const {
        throw EScriptError(FFileName, FLine, What);
    }

    // The next word; the single blank after it is consumed.
    std::string_view Word() {
        std::size_t End = FRest.find(' ');
        std::string_view W = FRest.substr(0, End);
        FRest = End == std::string_view::npos ? std::string_view() : FRest.substr(End + 1);
        return W;
    }
    std::string_view Rest() const { return FRest; }

    void NoArgument(std::string_view Command) const {
        if (!FRest.empty())
            Fail("'" + std::string(Command) + "' takes no argument");
    }
    std::string_view Argument(std::string_view Usage) const {
        if (FRest.empty())
            Fail("missing argument: " + std::string(Usage));
        return FRest;
    }
    // One of the words that a command takes.
    std::u16string Choice(std::string_view Usage, std::initializer_list<std::string_view> Words) {
        std::string_view A = Argument(Usage);
        for (auto W : Words)
            if (A == W)
                return Wide(A);
        Fail("expected " + std::string(Usage) + ", got '" + std::string(A) + "'");
    }
    long long Number(std::string_view Usage) {
        std::string_view A = Argument(Usage);
        long long N = 0;
        auto [End, Ec] = std::from_chars(A.data(), A.data() + A.size(), N);
        // A billion milliseconds is eleven emulated days: plenty, and far from overflow.
        if (Ec != std::errc() || End != A.data() + A.size() || N < 0 || N > 1'000'000'000)
            Fail("expected " + std::string(Usage) +
                 " (a whole number from 0 to 1000000000), "
                 "got '" +
                 std::string(A) + "'");
        return N;
    }
    // "EXPR = VALUE", split at the first " = "; "EXPR =" gives an empty value (the
    // line's trailing blank is trimmed).
    std::pair<std::u16string, std::string_view> Assignment(std::string_view Usage) {
        std::string_view A = Argument(Usage);
        std::size_t Eq = A.find(" = ");
        std::string_view Left, Right;
        if (Eq != std::string_view::npos) {
            Left = A.substr(0, Eq);
            Right = A.substr(Eq + 3);
        } else if (A.size() >= 2 && A.substr(A.size() - 2) == " =") {
            Left = A.substr(0, A.size() - 2);
        } else {
            Fail("expected " + std::string(Usage) + ", got '" + std::string(A) + "'");
        }
        if (Left.empty())
            Fail("missing expression before ' = ' in " + std::string(Usage));
        return {Wide(Left), Right};
    }
    // "= TEXT" after a keyword.
    std::string_view EqualsText(std::string_view Usage) {
        std::string_view A = Argument(Usage);
        if (A == "=")
            return {};
        if (A.substr(0, 2) != "= ")
            Fail("expected " + std::string(Usage) + ", got '" + std::string(A) + "'");
        return A.substr(2);
    }
    std::u16string Text(std::string_view Escaped) const {
        try {
            return Unescape(Wide(Escaped));
        } catch (const std::invalid_argument& E) {
            Fail(E.what());
        }
    }
    std::vector<std::u16string> List() const {
        std::vector<std::u16string> Items;
        std::string_view A = FRest;
        if (A.empty())
            return Items;
        for (;;) {
            std::size_t Sep = A.find(" | ");
            Items.push_back(Wide(A.substr(0, Sep)));
            if (Sep == std::string_view::npos)
                return Items;
            A = A.substr(Sep + 3);
        }
    }

private:
    const std::string& FFileName;
    int FLine;
    std::string_view FRest;
};

void ParseExpect(TLineParser& P, TCommand& C) {
    std::string_view What = P.Word();
    if (What == "loaded" || What == "not") {
        C.Kind = K::ExpectLoaded;
        if (What == "not") {
            if (P.Word() != "loaded")
                P.Fail("expected 'expect not loaded'");
            C.Negated = true;
        }
        P.NoArgument("expect loaded");
    } else if (What == "cell") {
        C.Kind = K::ExpectCell;
        auto [Expr, Text] = P.Assignment("'expect cell EXPR = TEXT'");
        C.Expr = Expr;
        C.Text = P.Text(Text);
    } else if (What == "menu" || What == "toolbar" || What == "modifiers") {
        C.Kind = What == "menu"      ? K::ExpectMenu
                 : What == "toolbar" ? K::ExpectToolbar
                                     : K::ExpectModifiers;
        C.List = P.List();
    } else if (What == "checked" || What == "unchecked") {
        C.Kind = K::ExpectChecked;
        C.Negated = What == "unchecked";
        C.Text = Wide(P.Argument("'expect " + std::string(What) + " CAPTION'"));
    } else if (What == "window") {
        std::string_view A = P.Argument("'expect window EXPR = TEXT' or 'expect window EXPR "
                                        "visible|hidden|absent'");
        if (A.find(" = ") != std::string_view::npos || A.ends_with(" =")) {
            C.Kind = K::ExpectWindowText;
            auto [Expr, Text] = P.Assignment("'expect window EXPR = TEXT'");
            C.Expr = Expr;
            C.Text = P.Text(Text);
        } else {
            C.Kind = K::ExpectWindowState;
            std::size_t Sp = A.rfind(' ');
            std::string_view State = Sp == std::string_view::npos ? A : A.substr(Sp + 1);
            if (Sp == std::string_view::npos || Sp == 0 ||
                (State != "visible" && State != "hidden" && State != "absent"))
                P.Fail("expected 'expect window EXPR = TEXT' or 'expect window EXPR "
                       "visible|hidden|absent', got '" +
                       std::string(A) + "'");
            C.Expr = Wide(A.substr(0, Sp));
            C.Text = Wide(State);
        }
    } else if (What == "windows") {
        C.Kind = K::ExpectWindows;
        C.Number = P.Number("'expect windows N'");
    } else if (What == "expression" || What == "result") {
        C.Kind = What == "expression" ? K::ExpectExpression : K::ExpectResult;
        C.Text = P.Text(P.EqualsText("'expect " + std::string(What) + " = TEXT'"));
    } else if (What.empty()) {
        P.Fail("'expect' needs what to expect");
    } else {
        P.Fail("unknown expectation 'expect " + std::string(What) + "'");
    }
}

TCommand ParseLine(const std::string& FileName, int Line, std::string_view Text) {
    TCommand C;
    C.Line = Line;
    C.Source = std::string(Text);
    TLineParser P(FileName, Line, Text);
    std::string_view Word = P.Word();
    auto Simple = [&](K Kind) {
        P.NoArgument(Word);
        C.Kind = Kind;
    };
    if (Word == "ide") {
        C.Kind = K::Ide;
        C.Text = P.Choice("'ide 2005|2006|2007'", {"2005", "2006", "2007"});
    } else if (Word == "locale") {
        C.Kind = K::Locale;
        C.Text = Wide(P.Argument("'locale NAME'"));
        Rtl::TFormatSettings Unused;
        if (!Rtl::TryGetLocaleFormatSettings(C.Text, Unused)) {
            P.Fail("unknown locale '" + std::string(P.Rest()) +
                   "' (known: " + Programs::LocaleList() + ")");
        }
    } else if (Word == "load") {
        C.Kind = K::Load;
        C.Text = Wide(P.Argument("'load PACKAGE'"));
    } else if (Word == "unload") {
        Simple(K::Unload);
    } else if (Word == "desktop") {
        C.Kind = K::Desktop;
        C.Text = P.Choice("'desktop project|default'", {"project", "default"});
    } else if (Word == "wait") {
        C.Kind = K::Wait;
        C.Number = P.Number("'wait MS'");
    } else if (Word == "watch" || Word == "value") {
        C.Kind = Word == "watch" ? K::Watch : K::Value;
        auto [Expr, Display] =
            P.Assignment(std::string("'").append(Word).append(" EXPR = DISPLAY'"));
        C.Expr = Expr;
        C.Text = Wide(Display);
    } else if (Word == "focus") {
        C.Kind = K::Focus;
        C.Expr = Wide(P.Argument("'focus EXPR' or 'focus none'"));
        C.None = C.Expr == u"none";
    } else if (Word == "paint") {
        Simple(K::Paint);
    } else if (Word == "menu") {
        C.Kind = K::Menu;
        C.Text = Wide(P.Argument("'menu CAPTION'"));
    } else if (Word == "close") {
        std::string_view What = P.Word();
        if (What == "watches" || What == "eval") {
            P.NoArgument("close " + std::string(What));
            C.Kind = What == "watches" ? K::CloseWatches : K::CloseEval;
        } else if (What == "window") {
            C.Kind = K::CloseWindow;
            C.Expr = Wide(P.Argument("'close window EXPR'"));
        } else {
            P.Fail("expected 'close watches', 'close eval' or 'close window EXPR'");
        }
    } else if (Word == "open") {
        if (P.Word() != "watches")
            P.Fail("expected 'open watches'");
        Simple(K::OpenWatches);
    } else if (Word == "activate") {
        C.Kind = K::Activate;
        C.Text = P.Choice("'activate watches|eval'", {"watches", "eval"});
    } else if (Word == "eval") {
        Simple(K::Eval);
    } else if (Word == "expression") {
        C.Kind = K::Expression;
        C.Text = Wide(P.Rest());
    } else if (Word == "modifier") {
        C.Kind = K::Modifier;
        C.Text = Wide(P.Argument("'modifier CAPTION'"));
    } else if (Word == "evaluate") {
        Simple(K::Evaluate);
    } else if (Word == "show") {
        C.Kind = K::Show;
        C.Text =
            P.Choice("'show watches|menu|eval|windows'", {"watches", "menu", "eval", "windows"});
    } else if (Word == "expect") {
        ParseExpect(P, C);
    } else {
        P.Fail("unknown command '" + std::string(Word) + "'");
    }
    return C;
}

} // namespace

EScriptError::EScriptError(const std::string& FileName, int Line, const std::string& What)
    : std::runtime_error(FileName + ":" + std::to_string(Line) + ": " + What), FFileName(FileName),
      FLine(Line) {}

TScript ParseScript(const std::string& FileName, std::string_view Text) {
    TScript Script;
    Script.FileName = FileName;
    int Line = 0;
    while (!Text.empty()) {
        ++Line;
        std::size_t End = Text.find('\n');
        std::string_view L = Text.substr(0, End);
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);

        if (Rtl::ValidateUtf8(L) != std::string_view::npos)
            throw EScriptError(FileName, Line, "the line is not valid UTF-8");
        if (L.find('\0') != std::string_view::npos)
            throw EScriptError(FileName, Line, "the line holds a NUL character");
        while (!L.empty() && IsBlank(L.back()))
            L.remove_suffix(1);
        std::size_t Start = 0;
        while (Start < L.size() && IsBlank(L[Start]))
            ++Start;
        L.remove_prefix(Start);

        TCommand C;
        C.Line = Line;
        if (L.empty()) {
            C.Kind = K::Blank;
        } else if (L.front() == '#') {
            C.Kind = K::Comment;
            L.remove_prefix(1);
            if (!L.empty() && L.front() == ' ')
                L.remove_prefix(1);
            C.Source = std::string(L);
        } else {
            C = ParseLine(FileName, Line, L);
        }
        Script.Commands.push_back(std::move(C));
    }
    return Script;
}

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
            throw std::invalid_argument("bad escape '\\" + Rtl::Utf16ToUtf8(std::u16string(1, E)) +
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
        if (IsHigh(C) && I + 1 < Text.size() && IsLow(Text[I + 1])) {
            ++I;
            continue;
        }
        bool Escaped = C == u'\\' || C < 0x20 || C == 0x7F || IsHigh(C) || IsLow(C);
        if (!Escaped)
            continue;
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
            for (int Shift = 12; Shift >= 0; Shift -= 4)
                R += Hex[(C >> Shift) & 0xF];
        }
    }
    return R + Rtl::Utf16ToUtf8(Text.substr(Plain));
}

std::string Quote(std::u16string_view Text) {
    return std::string("\"").append(Escape(Text)).append("\"");
}

std::string JoinList(const std::vector<std::u16string>& Items) {
    std::string R;
    for (std::size_t I = 0; I < Items.size(); ++I)
        R += (I == 0 ? "" : " | ") + Escape(Items[I]);
    return R;
}

} // namespace Scenario
