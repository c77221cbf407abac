#pragma once
// Regional format settings, the process's current settings, and float parsing under
// them. The conversions of the debugger's display texts read the current settings.

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

// What a region writes numbers, dates and times with. A default-constructed value
// holds the United States English settings. Day names start with Sunday.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat = u"M/d/yyyy";
    std::u16string LongTimeFormat = u"h:mm:ss AMPM";
    std::u16string TimeAMString = u"AM";
    std::u16string TimePMString = u"PM";
    std::array<std::u16string, 12> ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                      u"May", u"Jun", u"Jul", u"Aug",
                                                      u"Sep", u"Oct", u"Nov", u"Dec"};
    std::array<std::u16string, 12> LongMonthNames = {
        u"January", u"February", u"March",     u"April",   u"May",      u"June",
        u"July",    u"August",   u"September", u"October", u"November", u"December"};
    std::array<std::u16string, 7> ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                   u"Thu", u"Fri", u"Sat"};
    std::array<std::u16string, 7> LongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};

    friend bool operator==(const TFormatSettings&, const TFormatSettings&) = default;
};

// The names of the built-in regional presets, "en-US" first.
const std::vector<std::u16string>& LocaleNames();

// Fills Settings from the preset that Name names and answers whether there is one.
// Names are matched with ASCII case ignored and "_" taken for "-"; an encoding or
// modifier suffix is ignored, so "de_DE.UTF-8" and "de-de" both name "de-DE".
bool TryGetLocaleFormatSettings(std::u16string_view Name, TFormatSettings& Settings);

// The process's default: the preset named by the first of LC_ALL, LC_TIME and LANG
// that is set and not empty, when it names one; otherwise en-US.
TFormatSettings GetDefaultFormatSettings();

// The process's current settings. They start as GetDefaultFormatSettings() on first
// use; like the platform's, they are read and changed on the main thread only.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& Value);

// Parses conventional decimal notation: optional blanks (spaces) around an optional
// sign, one or more digits, optionally the decimal separator and one or more digits,
// optionally E or e, an optional sign and one or more digits. Anything else fails,
// and so does a value beyond the range of a double; a value too small for a double
// reads as zero of its sign.
bool TryStrToFloat(std::u16string_view S, double& Value, const TFormatSettings& Settings);
bool TryStrToFloat(std::u16string_view S, double& Value);
// As TryStrToFloat, but raises EConvertError when S is no number.
double StrToFloat(std::u16string_view S, const TFormatSettings& Settings);
double StrToFloat(std::u16string_view S);

} // namespace Rtl

#pragma GCC visibility pop
