#pragma once
// The emulated IDE versions and what sets them apart, in one table: the IDE, its
// services and the programs that name a version all read it.

#include <ToolsApi/ToolsAPI.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

enum class TIdeVersion { d2005, d2006, d2007 };

struct TIdeVersionFacts {
    TIdeVersion Version;
    std::string_view Name; // "2007", as users name the version
    // The identifier under which this version's packages ask for the services.
    Rtl::TGUID ServicesIID;
    // The suffix of the host packages it provides: rtl100, vcl100, ...
    std::string_view PackageSuffix;
};

// Oldest first; each version answers the services identifiers of the versions before
// it as well, since it loads the packages built for them.
std::span<const TIdeVersionFacts> IdeVersions();
const TIdeVersionFacts& FactsOf(TIdeVersion Version);
// The version a user names ("2007"), or null.
const TIdeVersionFacts* FindIdeVersion(std::string_view Name);
// The names of every version: "2005|2006|2007".
std::string IdeVersionNames(std::string_view Separator);

const char* VersionName(TIdeVersion Version); // "2007"
// The host package names that a version provides to the packages it loads.
std::vector<std::string> ProvidedPackages(TIdeVersion Version);
// Whether a version's services answer that identifier.
bool AnswersServicesIID(TIdeVersion Version, const Rtl::TGUID& IID);

} // namespace Ide

#pragma GCC visibility pop
