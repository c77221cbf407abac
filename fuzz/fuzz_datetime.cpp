// Fuzzes DebuggerStringToDateTime under each regional preset: no crash or sanitizer
// report, and the result is either the input or a date (and time) of the preset's
// pictures; a number inside the calendar always converts. Also runs arbitrary
// format pictures through FormatDateTime.

#include <Rtl/DateUtils.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <u_LumivexHandler.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

[[noreturn]] void Fail(const char* What, const std::u16string& Text, const std::u16string& R) {
    std::fprintf(stderr, "fuzz_datetime: %s\n  input:  %s\n  result: %s\n", What,
                 Rtl::Utf16ToUtf8(Text).c_str(), Rtl::Utf16ToUtf8(R).c_str());
    std::abort();
}

struct TShape {
    const char16_t* Locale;
    std::regex Pattern;  // over the UTF-8 result
    std::regex Midnight; // the time part that must never be shown
};

const std::array<TShape, 5>& Shapes() {
    static const std::string Day = "(0[1-9]|[12][0-9]|3[01])", Month = "(0[1-9]|1[0-2])";
    static const std::string Time24 = "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]";
    static const std::array<TShape, 5> Table = {
        TShape{u"en-US",
               std::regex("([1-9]|1[0-2])/([1-9]|[12][0-9]|3[01])/[0-9]{4}"
                          "( ([1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] (AM|PM))?"),
               std::regex(".* 12:00:00 AM")},
        TShape{u"en-GB", std::regex(Day + "/" + Month + "/[0-9]{4}( " + Time24 + ")?"),
               std::regex(".* 00:00:00")},
        TShape{u"de-DE", std::regex(Day + "\\." + Month + "\\.[0-9]{4}( " + Time24 + ")?"),
               std::regex(".* 00:00:00")},
        TShape{u"fr-FR", std::regex(Day + "/" + Month + "/[0-9]{4}( " + Time24 + ")?"),
               std::regex(".* 00:00:00")},
        TShape{u"ja-JP",
               std::regex("[0-9]{4}/" + Month + "/" + Day +
                          "( (1?[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])?"),
               std::regex(".* 0:00:00")},
    };
    return Table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    // The first byte picks the preset and the mode; the rest is the text, one
    // character per byte so that the fuzzer easily writes numbers.
    const TShape& Shape = Shapes()[Data[0] % Shapes().size()];
    const bool PictureMode = (Data[0] & 0x80) != 0;
    Rtl::TFormatSettings Settings;
    if (!Rtl::TryGetLocaleFormatSettings(Shape.Locale, Settings))
        std::abort();
    Rtl::SetFormatSettings(Settings);
    std::u16string Text(Data + 1, Data + Size);

    if (PictureMode) {
        // Any picture formats without fault; the values span the calendar.
        for (double V : {39448.75, -693593.0, 2958465.99998, -1.25})
            (void)Rtl::FormatDateTime(Text, V, Settings);
        return 0;
    }

    const std::u16string R = Lumivex::DebuggerStringToDateTime(Text);
    double Value = 0;
    Rtl::TDateTimeParts Parts;
    const bool Converts =
        Rtl::TryStrToFloat(Text, Value, Settings) && Rtl::TryDecodeDateTime(Value, Parts);
    if (!Converts) {
        if (R != Text)
            Fail("a text that is no date changed", Text, R);
        return 0;
    }
    const std::string Out = Rtl::Utf16ToUtf8(R);
    if (!std::regex_match(Out, Shape.Pattern))
        Fail("a result not of the pictures' shape", Text, R);
    if (std::regex_match(Out, Shape.Midnight))
        Fail("a time part for midnight", Text, R);
    return 0;
}
