// lumivex-convert: the plug-in's conversions of debugger display texts as a filter
// for values copied out of the watch list or the Evaluate/Modify dialog.

#include <CommandLine.h>
#include <HelpText.h>
#include <LocaleList.h>
#include <ProgramInfo.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <u_LumivexHandler.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int ExitInputError = 1;
constexpr int ExitUsageError = 2;

// The text breaks off after 26 blanks, in the column where the option descriptions start, because
// HelpText puts the locale names right there. FitToColumns takes those blanks as the line's
// indent, so names past column 80 go on in the same column.
constexpr std::string_view UsageText =
    R"(Usage: lumivex-convert [OPTIONS] COMMAND [TEXT]

Converts a value display copied from the debugger. Without TEXT, or with TEXT -,
reads all of standard input as UTF-8 and drops one final line break. Options may
come before or after the command, and a long one may be shortened while it stays
unambiguous (--loc for --locale). A TEXT that is a dash and a number, such as
-1.25, is a text; use -- before any other TEXT that begins with a dash.

Commands:
  unquote    a string display such as 'first'#$D#$A'second' into plain lines
  datetime   a number display such as 39448.75 into a date and time

Options:
  --lf                    unquote: end lines with LF instead of CR LF
  --locale NAME           datetime: the regional settings, one of
                          )";

// The leading line break ends the line of locale names, so it must stay the first character.
constexpr std::string_view UsageTail = R"(
                          (default: from LC_ALL, LC_TIME or LANG, else en-US)
  --decimal-separator C   datetime: the decimal separator, not the locale's
  --short-date PICTURE    datetime: the short date format, as pictured below
  --long-time PICTURE     datetime: the long time format, as pictured below
  --am TEXT, --pm TEXT    datetime: the AM and PM designators
  -h, --help              show this help and exit
  -V, --version           show the version and exit

Format pictures, letter case ignored; what each gives for 39449.7952435764,
Wednesday 2 January 2008 at 19:05:09.045, in en-US:
  d dd ddd dddd     the day: 2 02 Wed Wednesday
  m mm mmm mmmm     the month: 1 01 Jan January; m and mm after h or hh, with
                    only separators or text between, are the minute (hh:mm
                    gives 19:05)
  yy yyyy           the year: 08 2008 (y is yy, and yyy is yyyy)
  h hh              the hour: 19 19; 7 07 on the 12-hour clock, which the
                    picture uses when it holds am/pm, a/p or ampm
  n nn              the minute: 5 05
  s ss              the second: 9 09
  z zzz             the millisecond: 45 045
  am/pm a/p         am or pm, a or p, in the letter case written: pm p
  ampm              the --am or --pm text: PM
  / :               the locale's date and time separators: / :
  'text' "text"     the text as it is; any other character is copied
For example yyyy-mm-dd gives 2008-01-02, d mmmm yyyy gives 2 January 2008,
h:nn am/pm gives 7:05 pm and hh:nn:ss.zzz gives 19:05:09.045.

An option that does nothing for the command is an error. A text that cannot be
converted is written unchanged. Exit status: 0 on success, 1 for input that is
not UTF-8, standard input that cannot be read or output that cannot be written,
2 for bad usage. More in lumivex-convert(1).
)";

// Thrown for a mistake on the command line; main prints the message with the usage hint and ends
// with status 2.
struct TUsageError {
    std::string Message;
};
// Thrown for text that is not UTF-8, on the command line too, and for failed reads and writes;
// main prints the message without the usage hint and ends with status 1.
struct TFailure {
    std::string Message;
};

// "WHAT: the system's reason", for an operation that failed with Error.
TFailure SystemFailure(std::string_view What, int Error) {
    std::string Message(What);
    Message.append(": ").append(std::strerror(Error));
    return TFailure{std::move(Message)};
}

struct TOptions {
    std::string Command;
    std::optional<std::string> Text; // "-" is standard input, as no TEXT is
    bool Lf = false;
    std::optional<std::string> Locale, DecimalSeparator, ShortDate, LongTime, Am, Pm;
    // The first option given that only unquote uses, and the first that only datetime
    // uses: either is an error with the other command.
    std::string UnquoteOnly, DatetimeOnly;
};

// All of Text to standard output, or the system's reason why not.
void WriteOutput(std::string_view Text) {
    // fwrite may only fill the stream's buffer, so a full disk or a closed pipe can first show at
    // the flush. Flushing here turns that into an error while the exit status can still tell it.
    if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size() || std::fflush(stdout) != 0)
        throw SystemFailure("cannot write standard output", errno);
}

// The list of locales is the run-time library's: however long it grows, the help
// keeps to 80 columns.
std::string HelpText() {
    return Programs::FitToColumns(std::string(UsageText) + Programs::LocaleList() +
                                  std::string(UsageTail));
}

// The check comes before the conversion, so a broken byte sequence is reported with its offset.
// What names the source in the message, such as TEXT or the value of --locale.
std::u16string DecodeUtf8(std::string_view Bytes, std::string_view What) {
    std::size_t Bad = Rtl::ValidateUtf8(Bytes);
    if (Bad != std::string_view::npos)
        throw TFailure{"invalid UTF-8 in " + std::string(What) + " at byte offset " +
                       std::to_string(Bad)};
    return Rtl::Utf8ToUtf16(Bytes);
}

// The values are row numbers of OptionTable, which TCommandLine hands back in TArgument::Option.
// Both lists must keep the same order: a row inserted in one alone would send --locale's value to
// another setting.
enum TOptionRow : std::size_t {
    OptHelp,
    OptVersion,
    OptLf,
    OptLocale,
    OptDecimalSeparator,
    OptShortDate,
    OptLongTime,
    OptAm,
    OptPm,
};

// The fields are the long name, the short letter (0 for none) and whether a value follows. A new
// row needs its enumerator at the same place and a case in ParseArguments, or Target there would
// stay null.
constexpr Programs::TOptionSpec OptionTable[] = {
    {"help", 'h'},
    {"version", 'V'},
    {"lf"},
    {"locale", 0, true},
    {"decimal-separator", 0, true},
    {"short-date", 0, true},
    {"long-time", 0, true},
    {"am", 0, true},
    {"pm", 0, true},
};

// Returns nullopt when the program is done (help or version written).
std::optional<TOptions> ParseArguments(int Argc, char** Argv) {
    TOptions O;
    // "-1.25" is a number to convert, not an option.
    Programs::TCommandLine Line(Argc, Argv, OptionTable, true);
    for (;;) {
        // Words are handled as they come, so --help takes effect at once and a mistake after it
        // goes unnoticed, while one before it is reported.
        Programs::TArgument A = Line.Next();
        using TKind = Programs::TArgument::TKind;
        if (A.Kind == TKind::End)
            break;
        if (A.Kind == TKind::Error)
            throw TUsageError{A.Text};
        if (A.Kind == TKind::Operand) {
            // The first operand is the command and the second is TEXT. An empty TEXT still counts
            // as given, because O.Text is tested for presence and not for content.
            if (O.Command.empty()) {
                if (A.Text != "unquote" && A.Text != "datetime")
                    throw TUsageError{"unknown command '" + A.Text + "'"};
                O.Command = A.Text;
            } else if (!O.Text) {
                O.Text = A.Text;
            } else {
                throw TUsageError{"unexpected argument '" + A.Text + "'"};
            }
            continue;
        }
        const std::string Name = Programs::TCommandLine::Spelled(OptionTable[A.Option]);
        // The options with a value differ only in where it goes: their cases pick the field and
        // the lines after the switch store it. A repeated option overwrites the earlier value.
        std::optional<std::string>* Target = nullptr;
        switch (A.Option) {
        case OptHelp:
            WriteOutput(HelpText());
            return std::nullopt;
        case OptVersion:
            WriteOutput(Programs::VersionText("lumivex-convert"));
            return std::nullopt;
        case OptLf:
            O.Lf = true;
            if (O.UnquoteOnly.empty())
                O.UnquoteOnly = Name;
            // Skips the code after the switch, which would record --lf as a datetime option and
            // write through a null Target.
            continue;
        case OptLocale:
            Target = &O.Locale;
            break;
        case OptDecimalSeparator:
            Target = &O.DecimalSeparator;
            break;
        case OptShortDate:
            Target = &O.ShortDate;
            break;
        case OptLongTime:
            Target = &O.LongTime;
            break;
        case OptAm:
            Target = &O.Am;
            break;
        case OptPm:
            Target = &O.Pm;
            break;
        }
        // Only the first name is kept, so "unquote --am x --pm y" is reported for --am.
        if (O.DatetimeOnly.empty())
            O.DatetimeOnly = Name;
        *Target = std::move(A.Text);
    }
    // These checks wait until all words are read, since options may come before the command that
    // decides whether they fit.
    if (O.Command.empty())
        throw TUsageError{"missing command: unquote or datetime"};
    // An option that the command ignores would look as if it had done something.
    const std::string& Unused = O.Command == "unquote" ? O.DatetimeOnly : O.UnquoteOnly;
    if (!Unused.empty())
        throw TUsageError{"option '" + Unused + "' does nothing for '" + O.Command + "'"};
    return O;
}

// Starts from the default settings and lays the command line's over them. The locale goes first
// and the single options after it, so "--pm x --locale en-GB" keeps x whatever the order typed.
Rtl::TFormatSettings BuildSettings(const TOptions& O) {
    Rtl::TFormatSettings S = Rtl::GetDefaultFormatSettings();
    if (O.Locale) {
        if (!Rtl::TryGetLocaleFormatSettings(DecodeUtf8(*O.Locale, "the value of --locale"), S))
            throw TUsageError{"unknown locale '" + *O.Locale +
                              "'; known: " + Programs::LocaleList()};
    }
    if (O.DecimalSeparator) {
        // The size is counted in UTF-16 units: an empty value has 0 and a character outside the
        // Basic Multilingual Plane has 2, so both are refused, while a comma has 1.
        std::u16string C = DecodeUtf8(*O.DecimalSeparator, "the value of --decimal-separator");
        // A separator that the notation already uses would make numbers ambiguous.
        if (C.size() != 1 || (C[0] >= u'0' && C[0] <= u'9') || C[0] == u'+' || C[0] == u'-' ||
            C[0] == u'E' || C[0] == u'e' || C[0] == u' ')
            throw TUsageError{"--decimal-separator needs one character other than a digit, "
                              "a sign, E or a blank"};
        S.DecimalSeparator = C[0];
    }
    if (O.ShortDate)
        S.ShortDateFormat = DecodeUtf8(*O.ShortDate, "the value of --short-date");
    if (O.LongTime)
        S.LongTimeFormat = DecodeUtf8(*O.LongTime, "the value of --long-time");
    if (O.Am)
        S.TimeAMString = DecodeUtf8(*O.Am, "the value of --am");
    if (O.Pm)
        S.TimePMString = DecodeUtf8(*O.Pm, "the value of --pm");
    return S;
}

std::string ReadStandardInput() {
    std::string Data;
    char Buf[65536];
    std::size_t N;
    // fread gives 0 both at the end of the input and on an error, so ferror after the loop tells
    // the two apart.
    while ((N = std::fread(Buf, 1, sizeof Buf, stdin)) > 0)
        Data.append(Buf, N);
    if (std::ferror(stdin))
        throw SystemFailure("cannot read standard input", errno);
    // The line break that a shell or an editor adds after the pasted value.
    if (Data.ends_with("\r\n"))
        Data.resize(Data.size() - 2);
    else if (Data.ends_with('\n'))
        Data.pop_back();
    // At most one line break is gone: input ending in two LFs keeps the first of them.
    return Data;
}

int Run(int Argc, char** Argv) {
    std::optional<TOptions> O = ParseArguments(Argc, Argv);
    if (!O)
        return 0;
    // The settings are in place before the input is read, so a wrong locale is reported without
    // waiting for standard input. For unquote they are the defaults, as ParseArguments lets none
    // of the options that change them through.
    Rtl::SetFormatSettings(BuildSettings(*O));
    std::u16string Input = O->Text && *O->Text != "-"
                               ? DecodeUtf8(*O->Text, "TEXT")
                               : DecodeUtf8(ReadStandardInput(), "standard input");

    std::u16string Result;
    if (O->Command == "unquote") {
        Result = Lumivex::UnquoteDebuggerString(Input);
        if (O->Lf)
            Result = Rtl::StringReplace(Result, u"\r\n", u"\n", Rtl::TReplaceFlags::rfReplaceAll);
    } else {
        // The line break is added here and not for unquote, whose result is written as the
        // conversion gives it, apart from the --lf replacement.
        Result = Lumivex::DebuggerStringToDateTime(Input) + u'\n';
    }
    WriteOutput(Rtl::Utf16ToUtf8(Result));
    return 0;
}

} // namespace

int main(int Argc, char** Argv) {
    // Output that cannot be written, a closed pipe among them, is reported with status 1.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(Argc, Argv);
    } catch (const TUsageError& E) {
        std::fprintf(stderr, "lumivex-convert: %s\n%s", E.Message.c_str(),
                     Programs::UsageHint("lumivex-convert").c_str());
        return ExitUsageError;
    } catch (const TFailure& E) {
        std::fprintf(stderr, "lumivex-convert: %s\n", E.Message.c_str());
        return ExitInputError;
    }
}
