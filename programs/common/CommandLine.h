#pragma once
// Both programs' command lines, read the GNU way through getopt_long: options before
// and after the operands, a long option shortened while it stays unambiguous, "--"
// ending the options, "-" an operand. Every mistake comes back as a message, never
// on standard error from getopt itself.

#include <getopt.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Programs {

struct TOptionSpec {
    const char* Name; // the long name without its dashes
    char Short = 0;   // the letter of its short form, 0 for none
    bool TakesValue = false;
    const char* ValueName = "a value"; // what a missing value is called in the message
};

struct TArgument {
    enum class TKind { Option, Operand, End, Error };
    TKind Kind = TKind::End;
    std::size_t Option = 0; // the option's row in the table
    std::string Text;       // the option's value, the operand, or the error's message
};

// Reads Argv once, word by word; one per process, as getopt_long keeps its state in
// globals. With NumbersAreOperands a word of a dash and a number (-1.25, -,5) is an
// operand, not an unknown option: a negative number is a text to convert.
class TCommandLine {
public:
    TCommandLine(int Argc, char** Argv, std::span<const TOptionSpec> Options,
                 bool NumbersAreOperands = false)
        : FArgc(Argc), FArgv(Argv), FOptions(Options), FNumbersAreOperands(NumbersAreOperands) {
        // "-": operands come back in order, whatever POSIXLY_CORRECT says; ":": a
        // missing value is told apart from an unknown option.
        FShort = "-:";
        for (std::size_t I = 0; I < Options.size(); ++I) {
            const TOptionSpec& O = Options[I];
            if (O.Short != 0) {
                FShort += O.Short;
                if (O.TakesValue)
                    FShort += ':';
            }
            FLong.push_back(option{O.Name, O.TakesValue ? required_argument : no_argument, nullptr,
                                   ValueOf(I)});
        }
        FLong.push_back(option{nullptr, 0, nullptr, 0});
        opterr = 0;
    }

    // "--name", as messages spell an option whatever abbreviation was typed.
    static std::string Spelled(const TOptionSpec& O) { return std::string("--") + O.Name; }

    TArgument Next() {
        if (FOperandsOnly)
            return optind < FArgc ? Operand(FArgv[optind++]) : TArgument{};
        if (FNumbersAreOperands && !FInCluster && optind < FArgc && IsDashNumber(FArgv[optind]))
            return Operand(FArgv[optind++]);
        const int Before = optind;
        const int R = getopt_long(FArgc, FArgv, FShort.c_str(), FLong.data(), nullptr);
        FInCluster = false;
        switch (R) {
        case -1:
            // At "--" (taken already) or at the end.
            FOperandsOnly = true;
            return Next();
        case 1:
            return Operand(optarg);
        case ':':
            return Error("option '" + SpelledByValue(optopt) + "' needs " +
                         FOptions[RowOf(optopt)].ValueName);
        case '?':
            if (optopt != 0 && IsOurs(optopt))
                return Error("option '" + SpelledByValue(optopt) + "' takes no value");
            if (optopt != 0)
                return Error("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
            return UnknownLong(FArgv[optind - 1]);
        default:
            break;
        }
        // A short option whose word has more letters to come keeps optind where it was.
        FInCluster = R < LongBase && optind == Before;
        TArgument A;
        A.Kind = TArgument::TKind::Option;
        A.Option = RowOf(R);
        if (FOptions[A.Option].TakesValue)
            A.Text = optarg;
        return A;
    }

private:
    static constexpr int LongBase = 256;

    int ValueOf(std::size_t Row) const {
        return FOptions[Row].Short != 0 ? FOptions[Row].Short : LongBase + static_cast<int>(Row);
    }
    bool IsOurs(int Value) const {
        for (std::size_t I = 0; I < FOptions.size(); ++I)
            if (ValueOf(I) == Value)
                return true;
        return false;
    }
    std::size_t RowOf(int Value) const {
        for (std::size_t I = 0; I < FOptions.size(); ++I)
            if (ValueOf(I) == Value)
                return I;
        return 0; // getopt_long answers only the values it was given
    }
    std::string SpelledByValue(int Value) const { return Spelled(FOptions[RowOf(Value)]); }

    // An unknown long option, or a prefix of more than one.
    TArgument UnknownLong(std::string_view Word) const {
        std::string_view Name = Word.substr(0, Word.find('='));
        std::string Possible;
        int Count = 0;
        for (const TOptionSpec& O : FOptions) {
            if (Spelled(O).starts_with(Name)) {
                Possible += (Count++ == 0 ? "'" : " '") + Spelled(O) + "'";
            }
        }
        if (Count > 1)
            return Error("option '" + std::string(Name) +
                         "' is ambiguous; possibilities: " + Possible);
        return Error("unknown option '" + std::string(Name) + "'");
    }

    // A dash, then a digit, or one character other than a letter or a dash (a decimal
    // separator) and a digit.
    static bool IsDashNumber(std::string_view W) {
        auto Digit = [](char C) { return C >= '0' && C <= '9'; };
        if (W.size() < 2 || W[0] != '-')
            return false;
        if (Digit(W[1]))
            return true;
        const auto C = static_cast<unsigned char>(W[1]);
        if (C == '-' || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))
            return false;
        std::size_t I = 2; // past the character, whose UTF-8 continuation bytes follow
        while (I < W.size() && (static_cast<unsigned char>(W[I]) & 0xC0) == 0x80)
            ++I;
        return I < W.size() && Digit(W[I]);
    }

    static TArgument Operand(const char* Text) {
        return TArgument{TArgument::TKind::Operand, 0, Text};
    }
    static TArgument Error(std::string Message) {
        return TArgument{TArgument::TKind::Error, 0, std::move(Message)};
    }

    int FArgc;
    char** FArgv;
    std::span<const TOptionSpec> FOptions;
    bool FNumbersAreOperands;
    std::string FShort;
    std::vector<option> FLong;
    bool FOperandsOnly = false;
    bool FInCluster = false;
};

} // namespace Programs
