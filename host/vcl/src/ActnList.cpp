/*
 * Passes an action's update or execution to its list, then the application, then the action's own
 * event, until one handles it. Execute runs Update first and stops if the action is then disabled.
 * An unassigned event counts as not handled.
 */
#include <Vcl/ActnList.h>
#include <Vcl/Forms.h>

#include <Rtl/TypInfo.h>

#include <array>

namespace Vcl {

bool OfferAction(const TActionEvent& Event, TAction* Action) {
    bool Handled = false;
    if (Event.IsAssigned())
        Event(Action, Handled);
    return Handled;
}

bool TActionList::ExecuteAction(TAction* Action) {
    return OfferAction(OnExecute, Action);
}

bool TActionList::UpdateAction(TAction* Action) {
    return OfferAction(OnUpdate, Action);
}

// The table is static because the returned pointer refers to one of its rows.
const Rtl::TEventPropInfo* TAction::FindPublishedEvent(std::string_view Name) const {
    // Written through the setter, as the property is.
    static const std::array Table = {
        Rtl::PublishEvent<TAction, &TAction::OnExecute, &TAction::SetOnExecute>("OnExecute"),
        Rtl::PublishEvent<TAction, &TAction::OnUpdate>("OnUpdate")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TComponent::FindPublishedEvent(Name);
}

void TAction::SetOnExecute(const Rtl::TNotifyEvent& Value) {
    FOnExecute = Value;
}

bool TAction::Update() {
    if (FActionList != nullptr && FActionList->UpdateAction(this))
        return true;
    if (Application->UpdateAction(this))
        return true;
    if (!OnUpdate.IsAssigned())
        return false;
    // Once called, OnUpdate counts as having handled the update, whatever it did.
    OnUpdate(this);
    return true;
}

bool TAction::Execute() {
    Update();
    // Tested only after Update, whose result is ignored: an update handler may just have called
    // SetEnabled.
    if (!FEnabled)
        return false;
    if (FActionList != nullptr && FActionList->ExecuteAction(this))
        return true;
    if (Application->ExecuteAction(this))
        return true;
    if (!FOnExecute.IsAssigned())
        return false;
    FOnExecute(this);
    return true;
}

} // namespace Vcl
