#pragma once
// What both programs say of themselves: the version in the GNU form, and the one
// hint that follows every usage error.

#include <LumivexVersion.h>

#include <string>
#include <string_view>

namespace Programs {

inline constexpr std::string_view Copyright = "Copyright (c) 2026 The Lumivex authors";
inline constexpr std::string_view License = "License MIT <https://opensource.org/licenses/MIT>.";

// "NAME 1.0.0", the copyright line and the licence line, each ended by a line break.
inline std::string VersionText(std::string_view Program) {
    std::string R(Program);
    R.append(" " LUMIVEX_VERSION "\n").append(Copyright).append("\n").append(License).append("\n");
    return R;
}

// "Try 'NAME --help'." and a line break.
inline std::string UsageHint(std::string_view Program) {
    std::string R = "Try '";
    R.append(Program).append(" --help'.\n");
    return R;
}

} // namespace Programs
