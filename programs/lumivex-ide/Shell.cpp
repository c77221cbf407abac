#include "Shell.h"
#include "Commands.h"
#include "Completion.h"
#include "LineSources.h"

#include <Debugger/WriteAll.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <unistd.h>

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
        if (FFd >= 0)
            Debugger::WriteAll(FFd, Text);
    }

private:
    int FFd = -1;
    bool FOwned = false;
};

// Ctrl-C while a command runs: a byte on a pipe, which the command's wait for a
// running program reads (TRunOptions::InterruptFd) to pause it. Between commands the
// line source has Ctrl-C to itself.
int InterruptWriteFd = -1;

void OnInterruptWhileRunning(int) {
    int Saved = errno;
    [[maybe_unused]] auto N = ::write(InterruptWriteFd, "i", 1);
    errno = Saved;
}

class TInterruptPipe {
public:
    TInterruptPipe() {
        if (::pipe2(FFds, O_CLOEXEC | O_NONBLOCK) != 0)
            FFds[0] = FFds[1] = -1;
        InterruptWriteFd = FFds[1];
    }
    ~TInterruptPipe() {
        InterruptWriteFd = -1;
        for (int Fd : FFds)
            if (Fd >= 0)
                ::close(Fd);
    }
    TInterruptPipe(const TInterruptPipe&) = delete;
    TInterruptPipe& operator=(const TInterruptPipe&) = delete;
    int ReadFd() const { return FFds[0]; }

private:
    int FFds[2] = {-1, -1};
};

// For one command: Ctrl-C goes to the pipe, and afterwards to whoever had it before.
class TInterruptsToPipe {
public:
    explicit TInterruptsToPipe(bool On) : FOn(On && InterruptWriteFd >= 0) {
        if (!FOn)
            return;
        struct sigaction Action = {};
        Action.sa_handler = OnInterruptWhileRunning;
        Action.sa_flags = SA_RESTART;
        sigemptyset(&Action.sa_mask);
        ::sigaction(SIGINT, &Action, &FOld);
    }
    ~TInterruptsToPipe() {
        if (FOn)
            ::sigaction(SIGINT, &FOld, nullptr);
    }
    TInterruptsToPipe(const TInterruptsToPipe&) = delete;
    TInterruptsToPipe& operator=(const TInterruptsToPipe&) = delete;

private:
    bool FOn;
    struct sigaction FOld = {};
};

} // namespace

int RunShell(const TShellOptions& Options, std::ostream& Out, std::ostream& Err) {
    TRunOptions RunOptions = Options.Run;
    RunOptions.AutoShow = RunOptions.AutoShow || Options.Terminal;
    RunOptions.Feedback = RunOptions.Feedback || Options.Terminal;
    // A person at a terminal sees the program's output as it comes, and pauses it with
    // Ctrl-C.
    TInterruptPipe Interrupts;
    if (Options.Terminal) {
        RunOptions.OutputAsItComes = true;
        RunOptions.InterruptFd = Interrupts.ReadFd();
    }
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
            TInterruptsToPipe Pausing(Options.Terminal);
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
