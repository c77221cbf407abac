#pragma once
// Keeping track of components that a handler refers to when they move to another
// owner.

#include <Rtl/Classes.h>

#include <string_view>

namespace Lumivex {

// A handler hears of its sibling components' end through their owner's broadcast,
// and a free notification between components of one owner is no link at all; so a
// sibling that moves to another owner would die unheard. This watch has no owner, so
// its links always hold, and it passes each removal on to its handler.
class TComponentWatch : public Rtl::TComponent {
public:
    explicit TComponentWatch(Rtl::TComponent& Handler) : TComponent(nullptr), FHandler(Handler) {}
    std::string_view ClassName() const override { return "TComponentWatch"; }

    void Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == Rtl::TOperation::opRemove)
            FHandler.Notification(AComponent, Operation);
    }

private:
    Rtl::TComponent& FHandler; // owns this watch
};

// For a handler's Notification: a removal that is the component's end clears the
// references to it; one that only moves it to another owner leaves them, and Watch
// goes on hearing of it.
template <class... T>
void ForgetDestroyed(TComponentWatch& Watch, Rtl::TComponent* Removed, T*&... References) {
    if (Removed == nullptr || !((static_cast<Rtl::TComponent*>(References) == Removed) || ...))
        return;
    if (Removed->IsDestroying())
        Rtl::ForgetRemoved(Removed, References...);
    else
        Removed->FreeNotification(&Watch);
}

} // namespace Lumivex
