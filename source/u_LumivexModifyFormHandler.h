#pragma once
// The plug-in's presence in one Evaluate/Modify dialog.

#include <Rtl/Classes.h>

namespace Lumivex {

class TDebugVisualizerModifyFormHandler : public Rtl::TComponent {
public:
    // Owned by the dialog form, with which it dies.
    explicit TDebugVisualizerModifyFormHandler(Rtl::TComponent* AOwner);
    std::string_view ClassName() const override { return "TDebugVisualizerModifyFormHandler"; }
};

} // namespace Lumivex
