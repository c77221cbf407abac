/*
 * Runs the Pascal compiler as a child process, sorts its output into errors and messages, and
 * looks after the temporary folders that builds can be written to. A TBuildFolder makes its folder
 * and enters the path in a table of atomic pointers; its destructor withdraws the entry and
 * deletes the folder. RemoveBuildFoldersNow empties the same table without needing the objects.
 * BuildPascalProgram writes into a folder its caller supplies and returns a path inside it, so the
 * program lasts only as long as that folder.
 */
#include <Debugger/ChildProcess.h>
#include <Debugger/PascalBuild.h>

#include "DirectoryEntries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <system_error>
#include <unistd.h>

namespace Debugger {

namespace {

// The folders alive now, for a signal handler: it reads them without a lock or an
// allocation. A folder that finds the table full is only removed by its destructor.
constexpr int MaxLiveFolders = 64;
// A slot that is not null points into the FPathText of a folder object, so it has to be emptied
// before that string is freed.
std::atomic<const char*> LiveFolders[MaxLiveFolders];

// The folder holds the compiler's files and the program's output, no folders of its own.
void RemoveFolderNow(const char* Path) {
    int Dir = ::open(Path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Dir < 0)
        return;
    // With flags 0, unlinkat removes files but no directories. Failures are ignored here, and
    // rmdir then simply fails if something is left.
    ForEachDirectoryEntryNow(Dir, [Dir](const char* Name) {
        if (std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0)
            ::unlinkat(Dir, Name, 0);
    });
    ::close(Dir);
    ::rmdir(Path);
}

} // namespace

void RemoveBuildFoldersNow() noexcept {
    // The exchange takes the pointer and clears the slot in one step, so a second call, or a call
    // that interrupts this one, does not get the same path again.
    for (auto& Slot : LiveFolders)
        if (const char* Path = Slot.exchange(nullptr))
            RemoveFolderNow(Path);
}

TBuildFolder::TBuildFolder(const std::filesystem::path& Under) {
    std::filesystem::path Parent = Under.empty() ? std::filesystem::temp_directory_path() : Under;
    std::string Template = (Parent / "lumivex-debug-XXXXXX").string();
    // mkdtemp replaces the X's in Template's own buffer, so the real name can be read from
    // Template only after this call.
    if (::mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error(std::string("cannot make a build folder under ") +
                                 Parent.string());
    FPath = Template;
    FPathText = Template;
    // Claims the first null slot; a failed exchange just moves on to the next. The table keeps the
    // address of FPathText's characters, so that string must not change while the slot is held.
    for (int I = 0; I < MaxLiveFolders && FSlot < 0; ++I) {
        const char* Free = nullptr;
        if (LiveFolders[I].compare_exchange_strong(Free, FPathText.c_str()))
            FSlot = I;
    }
}

TBuildFolder::~TBuildFolder() {
    if (FSlot >= 0) {
        // The slot is cleared only if it still holds this folder's pointer: it may have been
        // emptied meanwhile and claimed by another folder, whose entry must stay.
        const char* Ours = FPathText.c_str();
        LiveFolders[FSlot].compare_exchange_strong(Ours, nullptr);
    }
    // The error_code form reports failure without a filesystem_error, which must not leave a
    // destructor. A folder that is already gone is no error.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

bool IsPascalSource(const std::filesystem::path& File) {
    std::string Ext = File.extension().string();
    // The extension includes its dot, so "Unit1.PAS" is compared as ".pas". The cast to unsigned
    // char matters because tolower is undefined for negative values.
    for (char& C : Ext)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Ext == ".pas" || Ext == ".dpr" || Ext == ".pp" || Ext == ".lpr";
}

const std::vector<std::string>& PascalBuildOptions() {
    // Delphi mode, DWARF debug information, no optimization, and errors and warnings shown.
    static const std::vector<std::string> Options = {"-Mdelphi", "-gw", "-O-", "-vew"};
    return Options;
}

namespace {

// The compiler's own FILE(LINE,COL) Kind messages in Output, as FILE:LINE: text lines;
// its summary and its driver's lines say nothing more.
std::string CompilerMessages(const std::string& Output,
                             std::initializer_list<std::string_view> Kinds) {
    std::string Messages;
    std::size_t At = 0;
    while (At < Output.size()) {
        std::size_t End = Output.find('\n', At);
        std::string Line = Output.substr(At, End == std::string::npos ? End : End - At);
        At = End == std::string::npos ? Output.size() : End + 1;
        // "Demo.pas(12,5) Error: Text" becomes "Demo.pas:12: Error: Text": the file ends at the
        // first parenthesis, and the column after the comma is dropped. A line without both marks
        // is skipped.
        std::size_t Open = Line.find('(');
        std::size_t Close = Open == std::string::npos ? Open : Line.find(") ", Open);
        if (Close == std::string::npos)
            continue;
        std::string Text = Line.substr(Close + 2);
        bool Wanted = std::any_of(Kinds.begin(), Kinds.end(),
                                  [&](std::string_view K) { return Text.starts_with(K); });
        if (!Wanted || Text.find("errors compiling module") != std::string::npos)
            continue;
        std::string Place = Line.substr(Open + 1, Close - Open - 1);
        Messages +=
            Line.substr(0, Open) + ":" + Place.substr(0, Place.find(',')) + ": " + Text + "\n";
    }
    return Messages;
}

} // namespace

std::filesystem::path BuildPascalProgram(const std::filesystem::path& Source,
                                         const std::filesystem::path& Folder,
                                         const std::string& CompilerPath,
                                         std::chrono::milliseconds Bound, TBuildInputs* Inputs,
                                         std::string* Messages) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Source, Ec))
        throw ECompileError(std::string("cannot compile ") + Source.string() + ": no such file");
    std::filesystem::path Absolute = std::filesystem::absolute(Source);
    std::filesystem::path Program = Folder / Source.stem();
    // A .dpr is a program to Free Pascal like any other source, given its own name.
    std::vector<std::string> Argv = {CompilerPath};
    Argv.insert(Argv.end(), PascalBuildOptions().begin(), PascalBuildOptions().end());
    // -vt makes the compiler list the files it tries and uses, which adds to the output that
    // TakeBuildInputs is given below.
    if (Inputs != nullptr)
        Argv.push_back("-vt");
    Argv.insert(Argv.end(), {std::string("-FU") + Folder.string(),
                             std::string("-o") + Program.string(), Absolute.string()});
    std::string Output, Ignored;
    int Status;
    {
        TChildProcess Compiler(Argv, true);
        auto Deadline = std::chrono::steady_clock::now() + Bound;
        // Its messages are a few KiB; one that writes without end is ended at a cap,
        // not at its bound when memory may be gone.
        constexpr std::size_t OutputCap = std::size_t(16) << 20;
        // The clock is checked here as well as in Read, because a compiler that keeps sending data
        // would otherwise keep the loop going past the deadline.
        while (Output.size() <= OutputCap &&
               Compiler.Read(Output, Ignored, Deadline) == TChildProcess::TReadResult::Data &&
               std::chrono::steady_clock::now() < Deadline) {
        }
        if (Output.size() > OutputCap) {
            Compiler.Terminate();
            throw ECompileError(std::string("the compiler wrote more than 16 MiB for ") +
                                Source.filename().string());
        }
        // The same deadline covers reading and exiting, so the wait gets only what is left of
        // Bound.
        if (!Compiler.WaitExit(Deadline)) {
            Compiler.Terminate();
            throw ECompileError(std::string("the compiler did not finish ") +
                                Source.filename().string() + " within " + BoundText(Bound));
        }
        Status = Compiler.ExitStatus();
    }
    // Done before the status is looked at, so the caller has the inputs even when the compile
    // fails and this function throws.
    if (Inputs != nullptr)
        *Inputs = TakeBuildInputs(Output, Folder);
    // A zero status is not enough: the program must also be there.
    if (Status != 0 || !std::filesystem::exists(Program, Ec)) {
        // If no line has the expected form, the whole output is shown instead, so that a failure
        // is not reported without its text.
        std::string Errors = CompilerMessages(Output, {"Error: ", "Fatal: "});
        if (Errors.empty())
            Errors = Output;
        while (!Errors.empty() && Errors.back() == '\n')
            Errors.pop_back();
        throw ECompileError(Source.filename().string() + " does not compile:\n" + Errors);
    }
    if (Messages != nullptr)
        *Messages = CompilerMessages(Output, {"Warning: ", "Note: ", "Hint: "});
    return Program;
}

} // namespace Debugger
