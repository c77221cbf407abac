#pragma once
// The regional presets' names as both programs' messages list them: "en-US, en-GB, ...".

#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <string>

namespace Programs {

inline std::string LocaleList() {
    std::string R;
    for (const auto& Name : Rtl::LocaleNames())
        R += (R.empty() ? "" : ", ") + Rtl::Utf16ToUtf8(Name);
    return R;
}

} // namespace Programs
