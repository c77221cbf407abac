#include "u_LumivexEventHooking.h"

#include <Vcl/Forms.h>

namespace Lumivex {

namespace {

// The links of this module whose dispatch is running, innermost first. A link freed
// while it dispatches (its previous handler closed the form that owns it) marks its
// frames, so that the dispatch reads nothing of it afterwards. Main thread only.
struct TDispatchFrame {
    const Rtl::TObject* Link;
    TDispatchFrame* Outer;
    bool LinkAlive = true;
};
TDispatchFrame* DispatchFrames = nullptr;

class TDispatchGuard {
public:
    explicit TDispatchGuard(const Rtl::TObject* Link) : FFrame{Link, DispatchFrames} {
        DispatchFrames = &FFrame;
    }
    ~TDispatchGuard() { DispatchFrames = FFrame.Outer; }
    TDispatchGuard(const TDispatchGuard&) = delete;
    TDispatchGuard& operator=(const TDispatchGuard&) = delete;

    bool LinkAlive() const { return FFrame.LinkAlive; }

private:
    TDispatchFrame FFrame;
};

void ForgetDispatchingLink(const Rtl::TObject* Link) {
    for (auto* Frame = DispatchFrames; Frame != nullptr; Frame = Frame->Outer)
        if (Frame->Link == Link)
            Frame->LinkAlive = false;
}

// Any address inside this module serves to pin it.
const char ModuleAnchor = 0;

} // namespace

// --- TNotifyEventHook --------------------------------------------------------------

TNotifyEventHook::~TNotifyEventHook() {
    ForgetDispatchingLink(this);
}

void TNotifyEventHook::HandleEvent(Rtl::TObject* Sender) {
    TDispatchGuard Guard(this);
    const TNotifyEvent Hook = FHookEvent;
    TNotifyEvent Orig = FOrigEvent;
    if (Hook.IsSet())
        Hook(Sender);
    // The added handler may have changed the chain below this link, so read the pair
    // again; if it took this link out instead, the copy is what the chain now holds.
    if (Guard.LinkAlive())
        Orig = FOrigEvent;
    // The last call: it may free this link, so nothing of the link is read after it.
    if (Orig.IsSet())
        Orig(Sender);
}

void TNotifyEventHook::Disable() {
    FHookEvent = {};
    Rtl::KeepModuleLoaded(&ModuleAnchor);
}

void TNotifyEventHook::HandleEventThunk(Rtl::TObject* Self, Rtl::TObject* Sender) {
    // Dispatched virtually: the pair's code stands for HandleEvent as resolved for
    // the link's class.
    static_cast<TNotifyEventHook*>(Self)->HandleEvent(Sender);
}

// --- TVSTGetTextEventHook ----------------------------------------------------------

TVSTGetTextEventHook::~TVSTGetTextEventHook() {
    ForgetDispatchingLink(this);
}

void TVSTGetTextEventHook::HandleEvent(Vcl::TCustomControl* Sender, PVirtualNode Node,
                                       TColumnIndex Column, TVSTTextType TextType,
                                       std::u16string& CellText) {
    TVSTGetTextEvent Hook;
    {
        TDispatchGuard Guard(this);
        const TVSTGetTextEvent Orig = FOrigEvent;
        if (Orig.IsSet())
            Orig(Sender, Node, Column, TextType, CellText);
        // The previous handler may have freed this link, and with it the owner that
        // the added handler runs on: then the added handler is skipped.
        if (!Guard.LinkAlive())
            return;
        // Read after the previous call: it may have disabled this link meanwhile.
        Hook = FHookEvent;
    }
    // Nothing of the link is read after the added handler, so the guard is gone
    // before it and the call is the last thing done: the tree draws every cell
    // through here.
    if (Hook.IsSet())
        Hook(Sender, Node, Column, TextType, CellText);
}

void TVSTGetTextEventHook::Disable() {
    FHookEvent = {};
    Rtl::KeepModuleLoaded(&ModuleAnchor);
}

void TVSTGetTextEventHook::HandleEventThunk(Rtl::TObject* Self, Vcl::TCustomControl* Sender,
                                            PVirtualNode Node, TColumnIndex Column,
                                            TVSTTextType TextType, std::u16string& CellText) {
    static_cast<TVSTGetTextEventHook*>(Self)->HandleEvent(Sender, Node, Column, TextType, CellText);
}

// --- TScreenActiveFormChangeHook ---------------------------------------------------

TNotifyEvent TScreenActiveFormChangeHook::GetEvent() {
    return Vcl::Screen->OnActiveFormChange;
}

void TScreenActiveFormChangeHook::SetEvent(const TNotifyEvent& Value) {
    Vcl::Screen->OnActiveFormChange = Value;
}

} // namespace Lumivex
