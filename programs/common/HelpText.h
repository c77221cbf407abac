#pragma once
// Help texts that fit a terminal: a line longer than its room is broken at blanks,
// each further line indented as the text of the line's second column starts
// ("  popup EXPR      right-click ..."), or as the line itself is when it has none.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace Programs {

namespace Detail {

// Columns of UTF-8 text, a code point each: help texts hold no wide characters.
inline std::size_t Columns(std::string_view Text) {
    std::size_t N = 0;
    for (char C : Text)
        N += (static_cast<unsigned char>(C) & 0xC0) != 0x80 ? 1 : 0;
    return N;
}

// Where the text of the line starts: after a first column ("  word word") and two
// or more blanks, else after the leading blanks.
inline std::size_t HangingIndent(std::string_view Line) {
    const std::size_t Lead = Line.find_first_not_of(' ');
    if (Lead == std::string_view::npos)
        return 0;
    const std::size_t Gap = Line.find("  ", Lead);
    if (Lead > 0 && Gap != std::string_view::npos) {
        const std::size_t Text = Line.find_first_not_of(' ', Gap);
        if (Text != std::string_view::npos)
            return Text;
    }
    return Lead;
}

} // namespace Detail

inline std::string FitToColumns(std::string_view Text, std::size_t Width = 80) {
    std::string Out;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        std::string_view Line = Text.substr(0, End);
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        // A first column wider than half the room would leave too little for the text.
        const std::size_t Indent = std::min(Detail::HangingIndent(Line), Width / 2);
        std::string_view Rest = Line;
        bool First = true;
        for (;;) {
            const std::size_t Room = First ? Width : Width - Indent;
            if (Detail::Columns(Rest) <= Room) {
                Out.append(First ? "" : std::string(Indent, ' ')).append(Rest);
                break;
            }
            // The last blank within the room, past the indent of a first line; a word
            // longer than the room stays whole.
            std::size_t Cut = std::string_view::npos;
            std::size_t Col = 0;
            for (std::size_t I = 0; I < Rest.size() && Col <= Room; ++I) {
                if (Rest[I] == ' ' && (!First || I > Indent))
                    Cut = I;
                Col += (static_cast<unsigned char>(Rest[I]) & 0xC0) != 0x80 ? 1 : 0;
            }
            if (Cut == std::string_view::npos) {
                Out.append(First ? "" : std::string(Indent, ' ')).append(Rest);
                break;
            }
            Out.append(First ? "" : std::string(Indent, ' ')).append(Rest.substr(0, Cut));
            Out += '\n';
            Rest = Rest.substr(Cut);
            Rest.remove_prefix(std::min(Rest.find_first_not_of(' '), Rest.size()));
            First = false;
        }
        if (End != std::string_view::npos)
            Out += '\n';
    }
    return Out;
}

} // namespace Programs
