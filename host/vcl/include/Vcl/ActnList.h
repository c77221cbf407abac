#pragma once
// Actions: a command with an execute event.

#include <Rtl/Classes.h>
#include <Rtl/System.h>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

class TAction : public Rtl::TComponent {
public:
    using TComponent::TComponent;
    std::string_view ClassName() const override { return "TAction"; }
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    Rtl::TNotifyEvent OnExecute() const { return FOnExecute; }
    virtual void SetOnExecute(const Rtl::TNotifyEvent& Value);
    // Calls the execute event with the action as sender; false when none is assigned.
    virtual bool Execute();

private:
    Rtl::TNotifyEvent FOnExecute;
};

} // namespace Vcl

#pragma GCC visibility pop
