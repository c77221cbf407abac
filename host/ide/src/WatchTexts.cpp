/*
 * Caches the display text of each expression with the stop at which it was set. A text from an
 * earlier stop counts as stale but can still be read; Evaluate passes the stale expressions to the
 * evaluator in one batch.
 */
#include <Ide/WatchTexts.h>

#include <Debugger/DisplayModifiers.h>

#include <set>
#include <vector>

namespace Ide {

void TWatchTexts::SetText(const std::u16string& Expression, const std::u16string& Display) {
    auto& T = FTexts[Expression];
    T.Display = Display;
    T.Stop = FStop;
}

std::u16string TWatchTexts::TextOf(std::u16string_view Expression) const {
    // A debugging session sets each watch's text, its modifier applied.
    auto It = FTexts.find(Expression);
    if (It != FTexts.end())
        return It->second.Display;
    // Without a text for the full expression, one stored for the part before the modifier serves.
    std::u16string_view Name = Debugger::SplitDisplayModifier(Expression).Expression;
    It = FTexts.find(Name);
    if (It != FTexts.end())
        return It->second.Display;
    return std::u16string(u"E2003 Undeclared identifier: '").append(Name) + u"'";
}

bool TWatchTexts::StaleAtStop(std::u16string_view Expression) const {
    auto It = FTexts.find(Expression);
    // Looks up the exact expression only, so a text that TextOf finds by the shorter name does not
    // make it fresh.
    return It == FTexts.end() || It->second.Stop != FStop;
}

void TWatchTexts::Evaluate(std::span<const std::u16string> Expressions) {
    if (!FEvaluator)
        return;
    // Each once: two watches of one expression have one text.
    std::vector<std::u16string> Due;
    // The views refer to the caller's strings, not to those in Due, which move as it grows.
    std::set<std::u16string_view> Seen;
    for (const auto& E : Expressions)
        if (StaleAtStop(E) && Seen.insert(E).second)
            Due.push_back(E);
    if (!Due.empty())
        FEvaluator(Due);
}

} // namespace Ide
