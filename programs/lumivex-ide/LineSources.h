#pragma once
// Where the shell's lines come from: a descriptor read a line at a time, each handed
// out as soon as its newline arrives, or a terminal edited with GNU readline (history,
// completion) where the build has it. At a terminal, time goes on while the user
// types: the source lets the session's clock follow the wall clock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace LumivexIde {

// A line longer than Scenario::MaxLineBytes; the source has skipped it, so that the
// next call reads the line after it.
class ELineTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TLineSource {
public:
    virtual ~TLineSource() = default;
    // The next line without its newline; none at the end. Raises std::system_error
    // with the system's reason when the input cannot be read, ELineTooLong for a line
    // too long to take.
    virtual std::optional<std::string> Next() = 0;
};

// What the session does while a line is awaited at a terminal. Pass is called with
// the wall-clock milliseconds since its last call: when the wait begins, whenever the
// time it answered has come, and when the line is complete. It answers how long the
// source may wait before calling it again (none: until the line is typed) and whether
// it has something to show; ShowNews then writes it, while the line being typed is
// off the screen. Both empty: the clock stands still.
struct TWaitingTime {
    struct TPassed {
        bool News = false;
        std::optional<std::uint64_t> NextInMs;
    };
    std::function<TPassed(std::uint64_t ElapsedMs)> Pass;
    std::function<void()> ShowNews;
};

// Lines from Fd; after a prompt written to PromptFd, unless it is -1.
std::unique_ptr<TLineSource> PlainLines(int Fd, int PromptFd = -1, TWaitingTime Waiting = {});

// What the line typed so far may complete to, whole lines in order.
using TCompleter = std::function<std::vector<std::string>(std::string_view Line)>;
// Lines typed at the terminal InputFd and edited with readline: a prompt, Ctrl-C
// dropping the line being typed, Tab asking Complete, and the history kept in
// HistoryFile (none when it is empty). Readline's prompt and its terminal escapes go
// to TerminalFd, which may be standard output, never into a file or a pipe that
// standard output is. Null when this build has no line editing. One at a time.
std::unique_ptr<TLineSource> EditedLines(int InputFd, int TerminalFd, TCompleter Complete,
                                         std::filesystem::path HistoryFile,
                                         TWaitingTime Waiting = {});

// Whether this build edits lines with GNU readline.
bool HasLineEditing();

// $XDG_STATE_HOME/lumivex/history, else ~/.local/state/lumivex/history; empty when
// neither can be found.
std::filesystem::path DefaultHistoryFile();

} // namespace LumivexIde
