// The package for Delphi 2005: its properties and the identifier under which it
// asks the IDE for its services.

#include "PackageProperties.h"
#include "u_Lumivex.h"

#include <ToolsApi/ToolsAPI.h>

#include <iterator>

namespace Lumivex {
const Rtl::TGUID PackageServicesIID = ToolsApi::IOTAServices::IID2005;
const char16_t* const PackageDescription = u"Tarrowby Debug Visualizer for Delphi 2005";
const char* const PackageRequires[] = {"vclx90",      "vclactnband90", "xmlrtl90",
                                       "designide90", "vcl90",         "rtl90"};
const std::size_t PackageRequiresCount = std::size(PackageRequires);
} // namespace Lumivex
