#include <Vcl/StdCtrls.h>

#include <Rtl/SysUtils.h>

namespace Vcl {

int TMemoStrings::Count() const {
    return static_cast<int>(Rtl::SplitTextLines(FMemo.GetText()).size());
}

std::u16string TMemoStrings::Get(int Index) const {
    auto Lines = Rtl::SplitTextLines(FMemo.GetText());
    if (Index < 0 || Index >= static_cast<int>(Lines.size()))
        throw Rtl::EListError(u"List index out of bounds (" +
                              Rtl::AsciiToUtf16(std::to_string(Index)) + u")");
    return Lines[static_cast<std::size_t>(Index)];
}

void TMemoStrings::Clear() {
    FMemo.SetText(u"");
}

void TMemoStrings::Add(std::u16string_view S) {
    std::u16string T = FMemo.GetText();
    if (!T.empty() && T.back() != u'\n' && T.back() != u'\r')
        T += u"\r\n";
    T += S;
    T += u"\r\n";
    FMemo.SetText(T);
}

void TMemoStrings::SetText(std::u16string_view Value) {
    FMemo.SetText(Value);
}

} // namespace Vcl
