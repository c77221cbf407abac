#pragma once
// Text helpers for readable expectations: UTF-16 shown as UTF-8, and lists written as
// one string of blank-separated words.

#include <Rtl/SysUtils.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::string Utf8(std::u16string_view S) {
    return Rtl::Utf16ToUtf8(S);
}

inline std::vector<std::string> Words(std::string_view Text) {
    std::istringstream In{std::string(Text)};
    std::vector<std::string> R;
    for (std::string W; In >> W;)
        R.push_back(W);
    return R;
}
