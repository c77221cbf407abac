/*
 * Turns a date-time value, a count of days from 30 December 1899 with the time of day as its
 * fraction, into text laid out by a format picture. The value is first decoded into calendar
 * parts, and one outside the calendar raises an error before any text is made. The picture is read
 * into a list of elements, kept in a small cache for each thread, and FormatParts walks that list,
 * taking names and separators from the settings. Output collects in a TOut, whose destructor hands
 * over the last piece, so the result is complete only once that object is gone.
 */
#include <Rtl/DateUtils.h>

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Rtl {

namespace {

constexpr long long MSecsPerDay = 24LL * 60 * 60 * 1000;

// To the nearest whole number, a half to the even one, as the platform's Round does:
// a time exactly half a millisecond between two shows the even millisecond. X is
// from 0 to one day's milliseconds.
long long RoundHalfToEven(double X) {
    const double Floor = std::floor(X);
    const double Fraction = X - Floor; // exact: X is far below 2^52
    auto N = static_cast<long long>(Floor);
    // 2.5 stays 2 because 2 is even, while 3.5 goes up to 4.
    if (Fraction > 0.5 || (Fraction == 0.5 && N % 2 != 0))
        ++N;
    return N;
}

// Local, so that formatting does not call across the library's exported interface for
// every character.
constexpr char16_t Upper(char16_t C) {
    return C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C;
}

// Whether F continues at I with Word (upper-case ASCII), letter case ignored.
bool HasWordAt(std::u16string_view F, std::size_t I, std::u16string_view Word) {
    if (F.size() - I < Word.size())
        return false;
    for (std::size_t K = 0; K < Word.size(); ++K) {
        if (Upper(F[I + K]) != Word[K])
            return false;
    }
    return true;
}

// Collects the formatted text in a local buffer and hands it to the string in
// pieces: most results fit the buffer, and one append costs less than one per
// character.
class TOut {
public:
    explicit TOut(std::u16string& AStr) : FStr(AStr) {}
    TOut(const TOut&) = delete;
    TOut& operator=(const TOut&) = delete;
    ~TOut() { Flush(); }

    void Put(char16_t C) {
        if (FN == std::size(FBuf))
            Flush();
        FBuf[FN++] = C;
    }
    void Put(std::u16string_view S) {
        // Text that does not fit goes straight to the string, after a flush that keeps the
        // characters in order. This also handles text longer than the whole buffer.
        if (S.size() > std::size(FBuf) - FN) {
            Flush();
            FStr.append(S);
            return;
        }
        for (char16_t C : S)
            FBuf[FN++] = C;
    }
    // Value is 0 to 9999 and MinDigits at most 4, as every element of a date gives.
    void Number(int Value, int MinDigits) {
        // Four is the most characters one number can take, so after this the loop needs no check
        // of its own.
        if (std::size(FBuf) - FN < 4)
            Flush();
        const int Digits = Value >= 1000 ? 4 : Value >= 100 ? 3 : Value >= 10 ? 2 : 1;
        // MinDigits only pads and never cuts: 7 with two digits gives "07", 123 with one digit
        // gives "123".
        const int N = std::max(Digits, MinDigits);
        // Filled from the right, since the remainder yields the last digit first.
        for (int K = N - 1; K >= 0; --K) {
            FBuf[FN + static_cast<std::size_t>(K)] = static_cast<char16_t>(u'0' + Value % 10);
            Value /= 10;
        }
        FN += static_cast<std::size_t>(N);
    }
    // FN returns to zero, so a second flush appends nothing and the destructor may follow an
    // explicit one.
    void Flush() {
        FStr.append(FBuf, FN);
        FN = 0;
    }

private:
    std::u16string& FStr;
    char16_t FBuf[64];
    std::size_t FN = 0;
};

// Whether the picture holds an am/pm, a/p or ampm element outside quoted text.
bool HasAmPm(std::u16string_view F) {
    for (std::size_t I = 0; I < F.size(); ++I) {
        char16_t C = F[I];
        if (C == u'\'' || C == u'"') {
            std::size_t Close = F.find(C, I + 1);
            // An unclosed quote makes the rest of the picture plain text, so no marker can follow.
            if (Close == std::u16string_view::npos)
                return false;
            I = Close;
        } else if (Upper(C) == u'A') {
            if (HasWordAt(F, I, u"AM/PM") || HasWordAt(F, I, u"A/P") || HasWordAt(F, I, u"AMPM"))
                return true;
        }
    }
    return false;
}

// A format picture read once into its elements; the conversions format with the
// same two pictures over and over, so the reading is cached.
enum class TElementKind : std::uint8_t {
    Text,
    DateSeparator,
    TimeSeparator,
    Day,
    ShortDayName,
    LongDayName,
    Month,
    ShortMonthName,
    LongMonthName,
    Year2,
    Year4,
    Hour,
    Minute,
    Second,
    MilliSecond,
    AmPmAsWritten, // Text holds the AM form, then the PM form
    AmPmOfSettings,
};

struct TElement {
    TElementKind Kind;
    // The least number of digits for a numeric element; for AmPmAsWritten, the length of each of
    // the two forms held in Text.
    int Digits = 0;
    std::u16string Text;
};

// Format is the key the cache compares, and TwelveHour applies to every hour element of the
// picture.
struct TPicture {
    std::u16string Format;
    std::vector<TElement> Elements;
    bool TwelveHour = false;
};

// Letters are read in runs, so the length of a run picks the form: "d" and "dd" give the day
// number, "ddd" the short name and anything longer the long name. Characters without a meaning of
// their own become text, so no picture is rejected.
TPicture ReadPicture(std::u16string_view F) {
    TPicture Pic;
    Pic.Format = F;
    Pic.TwelveHour = HasAmPm(F);
    // Neighbouring pieces of text are joined, so a stretch of plain characters becomes one element
    // and one Put.
    auto Add = [&](TElementKind Kind, int Digits = 0, std::u16string_view Text = {}) {
        if (Kind == TElementKind::Text && !Pic.Elements.empty() &&
            Pic.Elements.back().Kind == TElementKind::Text)
            Pic.Elements.back().Text += Text;
        else
            Pic.Elements.push_back(TElement{Kind, Digits, std::u16string(Text)});
    };
    char16_t Last = 0; // the previous date or time element, for the minute rule of m
    std::size_t I = 0;
    while (I < F.size()) {
        const char16_t C = F[I];
        const char16_t U = Upper(C);
        switch (U) {
        case u'D':
        case u'M':
        case u'Y':
        case u'H':
        case u'N':
        case u'S':
        case u'Z': {
            std::size_t Start = I;
            while (I < F.size() && Upper(F[I]) == U)
                ++I;
            const int Count = static_cast<int>(I - Start);
            switch (U) {
            case u'D':
                if (Count <= 2)
                    Add(TElementKind::Day, Count);
                else
                    Add(Count == 3 ? TElementKind::ShortDayName : TElementKind::LongDayName);
                break;
            case u'M':
                if (Count <= 2)
                    Add(Last == u'H' ? TElementKind::Minute : TElementKind::Month, Count);
                else
                    Add(Count == 3 ? TElementKind::ShortMonthName : TElementKind::LongMonthName);
                break;
            case u'Y':
                // There are only two widths for a year: "y" and "yy" give two digits, "yyy" and
                // longer runs give four.
                Add(Count <= 2 ? TElementKind::Year2 : TElementKind::Year4);
                break;
            case u'H':
                Add(TElementKind::Hour, Count == 1 ? 1 : 2);
                break;
            case u'N':
                Add(TElementKind::Minute, Count == 1 ? 1 : 2);
                break;
            case u'S':
                Add(TElementKind::Second, Count == 1 ? 1 : 2);
                break;
            case u'Z':
                // Two letters already give the full three digits: 7 shows as "7" for "z" and as
                // "007" for "zz" or "zzz".
                Add(TElementKind::MilliSecond, Count == 1 ? 1 : 3);
                break;
            }
            Last = U;
            break;
        }
        case u'A':
            if (HasWordAt(F, I, u"AM/PM")) {
                // The letters are copied from the picture, so their case is kept: "am/pm" is
                // stored as "ampm" with a width of 2.
                Add(TElementKind::AmPmAsWritten, 2,
                    std::u16string(F.substr(I, 2)) + std::u16string(F.substr(I + 3, 2)));
                I += 5;
            } else if (HasWordAt(F, I, u"A/P")) {
                Add(TElementKind::AmPmAsWritten, 1,
                    std::u16string(1, F[I]) + std::u16string(1, F[I + 2]));
                I += 3;
            } else if (HasWordAt(F, I, u"AMPM")) {
                Add(TElementKind::AmPmOfSettings);
                I += 4;
            } else {
                // An A that starts none of the markers is ordinary text.
                Add(TElementKind::Text, 0, F.substr(I, 1));
                ++I;
            }
            break;
        case u'\'':
        case u'"': {
            // The search is for C itself, so only the same kind of quote closes the text and the
            // other kind may stand inside it.
            std::size_t Close = F.find(C, I + 1);
            if (Close == std::u16string_view::npos)
                Close = F.size();
            Add(TElementKind::Text, 0, F.substr(I + 1, Close - I - 1));
            // Without a closing quote this is one past the end of F, which still ends the loop.
            I = Close + 1;
            break;
        }
        case u'/':
            Add(TElementKind::DateSeparator);
            ++I;
            break;
        case u':':
            Add(TElementKind::TimeSeparator);
            ++I;
            break;
        default:
            Add(TElementKind::Text, 0, F.substr(I, 1));
            ++I;
            break;
        }
    }
    return Pic;
}

// The slots are reused in turn and belong to the calling thread, so no lock is needed. The
// returned reference holds until the fourth later miss on that thread overwrites its slot; use it
// at once and do not store it.
const TPicture& CachedPicture(std::u16string_view F) {
    thread_local TPicture Cache[4];
    thread_local std::size_t NextSlot = 0;
    for (const TPicture& P : Cache) {
        // An unused slot has an empty Format and no elements, which is also the right reading of
        // an empty picture, so it may answer for one.
        if (P.Format == F && (!P.Elements.empty() || F.empty()))
            return P;
    }
    TPicture& Slot = Cache[NextSlot];
    NextSlot = (NextSlot + 1) % std::size(Cache);
    Slot = ReadPicture(F);
    return Slot;
}

// T must come from a successful decode: the month and the day of the week start at 1 and index the
// name tables without a check.
void FormatParts(TOut& Out, std::u16string_view F, const TDateTimeParts& T,
                 const TFormatSettings& Settings) {
    const TPicture& Pic = CachedPicture(F);
    // Noon counts as PM and midnight as AM.
    const bool Pm = T.Hour >= 12;
    for (const TElement& E : Pic.Elements) {
        switch (E.Kind) {
        case TElementKind::Text:
            Out.Put(E.Text);
            break;
        case TElementKind::DateSeparator:
            Out.Put(Settings.DateSeparator);
            break;
        case TElementKind::TimeSeparator:
            Out.Put(Settings.TimeSeparator);
            break;
        case TElementKind::Day:
            Out.Number(T.Day, E.Digits);
            break;
        case TElementKind::ShortDayName:
            Out.Put(Settings.ShortDayNames[T.DayOfWeek - 1]);
            break;
        case TElementKind::LongDayName:
            Out.Put(Settings.LongDayNames[T.DayOfWeek - 1]);
            break;
        case TElementKind::Month:
            Out.Number(T.Month, E.Digits);
            break;
        case TElementKind::ShortMonthName:
            Out.Put(Settings.ShortMonthNames[T.Month - 1]);
            break;
        case TElementKind::LongMonthName:
            Out.Put(Settings.LongMonthNames[T.Month - 1]);
            break;
        case TElementKind::Year2:
            Out.Number(T.Year % 100, 2);
            break;
        case TElementKind::Year4:
            Out.Number(T.Year, 4);
            break;
        case TElementKind::Hour: {
            int H = T.Hour;
            if (Pic.TwelveHour) {
                // On the twelve-hour clock 13 becomes 1, while both 0 and 12 leave a remainder of
                // 0 and show as 12.
                H %= 12;
                if (H == 0)
                    H = 12;
            }
            Out.Number(H, E.Digits);
            break;
        }
        case TElementKind::Minute:
            Out.Number(T.Minute, E.Digits);
            break;
        case TElementKind::Second:
            Out.Number(T.Second, E.Digits);
            break;
        case TElementKind::MilliSecond:
            Out.Number(T.MilliSecond, E.Digits);
            break;
        case TElementKind::AmPmAsWritten:
            // With "ampm" and a width of 2, the morning takes the two characters from 0 and the
            // afternoon the two from 2.
            Out.Put(std::u16string_view(E.Text).substr(Pm ? E.Digits : 0, E.Digits));
            break;
        case TElementKind::AmPmOfSettings:
            Out.Put(Pm ? Settings.TimePMString : Settings.TimeAMString);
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

// Parts is written only after the last range check, so a false answer leaves it as it was.
bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) {
    using namespace std::chrono;
    // The bounds keep the conversion to an integer defined; the exact range is
    // checked on the day after rounding, at both ends: the day before the first one
    // can still carry into it.
    if (!std::isfinite(Value) || Value <= MinDateTimeDay - 2 || Value > MaxDateTimeDay + 1)
        return false;
    const double Whole = std::trunc(Value);
    // The fraction counts forward from midnight whatever the sign of the value: -1.25 is day -1,
    // 29 December 1899, at 06:00, and both 0.25 and -0.25 mean 06:00 on 30 December 1899.
    long long MSecs = RoundHalfToEven(std::fabs(Value - Whole) * MSecsPerDay);
    long long DayNumber = static_cast<long long>(Whole);
    if (MSecs >= MSecsPerDay) {
        // Rounding reached midnight: that is the next calendar day, whatever the sign.
        MSecs -= MSecsPerDay;
        // For -1.9999999999 the whole part is -1 and the time rounds to a full day, so the result
        // is day 0 at 00:00.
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
    // The library counts from 0 for Sunday, so Sunday becomes 1 and Saturday 7. Day 0, 30 December
    // 1899, was a Saturday and gives 7.
    Parts.DayOfWeek = static_cast<int>(weekday(Date).c_encoding()) + 1;
    const int Ms = static_cast<int>(MSecs);
    // As an example, 45,296,789 milliseconds split into 12 hours, 34 minutes, 56 seconds and 789
    // milliseconds.
    Parts.Hour = Ms / 3'600'000;
    Parts.Minute = Ms / 60'000 % 60;
    Parts.Second = Ms / 1000 % 60;
    Parts.MilliSecond = Ms % 1000;
    return true;
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value,
                              const TFormatSettings& Settings) {
    const TDateTimeParts Parts = DecodeOrRaise(Value);
    std::u16string Result;
    {
        // The inner block ends the life of Out before the return, so its buffered tail reaches
        // Result in time.
        TOut Out(Result);
        FormatParts(Out, Format, Parts, Settings);
    }
    return Result;
}

std::u16string FormatDateTime(std::u16string_view Format, TDateTime Value) {
    return FormatDateTime(Format, Value, FormatSettings());
}

std::u16string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    const TDateTimeParts Parts = DecodeOrRaise(Value);
    std::u16string Result;
    {
        TOut Out(Result);
        FormatParts(Out, Settings.ShortDateFormat, Parts, Settings);
        // The time is left out at midnight, and milliseconds alone do not bring it back. The test
        // uses the decoded parts and not the fraction of Value, so a value that rounds up to
        // midnight shows just the next day's date.
        if (Parts.Hour != 0 || Parts.Minute != 0 || Parts.Second != 0) {
            Out.Put(u' ');
            FormatParts(Out, Settings.LongTimeFormat, Parts, Settings);
        }
    }
    return Result;
}

std::u16string DateTimeToStr(TDateTime Value) {
    return DateTimeToStr(Value, FormatSettings());
}

} // namespace Rtl
