// UnquoteDebuggerString and DebuggerStringToDateTime on the displays that the
// debugger produces, and on the texts where they used to go wrong.

#include <Rtl/Classes.h>
#include <Rtl/DateUtils.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <u_LumivexHandler.h>

#include "UnquoteByParts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Lumivex;

namespace {

struct TCase {
    const char* Name;
    std::u16string Input;
    std::u16string Expected;
    friend void PrintTo(const TCase& C, std::ostream* OS) { *OS << C.Name; }
};

std::string CaseName(const testing::TestParamInfo<TCase>& Info) {
    return Info.param.Name;
}

// --- UnquoteDebuggerString ---------------------------------------------------------

class UnquoteDisplays : public testing::TestWithParam<TCase> {};

TEST_P(UnquoteDisplays, GiveLinesWithoutTheirQuotes) {
    EXPECT_EQ(UnquoteDebuggerString(GetParam().Input), GetParam().Expected);
}

// The debugger's own displays.
INSTANTIATE_TEST_SUITE_P(
    DebuggerNotation, UnquoteDisplays,
    testing::Values(TCase{"OneQuotedPiece", u"'Hello'", u"Hello\r\n"},
                    TCase{"TwoLines", u"'Line1'#$D#$A'Line2'", u"Line1\r\nLine2\r\n"},
                    TCase{"TrailingBreakAddsNoLine", u"'abc'#$D#$A", u"abc\r\n"},
                    TCase{"LeadingBreakGivesEmptyLine", u"#$D#$A'abc'", u"\r\nabc\r\n"},
                    TCase{"OnlyABreak", u"#$D#$A", u"\r\n"},
                    TCase{"EmptyLineBetween", u"'a'#$D#$A#$D#$A'b'", u"a\r\n\r\nb\r\n"},
                    TCase{"DoubledQuoteStaysDoubled", u"'It''s'", u"It''s\r\n"},
                    TCase{"OtherCharacterCodeStays", u"'a'#9'b'", u"a'#9'b\r\n"},
                    TCase{"LowerCaseCodesAreNoBreak", u"'x'#$d#$a'y'", u"x'#$d#$a'y\r\n"},
                    TCase{"NoQuotesOnlyGainsBreak", u"42", u"42\r\n"},
                    TCase{"OneQuoteBecomesEmpty", u"'", u"\r\n"},
                    TCase{"TwoQuotesBecomeEmpty", u"''", u"\r\n"},
                    TCase{"EmptyStaysEmpty", u"", u""}),
    CaseName);

// How line breaks already in the text, NULs and near-markers are split.
INSTANTIATE_TEST_SUITE_P(
    LineStructure, UnquoteDisplays,
    testing::Values(
        TCase{"LineFeedAlone", u"'a'\n'b'", u"a\r\nb\r\n"},
        TCase{"CarriageReturnAlone", u"'a'\r'b'", u"a\r\nb\r\n"},
        TCase{"CrLfIsOneBreak", u"'a'\r\n'b'", u"a\r\nb\r\n"},
        TCase{"LfCrEndsTwoLines", u"a\n\rb", u"a\r\n\r\nb\r\n"},
        TCase{"CrBeforeMarkerEndsTwoLines", u"a\r#$D#$Ab", u"a\r\n\r\nb\r\n"},
        TCase{"LfAfterMarkerEndsTwoLines", u"a#$D#$A\nb", u"a\r\n\r\nb\r\n"},
        TCase{"FinalCrAddsNoLine", u"'a'\r", u"a\r\n"},
        TCase{"OnlyLineFeeds", u"\n\n", u"\r\n\r\n"},
        TCase{"NulEndsTheText", std::u16string(u"'a'\0'b'", 7), u"a\r\n"},
        TCase{"NulFirstGivesNothing", std::u16string(u"\0abc", 4), u""},
        TCase{"NulAfterBreak", std::u16string(u"a\r\n\0b", 5), u"a\r\n"},
        TCase{"NulInsideLine", std::u16string(u"'ab\0c'", 6), u"'ab\r\n"},
        TCase{"MarkerFoundLeftToRight", u"#$D#$D#$A", u"#$D\r\n"},
        TCase{"IncompleteMarkerStays", u"'#$D#$'", u"#$D#$\r\n"},
        TCase{"MarkerCutAtEnd", u"'a'#$D#$", u"'a'#$D#$\r\n"},
        TCase{"HashAfterLastMarker", u"'a'#$D#$A#", u"a\r\n#\r\n"},
        TCase{"QuotesOnlyAtBothEnds", u"x'a'", u"x'a'\r\n"},
        TCase{"LongLinesCrossBlocks",
              u"'The quick brown fox jumps over the lazy dog'#$D#$A'#9 and ''more'' text'",
              u"The quick brown fox jumps over the lazy dog\r\n#9 and ''more'' text\r\n"}),
    CaseName);

// Mended: text is UTF-16 all the way, so no character turns into a question mark.
INSTANTIATE_TEST_SUITE_P(EveryCharacterSurvives, UnquoteDisplays,
                         testing::Values(TCase{"Accents", u"'Grüße, café'", u"Grüße, café\r\n"},
                                         TCase{"CjkAcrossBreak", u"'世界'#$D#$A'Ω≈'",
                                               u"世界\r\nΩ≈\r\n"},
                                         TCase{"SurrogatePair", u"'😀 ok'", u"😀 ok\r\n"},
                                         TCase{"LoneSurrogateKept", u"'\xD800x'", u"\xD800x\r\n"},
                                         TCase{"UnquotedNonAnsi", u"Ärger", u"Ärger\r\n"}),
                         CaseName);

TEST(UnquoteDebuggerString, AgreesWithReplaceThenSplitOnMixedTexts) {
    // Texts drawn from the characters that matter and from their look-alikes: other
    // control characters, and characters that share a byte with CR, LF, NUL, '#' or
    // the quote, or lie beyond the ASCII codes. The sized literal keeps the NUL and
    // what follows it in the alphabet.
    using namespace std::string_view_literals;
    constexpr std::u16string_view Alphabet =
        u"'#$DAda\r\n\0x\u00E9\t\f\u010D\u0A00\uFF23\u2727\u8000"sv;
    std::mt19937 Random(5);
    std::uniform_int_distribution<std::size_t> Pick(0, Alphabet.size() - 1);
    std::uniform_int_distribution<int> Length(0, 40);
    std::uniform_int_distribution<std::size_t> Run(1, 100);
    for (int I = 0; I < 20000; ++I) {
        std::u16string Text;
        for (int N = Length(Random); N > 0; --N) {
            // Whole markers often enough that several meet in one text, and now and
            // then a long plain run, so that lines and the gaps between breaks cross
            // whatever blocks a scan tests at once.
            if (Pick(Random) == 0)
                Text += u"#$D#$A";
            else if (Pick(Random) == 0)
                Text.append(Run(Random), u'x');
            else
                Text += Alphabet[Pick(Random)];
        }
        ASSERT_EQ(UnquoteDebuggerString(Text), UnquoteByParts(Text)) << "text #" << I;
    }
}

// Long displays are worked on in whole chunks of characters; what lies on a chunk's
// edge, or ends the fast way through a display, must come out as in a short text.
struct TFeature {
    const char* Name;
    std::u16string Text;
    friend void PrintTo(const TFeature& F, std::ostream* OS) { *OS << F.Name; }
};

class UnquoteLongDisplays : public testing::TestWithParam<TFeature> {
protected:
    // Lines of the display as the debugger writes them, with a code and doubled
    // quotes, long enough to span several chunks after any feature.
    static std::u16string Body() {
        std::u16string B;
        while (B.size() < 400)
            B += u"'procedure Run;'#$D#$A'  S := ''a''#9;'#9'x'#$D#$A#$D#$A'end.'#$D#$A";
        return B;
    }
};

TEST_P(UnquoteLongDisplays, AgreeWithReplaceThenSplitWhereverTheFeatureFalls) {
    const std::u16string& F = GetParam().Text;
    for (std::size_t Offset = 0; Offset < 200; ++Offset) {
        const std::u16string Lead(Offset, u'x');
        // The feature as a line of its own, inside a quoted line, and inside a long
        // last line.
        for (const std::u16string& Text :
             {u"'" + Lead + u"'#$D#$A" + F + u"#$D#$A" + Body(),
              u"'" + Lead + F + u"'#$D#$A" + Body(),
              Body() + u"'" + Lead + F + std::u16string(150, u'y') + u"'"})
            ASSERT_EQ(UnquoteDebuggerString(Text), UnquoteByParts(Text)) << "offset " << Offset;
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    ChunkEdges, UnquoteLongDisplays,
    testing::Values(TFeature{"Marker", u"#$D#$A"}, TFeature{"QuotedLine", u"'abc'"},
                    TFeature{"UnclosedQuote", u"'abc"}, TFeature{"UnopenedQuote", u"abc'"},
                    TFeature{"OneQuote", u"'"}, TFeature{"TwoQuotes", u"''"},
                    TFeature{"CharacterCode", u"#9"}, TFeature{"LowerCaseMarker", u"#$d#$a"},
                    TFeature{"HalfMarker", u"#$D#"}, TFeature{"CarriageReturn", u"\r"},
                    TFeature{"LineFeed", u"\n"}, TFeature{"CrLf", u"\r\n"},
                    TFeature{"LfCr", u"\n\r"}, TFeature{"Nul", u"a\0b"s},
                    TFeature{"FormFeed", u"\f"},
                    // Characters that share a byte with '#' or CR, and the ends of
                    // the code range.
                    TFeature{"LookAlikes", u"\u2323\u230D\u0123\u8023\uFF0D\uFFFF\u0080"}),
    [](const testing::TestParamInfo<TFeature>& Info) { return std::string(Info.param.Name); });

TEST(UnquoteDebuggerString, AgreesWithReplaceThenSplitOnLongDisplays) {
    // Multiline values as the watch list shows them: mostly quoted lines of any
    // length, some empty, some with codes or doubled quotes, now and then one that
    // is not closed or not opened, and once in a while a break of the text itself.
    std::mt19937 Random(7);
    std::uniform_int_distribution<int> Kind(0, 19);
    std::uniform_int_distribution<std::size_t> Length(0, 90);
    for (int I = 0; I < 3000; ++I) {
        std::u16string Text;
        for (int N = 4 + I % 60; N > 0; --N) {
            const std::u16string Piece(Length(Random), static_cast<char16_t>(u'a' + N % 26));
            switch (Kind(Random)) {
            case 0:
                Text += u"'" + Piece;
                break;
            case 1:
                Text += Piece;
                break;
            case 5:
                Text += Piece + u"'";
                break;
            case 2:
                Text += u"'" + Piece + u"''" + Piece + u"'#9'x'";
                break;
            case 3:
                Text += u"\r\n";
                break;
            case 4:
                Text += u"'";
                break;
            default:
                Text += u"'" + Piece + u"'";
                break;
            }
            Text += u"#$D#$A";
        }
        ASSERT_EQ(UnquoteDebuggerString(Text), UnquoteByParts(Text)) << "text #" << I;
    }
}

// --- DebuggerStringToDateTime ------------------------------------------------------

// Sets the process's format settings for one test and restores them after it.
class CurrentSettings : public testing::Test {
protected:
    void TearDown() override { Rtl::SetFormatSettings(FSaved); }
    static void UseLocale(std::u16string_view Name) {
        Rtl::TFormatSettings S;
        ASSERT_TRUE(Rtl::TryGetLocaleFormatSettings(Name, S)) << Rtl::Utf16ToUtf8(Name);
        Rtl::SetFormatSettings(S);
    }

private:
    Rtl::TFormatSettings FSaved = Rtl::FormatSettings();
};

struct TDateCase {
    const char* Name;
    std::u16string Locale;
    std::u16string Input;
    std::u16string Expected; // empty: the input comes back unchanged
    friend void PrintTo(const TDateCase& C, std::ostream* OS) { *OS << C.Name; }
};

std::string DateCaseName(const testing::TestParamInfo<TDateCase>& Info) {
    return Info.param.Name;
}

class DateTimeDisplays : public CurrentSettings, public testing::WithParamInterface<TDateCase> {};

TEST_P(DateTimeDisplays, ConvertUnderTheCurrentSettings) {
    const auto& C = GetParam();
    UseLocale(C.Locale);
    EXPECT_EQ(DebuggerStringToDateTime(C.Input), C.Expected.empty() ? C.Input : C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    RegionalSettings, DateTimeDisplays,
    testing::Values(
        TDateCase{"US_DateAndTime", u"en-US", u"39448.75", u"1/1/2008 6:00:00 PM"},
        TDateCase{"US_MidnightHasNoTime", u"en-US", u"39448", u"1/1/2008"},
        TDateCase{"US_DayZero", u"en-US", u"0", u"12/30/1899"},
        TDateCase{"US_CommaIsNoNumber", u"en-US", u"39448,75", u""},
        TDateCase{"US_NegativeCountsBackTimeIsUnsigned", u"en-US", u"-1.25",
                  u"12/29/1899 6:00:00 AM"},
        TDateCase{"US_BlanksAndSign", u"en-US", u"  +39448.5  ", u"1/1/2008 12:00:00 PM"},
        TDateCase{"US_Exponent", u"en-US", u"3.944875E4", u"1/1/2008 6:00:00 PM"},
        TDateCase{"US_MillisecondsAloneShowNoTime", u"en-US", u"39448.000001", u"1/1/2008"},
        TDateCase{"US_TinyIsZero", u"en-US", u"1E-400", u"12/30/1899"},
        TDateCase{"DE_DateAndTime", u"de-DE", u"39448,75", u"01.01.2008 18:00:00"},
        TDateCase{"DE_PointIsNoNumber", u"de-DE", u"39448.75", u""},
        TDateCase{"JP_DateAndTime", u"ja-JP", u"39448.75", u"2008/01/01 18:00:00"}),
    DateCaseName);

// In every preset these stay as they are.
INSTANTIATE_TEST_SUITE_P(NoNumber, DateTimeDisplays,
                         testing::Values(TDateCase{"US_QuotedString", u"en-US", u"'abc'", u""},
                                         TDateCase{"US_Empty", u"en-US", u"", u""},
                                         TDateCase{"US_HugeNumber", u"en-US", u"1E300", u""},
                                         TDateCase{"GB_QuotedString", u"en-GB", u"'abc'", u""},
                                         TDateCase{"GB_Empty", u"en-GB", u"", u""},
                                         TDateCase{"GB_HugeNumber", u"en-GB", u"1E300", u""},
                                         TDateCase{"DE_QuotedString", u"de-DE", u"'abc'", u""},
                                         TDateCase{"DE_Empty", u"de-DE", u"", u""},
                                         TDateCase{"DE_HugeNumber", u"de-DE", u"1E300", u""},
                                         TDateCase{"FR_QuotedString", u"fr-FR", u"'abc'", u""},
                                         TDateCase{"FR_Empty", u"fr-FR", u"", u""},
                                         TDateCase{"FR_HugeNumber", u"fr-FR", u"1E300", u""},
                                         TDateCase{"JP_QuotedString", u"ja-JP", u"'abc'", u""},
                                         TDateCase{"JP_Empty", u"ja-JP", u"", u""},
                                         TDateCase{"JP_HugeNumber", u"ja-JP", u"1E300", u""},
                                         TDateCase{"US_BeyondDouble", u"en-US", u"1E309", u""},
                                         TDateCase{"US_NonAnsiTextUnchanged", u"en-US",
                                                   u"'Grüße 世界'", u""}),
                         DateCaseName);

// What the number parser and the date formatting give, as the conversion is defined.
std::u16string DateTimeByParts(std::u16string_view Text) {
    double Value = 0;
    if (!Rtl::TryStrToFloat(Text, Value))
        return std::u16string(Text);
    try {
        return Rtl::DateTimeToStr(Value);
    } catch (const Rtl::EConvertError&) {
        return std::u16string(Text);
    }
}

// Texts that are no number are told apart before the parser is asked; whatever the
// first character, the result is the parser's.
TEST_F(CurrentSettings, DateTimeAgreesWithTheParserWhateverTheFirstCharacter) {
    std::vector<char16_t> Firsts;
    for (char16_t C = 0; C < 0x250; ++C)
        Firsts.push_back(C);
    for (char16_t C : {u'\u00A0', u'\u3000', u'\uFEFF', u'\uFF0B', u'\uFF10', u'\uFF19'})
        Firsts.push_back(C);
    for (std::u16string_view Locale : {u"en-US", u"de-DE"}) {
        UseLocale(Locale);
        for (char16_t First : Firsts) {
            for (std::u16string_view Tail : {u"", u"1", u"39448.75", u"39448,75", u" 5", u"E3"}) {
                const std::u16string Text = First + std::u16string(Tail);
                ASSERT_EQ(DebuggerStringToDateTime(Text), DateTimeByParts(Text))
                    << Rtl::Utf16ToUtf8(Locale) << " U+" << std::hex << int(First) << " "
                    << Rtl::Utf16ToUtf8(Tail);
            }
        }
    }
}

// Mended: a time that rounds up to 24:00:00 is midnight of the next day.
INSTANTIATE_TEST_SUITE_P(
    RoundingToMidnight, DateTimeDisplays,
    testing::Values(
        TDateCase{"US_CarriesIntoNextDay", u"en-US", u"39448.9999999999", u"1/2/2008"},
        TDateCase{"DE_CarriesIntoNextDay", u"de-DE", u"39448,9999999999", u"02.01.2008"},
        TDateCase{"US_CarriesIntoNextYear", u"en-US", u"39447.9999999999", u"1/1/2008"},
        TDateCase{"US_NegativeCarriesForward", u"en-US", u"-0.9999999999", u"12/31/1899"},
        TDateCase{"US_JustBeforeMidnightStays", u"en-US", u"39448.99998", u"1/1/2008 11:59:58 PM"},
        TDateCase{"US_DayBeforeFirstCarriesIntoIt", u"en-US", u"-693594.9999999999", u"1/1/0001"}),
    DateCaseName);

// Mended: only 1 January 0001 to 31 December 9999 formats; the rest stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    CalendarRange, DateTimeDisplays,
    testing::Values(TDateCase{"US_FirstDay", u"en-US", u"-693593", u"1/1/0001"},
                    TDateCase{"US_FirstDayNoon", u"en-US", u"-693593.5", u"1/1/0001 12:00:00 PM"},
                    TDateCase{"US_BeforeFirstDay", u"en-US", u"-693594", u""},
                    TDateCase{"US_BeforeFirstDayLastSecond", u"en-US", u"-693594.99998", u""},
                    TDateCase{"US_TwoDaysBeforeFirstCarries", u"en-US", u"-693595.9999999999", u""},
                    TDateCase{"US_LastDay", u"en-US", u"2958465", u"12/31/9999"},
                    TDateCase{"US_LastDayLastSecond", u"en-US", u"2958465.99998",
                              u"12/31/9999 11:59:58 PM"},
                    TDateCase{"US_AfterLastDay", u"en-US", u"2958466", u""},
                    TDateCase{"US_RoundsPastLastDay", u"en-US", u"2958465.9999999999", u""},
                    TDateCase{"US_FarNegative", u"en-US", u"-1E300", u""}),
    DateCaseName);

} // namespace
