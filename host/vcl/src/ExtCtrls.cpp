/*
 * Runs a timer whose setters all lead to UpdateTimer, which stops it and starts it again from the
 * current interval, enabled flag and handler.
 */
#include <Vcl/ExtCtrls.h>

#include <Rtl/TypInfo.h>

#include <array>

namespace Vcl {

TTimer::~TTimer() {
    // The timer's callback holds this object's pointer, so it must not outlive the object.
    Win::KillTimer(this, 1);
}

const Rtl::TEventPropInfo* TTimer::FindPublishedEvent(std::string_view Name) const {
    // Written through the setter, which starts the timer.
    static const std::array Table = {
        Rtl::PublishEvent<TTimer, &TTimer::OnTimer, &TTimer::SetOnTimer>("OnTimer")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TComponent::FindPublishedEvent(Name);
}

void TTimer::UpdateTimer() {
    Win::KillTimer(this, 1);
    // All three conditions are needed: an interval of 0, for instance, leaves the timer stopped
    // even when enabled.
    FRunning = FInterval != 0 && FEnabled && FOnTimer.IsAssigned();
    if (FRunning)
        Win::SetTimer(this, 1, FInterval, [this] { Timer(); });
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& Value) {
    FOnTimer = Value;
    UpdateTimer();
}

void TTimer::Timer() {
    if (FOnTimer.IsAssigned())
        FOnTimer(this);
}

} // namespace Vcl
