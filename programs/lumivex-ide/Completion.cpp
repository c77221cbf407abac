#include "Completion.h"
#include "Commands.h"
#include "IdeLookup.h"
#include "Runner.h"

#include <Debugger/PascalSource.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace LumivexIde {

namespace {

using IdeLookup::Captions;
using IdeLookup::ModifiersMenu;
using IdeLookup::StripAccessKeys;

void AddIfStarts(std::vector<std::string>& R, const std::string& Candidate, std::string_view Line) {
    if (Candidate.starts_with(Line) && std::find(R.begin(), R.end(), Candidate) == R.end())
        R.push_back(Candidate);
}

std::vector<std::u16string> ItemCaptions(const Vcl::TMenuItem* Items) {
    std::vector<std::u16string> R;
    for (const auto& C : Captions(Items))
        R.push_back(StripAccessKeys(C));
    return R;
}

// The modules that "load" finds by name: the folder's .so files but the host's own
// libraries (lib*.so), without ".so", sorted.
std::vector<std::u16string> Packages(const std::filesystem::path& Folder) {
    std::vector<std::string> Names;
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(Folder, Ec), End; !Ec && It != End;
         It.increment(Ec)) {
        std::string Name = It->path().filename().string();
        if (Name.ends_with(".so") && !Name.starts_with("lib"))
            Names.push_back(Name.substr(0, Name.size() - 3));
    }
    std::sort(Names.begin(), Names.end());
    std::vector<std::u16string> R;
    for (const auto& N : Names)
        R.push_back(Rtl::Utf8ToUtf16(N));
    return R;
}

// The files and folders that Typed may name, relative to the working folder: whole
// arguments, a folder's with "/" so that completing goes on inside it. Hidden ones
// only when Typed's last part starts with a dot; none once a blank has begun the
// program's arguments.
std::vector<std::string> FileNames(std::string_view Typed) {
    if (Typed.find(' ') != std::string_view::npos)
        return {};
    std::size_t Slash = Typed.rfind('/');
    std::string Dir(Slash == std::string_view::npos ? "" : Typed.substr(0, Slash + 1));
    std::string_view Part = Slash == std::string_view::npos ? Typed : Typed.substr(Slash + 1);
    std::vector<std::string> R;
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(Dir.empty() ? "." : Dir, Ec), End; !Ec && It != End;
         It.increment(Ec)) {
        std::string Name = It->path().filename().string();
        if (!Name.starts_with(Part) || (Name.starts_with(".") && !Part.starts_with(".")))
            continue;
        std::error_code Ignored;
        R.push_back(Dir + Name + (It->is_directory(Ignored) ? "/" : ""));
    }
    std::sort(R.begin(), R.end());
    return R;
}

// The names that the program's source declares (its variables, parameters and fields),
// spelled as it first writes them, in alphabetical order.
std::vector<std::u16string> DeclaredIdentifiers(const TRunner& Runner) {
    std::vector<std::u16string> R;
    if (Runner.ProgramSource().empty())
        return R;
    std::ifstream In(Runner.ProgramSource(), std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    std::string Source = Text.str();
    auto Spellings = Debugger::SourceIdentifiers(Source);
    for (const auto& [Upper, Type] : Debugger::SourceDeclarations(Source)) {
        auto It = Spellings.find(Upper);
        R.push_back(Rtl::Utf8ToUtf16(It != Spellings.end() ? It->second : Upper));
    }
    return R;
}

// The texts a row's argument may be, from what the IDE shows now.
std::vector<std::u16string> ArgumentsOf(const TRunner& Runner, const TCommandRow& Row) {
    const auto* Ide = Runner.IdeOrNull();
    switch (Row.Completion) {
    case TCompletion::None:
        return {};
    case TCompletion::Keywords: {
        std::vector<std::u16string> R;
        for (auto W : Row.Syntax.Keywords())
            R.push_back(Rtl::Utf8ToUtf16(W));
        return R;
    }
    case TCompletion::Commands: {
        std::vector<std::u16string> R;
        for (const auto& Other : Commands())
            R.push_back(Rtl::Utf8ToUtf16(Other.Syntax.Words));
        return R;
    }
    case TCompletion::Watches:
        if (Ide != nullptr)
            return Ide->Watches().Expressions();
        return {};
    case TCompletion::Identifiers:
        return {};
    case TCompletion::WatchesAndIdentifiers:
        if (Ide != nullptr)
            return Ide->Watches().Expressions();
        return {};
    case TCompletion::MenuItems:
        if (Ide != nullptr && Ide->WatchWindow() != nullptr && Ide->WatchWindow()->PopupMenu())
            return ItemCaptions(Ide->WatchWindow()->PopupMenu()->Items());
        return {};
    case TCompletion::Modifiers:
        if (auto* Menu = ModifiersMenu(Ide))
            return ItemCaptions(Menu->Items());
        return {};
    case TCompletion::Packages:
        return Packages(Runner.Options().PackageDir);
    case TCompletion::Locales:
        return Rtl::LocaleNames();
    case TCompletion::Files:
        return {}; // by the folder the argument names: FileNames
    case TCompletion::ToolButtons:
        if (Ide != nullptr && Ide->EvalDialog() != nullptr) {
            std::vector<std::u16string> R;
            for (const auto& C : Captions(Ide->EvalDialog()->ToolBar()))
                R.push_back(StripAccessKeys(C));
            return R;
        }
        return {};
    }
    return {};
}

} // namespace

std::vector<std::string> Completions(const TRunner& Runner, std::string_view Line) {
    std::vector<std::string> R;
    for (const auto& Row : Commands()) {
        std::string_view Words = Row.Syntax.Words;
        if (Words.starts_with(Line)) {
            // Still in the command's words: complete the word under the cursor.
            std::size_t End = Words.find(' ', Line.size());
            AddIfStarts(R, std::string(Words.substr(0, End)), Line);
        } else if (Line.starts_with(Words) && Line.size() > Words.size() &&
                   Line[Words.size()] == ' ') {
            if (Row.Completion == TCompletion::Files)
                for (const auto& F : FileNames(Line.substr(Words.size() + 1)))
                    AddIfStarts(R, std::string(Words).append(" ").append(F), Line);
            for (const auto& A : ArgumentsOf(Runner, Row))
                AddIfStarts(R, std::string(Words).append(" ").append(Rtl::Utf16ToUtf8(A)), Line);
            // Pascal's names are the same in any case: "watch gre" becomes "watch Greeting".
            if (Row.Completion == TCompletion::Identifiers ||
                Row.Completion == TCompletion::WatchesAndIdentifiers) {
                std::string Typed = Debugger::UpperCaseIdentifier(Line.substr(Words.size() + 1));
                for (const auto& Name : DeclaredIdentifiers(Runner)) {
                    std::string N = Rtl::Utf16ToUtf8(Name);
                    if (Debugger::UpperCaseIdentifier(N).starts_with(Typed))
                        AddIfStarts(R, std::string(Words).append(" ").append(N),
                                    std::string_view(Line).substr(0, Words.size() + 1));
                }
            }
        }
    }
    return R;
}

} // namespace LumivexIde
