#pragma once
// Timers on the message loop, and panels.

#include <Vcl/Controls.h>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

// While enabled with an interval and an event, the timer's event fires every
// Interval ms through the message loop. Changing the event, or changing the interval
// or the enabled state to another value, starts the interval over.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner) : TComponent(AOwner) {}
    ~TTimer() override;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    TNotifyEvent OnTimer() const { return FOnTimer; }
    void SetOnTimer(const TNotifyEvent& Value);
    // Whether the message loop will fire it.
    bool Running() const { return FRunning; }

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    bool FRunning = false;
};

class TPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

} // namespace Vcl

#pragma GCC visibility pop
