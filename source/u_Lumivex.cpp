#include "u_Lumivex.h"
#include "u_LumivexModifyFormHandler.h"
#include "u_LumivexWatchFormHandler.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <utility>

namespace Lumivex {

using ToolsApi::IOTAIDENotifier;
using ToolsApi::IOTAServices;

int NotifierIndex = -1;

template <class T> void TLumivex::Keep(THandlerRefs<T>& Refs, T* Handler) {
    std::erase_if(Refs, [](const Rtl::TComponentRef<T>& R) { return R == nullptr; });
    Refs.emplace_back(Handler);
}

template <class T> void TLumivex::FreeAll(THandlerRefs<T>& Refs) {
    // Each reference clears itself as its handler goes.
    for (auto& Ref : Refs)
        if (T* Handler = Ref)
            Handler->Free();
    Refs.clear();
}

TLumivex::TLumivex() {
    TScreenActiveFormChangeHook::Install(
        FActiveFormChangeHook, Rtl::TNotifyEvent::Bind<&TLumivex::ScreenActiveFormChange>(this));
}

TLumivex::~TLumivex() {
    // The hook goes first: freeing a handler may change the active form.
    FActiveFormChangeHook.Reset();
    // Cleared first: the handler's OnDestroy comes back to us while it dies.
    if (TDebugVisualizerWatchFormHandler* Handler = std::exchange(FWatchFormHandler, nullptr))
        Handler->Free();
    // Handlers left on older watch list forms, and on dialogs that outlive us.
    FreeAll(FWatchFormHandlers);
    FreeAll(FModifyFormHandlers);
}

TDebugVisualizerWatchFormHandler* TLumivex::WatchFormHandler() const {
    return FWatchFormHandler;
}

int TLumivex::ModifyFormHandlerCount() const {
    return static_cast<int>(std::count_if(FModifyFormHandlers.begin(), FModifyFormHandlers.end(),
                                          [](const auto& R) { return R != nullptr; }));
}

int TLumivex::WatchFormHandlerCount() const {
    return static_cast<int>(std::count_if(FWatchFormHandlers.begin(), FWatchFormHandlers.end(),
                                          [](const auto& R) { return R != nullptr; }));
}

bool TLumivex::GetInterface(const Rtl::TGUID& IID, void** Obj) {
    if (IID == IOTAIDENotifier::IID || IID == ToolsApi::IOTANotifier::IID) {
        *Obj = static_cast<IOTAIDENotifier*>(this);
        return true;
    }
    if (IID == ToolsApi::IOTAWizard::IID) {
        *Obj = static_cast<ToolsApi::IOTAWizard*>(this);
        return true;
    }
    return TIdeNotifierObject::GetInterface(IID, Obj);
}

void TLumivex::ScreenActiveFormChange(Rtl::TObject*) {
    if (Vcl::Screen == nullptr)
        return;
    Vcl::TCustomForm* Form = Vcl::Screen->ActiveCustomForm();
    // The form's own class only: a class derived from the dialog under another
    // name is not the dialog.
    if (Form == nullptr || !Form->ClassNameIs("TEvalDialog"))
        return;
    SetUpEvaluateWindow(Form);
}

void TLumivex::SetUpEvaluateWindow(Vcl::TCustomForm* Form) {
    if (Form->FindComponent(MarkerComponentName) != nullptr)
        return;
    // Owned by the dialog, which frees it; kept so that unloading frees it first.
    auto* Handler = new TDebugVisualizerModifyFormHandler(Form);
    Handler->SetName(MarkerComponentName);
    Keep(FModifyFormHandlers, Handler);
}

void TLumivex::FileNotification(ToolsApi::TOTAFileNotification NotifyCode, const std::u16string&,
                                bool&) {
    if (NotifyCode == ToolsApi::TOTAFileNotification::ofnProjectDesktopLoad)
        SetUpWatchWindow();
}

void TLumivex::SetUpWatchWindow() {
    if (Vcl::Screen == nullptr)
        return;
    Vcl::TCustomForm* Form = nullptr;
    for (int I = 0; I < Vcl::Screen->FormCount() && Form == nullptr; ++I)
        if (Rtl::CompareText(Vcl::Screen->Forms(I)->Name(), u"WatchWindow") == 0)
            Form = Vcl::Screen->Forms(I);
    if (Form == nullptr || Form->FindComponent(MarkerComponentName) != nullptr)
        return;
    auto* Handler = new TDebugVisualizerWatchFormHandler(Form);
    FWatchFormHandler = Handler;
    Handler->SetName(MarkerComponentName);
    Handler->OnDestroy = Rtl::TNotifyEvent::Bind<&TLumivex::WatchFormHandlerDestroy>(this);
    Keep(FWatchFormHandlers, Handler);
}

void TLumivex::WatchFormHandlerDestroy(Rtl::TObject* Sender) {
    // Only the handler we hold: a dying older one must not make us forget a newer one.
    if (Sender == static_cast<Rtl::TObject*>(FWatchFormHandler.Get()))
        FWatchFormHandler = nullptr;
}

void Register() {
    auto Services = Rtl::IntfCast<IOTAServices>(ToolsApi::BorlandIDEServices, PackageServicesIID);
    auto* Wizard = Rtl::Create<TLumivex>(); // the IDE's notifier list holds the only reference
    NotifierIndex = Services->AddNotifier(static_cast<IOTAIDENotifier*>(Wizard));
}

void Initialization() {
    NotifierIndex = -1;
}

void Finalization() {
    if (NotifierIndex == -1)
        return;
    auto Services = Rtl::IntfCast<IOTAServices>(ToolsApi::BorlandIDEServices, PackageServicesIID);
    // The IDE releases the wizard before this returns, while the package is loaded.
    Services->RemoveNotifier(NotifierIndex);
}

} // namespace Lumivex
