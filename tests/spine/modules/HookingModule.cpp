// A test-only module built from its own copy of the hooking unit: its link classes
// are distinct from a deliverable's under the same names, as another plug-in's are.
// It puts links in and takes them out through its own copy of the walk.

#include "u_LumivexEventHooking.h"

#define SPINE_ENTRY extern "C" __attribute__((visibility("default")))

using namespace Lumivex;

SPINE_ENTRY Rtl::TObject* InstallScreenLink(const TNotifyEvent* AHookEvent) {
    return TScreenActiveFormChangeHook::Install(*AHookEvent);
}

SPINE_ENTRY void RemoveScreenLink(Rtl::TObject* Link) {
    TScreenActiveFormChangeHook::Remove(static_cast<TNotifyEventHook*>(Link));
}

SPINE_ENTRY Rtl::TObject* InstallTreeLink(Rtl::TObject* Tree, const TVSTGetTextEvent* AHookEvent) {
    return InstallHookLink<TVSTGetTextEventHook>(TreeGetTextEvent(Tree), *AHookEvent);
}

SPINE_ENTRY void RemoveTreeLink(Rtl::TObject* Link, Rtl::TObject* Tree) {
    RemoveHookLink(static_cast<TVSTGetTextEventHook*>(Link), TreeGetTextEvent(Tree));
}

// The pairs of a link of either module, read through this module's class as its walk
// reads them. False when Object is no link of that kind.
SPINE_ENTRY bool NotifyLinkPairs(Rtl::TObject* Object, TNotifyEvent* Orig, TNotifyEvent* Hook) {
    auto* Link = AsHookLink<TNotifyEventHook>(TNotifyEvent(nullptr, Object));
    if (Link == nullptr)
        return false;
    *Orig = Link->FOrigEvent;
    *Hook = Link->FHookEvent;
    return true;
}

SPINE_ENTRY bool GetTextLinkPairs(Rtl::TObject* Object, TVSTGetTextEvent* Orig,
                                  TVSTGetTextEvent* Hook) {
    auto* Link = AsHookLink<TVSTGetTextEventHook>(TVSTGetTextEvent(nullptr, Object));
    if (Link == nullptr)
        return false;
    *Orig = Link->FOrigEvent;
    *Hook = Link->FHookEvent;
    return true;
}
