#pragma once
// Where the shell's lines come from: a descriptor read a line at a time, each handed
// out as soon as its newline arrives, or a terminal edited with GNU readline (history,
// completion) where the build has it.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LumivexIde {

class TLineSource {
public:
    virtual ~TLineSource() = default;
    // The next line without its newline; none at the end. Raises std::system_error
    // with the system's reason when the input cannot be read.
    virtual std::optional<std::string> Next() = 0;
};

// Lines from Fd; after a prompt on PromptTo, unless it is null.
std::unique_ptr<TLineSource> PlainLines(int Fd, std::ostream* PromptTo);

// What the line typed so far may complete to, whole lines in order.
using TCompleter = std::function<std::vector<std::string>(std::string_view Line)>;
// Lines typed at the terminal and edited with readline: a prompt, Ctrl-C dropping the
// line being typed, Tab asking Complete, and the history kept in HistoryFile (none
// when it is empty). Null when this build has no line editing. One at a time.
std::unique_ptr<TLineSource> EditedLines(TCompleter Complete, std::filesystem::path HistoryFile);

// Whether this build edits lines with GNU readline.
bool HasLineEditing();

// $XDG_STATE_HOME/lumivex/history, else ~/.local/state/lumivex/history; empty when
// neither can be found.
std::filesystem::path DefaultHistoryFile();

} // namespace LumivexIde
