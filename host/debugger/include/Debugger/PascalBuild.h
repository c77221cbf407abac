#pragma once
// Object Pascal programs built by Free Pascal for debugging: Delphi mode, DWARF debug
// information, everything the compiler writes in a build folder that goes with the
// build.

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// A program that did not compile; the message holds the compiler's FILE:LINE lines.
class ECompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fresh folder under Under (the system's temporary folder when empty), removed with
// the object.
class TBuildFolder {
public:
    explicit TBuildFolder(const std::filesystem::path& Under = {});
    ~TBuildFolder();
    TBuildFolder(const TBuildFolder&) = delete;
    TBuildFolder& operator=(const TBuildFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    std::string FPathText; // what RemoveBuildFoldersNow reads, unchanged while we live
    int FSlot = -1;        // our place in its table, or -1 when it was full
};

// Removes every build folder that exists now, and the files in it, with
// async-signal-safe calls only: for a program's handler of a signal that ends it,
// which no destructor outlives.
void RemoveBuildFoldersNow() noexcept;

// True for the sources that Build compiles (.pas, .dpr, .pp, .lpr).
bool IsPascalSource(const std::filesystem::path& File);

// The compiler's options of every build, beside the paths of its source and its output.
const std::vector<std::string>& PascalBuildOptions();

// What a build read, as the compiler reports it: the files it opened (sources, units,
// includes, its configuration, the linker) and the paths it tried in vain before it
// found one, where a new file would change the build. Absolute, without the build's
// own output. Configuration is the part of Read that the compiler took options from.
struct TBuildInputs {
    std::vector<std::filesystem::path> Read;
    std::vector<std::filesystem::path> Absent;
    std::vector<std::filesystem::path> Configuration;
};

// Compiles Source into Folder and returns the executable's path. Raises ECompileError
// when the compiler reports errors, has not ended within Bound or writes more than
// 16 MiB (it is ended then), EChildProcessError when it cannot be started or how it
// ended cannot be learnt. With Inputs, the compiler also reports the files it used,
// into Inputs. With Messages, the compiler's warnings and notes of a build that
// succeeded, a "FILE:LINE: Warning: text" line each, go into Messages.
std::filesystem::path
BuildPascalProgram(const std::filesystem::path& Source, const std::filesystem::path& Folder,
                   const std::string& CompilerPath = "fpc",
                   std::chrono::milliseconds Bound = std::chrono::seconds(120),
                   TBuildInputs* Inputs = nullptr, std::string* Messages = nullptr);

// The environment variables that Free Pascal and the linker it runs read whatever the
// build: where its configuration and its tools are found, its unit folders, the date
// it stamps, the linker's format and library search.
const std::vector<std::string>& CompilerEnvironment();

// The environment variables that the compiler looks up, in this process's environment,
// while it reads a configuration file of Text: "$NAME$" in a line, after its own
// macros ($FPCVERSION, $FPCTARGET, ...) are replaced. Each line is followed as the
// compiler does, a set variable's value replaced before the next is looked for.
std::vector<std::string> ConfigurationEnvironment(std::string_view Text);

// True when Pascal Text inserts what the compiler knows only at the moment it runs:
// {$I %NAME%} (or {$INCLUDE %NAME%}, or in (*$ *)) gives the date, the time or any
// environment variable. Comments and quoted texts are not told apart: a false alarm
// costs a build, a miss a wrong program.
bool InsertsCompileTimeText(std::string_view Text);

// Takes the compiler's report of the files it used (its -vt lines) out of Output,
// relative paths taken from the working folder, and the build's Folder left out.
TBuildInputs TakeBuildInputs(std::string& Output, const std::filesystem::path& Folder);

} // namespace Debugger

#pragma GCC visibility pop
