// The run-time routines beneath the conversions: regional presets and defaults, float
// parsing, date-and-time pictures, string replacement.

#include <Rtl/DateUtils.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

using namespace Rtl;

namespace {

// Fetches a preset by name for the tests. It uses EXPECT because GoogleTest's ASSERT macros return
// without a value and so do not compile in a function that returns one. For an unknown name the
// test is marked as failed but goes on with the settings S had when it was constructed.
TFormatSettings Locale(std::u16string_view Name) {
    TFormatSettings S;
    EXPECT_TRUE(TryGetLocaleFormatSettings(Name, S)) << Utf16ToUtf8(Name);
    return S;
}

// --- Presets -----------------------------------------------------------------------

struct TPresetCase {
    // Written without the hyphen ("enUS"), because it becomes part of a test name, where a hyphen
    // is not accepted.
    const char* Name;
    std::u16string Locale;
    char16_t DecimalSeparator;
    std::u16string ShortDateFormat;
    std::u16string LongTimeFormat;
    std::u16string Evening;   // 39448.75, 1 January 2008 18:00
    std::u16string Morning;   // 39449.3125, 2 January 2008 07:30
    std::u16string LongNames; // "dddd d mmmm, ddd mmm" of the morning
    friend void PrintTo(const TPresetCase& C, std::ostream* OS) { *OS << C.Name; }
};

// Each parameter is one region; the body checks the stored settings first and then what they
// produce.
class Presets : public testing::TestWithParam<TPresetCase> {};

TEST_P(Presets, HoldTheirRegionsPictures) {
    const auto& C = GetParam();
    // Fetched through the lookup by name, so a preset that is stored but cannot be found fails
    // here as well.
    TFormatSettings S = Locale(C.Locale);
    EXPECT_EQ(S.DecimalSeparator, C.DecimalSeparator);
    EXPECT_EQ(S.ShortDateFormat, C.ShortDateFormat);
    EXPECT_EQ(S.LongTimeFormat, C.LongTimeFormat);
    // The stored pictures are also put to use, which catches a picture that reads correctly but
    // formats wrongly, for example through a wrong separator or designator.
    EXPECT_EQ(DateTimeToStr(39448.75, S), C.Evening);
    EXPECT_EQ(DateTimeToStr(39449.3125, S), C.Morning);
    // One picture draws on the long and short names of both days and months, so a slip in any of
    // the four lists can show.
    EXPECT_EQ(FormatDateTime(u"dddd d mmmm, ddd mmm", 39449.3125, S), C.LongNames);
}

// The evening date is 1 January, where day and month look alike; the morning, 2 January, tells
// their order apart: 1/2 in en-US, 02/01 in en-GB. The morning hour separates h from hh, 7:30:00
// for ja-JP against 07:30:00 for de-DE. 39449.3125 is 7.5 hours into its day, as 0.3125 times 24
// is 7.5. The mm in these pictures gives minutes because it follows an hour.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, Presets,
    testing::Values(
        TPresetCase{"enUS", u"en-US", u'.', u"M/d/yyyy", u"h:mm:ss AMPM", u"1/1/2008 6:00:00 PM",
                    u"1/2/2008 7:30:00 AM", u"Wednesday 2 January, Wed Jan"},
        TPresetCase{"enGB", u"en-GB", u'.', u"dd/MM/yyyy", u"hh:mm:ss", u"01/01/2008 18:00:00",
                    u"02/01/2008 07:30:00", u"Wednesday 2 January, Wed Jan"},
        TPresetCase{"deDE", u"de-DE", u',', u"dd.MM.yyyy", u"hh:mm:ss", u"01.01.2008 18:00:00",
                    u"02.01.2008 07:30:00", u"Mittwoch 2 Januar, Mi Jan"},
        TPresetCase{"frFR", u"fr-FR", u',', u"dd/MM/yyyy", u"hh:mm:ss", u"01/01/2008 18:00:00",
                    u"02/01/2008 07:30:00", u"mercredi 2 janvier, mer. janv."},
        TPresetCase{"jaJP", u"ja-JP", u'.', u"yyyy/MM/dd", u"h:mm:ss", u"2008/01/01 18:00:00",
                    u"2008/01/02 7:30:00", u"水曜日 2 1月, 水 1月"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A plain test next to the parameterised ones; it runs once. Other tests rely on it: they
// construct TFormatSettings without a name and expect United States results. A preset added or
// removed changes the count here.
TEST(Presets, DefaultConstructedIsUnitedStatesEnglish) {
    EXPECT_EQ(TFormatSettings{}, Locale(u"en-US"));
    EXPECT_EQ(LocaleNames().front(), u"en-US");
    EXPECT_EQ(LocaleNames().size(), 5u);
}

// A name as a user or the environment might write it, and the preset it should lead to.
struct TNameCase {
    const char* Name;
    std::u16string Text;
    std::optional<std::u16string> Preset; // nullopt: names none
    friend void PrintTo(const TNameCase& C, std::ostream* OS) { *OS << C.Name; }
};

class LocaleNaming : public testing::TestWithParam<TNameCase> {};

TEST_P(LocaleNaming, FindsThePresetOrNone) {
    const auto& C = GetParam();
    TFormatSettings S;
    // A marker that no preset uses, to show whether a failed lookup left the settings alone.
    S.ShortDateFormat = u"untouched";
    bool Found = TryGetLocaleFormatSettings(C.Text, S);
    // Has to be an ASSERT: were the name found while none is expected, going on would read an
    // empty optional below.
    ASSERT_EQ(Found, C.Preset.has_value());
    if (Found)
        EXPECT_EQ(S, Locale(*C.Preset));
    else
        EXPECT_EQ(S.ShortDateFormat, u"untouched");
}

// The POSIX underscore counts as a hyphen, a codeset after the dot and a modifier after the @ are
// ignored, and so is case: de_DE.UTF-8 and de_DE@euro both give de-DE. A language alone is not
// completed to a region, so "de" finds nothing.
INSTANTIATE_TEST_SUITE_P(Names, LocaleNaming,
                         testing::Values(TNameCase{"Exact", u"fr-FR", u"fr-FR"},
                                         TNameCase{"PosixWithCodeset", u"de_DE.UTF-8", u"de-DE"},
                                         TNameCase{"PosixWithModifier", u"de_DE@euro", u"de-DE"},
                                         TNameCase{"CaseIgnored", u"EN-gb", u"en-GB"},
                                         TNameCase{"LanguageOnly", u"de", std::nullopt},
                                         TNameCase{"CLocale", u"C.UTF-8", std::nullopt},
                                         TNameCase{"Posix", u"POSIX", std::nullopt},
                                         TNameCase{"Unknown", u"xx-YY", std::nullopt},
                                         TNameCase{"Empty", u"", std::nullopt}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The process default. Each test runs in its own process, so the environment may be
// changed freely; the fixture still puts it back.
struct TEnvCase {
    const char* Name;
    // For this variable and the two after it, a null pointer means unset, which is a different
    // case from the empty string.
    const char* LcAll;
    const char* LcTime;
    const char* Lang;
    std::u16string Preset;
    friend void PrintTo(const TEnvCase& C, std::ostream* OS) { *OS << C.Name; }
};

// Saves the three variables before each test and restores them afterwards, so the test body may
// overwrite them without cleaning up.
class DefaultFromEnvironment : public testing::TestWithParam<TEnvCase> {
protected:
    void SetUp() override {
        for (const char* Var : Vars) {
            const char* V = std::getenv(Var);
            // The optional keeps "unset" apart from "set but empty". The value is copied into a
            // string because the pointer from getenv may become invalid once setenv or unsetenv
            // runs.
            FSaved.push_back(V ? std::optional<std::string>(V) : std::nullopt);
        }
    }
    // Runs even if the body failed, so the variables are restored in that case too. It relies on
    // FSaved having one entry for each of Vars, in the same order, as SetUp leaves it.
    void TearDown() override {
        for (std::size_t I = 0; I < std::size(Vars); ++I)
            Set(Vars[I], FSaved[I] ? FSaved[I]->c_str() : nullptr);
    }
    // A null value removes the variable. The last argument of setenv asks to overwrite; with 0 a
    // value that is already there would stay and the case would test the wrong environment.
    static void Set(const char* Var, const char* Value) {
        if (Value)
            setenv(Var, Value, 1);
        else
            unsetenv(Var);
    }
    // SetUp and TearDown both walk this list, so a variable that a test changes must be added here
    // to be restored.
    static constexpr const char* Vars[] = {"LC_ALL", "LC_TIME", "LANG"};

private:
    std::vector<std::optional<std::string>> FSaved;
};

TEST_P(DefaultFromEnvironment, TakesTheFirstVariableSet) {
    const auto& C = GetParam();
    // All three variables are set or removed in each case, so nothing from the machine that runs
    // the tests can influence the result.
    Set("LC_ALL", C.LcAll);
    Set("LC_TIME", C.LcTime);
    Set("LANG", C.Lang);
    EXPECT_EQ(GetDefaultFormatSettings(), Locale(C.Preset));
}

// The first variable that is set and not empty decides, in the order LC_ALL, LC_TIME, LANG. An
// empty LC_ALL is passed over, so LANG gives en-GB. "C.UTF-8" in LC_ALL is not passed over: it
// names no preset, the search ends there, and the result is en-US although LANG names a German
// one.
INSTANTIATE_TEST_SUITE_P(
    Variables, DefaultFromEnvironment,
    testing::Values(
        TEnvCase{"NoneSet", nullptr, nullptr, nullptr, u"en-US"},
        TEnvCase{"Lang", nullptr, nullptr, "de_DE.UTF-8", u"de-DE"},
        TEnvCase{"LcTimeBeforeLang", nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", u"fr-FR"},
        TEnvCase{"LcAllBeforeAll", "ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", u"ja-JP"},
        TEnvCase{"EmptyIsUnset", "", nullptr, "en_GB.UTF-8", u"en-GB"},
        TEnvCase{"FirstSetDecidesEvenIfNoPreset", "C.UTF-8", nullptr, "de_DE.UTF-8", u"en-US"},
        TEnvCase{"UnknownGivesUs", nullptr, nullptr, "xx_YY.UTF-8", u"en-US"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- Float parsing -----------------------------------------------------------------

struct TFloatCase {
    const char* Name;
    std::u16string Text;
    std::optional<double> Value; // nullopt: rejected
    // Has a default so that only the cases about the comma need to state it.
    char16_t DecimalSeparator = u'.';
    friend void PrintTo(const TFloatCase& C, std::ostream* OS) { *OS << C.Name; }
};

// Accepted and rejected texts share this fixture; whether Value is present decides which half of
// the test applies.
class FloatParsing : public testing::TestWithParam<TFloatCase> {};

TEST_P(FloatParsing, AcceptsOnlyConventionalNotation) {
    const auto& C = GetParam();
    TFormatSettings S;
    S.DecimalSeparator = C.DecimalSeparator;
    // A marker that none of the texts stands for, so a value written by a failed parse shows up.
    double V = -12345;
    bool Ok = TryStrToFloat(C.Text, V, S);
    // Stops the test on a mismatch, because the next lines read the optional and may do so only
    // when it has a value.
    ASSERT_EQ(Ok, C.Value.has_value()) << Utf16ToUtf8(C.Text);
    if (Ok) {
        // Exact comparison is intended: the parser must give the very double that the compiler
        // gives for the same number.
        EXPECT_EQ(V, *C.Value);
        // -0.0 and 0.0 compare equal, so the sign needs a check of its own; UnderflowKeepsSign and
        // NegativeZero depend on it.
        EXPECT_EQ(std::signbit(V), std::signbit(*C.Value));
    } else {
        EXPECT_EQ(V, -12345) << "a failed parse leaves the value alone";
    }
}

// The largest finite double, which its 17-digit decimal form in the table below must reach exactly
// without being taken for an overflow.
constexpr double Max = std::numeric_limits<double>::max();

// A number too small for a double is accepted as zero and keeps its sign. 0.000001E-320 is 1E-326,
// under half of the smallest double, so it becomes 0 as well. The exponent with twenty nines does
// not fit a 64-bit integer, so a parser that stores it in one has to guard against overflow and
// still return zero.
INSTANTIATE_TEST_SUITE_P(
    Accepted, FloatParsing,
    testing::Values(TFloatCase{"Zero", u"0", 0.0}, TFloatCase{"Fraction", u"39448.75", 39448.75},
                    TFloatCase{"Negative", u"-1.25", -1.25}, TFloatCase{"PlusSign", u"+2", 2.0},
                    TFloatCase{"Blanks", u"  7  ", 7.0}, TFloatCase{"LeadingZeros", u"007.50", 7.5},
                    TFloatCase{"Exponent", u"1e3", 1000.0},
                    TFloatCase{"ExponentSigned", u"1E+3", 1000.0},
                    TFloatCase{"ExponentNegative", u"2.5e-1", 0.25},
                    TFloatCase{"LargestDouble", u"1.7976931348623157E308", Max},
                    TFloatCase{"UnderflowIsZero", u"1E-400", 0.0},
                    TFloatCase{"UnderflowKeepsSign", u"-1E-400", -0.0},
                    TFloatCase{"ManyDigitsUnderflow", u"0.000001E-320", 0.0},
                    TFloatCase{"HugeNegativeExponent", u"5E-99999999999999999999", 0.0},
                    TFloatCase{"NegativeZero", u"-0", -0.0},
                    TFloatCase{"CommaSeparator", u"39448,75", 39448.75, u','}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Overflow is refused, unlike underflow, and it is the whole value that counts: a 1 with 21 zeros
// times 1E300 is 1E321, past the limit of about 1.8E308, though the exponent alone would fit.
// Digits are required on both sides of the separator, and the entire text must be used up, so "1f"
// fails at the f. Only the ordinary space counts as a blank at the ends. "inf", "nan" and
// hexadecimal are refused, although strtod takes them.
INSTANTIATE_TEST_SUITE_P(
    Rejected, FloatParsing,
    testing::Values(TFloatCase{"Empty", u"", std::nullopt},
                    TFloatCase{"Blank", u"   ", std::nullopt},
                    TFloatCase{"SignAlone", u"-", std::nullopt},
                    TFloatCase{"NoIntegerDigits", u".5", std::nullopt},
                    TFloatCase{"NoFractionDigits", u"5.", std::nullopt},
                    TFloatCase{"SeparatorOfOtherRegion", u"1,5", std::nullopt},
                    TFloatCase{"PointWhereCommaIsTheSeparator", u"1.5", std::nullopt, u','},
                    TFloatCase{"ThousandsSeparator", u"1,000.5", std::nullopt},
                    TFloatCase{"BlankInside", u"1 000", std::nullopt},
                    TFloatCase{"Hexadecimal", u"0x10", std::nullopt},
                    TFloatCase{"Quoted", u"'1'", std::nullopt},
                    TFloatCase{"ExponentWithoutDigits", u"1e", std::nullopt},
                    TFloatCase{"ExponentSignOnly", u"1e+", std::nullopt},
                    TFloatCase{"ExponentAlone", u"E5", std::nullopt},
                    TFloatCase{"FractionalExponent", u"1E5.5", std::nullopt},
                    TFloatCase{"TwoSeparators", u"1.5.5", std::nullopt},
                    TFloatCase{"TwoSigns", u"+-1", std::nullopt},
                    TFloatCase{"Overflow", u"1E309", std::nullopt},
                    TFloatCase{"NegativeOverflow", u"-1E309", std::nullopt},
                    TFloatCase{"ManyDigitsOverflow", u"1000000000000000000000E300", std::nullopt},
                    TFloatCase{"Infinity", u"inf", std::nullopt},
                    TFloatCase{"NaN", u"nan", std::nullopt},
                    TFloatCase{"TypeSuffix", u"1f", std::nullopt},
                    TFloatCase{"TabIsNoBlank", u"\t1", std::nullopt},
                    TFloatCase{"NoBreakSpaceIsNoBlank", u"1\u00A0", std::nullopt},
                    TFloatCase{"FullWidthDigit", u"\uFF11", std::nullopt}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The raising variant must follow the same settings: with a point as separator, "2.5" passes and
// "2,5" raises.
TEST(FloatParsing, StrToFloatRaisesForNoNumber) {
    TFormatSettings S;
    EXPECT_EQ(StrToFloat(u"2.5", S), 2.5);
    EXPECT_THROW(StrToFloat(u"2,5", S), EConvertError);
}

// --- Date-and-time pictures --------------------------------------------------------

// Wednesday 2 January 2008, 07:05:09.045 and 19:05:09.045.
constexpr double Morning = 39449 + (((7 * 60 + 5) * 60 + 9) * 1000 + 45) / 86400000.0;
// Half a day is 43,200,000 ms; added to the 25,509,045 ms of Morning it makes 68,709,045, which is
// 19:05:09.045. On a 12-hour clock both constants show the same digits, so only the designator
// tells them apart.
constexpr double Evening = Morning + 0.5;

struct TPictureCase {
    const char* Name;
    std::u16string Format;
    std::u16string Expected;
    // Most cases concern the picture and not the moment, so they leave this out and get Morning.
    double Value = Morning;
    friend void PrintTo(const TPictureCase& C, std::ostream* OS) { *OS << C.Name; }
};

// Several tables below run through this one fixture, each for one group of rules.
class Pictures : public testing::TestWithParam<TPictureCase> {};

TEST_P(Pictures, FormatUnitedStatesEnglish) {
    // Settings constructed without a name are those of en-US, which supplies the English names and
    // the separators in the expected texts.
    TFormatSettings S;
    EXPECT_EQ(FormatDateTime(GetParam().Format, GetParam().Value, S), GetParam().Expected);
}

// A run longer than the longest known form counts as that form: six d give the full day name. One
// y acts as yy and three as yyyy. z prints 45 as it is, while zzz pads it to 045. Letters work in
// either case. The last two values are the ends of the calendar, 1 January of year 1 and 31
// December 9999, where yy gives 01 and 99.
INSTANTIATE_TEST_SUITE_P(
    Elements, Pictures,
    testing::Values(TPictureCase{"d", u"d", u"2"}, TPictureCase{"dd", u"dd", u"02"},
                    TPictureCase{"ddd", u"ddd", u"Wed"},
                    TPictureCase{"dddd", u"dddd", u"Wednesday"},
                    TPictureCase{"LongerDayRun", u"dddddd", u"Wednesday"},
                    TPictureCase{"m", u"m", u"1"}, TPictureCase{"mm", u"mm", u"01"},
                    TPictureCase{"mmm", u"mmm", u"Jan"}, TPictureCase{"mmmm", u"mmmm", u"January"},
                    TPictureCase{"yy", u"yy", u"08"}, TPictureCase{"y", u"y", u"08"},
                    TPictureCase{"yyyy", u"yyyy", u"2008"}, TPictureCase{"yyy", u"yyy", u"2008"},
                    TPictureCase{"h", u"h", u"7"}, TPictureCase{"hh", u"hh", u"07"},
                    TPictureCase{"n", u"n", u"5"}, TPictureCase{"nn", u"nn", u"05"},
                    TPictureCase{"s", u"s", u"9"}, TPictureCase{"ss", u"ss", u"09"},
                    TPictureCase{"z", u"z", u"45"}, TPictureCase{"zzz", u"zzz", u"045"},
                    TPictureCase{"UpperCase", u"DD.MM.YYYY HH:NN:SS", u"02.01.2008 07:05:09"},
                    TPictureCase{"Iso", u"yyyy-mm-dd'T'hh:nn:ss.zzz", u"2008-01-02T07:05:09.045"},
                    TPictureCase{"FirstYear", u"yyyy yy d/m", u"0001 01 1/1", -693593.0},
                    TPictureCase{"LastYear", u"yyyy yy", u"9999 99", 2958465.0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A time exactly half a millisecond between two goes to the even one, as the
// platform's Round does; every other time to the nearer one. The values are exact in
// binary: 0.09521484375 is 8,226,562.5 ms.
INSTANTIATE_TEST_SUITE_P(
    Milliseconds, Pictures,
    testing::Values(
        TPictureCase{"HalfGoesDownToEven", u"hh:nn:ss.zzz", u"02:17:06.562", 0.09521484375},
        TPictureCase{"HalfGoesUpToEven", u"hh:nn:ss.zzz", u"00:00:00.002", 1.5 / 86400000.0},
        TPictureCase{"HalfOnANegativeDay", u"d hh:nn:ss.zzz", u"29 02:17:06.562", -1.09521484375},
        TPictureCase{"AboveHalfGoesUp", u"zzz", u"563", 0.0952148437500001},
        TPictureCase{"BelowHalfGoesDown", u"zzz", u"562", 0.0952148437499999}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// m and mm mean minutes when the last element before them was an hour, and the month otherwise.
// Literal text in between does not break the link, so hh' h 'mm gives 07 h 05. Another element
// does: in "h d m" the day comes between, and m prints month 1, not minute 5. mmm is the month
// name even straight after an hour.
INSTANTIATE_TEST_SUITE_P(MinutesAfterHours, Pictures,
                         testing::Values(TPictureCase{"HourThenM", u"h:m", u"7:5"},
                                         TPictureCase{"HourThenMm", u"hh:mm", u"07:05"},
                                         TPictureCase{"LiteralBetween", u"hh' h 'mm", u"07 h 05"},
                                         TPictureCase{"MmAloneIsMonth", u"mm", u"01"},
                                         TPictureCase{"AfterSecondsIsMonth", u"ss mm", u"09 01"},
                                         TPictureCase{"DayBetweenMakesMonth", u"h d m", u"7 2 1"},
                                         TPictureCase{"MmmAfterHourIsMonthName", u"h mmm",
                                                      u"7 Jan"},
                                         TPictureCase{"EachHourAgain", u"h:mm h:mm", u"7:05 7:05"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A designator anywhere in the picture switches the hours to the 12-hour clock, even one that
// comes after them or before them: "ampm h" gives PM 7. The formatter therefore has to know about
// it before it writes the first hour. Noon and midnight both print 12. am/pm and a/p keep the
// letters of the picture, so Am/Pm gives Pm, while ampm takes its text from the settings. Quoted,
// or as a lone a, it has no effect and the hour stays 19.
INSTANTIATE_TEST_SUITE_P(
    Designators, Pictures,
    testing::Values(TPictureCase{"LowerAmPm", u"h am/pm", u"7 am"},
                    TPictureCase{"UpperAmPm", u"h AM/PM", u"7 PM", Evening},
                    TPictureCase{"MixedCaseKept", u"h Am/Pm", u"7 Pm", Evening},
                    TPictureCase{"LowerAP", u"h:nn a/p", u"7:05 a"},
                    TPictureCase{"UpperAP", u"h:nn A/P", u"7:05 P", Evening},
                    TPictureCase{"AmPmFromSettings", u"hh:nn ampm", u"07:05 PM", Evening},
                    TPictureCase{"TwentyFourWithout", u"hh:nn", u"19:05", Evening},
                    TPictureCase{"DesignatorBeforeHour", u"ampm h", u"PM 7", Evening},
                    TPictureCase{"Noon", u"h ampm", u"12 PM", 39449.5},
                    TPictureCase{"Midnight", u"h ampm", u"12 AM", 39449.0},
                    TPictureCase{"LoneAIsLiteral", u"a h", u"a 19", Evening},
                    TPictureCase{"QuotedDesignatorIsText", u"h 'ampm'", u"19 ampm", Evening}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Either kind of quote protects letters that would otherwise be elements. A quote left open runs
// to the end of the picture, so d 'yyyy gives 2 yyyy and raises nothing. Characters with no
// meaning are copied, and an empty picture gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Literals, Pictures,
    testing::Values(TPictureCase{"SingleQuoted", u"'d' d", u"d 2"},
                    TPictureCase{"DoubleQuoted", u"\"mm\" mm", u"mm 01"},
                    TPictureCase{"Unterminated", u"d 'yyyy", u"2 yyyy"},
                    TPictureCase{"OtherCharacters", u"d-m-yyyy, x!", u"2-1-2008, x!"},
                    TPictureCase{"NonAscii", u"d«m»", u"2«1»"}, TPictureCase{"Empty", u"", u""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Pictures, SlashAndColonAreTheRegionalSeparators) {
    TFormatSettings S = Locale(u"de-DE");
    // Changed from the colon of the preset; otherwise a colon copied literally and one replaced
    // from the settings would look the same.
    S.TimeSeparator = u'.';
    // Each slash becomes the point of de-DE and the colon becomes the point set above.
    EXPECT_EQ(FormatDateTime(u"d/m/yy h:nn", Morning, S), u"2.1.08 7.05");
    EXPECT_EQ(FormatDateTime(u"d'/'m", Morning, S), u"2/1") << "quoted, they are text";
}

TEST(Pictures, OutsideTheCalendarRaises) {
    TFormatSettings S;
    // The first two lie one day outside the calendar at either end. The others cannot be converted
    // to an integer day at all, so the range has to be checked before the conversion. NaN makes
    // every ordering comparison false, so a check that only asks "too small or too large" would
    // let it through.
    for (double V : {-693594.0, 2958466.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        // Both routines are tried for each value, so neither may skip the range check.
        EXPECT_THROW(FormatDateTime(u"yyyy", V, S), EConvertError) << V;
        EXPECT_THROW(DateTimeToStr(V, S), EConvertError) << V;
    }
}

// The whole part selects the day and the size of the fraction gives the time, also below zero. For
// -1.25 that is one day before 30 December 1899, at 06:00, and not 18:00 two days before.
TEST(DecodeDateTime, SplitsTheOleDateConvention) {
    TDateTimeParts P;
    ASSERT_TRUE(TryDecodeDateTime(-1.25, P));
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Comparing arrays checks the parts in one go and prints them together on failure.
    // DayOfWeek counts from Sunday as 1, so Friday is 6.
    EXPECT_EQ((std::array{P.Year, P.Month, P.Day, P.DayOfWeek, P.Hour, P.Minute}),
              (std::array{1899, 12, 29, 6, 6, 0})); // a Friday

    ASSERT_TRUE(TryDecodeDateTime(Morning, P));
    // Wednesday is 4 in that count. The 45 shows that the milliseconds survive although the binary
    // fraction is not exact.
    EXPECT_EQ((std::array{P.Year, P.Month, P.Day, P.DayOfWeek, P.Hour, P.Minute, P.Second,
                          P.MilliSecond}),
              (std::array{2008, 1, 2, 4, 7, 5, 9, 45}));
}

TEST(DecodeDateTime, MidnightByRoundingIsTheNextDay) {
    TDateTimeParts P;
    // 0.9999999999 of a day is 86,399,999.991 ms, which rounds to 86,400,000, a full day. The date
    // must then move on to 2 January with the time at zero, rather than show an hour of 24.
    ASSERT_TRUE(TryDecodeDateTime(39448.9999999999, P));
    EXPECT_EQ((std::array{P.Year, P.Month, P.Day, P.Hour, P.Minute, P.Second, P.MilliSecond}),
              (std::array{2008, 1, 2, 0, 0, 0, 0}));
    // The day itself is the last valid one, so the range has to be checked after the rounding has
    // carried.
    EXPECT_FALSE(TryDecodeDateTime(2958465.9999999999, P)) << "the next day is past the calendar";
    // The opposite case: the day before the first is out of range by itself, but the carry brings
    // it to 1 January of year 1. A check made before the rounding would wrongly refuse it.
    ASSERT_TRUE(TryDecodeDateTime(-693594.9999999999, P)) << "the next day is the first one";
    EXPECT_EQ((std::array{P.Year, P.Month, P.Day, P.Hour, P.Minute, P.Second, P.MilliSecond}),
              (std::array{1, 1, 1, 0, 0, 0, 0}));
}

// --- StringReplace -----------------------------------------------------------------

struct TReplaceCase {
    const char* Name;
    // The tables give these in the order of the declaration: the text to search, the pattern, the
    // replacement.
    std::u16string Text, Old, New;
    // With None only the first match is replaced, and case counts.
    TReplaceFlags Flags;
    std::u16string Expected;
    friend void PrintTo(const TReplaceCase& C, std::ostream* OS) { *OS << C.Name; }
};

// The cases differ only in their data, so one comparison serves them all.
class Replacing : public testing::TestWithParam<TReplaceCase> {};

TEST_P(Replacing, GivesTheReplacedText) {
    const auto& C = GetParam();
    EXPECT_EQ(StringReplace(C.Text, C.Old, C.New, C.Flags), C.Expected);
}

// Short name that keeps the table rows below readable.
constexpr auto All = TReplaceFlags::rfReplaceAll;

// The search goes on after the matched part of the source and never looks into what was inserted;
// otherwise replacing a with aa would not end. Matches do not overlap: in "aaa" the first two
// letters become X and the third is left, giving Xa. An empty pattern changes nothing, though it
// could be said to match at every position. Ignoring case makes #$d match #$D, so both become "!".
INSTANTIATE_TEST_SUITE_P(
    Cases, Replacing,
    testing::Values(TReplaceCase{"All", u"a-b-c", u"-", u"+", All, u"a+b+c"},
                    TReplaceCase{"FirstOnly", u"a-b-c", u"-", u"+", TReplaceFlags::None, u"a+b-c"},
                    TReplaceCase{"CaseMatters", u"#$d#$D", u"#$D", u"!", All, u"#$d!"},
                    TReplaceCase{"CaseIgnored", u"#$d#$D", u"#$D", u"!",
                                 All | TReplaceFlags::rfIgnoreCase, u"!!"},
                    TReplaceCase{"NonOverlapping", u"aaa", u"aa", u"X", All, u"Xa"},
                    TReplaceCase{"InsertedNotSearched", u"aa", u"a", u"aa", All, u"aaaa"},
                    TReplaceCase{"ToNothing", u"'x'", u"'", u"", All, u"x"},
                    TReplaceCase{"EmptyPattern", u"abc", u"", u"X", All, u"abc"},
                    TReplaceCase{"PatternLonger", u"ab", u"abc", u"X", All, u"ab"},
                    TReplaceCase{"WholeText", u"#$D#$A", u"#$D#$A", u"\r\n", All, u"\r\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
