#include "u_Lumivex.h"

#include <ToolsApi/ToolsAPI.h>

namespace Lumivex {
int NotifierIndex = -1;
void Register() {
    Rtl::IntfCast<ToolsApi::IOTAServices>(ToolsApi::BorlandIDEServices, PackageServicesIID);
}
void Initialization() {
    NotifierIndex = -1;
}
void Finalization() {}
} // namespace Lumivex
