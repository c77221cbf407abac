// The package for Delphi 2005: its properties and the identifier under which it
// asks the IDE for its services.

#include "PackageResources.h"
#include "u_Lumivex.h"

#include <Rtl/Package.h>
#include <ToolsApi/ToolsAPI.h>

namespace Lumivex {
const Rtl::TGUID PackageServicesIID = ToolsApi::IOTAServices::IID2005;
} // namespace Lumivex

namespace {
constexpr const char* Requires[] = {"vclx90",      "vclactnband90", "xmlrtl90",
                                    "designide90", "vcl90",         "rtl90"};
} // namespace

extern "C" __attribute__((visibility("default"))) const Rtl::TPackageInfoTable* GetPackageInfo() {
    static const Rtl::TPackageInfoTable Info = {
        Rtl::pfDesignOnly,
        {1, 0, 0, 0},
        u"Tarrowby Debug Visualizer for Delphi 2005",
        Requires,
        std::size(Requires),
        Lumivex::PackageResources,
        Lumivex::PackageResourceCount,
    };
    return &Info;
}
