#pragma once
// Actions: a command with an execute event, offered first to its action list and the
// application, and run only while it is enabled.

#include <Rtl/Classes.h>
#include <Rtl/System.h>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

class TAction;

// An action list's or the application's say on an action: set Handled to take the
// execution (or update) over, so that the action's own event does not run.
using TActionEvent = Rtl::TEvent<TAction*, bool&>;
// Calls Event, when assigned, with Handled starting false; what it set.
bool OfferAction(const TActionEvent& Event, TAction* Action);

class TActionList : public Rtl::TComponent {
public:
    using TComponent::TComponent;

    TActionEvent OnExecute;
    TActionEvent OnUpdate;

    // Whether OnExecute / OnUpdate handled the action.
    bool ExecuteAction(TAction* Action);
    bool UpdateAction(TAction* Action);
};

class TAction : public Rtl::TComponent {
public:
    using TComponent::TComponent;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    Rtl::TNotifyEvent OnExecute() const { return FOnExecute; }
    virtual void SetOnExecute(const Rtl::TNotifyEvent& Value);
    Rtl::TNotifyEvent OnUpdate;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* Value) { FActionList = Value; }

    // As the platform does: updates the action first (its list, the application, then
    // OnUpdate, the first that handles it ends that), and runs nothing when it is then
    // disabled. Otherwise offers the execution to its action list, then to the
    // application, and only when neither handles it calls OnExecute with the action as
    // sender. False when nothing handled it.
    virtual bool Execute();
    virtual bool Update();

private:
    Rtl::TNotifyEvent FOnExecute;
    bool FEnabled = true;
    Rtl::TComponentRef<TActionList> FActionList;
};

} // namespace Vcl

#pragma GCC visibility pop
