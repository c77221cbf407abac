// The compiler's report of the files a build used. Free Pascal's -vt ("tried and used
// files") names every file it looks for, as it looks: each unit's .ppu and sources in
// every unit folder in turn, each include, its configuration files, the objects and
// the linker it hands to ld. That is the one complete account: a unit's .ppu names
// only its own sources, and the main program has none. Its lines, in the forms that
// 3.x writes them:
//   Searching file PATH... found          a file read
//   Searching file PATH... not found      a path tried before the one found
//   Compiler: PATH                        the compiler proper, behind the driver
//   Configfile search: PATH               a configuration file looked for...
//   Reading options from file PATH        ...and the one read
//   Path "FOLDER" not found               a search folder that does not exist
// and some that only narrate (Unitsearch:, Using ..., PPU Loading, include file entry
// and exit), which are dropped with the others. One look goes unreported: fpc.cfg in
// the working folder, tried before all the others.
#include <Debugger/PascalBuild.h>
#include <Debugger/PascalSource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>

namespace Debugger {

namespace {

bool IsWithin(const std::filesystem::path& Path, const std::filesystem::path& Folder) {
    auto [F, P] = std::mismatch(Folder.begin(), Folder.end(), Path.begin(), Path.end());
    return F == Folder.end() || (std::next(F) == Folder.end() && F->empty());
}

} // namespace

TBuildInputs TakeBuildInputs(std::string& Output, const std::filesystem::path& Folder) {
    std::error_code Ec;
    const std::filesystem::path Here = std::filesystem::current_path(Ec);
    const std::filesystem::path Own = std::filesystem::absolute(Folder, Ec).lexically_normal();
    std::set<std::filesystem::path> Read, Tried = {Here / "fpc.cfg"};
    TBuildInputs Inputs;
    auto Note = [&](std::set<std::filesystem::path>& Into, std::string_view Text) {
        std::filesystem::path P = (Here / std::filesystem::path(Text)).lexically_normal();
        if (Text.empty() || IsWithin(P, Own))
            return std::filesystem::path();
        Into.insert(P);
        return P;
    };
    std::string Rest;
    std::size_t At = 0;
    while (At < Output.size()) {
        std::size_t End = Output.find('\n', At);
        std::string_view Line = std::string_view(Output).substr(
            At, End == std::string::npos ? std::string_view::npos : End - At);
        At = End == std::string::npos ? Output.size() : End + 1;
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        auto After = [&](std::string_view Prefix, std::string_view& Value) {
            if (!Line.starts_with(Prefix))
                return false;
            Value = Line.substr(Prefix.size());
            return true;
        };
        std::string_view V;
        if (After("Searching file ", V)) {
            if (V.ends_with("... not found"))
                Note(Tried, V.substr(0, V.size() - 13));
            else if (V.ends_with("... found"))
                Note(Read, V.substr(0, V.size() - 9));
        } else if (After("Compiler: ", V)) {
            Note(Read, V);
        } else if (After("Reading options from file ", V)) {
            std::filesystem::path P = Note(Read, V);
            if (!P.empty() && std::find(Inputs.Configuration.begin(), Inputs.Configuration.end(),
                                        P) == Inputs.Configuration.end())
                Inputs.Configuration.push_back(P);
        } else if (After("Configfile search: ", V)) {
            Note(Tried, V);
        } else if (After("Path \"", V) && V.ends_with("\" not found")) {
            // A folder pattern ("units/*/"): the folder above the first wildcard.
            V = V.substr(0, V.size() - 11);
            V = V.substr(0, std::min(V.size(), V.find_first_of("*?")));
            Note(Tried, V);
        } else if (!(Line.starts_with("Unitsearch: ") || Line.starts_with("Using ") ||
                     Line.starts_with("PPU Loading ") ||
                     Line.find("  Start reading includefile ") != std::string_view::npos ||
                     Line.find("  Back in ") != std::string_view::npos)) {
            Rest.append(Line).push_back('\n');
        }
    }
    Output = std::move(Rest);
    for (const auto& P : Read)
        Inputs.Read.push_back(P);
    // A configuration file looked for and then read was not absent.
    for (const auto& P : Tried)
        if (Read.count(P) == 0)
            Inputs.Absent.push_back(P);
    return Inputs;
}

const std::vector<std::string>& CompilerEnvironment() {
    // The compiler's own (its configuration's search, its tools and units) and those
    // of ld, which it runs: its format, its emulation and its library paths.
    static const std::vector<std::string> Names = {
        "PATH",        "HOME",        "PPC_CONFIG_PATH",   "PPC_EXEC_PATH",
        "FPCDIR",      "LINUXUNITS",  "SOURCE_DATE_EPOCH", "GNUTARGET",
        "LDEMULATION", "LD_RUN_PATH", "LD_LIBRARY_PATH"};
    return Names;
}

std::vector<std::string> ConfigurationEnvironment(std::string_view Text) {
    // Its own macros, replaced before any variable is looked for.
    static const std::string_view Macros[] = {"$FPCVERSION", "$FPCFULLVERSION", "$FPCDATE",
                                              "$FPCCPU",     "$FPCOS",          "$FPCTARGET",
                                              "$FPCSUBARCH", "$FPCABI",         "$FPCMEMORYMODEL"};
    // Every occurrence, its letters' case aside, as the compiler replaces them.
    auto ReplaceAll = [](std::string& S, std::string_view What, std::string_view With) {
        auto Same = [](char A, char B) {
            return std::toupper(static_cast<unsigned char>(A)) ==
                   std::toupper(static_cast<unsigned char>(B));
        };
        for (auto It = S.begin();;) {
            It = std::search(It, S.end(), What.begin(), What.end(), Same);
            if (It == S.end())
                return;
            std::size_t At = static_cast<std::size_t>(It - S.begin());
            S.replace(At, What.size(), With);
            It = S.begin() + static_cast<std::ptrdiff_t>(At + With.size());
        }
    };
    std::set<std::string> Names;
    for (std::size_t At = 0; At < Text.size();) {
        std::size_t End = std::min(Text.find('\n', At), Text.size());
        std::string Line(Text.substr(At, End - At));
        At = End + 1;
        for (std::string_view M : Macros)
            ReplaceAll(Line, M, "_");
        // A value may hold "$" itself, so the line is searched again from its start
        // after each replacement, as the compiler does; an unset variable ends the
        // search. A value that names itself would never end: the count bounds it.
        for (int Step = 0; Step < 64; ++Step) {
            std::size_t Open = Line.find('$');
            std::size_t Close = Open == std::string::npos ? Open : Line.find('$', Open + 1);
            if (Close == std::string::npos)
                break;
            std::string Name = Line.substr(Open + 1, Close - Open - 1);
            const char* Value = Name.empty() ? nullptr : std::getenv(Name.c_str());
            if (!Name.empty())
                Names.insert(Name);
            if (Value == nullptr || *Value == '\0')
                break;
            ReplaceAll(Line, "$" + Name + "$", Value);
        }
    }
    return {Names.begin(), Names.end()};
}

bool InsertsCompileTimeText(std::string_view Text) {
    for (std::size_t At = Text.find('$'); At != std::string_view::npos;
         At = Text.find('$', At + 1)) {
        bool Directive = (At >= 1 && Text[At - 1] == '{') ||
                         (At >= 2 && Text[At - 1] == '*' && Text[At - 2] == '(');
        if (!Directive)
            continue;
        std::size_t P = At + 1;
        while (P < Text.size() && IsIdentifierChar(Text[P]))
            ++P;
        std::string Word = UpperCaseIdentifier(Text.substr(At + 1, P - At - 1));
        if (Word != "I" && Word != "INCLUDE")
            continue;
        while (P < Text.size() &&
               std::string_view(" \t\r\n").find(Text[P]) != std::string_view::npos)
            ++P;
        if (P < Text.size() && Text[P] == '%')
            return true;
    }
    return false;
}

} // namespace Debugger
