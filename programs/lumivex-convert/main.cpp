// lumivex-convert: the plug-in's conversions of debugger display texts as a filter
// for values copied out of the watch list or the Evaluate/Modify dialog.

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

constexpr std::string_view UsageText =
    R"(Usage: lumivex-convert [OPTIONS] COMMAND [TEXT]

Converts a value display copied from the debugger. Without TEXT, reads all of
standard input as UTF-8 and drops one final line break. Use -- before a TEXT
that begins with -- or is -h or -V.

Commands:
  unquote    a string display such as 'first'#$D#$A'second' into plain lines
  datetime   a number display such as 39448.75 into a date and time

Options:
  --lf                    unquote: end lines with LF instead of CR LF
  --locale NAME           datetime: the regional settings, one of
                          )";

constexpr std::string_view UsageTail = R"(
                          (default: from LC_ALL, LC_TIME or LANG, else en-US)
  --decimal-separator C   datetime: the decimal separator instead of the locale's
  --short-date PICTURE    datetime: the short date format, for example yyyy-mm-dd
  --long-time PICTURE     datetime: the long time format, for example hh:nn:ss
  --am TEXT, --pm TEXT    datetime: the AM and PM designators
  -h, --help              show this help and exit
  -V, --version           show the version and exit

An option that does nothing for the command is an error. A text that cannot be
converted is written unchanged. Exit status: 0 on success, 1 for input that is not
UTF-8, standard input that cannot be read or output that cannot be written, 2 for
bad usage. More in lumivex-convert(1).
)";

struct TUsageError {
    std::string Message;
};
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
    std::optional<std::string> Text;
    bool Lf = false;
    std::optional<std::string> Locale, DecimalSeparator, ShortDate, LongTime, Am, Pm;
    // The first option given that only unquote uses, and the first that only datetime
    // uses: either is an error with the other command.
    std::string_view UnquoteOnly, DatetimeOnly;
};

void PrintHelp() {
    std::fputs(std::string(UsageText).c_str(), stdout);
    std::fputs(Programs::LocaleList().c_str(), stdout);
    std::fputs(std::string(UsageTail).c_str(), stdout);
}

std::u16string DecodeUtf8(std::string_view Bytes, std::string_view What) {
    std::size_t Bad = Rtl::ValidateUtf8(Bytes);
    if (Bad != std::string_view::npos)
        throw TFailure{"invalid UTF-8 in " + std::string(What) + " at byte offset " +
                       std::to_string(Bad)};
    return Rtl::Utf8ToUtf16(Bytes);
}

// Returns nullopt when the program is done (help or version printed).
std::optional<TOptions> ParseArguments(int Argc, char** Argv) {
    TOptions O;
    bool OptionsEnded = false;
    for (int I = 1; I < Argc; ++I) {
        std::string_view A = Argv[I];
        // Of single-dash words only -h and -V are options: "-1.25" is a number to convert.
        if (!OptionsEnded && (A == "-h" || A == "-V"))
            A = A == "-h" ? "--help" : "--version";
        if (!OptionsEnded && A.starts_with("--")) {
            if (A == "--") {
                OptionsEnded = true;
                continue;
            }
            std::size_t Eq = A.find('=');
            std::string_view Name = A.substr(0, Eq);
            std::optional<std::string> Inline;
            if (Eq != std::string_view::npos)
                Inline = std::string(A.substr(Eq + 1));
            auto NoValue = [&] {
                if (Inline)
                    throw TUsageError{"option " + std::string(Name) + " takes no value"};
            };
            if (Name == "--help") {
                NoValue();
                PrintHelp();
                return std::nullopt;
            }
            if (Name == "--version") {
                NoValue();
                std::fputs(Programs::VersionText("lumivex-convert").c_str(), stdout);
                return std::nullopt;
            }
            if (Name == "--lf") {
                NoValue();
                O.Lf = true;
                if (O.UnquoteOnly.empty())
                    O.UnquoteOnly = "--lf";
                continue;
            }
            std::optional<std::string>* Target = nullptr;
            if (Name == "--locale")
                Target = &O.Locale;
            else if (Name == "--decimal-separator")
                Target = &O.DecimalSeparator;
            else if (Name == "--short-date")
                Target = &O.ShortDate;
            else if (Name == "--long-time")
                Target = &O.LongTime;
            else if (Name == "--am")
                Target = &O.Am;
            else if (Name == "--pm")
                Target = &O.Pm;
            else
                throw TUsageError{"unknown option '" + std::string(Name) + "'"};
            if (O.DatetimeOnly.empty())
                O.DatetimeOnly = Name;
            if (Inline)
                *Target = std::move(Inline);
            else if (I + 1 < Argc)
                *Target = Argv[++I];
            else
                throw TUsageError{"option " + std::string(Name) + " needs a value"};
            continue;
        }
        if (O.Command.empty()) {
            if (A != "unquote" && A != "datetime")
                throw TUsageError{"unknown command '" + std::string(A) + "'"};
            O.Command = A;
        } else if (!O.Text) {
            O.Text = std::string(A);
        } else {
            throw TUsageError{"unexpected argument '" + std::string(A) + "'"};
        }
    }
    if (O.Command.empty())
        throw TUsageError{"missing command: unquote or datetime"};
    // An option that the command ignores would look as if it had done something.
    std::string_view Unused = O.Command == "unquote" ? O.DatetimeOnly : O.UnquoteOnly;
    if (!Unused.empty())
        throw TUsageError{std::string("option ")
                              .append(Unused)
                              .append(" does nothing for '")
                              .append(O.Command)
                              .append("'")};
    return O;
}

Rtl::TFormatSettings BuildSettings(const TOptions& O) {
    Rtl::TFormatSettings S = Rtl::GetDefaultFormatSettings();
    if (O.Locale) {
        if (!Rtl::TryGetLocaleFormatSettings(DecodeUtf8(*O.Locale, "the value of --locale"), S))
            throw TUsageError{"unknown locale '" + *O.Locale +
                              "'; known: " + Programs::LocaleList()};
    }
    if (O.DecimalSeparator) {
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
    while ((N = std::fread(Buf, 1, sizeof Buf, stdin)) > 0)
        Data.append(Buf, N);
    if (std::ferror(stdin))
        throw SystemFailure("cannot read standard input", errno);
    // The line break that a shell or an editor adds after the pasted value.
    if (Data.ends_with("\r\n"))
        Data.resize(Data.size() - 2);
    else if (Data.ends_with('\n'))
        Data.pop_back();
    return Data;
}

int Run(int Argc, char** Argv) {
    std::optional<TOptions> O = ParseArguments(Argc, Argv);
    if (!O) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw SystemFailure("cannot write standard output", errno);
        return 0;
    }
    Rtl::SetFormatSettings(BuildSettings(*O));
    std::u16string Input =
        O->Text ? DecodeUtf8(*O->Text, "TEXT") : DecodeUtf8(ReadStandardInput(), "standard input");

    std::u16string Result;
    if (O->Command == "unquote") {
        Result = Lumivex::UnquoteDebuggerString(Input);
        if (O->Lf)
            Result = Rtl::StringReplace(Result, u"\r\n", u"\n", Rtl::TReplaceFlags::rfReplaceAll);
    } else {
        Result = Lumivex::DebuggerStringToDateTime(Input) + u'\n';
    }
    std::string Out = Rtl::Utf16ToUtf8(Result);
    if (std::fwrite(Out.data(), 1, Out.size(), stdout) != Out.size() || std::fflush(stdout) != 0)
        throw SystemFailure("cannot write standard output", errno);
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
