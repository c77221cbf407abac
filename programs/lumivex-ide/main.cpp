// lumivex-ide: the emulated IDE as a program. Without arguments it runs the built-in
// demo; "run FILE..." runs scenario files against the real package modules.

#include "Commands.h"
#include "Render.h"
#include "Runner.h"
#include "Shell.h"

#include <CommandLine.h>
#include <DemoScript.h>
#include <EndOnSignals.h>
#include <HelpText.h>
#include <PrivateFolder.h>
#include <ProgramInfo.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage = R"(Usage: lumivex-ide [OPTIONS]               run the built-in demo
       lumivex-ide [OPTIONS] run FILE...      run scenario files in order
       lumivex-ide [OPTIONS] shell            type commands, or pipe them in
       lumivex-ide --help | --version

Runs an emulated Delphi IDE that loads the real Lumivex package modules, and
shows its debugger windows in the terminal. The demo loads Lumivex110 into a
Delphi 2007 IDE and shows what the plug-in adds to the watch list and the
Evaluate/Modify dialog. A scenario file holds one command a line (see
lumivex-ide(1), or the commands below); FILE - reads standard input. The shell
runs each command as it is typed, and on a terminal draws the windows that
changed after each one; not on a terminal it runs each line as it arrives and
exits as a scenario does. Options may come before or after the command, and a
long one may be shortened while it stays unambiguous (--pack for --package-dir).

Options:
  --package-dir DIR  where the modules named in "load" are found (default: the
                     private folder of the host libraries, lib/lumivex)
  --echo             also write each comment and command as it runs
  --strict           a command that finds nothing to act on (no such watch,
                     menu item, window or dialog) fails the run as a failed
                     expect does (on a terminal the shell reports it and goes on)
  --columns N        draw the windows' pictures at most N columns wide (20 to
                     10000; default: the terminal's width in the shell on a
                     terminal, read again after a resize, else 80)
  -h, --help         show this help and exit
  -V, --version      show the version and exit

A command that the IDE cannot carry out (a refused package, a menu item that is
not there) is reported on standard error and the run goes on (with --strict, one
that finds nothing to act on ends it with status 1). Exit status: 0 when every
expect held, 1 at the first failing expect or when the output cannot be written,
2 for bad usage or an unusable scenario file (nothing runs then).

Commands:
)";

std::string_view DemoScript() {
    return {reinterpret_cast<const char*>(Lumivex::DemoScriptBytes),
            sizeof Lumivex::DemoScriptBytes};
}

// The modules sit beside the host libraries, in the build as installed.
fs::path DefaultPackageDir() {
    return Programs::PrivateFolder();
}

// Standard output's buffer, passing everything on to the one that was there and
// keeping the system's reason of the first write that failed: by the time the
// program looks, later calls have long replaced errno, and a stream that failed
// once does not even try again.
class TOutputRecorder : public std::streambuf {
public:
    explicit TOutputRecorder(std::streambuf* ATarget) : FTarget(ATarget) {}
    int FirstError() const { return FError; }

protected:
    int_type overflow(int_type C) override {
        if (traits_type::eq_int_type(C, traits_type::eof()))
            return traits_type::not_eof(C);
        errno = 0;
        const int_type R = FTarget->sputc(traits_type::to_char_type(C));
        if (traits_type::eq_int_type(R, traits_type::eof()))
            Record();
        return R;
    }
    std::streamsize xsputn(const char* S, std::streamsize N) override {
        errno = 0;
        const std::streamsize Written = FTarget->sputn(S, N);
        if (Written < N)
            Record();
        return Written;
    }
    int sync() override {
        errno = 0;
        const int R = FTarget->pubsync();
        if (R != 0)
            Record();
        return R;
    }

private:
    void Record() {
        if (FError == 0)
            FError = errno;
    }
    std::streambuf* FTarget;
    int FError = 0;
};

// Set once, at the start, and never destroyed: standard output is flushed at exit.
TOutputRecorder* OutputRecorder = nullptr;

void RecordOutputErrors() {
    OutputRecorder = new TOutputRecorder(std::cout.rdbuf());
    std::cout.rdbuf(OutputRecorder);
}

// Output that did not reach its file (a full disk, a closed pipe) is a failure, with
// the system's reason.
bool OutputWritten() {
    errno = 0;
    std::cout.flush();
    if (std::cout)
        return true;
    int Error = OutputRecorder != nullptr && OutputRecorder->FirstError() != 0
                    ? OutputRecorder->FirstError()
                    : errno;
    std::cerr << "lumivex-ide: cannot write standard output";
    if (Error != 0)
        std::cerr << ": " << std::strerror(Error);
    std::cerr << "\n";
    return false;
}

int UsageError(const std::string& What) {
    std::cerr << "lumivex-ide: " << What << "\n" << Programs::UsageHint("lumivex-ide");
    return ExitUsage;
}

// The whole of a file descriptor; the system's reason when it cannot be read (a
// directory, a descriptor not open for reading).
std::string ReadAll(int Fd, const std::string& FileName) {
    std::string Text;
    char Buffer[65536];
    for (;;) {
        ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N > 0) {
            Text.append(Buffer, static_cast<std::size_t>(N));
        } else if (N == 0) {
            return Text;
        } else if (errno != EINTR) {
            throw std::runtime_error(FileName +
                                     ": cannot read the scenario: " + std::strerror(errno));
        }
    }
}

// Raises naming the file when it cannot be read or used.
Scenario::TScript ReadScript(const std::string& FileName) {
    if (FileName == "-")
        return LumivexIde::ParseScript("<stdin>", ReadAll(STDIN_FILENO, "<stdin>"));
    std::error_code Ec;
    if (fs::is_directory(FileName, Ec))
        throw std::runtime_error(FileName + ": cannot read the scenario: it is a directory");
    int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw std::runtime_error(FileName + ": cannot read the scenario: " + std::strerror(errno));
    std::string Text;
    try {
        Text = ReadAll(Fd, FileName);
    } catch (...) {
        ::close(Fd);
        throw;
    }
    ::close(Fd);
    return LumivexIde::ParseScript(FileName, Text);
}

enum TOptionRow : std::size_t {
    OptPackageDir,
    OptEcho,
    OptStrict,
    OptColumns,
    OptHelp,
    OptVersion
};

constexpr Programs::TOptionSpec OptionTable[] = {
    {"package-dir", 0, true, "a folder"},        {"echo"},      {"strict"},
    {"columns", 0, true, "a number of columns"}, {"help", 'h'}, {"version", 'V'},
};

constexpr std::size_t MaxColumns = 10000;

// --columns N: a whole number in range, else none.
std::optional<std::size_t> ColumnsOf(std::string_view Text) {
    std::size_t N = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), N);
    if (Error != std::errc() || End != Text.data() + Text.size() || N < LumivexIde::MinColumns ||
        N > MaxColumns)
        return std::nullopt;
    return N;
}

} // namespace

int main(int argc, char** argv) {
    // A closed output, or a child that has gone, is an error to report, not our end.
    ::signal(SIGPIPE, SIG_IGN);
    Programs::EndCleanlyOnSignals();
    RecordOutputErrors();
    LumivexIde::TRunOptions Options;
    Options.PackageDir = DefaultPackageDir();
    std::vector<std::string> Positional;
    bool ColumnsGiven = false;
    Programs::TCommandLine Line(argc, argv, OptionTable);
    for (;;) {
        Programs::TArgument A = Line.Next();
        using TKind = Programs::TArgument::TKind;
        if (A.Kind == TKind::End)
            break;
        if (A.Kind == TKind::Error)
            return UsageError(A.Text);
        if (A.Kind == TKind::Operand) {
            Positional.push_back(std::move(A.Text));
            continue;
        }
        switch (A.Option) {
        case OptPackageDir:
            Options.PackageDir = A.Text;
            break;
        case OptEcho:
            Options.Echo = true;
            break;
        case OptStrict:
            Options.Strict = true;
            break;
        case OptColumns:
            if (auto Columns = ColumnsOf(A.Text)) {
                Options.Columns = *Columns;
                ColumnsGiven = true;
                break;
            }
            return UsageError("option '--columns' needs a whole number from " +
                              std::to_string(LumivexIde::MinColumns) + " to " +
                              std::to_string(MaxColumns) + ", got '" + A.Text + "'");
        case OptHelp:
            // The table's help lines are as long as they are: they are fitted here.
            std::cout << Programs::FitToColumns(std::string(Usage) + LumivexIde::CommandList());
            return OutputWritten() ? 0 : ExitFailed;
        case OptVersion:
            std::cout << Programs::VersionText("lumivex-ide");
            return OutputWritten() ? 0 : ExitFailed;
        }
    }

    if (!Positional.empty() && Positional.front() == "shell") {
        if (Positional.size() > 1)
            return UsageError("'shell' takes no file (to run files, use 'run')");
        LumivexIde::TShellOptions Shell;
        Shell.Run = Options;
        Shell.Terminal = ::isatty(STDIN_FILENO) == 1;
        // A person at a terminal sees pictures as wide as it, unless they chose a width.
        Shell.Run.FollowTerminal = Shell.Terminal && !ColumnsGiven;
        Shell.InputFd = STDIN_FILENO;
        Shell.HistoryFile = LumivexIde::DefaultHistoryFile();
        int Status = LumivexIde::RunShell(Shell, std::cout, std::cerr);
        return OutputWritten() ? Status : ExitFailed;
    }

    // The demo writes every command anyway and fails at any error already.
    if (Positional.empty() && (Options.Echo || Options.Strict))
        return UsageError(std::string("option '").append(Options.Echo ? "--echo" : "--strict") +
                          "' does nothing for the demo (it is for 'run' and 'shell')");

    std::vector<Scenario::TScript> Scripts;
    try {
        if (Positional.empty()) {
            Options.Echo = true;
            Scripts.push_back(LumivexIde::ParseScript("demo.ide", DemoScript()));
        } else if (Positional.front() != "run") {
            return UsageError("unknown command '" + Positional.front() +
                              "' (expected 'run' or 'shell')");
        } else if (Positional.size() == 1) {
            return UsageError("'run' needs at least one scenario file");
        } else {
            // Every file is read before anything runs: an unusable one changes nothing.
            for (std::size_t I = 1; I < Positional.size(); ++I)
                Scripts.push_back(ReadScript(Positional[I]));
        }
    } catch (const std::exception& E) {
        std::cerr << E.what() << "\n";
        return ExitUsage;
    }

    const bool Demo = Positional.empty();
    int Errors = 0;
    try {
        LumivexIde::TRunner Runner(Options, std::cout, std::cerr);
        for (const auto& Script : Scripts)
            Runner.Run(Script);
        Errors = Runner.ErrorCount();
    } catch (const LumivexIde::ECheckFailed& E) {
        std::cout.flush();
        std::cerr << E.what() << "\n";
        return ExitFailed;
    }
    if (!OutputWritten())
        return ExitFailed;
    // The demo is there to show the plug-in: when part of it could not be done (the
    // package did not load, say), it has not shown what it promises.
    if (Demo && Errors > 0) {
        std::cerr << "lumivex-ide: the demo could not show everything (" << Errors
                  << " errors above)\n";
        return ExitFailed;
    }
    return 0;
}
