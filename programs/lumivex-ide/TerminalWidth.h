#pragma once
// The width of the terminal that shows the program's output, for pictures that follow
// it: read when first asked and again after each resize (SIGWINCH), never in between.

#include <csignal>
#include <cstddef>
#include <optional>

namespace LumivexIde {

class TTerminalWidth {
public:
    // Hears resizes from now on. Made before a line editor that handles SIGWINCH too:
    // such an editor keeps the handler it found and calls it from its own.
    TTerminalWidth();
    // The handler that was there before comes back.
    ~TTerminalWidth();
    TTerminalWidth(const TTerminalWidth&) = delete;
    TTerminalWidth& operator=(const TTerminalWidth&) = delete;

    // The columns of standard output's terminal, else standard input's; none when
    // neither is a terminal or it says it has no width (a pseudo-terminal never sized).
    std::optional<std::size_t> Columns();

private:
    unsigned long FReadAt = 0; // the resizes heard when the width was read
    bool FRead = false;
    std::optional<std::size_t> FColumns;
    struct sigaction FOldAction = {};
};

} // namespace LumivexIde
