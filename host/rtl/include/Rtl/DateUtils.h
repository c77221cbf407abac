#pragma once
// Date-and-time values and their formatting with the platform's format pictures.

#include <Rtl/FormatSettings.h>

#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

// Days since 30 December 1899; the whole part counts days (negative values count
// backwards) and the fraction, taken without its sign, is the time of day.
using TDateTime = double;

// The calendar's range: 1 January 0001 to 31 December 9999.
inline constexpr int MinDateTimeDay = -693593;
inline constexpr int MaxDateTimeDay = 2958465;

struct TDateTimeParts {
    int Year = 0;
    int Month = 0;     // 1 to 12
    int Day = 0;       // 1 to 31
    int DayOfWeek = 0; // 1 (Sunday) to 7 (Saturday)
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MilliSecond = 0;
};

// Splits Value into calendar date and time of day, the time rounded to the
// millisecond (a half to the even one); a time that rounds up to 24:00:00 is midnight
// of the next day. False for a value that is not finite or whose date, after that
// carry, lies outside the calendar's range.
bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts);

// Formats Value with a format picture (ASCII letter case ignored):
//   d dd ddd dddd      day without and with a leading zero, short and long day name
//   m mm mmm mmmm      month likewise, with month names; m or mm after h or hh (with
//                      only separators or literals between) is the minute instead
//   yy yyyy            two- and four-digit year
//   h hh n nn s ss     hour, minute, second without and with a leading zero; the hour
//                      is on the 12-hour clock when the picture has an am/pm element
//   z zzz              milliseconds without and with leading zeros
//   am/pm a/p          the designator in the letter case written in the picture
//   ampm               TimeAMString or TimePMString of the settings
//   / :                DateSeparator and TimeSeparator of the settings
//   '...' "..."        literal text
// Longer runs of a letter take the longest form above; every other character is
// copied. Raises EConvertError for a value that TryDecodeDateTime rejects.
std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value,
                              const TFormatSettings& Settings);
std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value);

// The short date, then a blank and the long time when the time of day (rounded to
// the millisecond) has a non-zero hour, minute or second. Raises EConvertError as
// FormatDateTime does.
std::u16string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);
std::u16string DateTimeToStr(TDateTime Value);

} // namespace Rtl

#pragma GCC visibility pop
