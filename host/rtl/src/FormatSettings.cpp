/*
 * Holds a fixed table of locale presets and one current set of formatting settings, and reads
 * decimal numbers by the rules of such a set. The current set is filled on the first read from the
 * locale environment variables, or earlier if a caller stores one. Number parsing checks the text
 * itself, rewrites it in plain ASCII notation and lets std::from_chars compute the value. The
 * throwing and the short overloads all end in the one full TryStrToFloat.
 */
#include <Rtl/FormatSettings.h>

#include <Rtl/SysUtils.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace Rtl {

namespace {

struct TPreset {
    std::u16string_view Name;
    TFormatSettings Settings;
};

// Whatever a preset function does not assign keeps the default of TFormatSettings, so changing
// those defaults changes the presets too.
TFormatSettings MakeEnglish(std::u16string ShortDate, std::u16string LongTime) {
    TFormatSettings S;
    S.ShortDateFormat = std::move(ShortDate);
    S.LongTimeFormat = std::move(LongTime);
    return S;
}

TFormatSettings MakeGerman() {
    TFormatSettings S;
    S.DecimalSeparator = u',';
    S.DateSeparator = u'.';
    S.ShortDateFormat = u"dd.MM.yyyy";
    S.LongTimeFormat = u"hh:mm:ss";
    S.TimeAMString = u"vorm.";
    S.TimePMString = u"nachm.";
    S.ShortMonthNames = {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun",
                         u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
    S.LongMonthNames = {u"Januar", u"Februar", u"März",      u"April",   u"Mai",      u"Juni",
                        u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
    // Day names start with Sunday in every preset; keep that order when adding a locale.
    S.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
    S.LongDayNames = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                      u"Donnerstag", u"Freitag", u"Samstag"};
    return S;
}

TFormatSettings MakeFrench() {
    TFormatSettings S;
    S.DecimalSeparator = u',';
    S.ShortDateFormat = u"dd/MM/yyyy";
    S.LongTimeFormat = u"hh:mm:ss";
    S.ShortMonthNames = {u"janv.", u"févr.", u"mars",  u"avr.", u"mai",  u"juin",
                         u"juil.", u"août",  u"sept.", u"oct.", u"nov.", u"déc."};
    S.LongMonthNames = {u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
                        u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre"};
    S.ShortDayNames = {u"dim.", u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam."};
    S.LongDayNames = {u"dimanche", u"lundi",    u"mardi", u"mercredi",
                      u"jeudi",    u"vendredi", u"samedi"};
    return S;
}

TFormatSettings MakeJapanese() {
    TFormatSettings S;
    S.ShortDateFormat = u"yyyy/MM/dd";
    S.LongTimeFormat = u"h:mm:ss";
    S.TimeAMString = u"午前";
    S.TimePMString = u"午後";
    S.ShortMonthNames = {u"1月", u"2月", u"3月", u"4月",  u"5月",  u"6月",
                         u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"};
    // Copies the list just assigned, so it has to follow the short names.
    S.LongMonthNames = S.ShortMonthNames;
    S.ShortDayNames = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    S.LongDayNames = {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"};
    return S;
}

// Built once, on the first call. The names are views of string literals, so they stay valid for as
// long as the table does.
const std::vector<TPreset>& Presets() {
    static const std::vector<TPreset> Table = {
        {u"en-US", TFormatSettings{}}, {u"en-GB", MakeEnglish(u"dd/MM/yyyy", u"hh:mm:ss")},
        {u"de-DE", MakeGerman()},      {u"fr-FR", MakeFrench()},
        {u"ja-JP", MakeJapanese()},
    };
    return Table;
}

// Ignores ASCII case and treats '_' like '-', so "de_DE" matches "de-DE". The lengths must agree:
// a bare "de" matches nothing.
bool SameLocaleName(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        char16_t X = A[I] == u'_' ? u'-' : AsciiUpper(A[I]);
        char16_t Y = B[I] == u'_' ? u'-' : AsciiUpper(B[I]);
        if (X != Y)
            return false;
    }
    return true;
}

// Empty until the first read or the first explicit setting, which lets FormatSettings tell "not
// chosen yet" from a chosen value.
std::optional<TFormatSettings>& CurrentSettings() {
    // Inside the shared run-time library, so every module of the process sees one value.
    static std::optional<TFormatSettings> Current;
    return Current;
}

// Accepts ASCII digits alone, which is why the parser can later narrow these characters to char
// without loss.
bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

std::size_t SkipDigits(std::u16string_view S, std::size_t P) {
    while (P < S.size() && IsDigit(S[P]))
        ++P;
    return P;
}

} // namespace

const std::vector<std::u16string>& LocaleNames() {
    static const std::vector<std::u16string> Names = [] {
        std::vector<std::u16string> R;
        for (const auto& P : Presets())
            R.emplace_back(P.Name);
        return R;
    }();
    return Names;
}

// Without a '.' or '@' the search yields npos and the whole name is kept; "de_DE.UTF-8" is cut to
// "de_DE" and finds de-DE. Settings is left untouched when the result is false.
bool TryGetLocaleFormatSettings(std::u16string_view Name, TFormatSettings& Settings) {
    // POSIX locale names carry ".codeset" and "@modifier" after the region.
    Name = Name.substr(0, Name.find_first_of(u".@"));
    for (const auto& P : Presets()) {
        if (SameLocaleName(P.Name, Name)) {
            Settings = P.Settings;
            return true;
        }
    }
    return false;
}

TFormatSettings GetDefaultFormatSettings() {
    // The first of these that is set decides, as it does for the C library's LC_TIME.
    for (const char* Var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* Value = std::getenv(Var);
        // A variable set to an empty text counts as unset, and the next one is asked.
        if (Value == nullptr || *Value == '\0')
            continue;
        TFormatSettings S;
        if (TryGetLocaleFormatSettings(Utf8ToUtf16(Value), S))
            return S;
        // A set but unknown locale ends the search: LC_ALL=C with LANG=de_DE gives the built-in
        // defaults, not German.
        break;
    }
    return TFormatSettings{};
}

// The reference is to the shared value itself, so a later SetFormatSettings shows through a
// reference that a caller still holds.
const TFormatSettings& FormatSettings() {
    auto& Current = CurrentSettings();
    if (!Current)
        Current = GetDefaultFormatSettings();
    return *Current;
}

void SetFormatSettings(const TFormatSettings& Value) {
    CurrentSettings() = Value;
}

// Accepts surrounding spaces, a sign, digits, a fraction and an exponent, in that order. Digits
// are required before the separator and after it: with a comma as separator, both ",5" and "5,"
// fail. Thousands separators are not accepted. Value is written only on success.
bool TryStrToFloat(std::u16string_view S, double& Value, const TFormatSettings& Settings) {
    std::size_t P = 0;
    std::size_t End = S.size();
    while (P < End && S[P] == u' ')
        ++P;
    while (End > P && S[End - 1] == u' ')
        --End;
    // Cutting the tail makes S.size() equal End, so SkipDigits stops at the same bound; indexes
    // from the front stay valid.
    S = S.substr(0, End);

    bool Negative = false;
    if (P < End && (S[P] == u'+' || S[P] == u'-'))
        Negative = S[P++] == u'-';

    // Checks the notation here, then hands an ASCII copy with a decimal point to
    // from_chars, which has its own idea of what a number is.
    std::size_t IntStart = P;
    P = SkipDigits(S, P);
    std::size_t IntEnd = P;
    if (IntEnd == IntStart)
        return false;
    // Equal bounds mean that there is no fraction; the copy and the range check below rely on
    // this.
    std::size_t FracStart = P, FracEnd = P;
    if (P < End && S[P] == Settings.DecimalSeparator) {
        FracStart = P + 1;
        FracEnd = SkipDigits(S, FracStart);
        if (FracEnd == FracStart)
            return false;
        P = FracEnd;
    }
    // Points at the 'E', or equals End when there is no exponent, and then the exponent loops
    // below do nothing.
    std::size_t ExpStart = P;
    if (P < End && (S[P] == u'E' || S[P] == u'e')) {
        ++P;
        if (P < End && (S[P] == u'+' || S[P] == u'-'))
            ++P;
        std::size_t DigitsStart = P;
        P = SkipDigits(S, P);
        if (P == DigitsStart)
            return false;
    }
    if (P != End)
        return false;

    // Debugger displays are short; a longer text takes the heap.
    char Small[64];
    std::string Large;
    char* Ascii = Small;
    // The copy writes at most one character for each one from IntStart to End, so this size
    // suffices. 63 characters still fit in Small; 64 go to the heap.
    if (End - IntStart + 1 > sizeof Small) {
        Large.resize(End - IntStart + 1);
        Ascii = Large.data();
    }
    std::size_t N = 0;
    for (std::size_t I = IntStart; I < IntEnd; ++I)
        Ascii[N++] = static_cast<char>(S[I]);
    if (FracEnd > FracStart) {
        Ascii[N++] = '.';
        for (std::size_t I = FracStart; I < FracEnd; ++I)
            Ascii[N++] = static_cast<char>(S[I]);
    }
    for (std::size_t I = ExpStart; I < End; ++I)
        Ascii[N++] = static_cast<char>(S[I]);

    double Result = 0;
    // The sign was taken off beforehand because from_chars rejects a leading '+'. On a range error
    // it leaves Result unchanged, so the cause must be worked out from the text.
    auto [Ptr, Ec] = std::from_chars(Ascii, Ascii + N, Result);
    if (Ec == std::errc::result_out_of_range) {
        // Too large fails; too small is a zero. The decimal exponent of the leading
        // significant digit tells the two apart.
        long long Exp = 0;
        for (std::size_t I = ExpStart + 1; I < End; ++I) {
            // The cap stops the accumulation before it can overflow; the value stays below ten
            // thousand million however many digits follow.
            if (IsDigit(S[I]) && Exp < 1'000'000'000)
                Exp = Exp * 10 + (S[I] - u'0');
        }
        if (ExpStart + 1 < End && S[ExpStart + 1] == u'-')
            Exp = -Exp;
        // Power of ten of the first nonzero digit: "123" gives 2, and "0,05" gives -2.
        long long Lead = -1;
        for (std::size_t I = IntStart; I < IntEnd; ++I) {
            if (S[I] != u'0') {
                Lead = static_cast<long long>(IntEnd - I) - 1;
                break;
            }
        }
        if (Lead < 0) {
            for (std::size_t I = FracStart; I < FracEnd; ++I) {
                if (S[I] != u'0') {
                    Lead = -static_cast<long long>(I - FracStart) - 1;
                    break;
                }
            }
        }
        // "1E400" gives 400 + 0 and fails; "1E-400" gives -400 and becomes zero.
        if (Exp + Lead > 0)
            return false;
        Result = 0;
    } else if (Ec != std::errc() || Ptr != Ascii + N) {
        return false;
    }
    // Applied last, so a negative number too small to represent comes out as negative zero.
    Value = Negative ? -Result : Result;
    return true;
}

bool TryStrToFloat(std::u16string_view S, double& Value) {
    return TryStrToFloat(S, Value, FormatSettings());
}

double StrToFloat(std::u16string_view S, const TFormatSettings& Settings) {
    double Value = 0;
    if (!TryStrToFloat(S, Value, Settings))
        throw EConvertError(u"'" + std::u16string(S) + u"' is not a valid floating point value");
    return Value;
}

double StrToFloat(std::u16string_view S) {
    return StrToFloat(S, FormatSettings());
}

} // namespace Rtl
