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
// and exit), which are dropped with the others.
#include <Debugger/PascalBuild.h>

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
    std::set<std::filesystem::path> Read, Tried;
    auto Note = [&](std::set<std::filesystem::path>& Into, std::string_view Text) {
        std::filesystem::path P = (Here / std::filesystem::path(Text)).lexically_normal();
        if (!Text.empty() && !IsWithin(P, Own))
            Into.insert(P);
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
        } else if (After("Compiler: ", V) || After("Reading options from file ", V)) {
            Note(Read, V);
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
    TBuildInputs Inputs;
    for (const auto& P : Read)
        Inputs.Read.push_back(P);
    // A configuration file looked for and then read was not absent.
    for (const auto& P : Tried)
        if (Read.count(P) == 0)
            Inputs.Absent.push_back(P);
    return Inputs;
}

} // namespace Debugger
