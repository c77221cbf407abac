#include "TerminalWidth.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace LumivexIde {

namespace {

volatile std::sig_atomic_t Resizes = 0;
// The handler found at install, called after ours: whoever put it there hears too.
struct sigaction Chained = {};

void OnResize(int Signal) {
    Resizes = Resizes + 1;
    if (Chained.sa_handler != SIG_DFL && Chained.sa_handler != SIG_IGN &&
        (Chained.sa_flags & SA_SIGINFO) == 0)
        Chained.sa_handler(Signal);
}

std::optional<std::size_t> ReadColumns() {
    for (int Fd : {STDOUT_FILENO, STDIN_FILENO}) {
        winsize Size = {};
        if (::ioctl(Fd, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0)
            return Size.ws_col;
    }
    return std::nullopt;
}

} // namespace

TTerminalWidth::TTerminalWidth() {
    struct sigaction Action = {};
    Action.sa_handler = OnResize;
    sigemptyset(&Action.sa_mask);
    // A resize in the middle of a read or a wait for a child must not fail it.
    Action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, nullptr, &FOldAction);
    Chained = FOldAction;
    ::sigaction(SIGWINCH, &Action, nullptr);
}

TTerminalWidth::~TTerminalWidth() {
    ::sigaction(SIGWINCH, &FOldAction, nullptr);
    Chained = {};
}

std::optional<std::size_t> TTerminalWidth::Columns() {
    const auto Heard = static_cast<unsigned long>(Resizes);
    if (!FRead || Heard != FReadAt) {
        FColumns = ReadColumns();
        FReadAt = Heard;
        FRead = true;
    }
    return FColumns;
}

} // namespace LumivexIde
