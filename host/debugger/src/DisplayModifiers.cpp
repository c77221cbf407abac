/*
 * Cuts a display modifier such as ,X off an expression and turns it into a format.
 * SplitDisplayModifier runs first, and ParseDisplayModifier reads what it found after the comma.
 */
#include <Debugger/DisplayModifiers.h>

namespace Debugger {

TModifiedExpression SplitDisplayModifier(std::u16string_view Text) {
    auto AlNum = [](char16_t C) {
        return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
    };
    std::size_t I = Text.size();
    while (I > 0 && AlNum(Text[I - 1]))
        --I;
    // "X,F4" gives X and F4, while "A[1,2]" ends in a bracket and stays whole.
    if (I > 0 && Text[I - 1] == u',')
        return {Text.substr(0, I - 1), Text.substr(I)};
    return {Text, {}};
}

TDisplayFormat ParseDisplayModifier(std::u16string_view Modifier) {
    TDisplayFormat F;
    if (Modifier.empty())
        return F;
    char16_t Letter = Modifier[0] >= u'a' && Modifier[0] <= u'z'
                          ? static_cast<char16_t>(Modifier[0] - u'a' + u'A')
                          : Modifier[0];
    switch (Letter) {
    case u'X':
    case u'H':
        F.Radix = TDisplayFormat::TRadix::Hexadecimal;
        break;
    case u'D':
        F.Radix = TDisplayFormat::TRadix::Decimal;
        break;
    case u'C':
        F.AsCharacter = true;
        break;
    case u'S':
        F.AsString = true;
        break;
    case u'M':
        F.MemoryDump = true;
        break;
    case u'F': {
        int N = 0;
        // Reads up to three characters: F12 gives 12. A number outside 2 to 18 becomes 0, which
        // asks for no particular digits.
        for (std::size_t I = 1; I < Modifier.size() && I < 4; ++I)
            if (Modifier[I] >= u'0' && Modifier[I] <= u'9')
                N = N * 10 + (Modifier[I] - u'0');
        F.Digits = N >= 2 && N <= 18 ? N : 0;
        break;
    }
    default:
        break;
    }
    return F;
}

} // namespace Debugger
