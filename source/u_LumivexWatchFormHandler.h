#pragma once
// The plug-in's presence in the IDE's watch list window.

#include <Rtl/Classes.h>
#include <Rtl/System.h>

namespace Lumivex {

class TDebugVisualizerWatchFormHandler : public Rtl::TComponent {
public:
    // Owned by the watch list form, with which it dies.
    explicit TDebugVisualizerWatchFormHandler(Rtl::TComponent* AOwner);
    ~TDebugVisualizerWatchFormHandler() override;
    std::string_view ClassName() const override { return "TDebugVisualizerWatchFormHandler"; }

    // Fired by the destructor, with the handler as sender.
    Rtl::TNotifyEvent OnDestroy;
};

} // namespace Lumivex
