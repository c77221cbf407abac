// A module of another plug-in, built from its own copy of the hooking unit: its
// link classes are distinct types of the same names, as in a separately built
// package. It only exports the few calls through which the model test drives it.

#include "u_LumivexEventHooking.h"

using namespace Lumivex;

// Exported past the hidden default; the version script keeps everything else local.
#define MODEL_ENTRY __attribute__((visibility("default")))

extern "C" {

// Each returns the new link; the caller owns it until it hands it to a remove call.
MODEL_ENTRY Rtl::TObject* ModelInstallScreenLink(TNotifyEvent::TCode Code, Rtl::TObject* Data) {
    return TScreenActiveFormChangeHook::Install(TNotifyEvent(Code, Data));
}

MODEL_ENTRY Rtl::TObject* ModelInstallTreeLink(Rtl::TObject* Tree, TVSTGetTextEvent::TCode Code,
                                               Rtl::TObject* Data) {
    return InstallHookLink<TVSTGetTextEventHook>(TreeGetTextEvent(Tree),
                                                 TVSTGetTextEvent(Code, Data));
}

// Link is one that this module's install call returned, so it is of this module's class.
MODEL_ENTRY void ModelRemoveScreenLink(Rtl::TObject* Link) {
    TScreenActiveFormChangeHook::Remove(static_cast<TNotifyEventHook*>(Link));
}

MODEL_ENTRY void ModelRemoveTreeLink(Rtl::TObject* Tree, Rtl::TObject* Link) {
    RemoveHookLink(static_cast<TVSTGetTextEventHook*>(Link), TreeGetTextEvent(Tree));
}

} // extern "C"
