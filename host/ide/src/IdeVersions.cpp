/*
 * Holds one constant table of facts per IDE version and answers lookups from it: by version, by
 * name, by services identifier and for package names. The functions share no changing state, but
 * some depend on the order of the rows.
 */
#include <Ide/IdeVersions.h>

namespace Ide {

namespace {

using ToolsApi::IOTAServices;

// Keep the rows oldest first: AnswersServicesIID accepts the identifiers of all rows up to the
// version asked about, and FactsOf falls back to the last row.
constexpr std::array<TIdeVersionFacts, 3> Versions = {{
    {TIdeVersion::d2005, "2005", IOTAServices::IID2005, "90"},
    // 2006 kept the services' identifier of 2005.
    {TIdeVersion::d2006, "2006", IOTAServices::IID2005, "100"},
    // 2007 kept the host packages of 2006, so that its packages load in 2007 too.
    {TIdeVersion::d2007, "2007", IOTAServices::IID2007, "100"},
}};

// The host packages every version provides, by the name without its suffix.
constexpr std::array<std::string_view, 6> HostPackages = {"rtl",         "vcl",    "vclx",
                                                          "vclactnband", "xmlrtl", "designide"};

} // namespace

std::span<const TIdeVersionFacts> IdeVersions() {
    return Versions;
}

const TIdeVersionFacts& FactsOf(TIdeVersion Version) {
    for (const auto& F : Versions)
        if (F.Version == Version)
            return F;
    return Versions.back();
}

const TIdeVersionFacts* FindIdeVersion(std::string_view Name) {
    for (const auto& F : Versions)
        if (F.Name == Name)
            return &F;
    return nullptr;
}

std::string IdeVersionNames(std::string_view Separator) {
    std::string R;
    for (const auto& F : Versions) {
        if (!R.empty())
            R += Separator;
        R += F.Name;
    }
    return R;
}

const char* VersionName(TIdeVersion Version) {
    // Works as a C string because each Name comes from a whole literal, whose terminator follows
    // the text.
    return FactsOf(Version).Name.data();
}

std::vector<std::string> ProvidedPackages(TIdeVersion Version) {
    std::vector<std::string> R;
    // For 2006, "rtl" becomes "rtl100".
    for (auto Base : HostPackages)
        R.push_back(std::string(Base).append(FactsOf(Version).PackageSuffix));
    return R;
}

bool AnswersServicesIID(TIdeVersion Version, const Rtl::TGUID& IID) {
    for (const auto& F : Versions) {
        // Compared before the version check, so a version's own identifier counts too: 2006
        // accepts IID2005 but not IID2007, while 2007 accepts both.
        if (F.ServicesIID == IID)
            return true;
        if (F.Version == Version)
            break;
    }
    return false;
}

} // namespace Ide
