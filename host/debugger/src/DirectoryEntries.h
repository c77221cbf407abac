#pragma once
// The names in a folder, read for a signal handler: straight from the kernel into a
// buffer on the stack, without a lock or an allocation (opendir allocates).

#include <dirent.h>
#include <unistd.h>

namespace Debugger {

// Visit(const char* Name) for every entry of the open folder Dir, "." and ".." among
// them; a read that fails ends the walk.
template <class TVisit> void ForEachDirectoryEntryNow(int Dir, TVisit&& Visit) noexcept {
    alignas(dirent64) char Buffer[4096];
    for (;;) {
        ssize_t N = ::getdents64(Dir, Buffer, sizeof Buffer);
        if (N <= 0)
            return;
        for (ssize_t At = 0; At < N;) {
            const auto* Entry = reinterpret_cast<const dirent64*>(Buffer + At);
            At += Entry->d_reclen;
            Visit(static_cast<const char*>(Entry->d_name));
        }
    }
}

} // namespace Debugger
