#include <Vcl/StdCtrls.h>

#include <Rtl/SysUtils.h>

#include <vector>

namespace Vcl {

namespace {

// The lines of an edit control: only CR LF breaks a line (a lone CR or LF is a
// character of its line), and the empty line after a final break is not counted.
std::vector<std::u16string> EditLines(std::u16string_view Text) {
    std::vector<std::u16string> Lines;
    if (Text.empty())
        return Lines;
    std::size_t P = 0;
    for (;;) {
        std::size_t Break = Text.find(u"\r\n", P);
        if (Break == std::u16string_view::npos) {
            if (P < Text.size())
                Lines.emplace_back(Text.substr(P));
            return Lines;
        }
        Lines.emplace_back(Text.substr(P, Break - P));
        P = Break + 2;
    }
}

// Every line break (CR LF, a lone CR or a lone LF) as CR LF, as text written
// through the lines is stored.
std::u16string AdjustLineBreaks(std::u16string_view Value) {
    std::u16string R;
    R.reserve(Value.size());
    for (std::size_t I = 0; I < Value.size(); ++I) {
        char16_t C = Value[I];
        if (C == u'\r' || C == u'\n') {
            R += u"\r\n";
            if (C == u'\r' && I + 1 < Value.size() && Value[I + 1] == u'\n')
                ++I;
        } else {
            R += C;
        }
    }
    return R;
}

} // namespace

int TMemoStrings::Count() const {
    // Counted without copying a line.
    std::u16string T = FMemo.GetText();
    if (T.empty())
        return 0;
    int N = 0;
    std::size_t P = 0;
    for (std::size_t Break; (Break = T.find(u"\r\n", P)) != std::u16string::npos; P = Break + 2)
        ++N;
    return P < T.size() ? N + 1 : N;
}

std::u16string TMemoStrings::Get(int Index) const {
    // Only the asked line is copied.
    std::u16string T = FMemo.GetText();
    std::size_t P = 0;
    for (int I = 0; Index >= 0 && P < T.size(); ++I) {
        std::size_t Break = T.find(u"\r\n", P);
        if (I == Index)
            return T.substr(P, Break == std::u16string::npos ? std::u16string::npos : Break - P);
        if (Break == std::u16string::npos)
            break;
        P = Break + 2;
    }
    Rtl::RaiseListIndexError(Index);
}

std::vector<std::u16string> TMemoStrings::ToStringArray() const {
    return EditLines(FMemo.GetText());
}

void TMemoStrings::Clear() {
    FMemo.SetText(u"");
}

void TMemoStrings::Add(std::u16string_view S) {
    // A new last line goes where the empty line after a final break is; without a
    // final break, the break goes before the new line and none after it.
    std::u16string T = FMemo.GetText();
    if (T.empty() || T.ends_with(u"\r\n")) {
        T += S;
        T += u"\r\n";
    } else {
        T += u"\r\n";
        T += S;
    }
    FMemo.SetText(T);
}

std::u16string TMemoStrings::Text() const {
    // Split once: every Count and Get would split the whole text again.
    std::u16string R;
    for (const auto& Line : ToStringArray()) {
        R += Line;
        R += u"\r\n";
    }
    return R;
}

void TMemoStrings::SetText(std::u16string_view Value) {
    FMemo.SetText(AdjustLineBreaks(Value));
}

} // namespace Vcl
