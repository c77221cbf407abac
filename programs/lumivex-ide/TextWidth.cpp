#include "TextWidth.h"

#include <utf8proc.h>

namespace LumivexIde {

int CharWidth(char32_t C) {
    // utf8proc answers for code points only; a surrogate or a number past U+10FFFF
    // stands for a broken sequence, which takes a column as a broken byte does.
    const auto Code = static_cast<utf8proc_int32_t>(C);
    if (C > 0x10FFFF || !utf8proc_codepoint_valid(Code))
        return 1;
    return utf8proc_charwidth(Code);
}

std::size_t TextWidth(std::string_view Utf8) {
    const auto* Bytes = reinterpret_cast<const utf8proc_uint8_t*>(Utf8.data());
    std::size_t W = 0;
    for (std::size_t I = 0; I < Utf8.size();) {
        // ASCII, the common case, needs no look-up.
        if (Bytes[I] < 0x80) {
            ++W;
            ++I;
            continue;
        }
        utf8proc_int32_t C = 0;
        const utf8proc_ssize_t N =
            utf8proc_iterate(Bytes + I, static_cast<utf8proc_ssize_t>(Utf8.size() - I), &C);
        if (N <= 0) {
            ++W;
            ++I;
            continue;
        }
        W += static_cast<std::size_t>(utf8proc_charwidth(C));
        I += static_cast<std::size_t>(N);
    }
    return W;
}

} // namespace LumivexIde
