#pragma once
// How the scenario language writes text: TEXT with its escapes, and texts in messages
// and pictures written so that they can be typed back into a script.

#include <string>
#include <string_view>
#include <vector>

namespace Scenario {

// Resolves \r, \n, \t, \\ and \uXXXX; raises std::invalid_argument for any other
// backslash sequence.
std::u16string Unescape(std::u16string_view Text);
// The reverse, for messages and pictures: control characters (C1 too), backslashes and
// lone surrogates written as escapes, everything else as UTF-8.
std::string Escape(std::u16string_view Text);
// A message's text made safe for a terminal: control characters but the line break
// (C0, DEL and C1, which a terminal may obey: an escape sequence can retitle or clear
// it) as \r, \t or \uXXXX, bytes that are not UTF-8 as \xHH; everything else,
// backslashes included, as it is, so that a message quotes a line as it was typed.
std::string Printable(std::string_view Utf8);
// Escape in double quotes.
std::string Quote(std::u16string_view Text);
// Items joined with " | ".
std::string JoinList(const std::vector<std::u16string>& Items);

} // namespace Scenario
