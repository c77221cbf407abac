#include <Ide/WatchTexts.h>

#include <Debugger/DisplayModifiers.h>

namespace Ide {

void TWatchTexts::SetText(const std::u16string& Expression, const std::u16string& Display) {
    FTexts[Expression] = Display;
}

std::u16string TWatchTexts::TextOf(std::u16string_view Expression) const {
    // A debugging session sets each watch's text, its modifier applied.
    auto It = FTexts.find(Expression);
    if (It != FTexts.end())
        return It->second;
    std::u16string_view Name = Debugger::SplitDisplayModifier(Expression).Expression;
    It = FTexts.find(Name);
    if (It != FTexts.end())
        return It->second;
    return std::u16string(u"E2003 Undeclared identifier: '").append(Name) + u"'";
}

} // namespace Ide
