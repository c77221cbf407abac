#include <Rtl/DateUtils.h>

#include <Rtl/SysUtils.h>

#include <charconv>
#include <chrono>
#include <cmath>

namespace Rtl {

namespace {

constexpr long long MSecsPerDay = 24LL * 60 * 60 * 1000;

void AppendNumber(std::u16string& Out, int Value, int MinDigits) {
    char16_t Buf[12];
    int N = 0;
    do {
        Buf[N++] = static_cast<char16_t>(u'0' + Value % 10);
        Value /= 10;
    } while (Value > 0);
    for (; MinDigits > N; --MinDigits)
        Out += u'0';
    while (N > 0)
        Out += Buf[--N];
}

// Whether the picture holds an am/pm, a/p or ampm element outside quoted text.
bool HasAmPm(std::u16string_view F) {
    for (std::size_t I = 0; I < F.size(); ++I) {
        char16_t C = F[I];
        if (C == u'\'' || C == u'"') {
            std::size_t Close = F.find(C, I + 1);
            if (Close == std::u16string_view::npos)
                return false;
            I = Close;
        } else if (AsciiUpper(C) == u'A') {
            auto Rest = F.substr(I);
            if (SameText(Rest.substr(0, 5), u"AM/PM") || SameText(Rest.substr(0, 3), u"A/P") ||
                SameText(Rest.substr(0, 4), u"AMPM"))
                return true;
        }
    }
    return false;
}

void FormatParts(std::u16string& Out, std::u16string_view F, const TDateTimeParts& T,
                 const TFormatSettings& Settings) {
    const bool TwelveHour = HasAmPm(F);
    const bool Pm = T.Hour >= 12;
    char16_t Last = 0; // the previous date or time element, for the minute rule of m
    std::size_t I = 0;
    while (I < F.size()) {
        const char16_t C = F[I];
        const char16_t U = AsciiUpper(C);
        switch (U) {
        case u'D':
        case u'M':
        case u'Y':
        case u'H':
        case u'N':
        case u'S':
        case u'Z': {
            std::size_t Start = I;
            while (I < F.size() && AsciiUpper(F[I]) == U)
                ++I;
            const int Count = static_cast<int>(I - Start);
            switch (U) {
            case u'D':
                if (Count <= 2)
                    AppendNumber(Out, T.Day, Count);
                else
                    Out += (Count == 3 ? Settings.ShortDayNames
                                       : Settings.LongDayNames)[T.DayOfWeek - 1];
                break;
            case u'M':
                if (Count <= 2 && Last == u'H')
                    AppendNumber(Out, T.Minute, Count);
                else if (Count <= 2)
                    AppendNumber(Out, T.Month, Count);
                else
                    Out += (Count == 3 ? Settings.ShortMonthNames
                                       : Settings.LongMonthNames)[T.Month - 1];
                break;
            case u'Y':
                if (Count <= 2)
                    AppendNumber(Out, T.Year % 100, 2);
                else
                    AppendNumber(Out, T.Year, 4);
                break;
            case u'H': {
                int H = T.Hour;
                if (TwelveHour) {
                    H %= 12;
                    if (H == 0)
                        H = 12;
                }
                AppendNumber(Out, H, Count == 1 ? 1 : 2);
                break;
            }
            case u'N':
                AppendNumber(Out, T.Minute, Count == 1 ? 1 : 2);
                break;
            case u'S':
                AppendNumber(Out, T.Second, Count == 1 ? 1 : 2);
                break;
            case u'Z':
                AppendNumber(Out, T.MilliSecond, Count == 1 ? 1 : 3);
                break;
            }
            Last = U;
            break;
        }
        case u'A': {
            auto Rest = F.substr(I);
            if (SameText(Rest.substr(0, 5), u"AM/PM")) {
                Out += Rest.substr(Pm ? 3 : 0, 2);
                I += 5;
            } else if (SameText(Rest.substr(0, 3), u"A/P")) {
                Out += Rest[Pm ? 2 : 0];
                I += 3;
            } else if (SameText(Rest.substr(0, 4), u"AMPM")) {
                Out += Pm ? Settings.TimePMString : Settings.TimeAMString;
                I += 4;
            } else {
                Out += C;
                ++I;
            }
            break;
        }
        case u'\'':
        case u'"': {
            std::size_t Close = F.find(C, I + 1);
            if (Close == std::u16string_view::npos)
                Close = F.size();
            Out += F.substr(I + 1, Close - I - 1);
            I = Close + 1;
            break;
        }
        case u'/':
            Out += Settings.DateSeparator;
            ++I;
            break;
        case u':':
            Out += Settings.TimeSeparator;
            ++I;
            break;
        default:
            Out += C;
            ++I;
            break;
        }
    }
}

[[noreturn]] void RaiseOutOfCalendar(TDateTime Value) {
    char Buf[32];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, Value);
    (void)Ec; // 32 characters hold any double
    throw EConvertError(u"Invalid date and time value " + AsciiToUtf16(std::string_view(Buf, End)) +
                        u": outside 1 January 0001 to 31 December 9999");
}

TDateTimeParts DecodeOrRaise(TDateTime Value) {
    TDateTimeParts Parts;
    if (!TryDecodeDateTime(Value, Parts))
        RaiseOutOfCalendar(Value);
    return Parts;
}

} // namespace

bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) {
    using namespace std::chrono;
    // The bounds keep the conversion to an integer defined; the exact range is
    // checked on the day after rounding.
    if (!std::isfinite(Value) || Value < MinDateTimeDay - 1 || Value > MaxDateTimeDay + 1)
        return false;
    const double Whole = std::trunc(Value);
    long long MSecs = std::llround(std::fabs(Value - Whole) * MSecsPerDay);
    long long DayNumber = static_cast<long long>(Whole);
    if (MSecs >= MSecsPerDay) {
        // Rounding reached midnight: that is the next calendar day, whatever the sign.
        MSecs -= MSecsPerDay;
        ++DayNumber;
    }
    if (DayNumber < MinDateTimeDay || DayNumber > MaxDateTimeDay)
        return false;

    constexpr sys_days Epoch = 1899y / December / 30;
    const sys_days Date = Epoch + days(DayNumber);
    const year_month_day Ymd(Date);
    Parts.Year = static_cast<int>(Ymd.year());
    Parts.Month = static_cast<int>(static_cast<unsigned>(Ymd.month()));
    Parts.Day = static_cast<int>(static_cast<unsigned>(Ymd.day()));
    Parts.DayOfWeek = static_cast<int>(weekday(Date).c_encoding()) + 1;
    const int Ms = static_cast<int>(MSecs);
    Parts.Hour = Ms / 3'600'000;
    Parts.Minute = Ms / 60'000 % 60;
    Parts.Second = Ms / 1000 % 60;
    Parts.MilliSecond = Ms % 1000;
    return true;
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value,
                              const TFormatSettings& Settings) {
    const TDateTimeParts Parts = DecodeOrRaise(Value);
    std::u16string Out;
    FormatParts(Out, Format, Parts, Settings);
    return Out;
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value) {
    return FormatDateTime(Format, Value, FormatSettings());
}

std::u16string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    const TDateTimeParts Parts = DecodeOrRaise(Value);
    std::u16string Out;
    Out.reserve(24);
    FormatParts(Out, Settings.ShortDateFormat, Parts, Settings);
    if (Parts.Hour != 0 || Parts.Minute != 0 || Parts.Second != 0) {
        Out += u' ';
        FormatParts(Out, Settings.LongTimeFormat, Parts, Settings);
    }
    return Out;
}

std::u16string DateTimeToStr(TDateTime Value) {
    return DateTimeToStr(Value, FormatSettings());
}

} // namespace Rtl
