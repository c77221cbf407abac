#pragma once
// Finished builds kept for the next start of the same program. An entry is named by a
// SHA-256 of the compiler (its path and what it says its version and target are), the
// build's options, the working folder, the environment the compiler reads and the
// source, and of every file the build read; it holds the program and its manifest, the
// list of those files with their digests, the paths that were tried and did not exist
// and the variables its configuration files looked up. A look-up re-checks the list, so
// a changed unit, include or variable, or a new file that would now be found first,
// means a new build. A build is not kept when a file it read changed (or was replaced)
// about its start, nor when a source inserts the build's date, time or environment
// ({$I %NAME%}). Entries are made in a private folder beside them and renamed into place
// whole, so a reader sees a complete entry or none, whatever another process does or
// however the writer ends; the program is also checked against its digest. The
// entries are kept within a size, the least recently used removed first.

#include <Debugger/PascalBuild.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

struct TBuildCacheOptions {
    std::filesystem::path Folder;                     // empty: builds are not kept
    std::uintmax_t Limit = std::uintmax_t(256) << 20; // bytes all entries may take
};

// $XDG_CACHE_HOME/lumivex/builds (an absolute path only), else ~/.cache/lumivex/builds;
// empty when neither is known.
std::filesystem::path DefaultBuildCacheFolder();

struct TCachedBuild {
    std::filesystem::path Program; // in the session's folder
    bool FromCache = false;        // true when no compiler ran
    std::string Messages;          // the compiler's warnings and notes, kept with the entry
};

// The program of Source, placed in Folder: the cache's when it holds a build of the same
// inputs, else built and then kept. The cache only ever adds: a folder that cannot be
// made or written, or a compiler that does not say what it is, gives a build in Folder
// as without one. Raises what BuildPascalProgram raises.
TCachedBuild BuildThroughCache(const std::filesystem::path& Source,
                               const std::filesystem::path& Folder, const std::string& CompilerPath,
                               const TBuildCacheOptions& Cache,
                               std::chrono::milliseconds Bound = std::chrono::seconds(120));

// Removes the least recently used entries until the rest fit within Limit, and what
// writers that died left behind.
void TrimBuildCache(const TBuildCacheOptions& Cache);

} // namespace Debugger

#pragma GCC visibility pop
