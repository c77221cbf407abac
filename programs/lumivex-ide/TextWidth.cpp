#include "TextWidth.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace LumivexIde {

namespace {

struct TWidthRange {
    char32_t First;
    char32_t Last;
    std::uint8_t Columns;
};

constexpr TWidthRange WidthRanges[] = {
#include "CharWidthTable.inc"
};

static_assert(std::is_sorted(std::begin(WidthRanges), std::end(WidthRanges),
                             [](const TWidthRange& A, const TWidthRange& B) {
                                 return A.Last < B.First;
                             }));

// The code point that starts at S[I] and how many bytes it takes; none (0) for a
// byte that starts no valid sequence.
std::pair<char32_t, std::size_t> Decode(std::string_view S, std::size_t I) {
    auto B = static_cast<unsigned char>(S[I]);
    if (B < 0x80)
        return {B, 1};
    std::size_t N = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 0;
    if (N == 0 || B > 0xF4 || I + N > S.size())
        return {0, 0};
    char32_t C = B & (0x7F >> N);
    for (std::size_t K = 1; K < N; ++K) {
        auto Next = static_cast<unsigned char>(S[I + K]);
        if ((Next & 0xC0) != 0x80)
            return {0, 0};
        C = (C << 6) | (Next & 0x3F);
    }
    return {C, N};
}

} // namespace

int CharWidth(char32_t C) {
    auto It = std::upper_bound(std::begin(WidthRanges), std::end(WidthRanges), C,
                               [](char32_t V, const TWidthRange& R) { return V < R.First; });
    if (It == std::begin(WidthRanges) || C > std::prev(It)->Last)
        return 1;
    return std::prev(It)->Columns;
}

std::size_t TextWidth(std::string_view Utf8) {
    std::size_t W = 0;
    for (std::size_t I = 0; I < Utf8.size();) {
        auto [C, N] = Decode(Utf8, I);
        if (N == 0) {
            ++W;
            ++I;
            continue;
        }
        // ASCII and Latin, the common case, need no look-up.
        W += C < WidthRanges[0].First ? 1 : static_cast<std::size_t>(CharWidth(C));
        I += N;
    }
    return W;
}

} // namespace LumivexIde
