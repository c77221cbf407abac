#pragma once
// Terminal columns of text, as utf8proc gives them from the Unicode data it was built
// with: wide and fullwidth characters take two columns, combining marks and
// zero-width characters none.

#include <cstddef>
#include <string_view>

namespace LumivexIde {

// 0, 1 or 2 for a code point; 1 for one that is no code point.
int CharWidth(char32_t C);
// The columns of UTF-8 text; a byte that starts no valid sequence takes one column.
std::size_t TextWidth(std::string_view Utf8);

} // namespace LumivexIde
