#pragma once
// What the single-pass unquote must equal, spelled out from the platform's own
// routines: replace the markers, split into lines, strip each line's quotes, join.
// Shared by the unit tests and the fuzz target, so that both check the same rule.

#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>

#include <string>
#include <string_view>

inline std::u16string UnquoteByParts(std::u16string_view Text) {
    std::u16string S =
        Rtl::StringReplace(Text, u"#$D#$A", u"\r\n", Rtl::TReplaceFlags::rfReplaceAll);
    std::u16string R;
    for (std::u16string_view L : Rtl::SplitTextLines(S)) {
        if (!L.empty() && L.front() == u'\'' && L.back() == u'\'')
            L = L.size() >= 2 ? L.substr(1, L.size() - 2) : std::u16string_view();
        R += L;
        R += u"\r\n";
    }
    return R;
}
