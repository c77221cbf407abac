#include "u_LumivexWatchFormHandler.h"

namespace Lumivex {

TDebugVisualizerWatchFormHandler::TDebugVisualizerWatchFormHandler(Rtl::TComponent* AOwner)
    : TComponent(AOwner) {}

TDebugVisualizerWatchFormHandler::~TDebugVisualizerWatchFormHandler() {
    if (OnDestroy.IsAssigned())
        OnDestroy(this);
}

} // namespace Lumivex
