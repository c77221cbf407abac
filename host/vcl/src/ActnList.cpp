#include <Vcl/ActnList.h>

#include <Rtl/TypInfo.h>

#include <array>

namespace Vcl {

const Rtl::TEventPropInfo* TAction::FindPublishedEvent(std::string_view Name) const {
    // Written through the setter, as the property is.
    static const std::array Table = {
        Rtl::PublishEvent<TAction, &TAction::OnExecute, &TAction::SetOnExecute>("OnExecute")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TComponent::FindPublishedEvent(Name);
}

void TAction::SetOnExecute(const Rtl::TNotifyEvent& Value) {
    FOnExecute = Value;
}

bool TAction::Execute() {
    if (!FOnExecute.IsAssigned())
        return false;
    FOnExecute(this);
    return true;
}

} // namespace Vcl
