/*
 * Builds a copy of a text with the first or all matches of a pattern replaced, scanning from left
 * to right.
 */
#include <Rtl/SysUtils.h>

namespace Rtl {

namespace {

std::size_t FindText(std::u16string_view S, std::u16string_view Pattern, std::size_t From) {
    if (Pattern.size() > S.size())
        return std::u16string_view::npos;
    for (std::size_t I = From; I + Pattern.size() <= S.size(); ++I) {
        if (SameText(S.substr(I, Pattern.size()), Pattern))
            return I;
    }
    return std::u16string_view::npos;
}

} // namespace

std::u16string StringReplace(std::u16string_view S, std::u16string_view OldPattern,
                             std::u16string_view NewPattern, TReplaceFlags Flags) {
    // An empty pattern would match without moving P forward, and replacing all would never end.
    if (OldPattern.empty())
        return std::u16string(S);
    const bool IgnoreCase = HasFlag(Flags, TReplaceFlags::rfIgnoreCase);
    const bool All = HasFlag(Flags, TReplaceFlags::rfReplaceAll);
    std::u16string Out;
    Out.reserve(S.size());
    std::size_t P = 0;
    while (P <= S.size()) {
        std::size_t Hit = IgnoreCase ? FindText(S, OldPattern, P) : S.find(OldPattern, P);
        if (Hit == std::u16string_view::npos)
            break;
        Out.append(S.substr(P, Hit - P));
        Out.append(NewPattern);
        // Continues behind the match in the source, so inserted text is not searched again: "aaa"
        // with "aa" replaced by "b" gives "ba".
        P = Hit + OldPattern.size();
        if (!All)
            break;
    }
    Out.append(S.substr(P));
    return Out;
}

} // namespace Rtl
