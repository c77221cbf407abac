#pragma once
// All of a text to a file descriptor, through short writes and interrupted ones. Only
// the system's write: a signal handler, a forked child and a program that does not
// link the engine may use it as well.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace Debugger {

// False when a write fails (errno says why) or writes nothing; what came before it
// has been written.
inline bool WriteAll(int Fd, std::string_view Text) noexcept {
    while (!Text.empty()) {
        ssize_t N = ::write(Fd, Text.data(), Text.size());
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(N));
    }
    return true;
}

} // namespace Debugger
