#include "Shell.h"
#include "Commands.h"
#include "Completion.h"
#include "LineSources.h"

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

namespace LumivexIde {

int RunShell(const TShellOptions& Options, std::ostream& Out, std::ostream& Err) {
    TRunOptions RunOptions = Options.Run;
    RunOptions.AutoShow = RunOptions.AutoShow || Options.Terminal;
    TRunner Runner(RunOptions, Out, Err);
    const std::string Name = Options.Terminal ? "shell" : "<stdin>";
    Runner.Begin(Name);

    std::unique_ptr<TLineSource> Source;
    if (Options.Terminal)
        Source = EditedLines([&Runner](std::string_view Line) { return Completions(Runner, Line); },
                             Options.HistoryFile);
    if (!Source)
        Source = PlainLines(Options.InputFd, Options.Terminal ? &Out : nullptr);
    if (Options.Terminal)
        Out << "lumivex-ide shell: 'help' lists the commands; Ctrl-D or 'quit' ends.\n"
            << std::flush;

    int Status = 0;
    int LineNumber = 0;
    for (;;) {
        std::optional<std::string> Text;
        try {
            Text = Source->Next();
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
