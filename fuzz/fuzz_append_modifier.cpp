// Fuzzes AppendModifierText, the scan behind the Modifiers menu: no crash or sanitizer
// report; the result is the expression unchanged, then a comma exactly when the scan
// back over letters and digits did not stop at one, then the letter.

#include <Rtl/SysUtils.h>
#include <u_LumivexModifyFormHandler.h>

#include "FuzzInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* What, const std::u16string& Expression,
                       const std::u16string& R) {
    std::fprintf(stderr, "fuzz_append_modifier: %s\n  expression: %s\n  result:     %s\n", What,
                 Rtl::Utf16ToUtf8(Expression).c_str(), Rtl::Utf16ToUtf8(R).c_str());
    std::abort();
}

// Counted from the front, unlike the scan itself: the group of letters and digits
// that ends the text starts after the last character of any other kind.
bool EndsInModifierGroup(const std::u16string& Text) {
    std::size_t LastOther = std::u16string::npos;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        const bool Modifier =
            (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
        if (!Modifier)
            LastOther = I;
    }
    return LastOther != std::u16string::npos && Text[LastOther] == u',';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    // The first byte is the letter, any byte at all; the menu only uses eight of them.
    const char Letter = static_cast<char>(Data[0]);
    ++Data;
    --Size;
    // The rest is the expression; read byte by byte, it easily holds commas.
    const std::u16string Expression = FuzzText(Data, Size);

    const std::u16string R = Lumivex::AppendModifierText(Expression, Letter);

    const auto LetterUnit = static_cast<char16_t>(static_cast<unsigned char>(Letter));
    if (!R.starts_with(Expression))
        Fail("the result does not start with the expression", Expression, R);
    if (R.empty() || R.back() != LetterUnit)
        Fail("the result does not end in the letter", Expression, R);
    const std::u16string Added = R.substr(Expression.size());
    const std::u16string Expected = EndsInModifierGroup(Expression)
                                        ? std::u16string(1, LetterUnit)
                                        : u"," + std::u16string(1, LetterUnit);
    if (Added != Expected)
        Fail(Added.size() == 2 ? "a comma added after an existing modifier group"
                               : "no comma added where no modifier group ends the text",
             Expression, R);
    return 0;
}
