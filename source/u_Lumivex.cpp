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

TModifyFormHandlerList::~TModifyFormHandlerList() {
    while (!FHandlers.empty())
        delete FHandlers.back(); // leaves FHandlers through Notification
}

void TModifyFormHandlerList::Add(TDebugVisualizerModifyFormHandler* Handler) {
    FHandlers.push_back(Handler);
    Handler->FreeNotification(this);
}

void TModifyFormHandlerList::Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != Rtl::TOperation::opRemove)
        return;
    // A handler that only moves to another owner still lives and is still ours to free.
    if (AComponent->IsDestroying())
        std::erase(FHandlers, AComponent);
    else if (std::find(FHandlers.begin(), FHandlers.end(), AComponent) != FHandlers.end())
        AComponent->FreeNotification(this);
}

TLumivex::TLumivex() : FModifyFormHandlers(std::make_unique<TModifyFormHandlerList>()) {
    FActiveFormChangeHook = TScreenActiveFormChangeHook::Install(
        Rtl::TNotifyEvent::Bind<&TLumivex::ScreenActiveFormChange>(this));
}

TLumivex::~TLumivex() {
    TScreenActiveFormChangeHook::Remove(std::exchange(FActiveFormChangeHook, nullptr));
    // Cleared first: the handler's OnDestroy comes back to us while it dies.
    delete std::exchange(FWatchFormHandler, nullptr);
    FModifyFormHandlers.reset();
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
    // Owned by the dialog, which frees it; listed so that unloading frees it first.
    auto* Handler = new TDebugVisualizerModifyFormHandler(Form);
    Handler->SetName(MarkerComponentName);
    FModifyFormHandlers->Add(Handler);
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
    FWatchFormHandler = new TDebugVisualizerWatchFormHandler(Form);
    FWatchFormHandler->SetName(MarkerComponentName);
    FWatchFormHandler->OnDestroy =
        Rtl::TNotifyEvent::Bind<&TLumivex::WatchFormHandlerDestroy>(this);
}

void TLumivex::WatchFormHandlerDestroy(Rtl::TObject* Sender) {
    // Only the handler we hold: a dying older one must not make us forget a newer one.
    if (Sender == static_cast<Rtl::TObject*>(FWatchFormHandler))
        FWatchFormHandler = nullptr;
}

void Register() {
    auto Services = Rtl::IntfCast<IOTAServices>(ToolsApi::BorlandIDEServices, PackageServicesIID);
    auto* Wizard = new TLumivex(); // the IDE's notifier list holds the only reference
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
