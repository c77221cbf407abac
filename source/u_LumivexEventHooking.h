#pragma once
// Event hook chains: how the plug-in runs its code in single-slot events of objects
// that the host owns, and takes it out again without disturbing others.
//
// The contract, for every user of this unit:
// - A link stands in an event in place of the pair that stood there (its FOrigEvent)
//   and adds one handler (its FHookEvent). Several links on one event form a chain:
//   the event holds the newest, each FOrigEvent the next older, down to the host's pair.
// - A link belongs to whoever put it in; the event only refers to it. The owner holds
//   it in a THookLinkHandle, whose destruction takes it out (Remove, for the class
//   accessors, does the same for a link handed back).
// - Call orders: a notify link calls its added handler first, then the previous pair;
//   a get-text link calls the previous pair first, then its added handler, which sees
//   the text the previous one wrote. A pair is called only when both parts are set.
// - Removal never assumes stack order: it unlinks a link wherever it sits in the chain.
//   When a handler that is no link stands above it, or the chain ends before it, it is
//   disabled instead: its FHookEvent is cleared, it stays alive for the rest of the
//   process, only passes calls on, and its module stays mapped after unload.
// - A link's dispatch reads nothing of the link once a call has freed it (the previous
//   handler may close the form that owns the link). A get-text link whose previous
//   handler freed or disabled it skips its added handler; a notify link whose added
//   handler took it out still passes the call on.
// - Links are recognised by class name, ASCII case ignored, so links that another
//   module built from its own copy of this unit are walked too; the classes here must
//   therefore keep their layout in every module.
// - A hook must be taken out before the object whose event it hooks is destroyed.
// Everything runs on the host's main thread.

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Rtl/TypInfo.h>
#include <VirtualTrees/VirtualTreeTypes.h>

#include <concepts>
#include <memory>
#include <optional>
#include <string_view>

namespace Lumivex {

using Rtl::TNotifyEvent;
using VirtualTrees::PVirtualNode;
using VirtualTrees::TColumnIndex;
using VirtualTrees::TVSTGetTextEvent;
using VirtualTrees::TVSTTextType;

// One link of a notify-event chain.
class TNotifyEventHook : public Rtl::TObject {
public:
    using TEventType = TNotifyEvent;
    static constexpr std::string_view LinkName = "TNotifyEventHook";

    TNotifyEventHook(const TNotifyEvent& AOrigEvent, const TNotifyEvent& AHookEvent)
        : FOrigEvent(AOrigEvent), FHookEvent(AHookEvent) {}
    ~TNotifyEventHook() override;
    // Answered from LinkName, the name the walk of every module looks for.
    std::string_view ClassName() const override { return LinkName; }

    // Added handler first, then the previous pair, both with Sender.
    virtual void HandleEvent(Rtl::TObject* Sender);

    // The pair that stands in the event for this link: HandleEvent with the link as data.
    TNotifyEvent AsEvent() { return TNotifyEvent(&HandleEventThunk, this); }

    // Clears FHookEvent for good and keeps this module mapped, since the chain may
    // still call into it.
    void Disable();

    // Public: the chain walk, also of another module, reads and rewrites them in place.
    TNotifyEvent FOrigEvent; // what stood in the event; may be empty
    TNotifyEvent FHookEvent; // the added handler; empty once disabled

private:
    static void HandleEventThunk(Rtl::TObject* Self, Rtl::TObject* Sender);
};

// One link of the watch tree's get-text chain.
class TVSTGetTextEventHook : public Rtl::TObject {
public:
    using TEventType = TVSTGetTextEvent;
    static constexpr std::string_view LinkName = "TVSTGetTextEventHook";

    TVSTGetTextEventHook(const TVSTGetTextEvent& AOrigEvent, const TVSTGetTextEvent& AHookEvent)
        : FOrigEvent(AOrigEvent), FHookEvent(AHookEvent) {}
    ~TVSTGetTextEventHook() override;
    std::string_view ClassName() const override { return LinkName; }

    // The previous pair first, then the added handler, with the same CellText variable.
    void HandleEvent(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                     TVSTTextType TextType, std::u16string& CellText);

    // The pair that stands in the tree's event for this link.
    TVSTGetTextEvent AsEvent() { return TVSTGetTextEvent(&HandleEventThunk, this); }

    void Disable();

    TVSTGetTextEvent FOrigEvent; // what stood in the event; may be empty
    TVSTGetTextEvent FHookEvent; // the added handler; empty once disabled

private:
    // Exactly the tree's get-text code shape, so the pair can be stored in the tree as is.
    static void HandleEventThunk(Rtl::TObject* Self, Vcl::TCustomControl* Sender, PVirtualNode Node,
                                 TColumnIndex Column, TVSTTextType TextType,
                                 std::u16string& CellText);
};

// Anything that reaches one event slot of shape E: GetEvent reads it, SetEvent stores.
template <class A, class E>
concept TEventAccessor = requires(const A& Accessor, const E& Value) {
    { Accessor.GetEvent() } -> std::same_as<E>;
    Accessor.SetEvent(Value);
};

// A published event of one object, read and written by name with its shape checked;
// both raise Rtl's property error when the object has no such event of shape E.
template <class E> class TPublishedEventAccessor {
public:
    TPublishedEventAccessor(Rtl::TObject* AInstance, std::string_view AName)
        : FInstance(AInstance), FName(AName) {}
    E GetEvent() const { return Rtl::GetEventProp<E>(FInstance, FName); }
    void SetEvent(const E& Value) const { Rtl::SetEventProp<E>(FInstance, FName, Value); }
    // The object whose event this is, when it is a component whose end can be heard of.
    Rtl::TComponent* Hooked() const { return dynamic_cast<Rtl::TComponent*>(FInstance); }

private:
    // The host owns it; a handle that keeps the accessor hears of its end (Hooked).
    Rtl::TObject* FInstance;
    std::string_view FName; // a literal in every use
};

// Puts a new link for AHookEvent at the head of the event's chain. The caller owns the
// link and hands it to RemoveHookLink later.
template <class TLink, TEventAccessor<typename TLink::TEventType> A>
TLink* InstallHookLink(const A& Event, const typename TLink::TEventType& AHookEvent) {
    auto Hook = std::make_unique<TLink>(Event.GetEvent(), AHookEvent);
    Event.SetEvent(Hook->AsEvent());
    return Hook.release();
}

// The link that Pair stands for when its object is of TLink's name (ASCII case ignored),
// else null. A link of another module is a distinct class of that name built from this
// very unit, so it has this layout and is reached through this class to rewrite its
// FOrigEvent in place. (Both derive from Rtl::TObject alone, so the address is the same.)
template <class TLink> TLink* AsHookLink(const typename TLink::TEventType& Pair) {
    if (Pair.Data == nullptr || !Pair.Data->ClassNameIs(TLink::LinkName))
        return nullptr;
    return reinterpret_cast<TLink*>(Pair.Data);
}

// The chain removal walk: takes Hook out of the event and destroys it, or disables it
// when it cannot be unlinked safely. A null Hook does nothing. Hook must not be used
// by the caller afterwards.
template <class TLink, TEventAccessor<typename TLink::TEventType> A>
void RemoveHookLink(TLink* Hook, const A& Event) {
    if (Hook == nullptr)
        return;
    auto Cur = Event.GetEvent();
    if (Cur.IsEmpty()) {
        // The event was cleared; nothing refers to the link any more.
        delete Hook;
        return;
    }
    TLink* Pred = nullptr; // null while Cur is the event itself
    for (TLink* Link = AsHookLink<TLink>(Cur); Link != nullptr; Link = AsHookLink<TLink>(Cur)) {
        if (Link == Hook) {
            // Links above Hook stay where they are; only the one right above is rewritten.
            if (Pred == nullptr)
                Event.SetEvent(Hook->FOrigEvent);
            else
                Pred->FOrigEvent = Hook->FOrigEvent;
            delete Hook;
            return;
        }
        Pred = Link;
        Cur = Link->FOrigEvent;
    }
    // A handler that is no link stands above Hook (it may call into Hook), or the
    // chain ended without it: stay in the chain and only pass calls on.
    Hook->Disable();
}

// The owning handle of one link: the one place that puts a link in and takes it out.
// Its destruction (or Reset) takes the link out with the removal walk, or deletes it
// when the object whose event it hooked is gone, and with it the chain; a link that
// the walk has to leave disabled in a foreign chain is no longer the handle's.
template <class TLink, TEventAccessor<typename TLink::TEventType> A> class THookLinkHandle {
public:
    THookLinkHandle() = default;
    THookLinkHandle(const THookLinkHandle&) = delete;
    THookLinkHandle& operator=(const THookLinkHandle&) = delete;
    ~THookLinkHandle() { Reset(); }

    // Puts a new link for AHookEvent at the head of the event's chain. Any link held
    // before is taken out first.
    void Install(const A& AEvent, const typename TLink::TEventType& AHookEvent) {
        Reset();
        FLink.reset(InstallHookLink<TLink>(AEvent, AHookEvent));
        Watch(AEvent);
    }
    // Takes ownership of a link that the caller put into AEvent.
    void Adopt(TLink* ALink, const A& AEvent) {
        Reset();
        FLink.reset(ALink);
        if (FLink)
            Watch(AEvent);
    }
    // Gives the link up without taking it out.
    TLink* Release() {
        Forget();
        return FLink.release();
    }
    void Reset() {
        if (!FLink)
            return;
        // A hooked object that is gone took its event, and with it the chain, along.
        const bool Gone = FWatchesHooked && FHooked == nullptr;
        TLink* Link = FLink.release();
        if (Gone)
            delete Link;
        else
            RemoveHookLink(Link, *FEvent);
        Forget();
    }

    TLink* Get() const { return FLink.get(); }
    explicit operator bool() const { return FLink != nullptr; }

private:
    void Forget() {
        FEvent.reset();
        FHooked = nullptr;
        FWatchesHooked = false;
    }
    void Watch(const A& AEvent) {
        FEvent.emplace(AEvent);
        if constexpr (requires { AEvent.Hooked(); }) {
            FHooked = AEvent.Hooked();
            FWatchesHooked = FHooked != nullptr;
        }
    }

    std::unique_ptr<TLink> FLink;
    std::optional<A> FEvent;
    // The object whose event holds the link, when its end can be heard of.
    Rtl::TComponentRef<Rtl::TComponent> FHooked;
    bool FWatchesHooked = false;
};

// An accessor class of one event slot of shape E. Derived classes provide the two class
// operations: static E GetEvent() and static void SetEvent(const E&). Used only as a
// class: no object of it or of a derived class can be created.
template <class E> class TSecureEventHook {
public:
    using TEventType = E;
    TSecureEventHook() = delete;
};

// Install and Remove of a notify link on the event that TAccessor (the class on which
// they are invoked, deriving from this one) reaches with its GetEvent and SetEvent.
template <class TAccessor> class TSecureNotifyEventHook : public TSecureEventHook<TNotifyEvent> {
    // Forwards to TAccessor's class operations; TAccessor itself is never instantiated.
    struct TClassEvent {
        TNotifyEvent GetEvent() const { return TAccessor::GetEvent(); }
        void SetEvent(const TNotifyEvent& Value) const { TAccessor::SetEvent(Value); }
    };

public:
    // What holds a link on this event and takes it out when it goes.
    using THandle = THookLinkHandle<TNotifyEventHook, TClassEvent>;

    // The caller keeps the returned link until it hands it to Remove.
    static TNotifyEventHook* Install(const TNotifyEvent& AHookEvent) {
        THandle Handle;
        Handle.Install(TClassEvent{}, AHookEvent);
        return Handle.Release();
    }
    // A null Hook does nothing. The caller must not use Hook afterwards.
    static void Remove(TNotifyEventHook* Hook) { THandle().Adopt(Hook, TClassEvent{}); }
    // Install and Remove in one: the link is the handle's, taken out when it goes.
    static void Install(THandle& Handle, const TNotifyEvent& AHookEvent) {
        Handle.Install(TClassEvent{}, AHookEvent);
    }
};

// The VCL screen's active-form-change event.
class TScreenActiveFormChangeHook final
    : public TSecureNotifyEventHook<TScreenActiveFormChangeHook> {
public:
    static TNotifyEvent GetEvent();
    static void SetEvent(const TNotifyEvent& Value);
};

// The watch tree's get-text chain, reached through its published event "OnGetText".
inline TPublishedEventAccessor<TVSTGetTextEvent> TreeGetTextEvent(Rtl::TObject* Tree) {
    return TPublishedEventAccessor<TVSTGetTextEvent>(Tree, "OnGetText");
}

} // namespace Lumivex
