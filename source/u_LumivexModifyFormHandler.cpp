#include "u_LumivexModifyFormHandler.h"

namespace Lumivex {

TDebugVisualizerModifyFormHandler::TDebugVisualizerModifyFormHandler(Rtl::TComponent* AOwner)
    : TComponent(AOwner) {}

} // namespace Lumivex
