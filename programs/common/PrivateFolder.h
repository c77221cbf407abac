#pragma once
// Where the host libraries and the package modules are: one private folder, which
// a program reaches through the RUNPATH relative to itself. Asking the loader where
// it found the run-time library answers for the build tree and for any install
// layout alike.

#include <Rtl/FormatSettings.h>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace Programs {

// Empty when the loader cannot say (a statically linked run-time library).
inline std::filesystem::path PrivateFolder() {
    Dl_info Info{};
    if (dladdr(reinterpret_cast<const void*>(&Rtl::LocaleNames), &Info) == 0 ||
        Info.dli_fname == nullptr)
        return {};
    std::error_code Ec;
    std::filesystem::path Library = std::filesystem::canonical(Info.dli_fname, Ec);
    if (Ec)
        return {};
    return Library.parent_path();
}

} // namespace Programs
