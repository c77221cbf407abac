#include "Shell.h"
#include "Commands.h"
#include "Completion.h"
#include "LineSources.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace LumivexIde {

namespace {

// Where the session's own chrome (banner, prompt, readline's escapes) goes: the
// terminal that the user types at, even when standard output is a file or a pipe
// (lumivex-ide shell | tee log). Closed by the session; -1 when there is none.
class TTerminalOutput {
public:
    explicit TTerminalOutput(int InputFd) {
        if (::isatty(STDOUT_FILENO) == 1) {
            FFd = STDOUT_FILENO;
            return;
        }
        const char* Name = ::ttyname(InputFd);
        FFd = ::open(Name != nullptr ? Name : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (FFd < 0) // nowhere to show them: better none than in the output
            FFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        FOwned = FFd >= 0;
    }
    ~TTerminalOutput() {
        if (FOwned)
            ::close(FFd);
    }
    TTerminalOutput(const TTerminalOutput&) = delete;
    TTerminalOutput& operator=(const TTerminalOutput&) = delete;
    int Fd() const { return FFd; }
    void Write(std::string_view Text) const {
        while (FFd >= 0 && !Text.empty()) {
            ssize_t N = ::write(FFd, Text.data(), Text.size());
            if (N <= 0 && errno != EINTR)
                return;
            if (N > 0)
                Text.remove_prefix(static_cast<std::size_t>(N));
        }
    }

private:
    int FFd = -1;
    bool FOwned = false;
};

} // namespace

int RunShell(const TShellOptions& Options, std::ostream& Out, std::ostream& Err) {
    TRunOptions RunOptions = Options.Run;
    RunOptions.AutoShow = RunOptions.AutoShow || Options.Terminal;
    RunOptions.Feedback = RunOptions.Feedback || Options.Terminal;
    TRunner Runner(RunOptions, Out, Err);
    const std::string Name = Options.Terminal ? "shell" : "<stdin>";
    Runner.Begin(Name);

    std::unique_ptr<TTerminalOutput> Terminal;
    std::unique_ptr<TLineSource> Source;
    if (Options.Terminal) {
        Terminal = std::make_unique<TTerminalOutput>(Options.InputFd);
        // The session's clock follows the wall clock while the user types, so that
        // what a timer does (the plug-in's rewrite of a result) happens by itself.
        TWaitingTime Waiting;
        Waiting.Pass = [&Runner](std::uint64_t Ms) {
            bool News = Runner.LetTimePass(Ms);
            return TWaitingTime::TPassed{News, Runner.UntilNextTimer()};
        };
        Waiting.ShowNews = [&Runner] { Runner.WriteNews(); };
        Source = EditedLines(
            Options.InputFd, Terminal->Fd(),
            [&Runner](std::string_view Line) { return Completions(Runner, Line); },
            Options.HistoryFile, Waiting);
        if (!Source)
            Source = PlainLines(Options.InputFd, Terminal->Fd(), Waiting);
        Out.flush();
        Terminal->Write("lumivex-ide shell: 'help' lists the commands; Ctrl-D or 'quit' ends.\n");
    } else {
        Source = PlainLines(Options.InputFd);
    }

    int Status = 0;
    int LineNumber = 0;
    for (;;) {
        std::optional<std::string> Text;
        try {
            Text = Source->Next();
        } catch (const ELineTooLong& E) {
            Err << Scenario::EScriptError(Name, ++LineNumber, E.what()).what() << "\n"
                << std::flush;
            if (Options.Terminal)
                continue;
            Status = 2;
            break;
        } catch (const std::system_error& E) {
            Err << Name << ": cannot read the commands: " << std::strerror(E.code().value())
                << "\n";
            Status = 2;
            break;
        }
        if (!Text)
            break;
        ++LineNumber;
        std::string_view Line = *Text;
        if (LineNumber == 1 && Line.starts_with("\xEF\xBB\xBF"))
            Line.remove_prefix(3);
        TCommand Command;
        try {
            Command = ParseLine(Name, LineNumber, Line);
        } catch (const Scenario::EScriptError& E) {
            Err << E.what() << "\n" << std::flush;
            if (Options.Terminal)
                continue;
            Status = 2;
            break;
        }
        try {
            Runner.Step(Command);
        } catch (const ECheckFailed& E) {
            Out.flush();
            Err << E.what() << "\n" << std::flush;
            if (!Options.Terminal) {
                Status = 1;
                break;
            }
        }
        if (Runner.QuitRequested())
            break;
    }
    Runner.End();
    return Status;
}

} // namespace LumivexIde
