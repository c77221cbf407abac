#pragma once
// The plug-in's entry point and its one long-lived object, the wizard. It attaches
// a handler to the Evaluate/Modify dialog whenever that dialog becomes the active
// form, and one to the watch list window whenever a project desktop is loaded.

#include "u_LumivexEventHooking.h"
#include "u_LumivexIdeNotifier.h"

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Vcl/Forms.h>

#include <memory>
#include <vector>

namespace Lumivex {

class TDebugVisualizerWatchFormHandler;
class TDebugVisualizerModifyFormHandler;

// The Evaluate/Modify handlers the wizard attached and whose dialogs still live: a
// dialog may outlive the package, and then its handler must go while our code is
// still there to take its hook, button and timer out.
class TModifyFormHandlerList : public Rtl::TComponent {
public:
    TModifyFormHandlerList() : TComponent(nullptr) {}
    // Frees every handler still listed.
    ~TModifyFormHandlerList() override;
    std::string_view ClassName() const override { return "TModifyFormHandlerList"; }

    void Add(TDebugVisualizerModifyFormHandler* Handler);
    int Count() const { return static_cast<int>(FHandlers.size()); }
    void Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) override;

private:
    // Each is owned by its dialog; it leaves this list through the removal notification.
    std::vector<TDebugVisualizerModifyFormHandler*> FHandlers;
};

inline constexpr std::u16string_view MarkerComponentName = u"Lumivex_Component";

class TLumivex : public TIdeNotifierObject, public virtual ToolsApi::IOTAWizard {
public:
    TLumivex();
    ~TLumivex() override;
    std::string_view ClassName() const override { return "TLumivex"; }

    void ScreenActiveFormChange(Rtl::TObject* Sender);
    void SetUpEvaluateWindow(Vcl::TCustomForm* Form);
    void SetUpWatchWindow();
    void WatchFormHandlerDestroy(Rtl::TObject* Sender);

    void FileNotification(ToolsApi::TOTAFileNotification NotifyCode, const std::u16string& FileName,
                          bool& Cancel) override;

    std::u16string GetIDString() override { return u"Tarrowby.DebugVisualizer"; }
    std::u16string GetName() override { return u"Lumivex"; }
    ToolsApi::TWizardState GetState() override {
        return ToolsApi::WizardState(ToolsApi::TWizardStateFlag::wsEnabled);
    }
    void Execute() override {}

    TDebugVisualizerWatchFormHandler* WatchFormHandler() const { return FWatchFormHandler; }
    int ModifyFormHandlerCount() const { return FModifyFormHandlers->Count(); }

protected:
    bool GetInterface(const Rtl::TGUID& IID, void** Obj) override;

private:
    // Owned by the watch list form; cleared through the handler's OnDestroy.
    TDebugVisualizerWatchFormHandler* FWatchFormHandler = nullptr;
    // Ours until it is handed back to Remove.
    TNotifyEventHook* FActiveFormChangeHook = nullptr;
    std::unique_ptr<TModifyFormHandlerList> FModifyFormHandlers;
};

// The identifier under which this package asks for the IDE services; each package
// defines its own.
extern const Rtl::TGUID PackageServicesIID;

// The index of our notifier in the IDE, -1 while there is none.
extern int NotifierIndex;

// Called by the IDE once the package is loaded. Raises EIntfCastError when the IDE
// does not offer the services under this package's identifier.
void Register();
// Unit start-up and finalization, run once per load.
void Initialization();
void Finalization();

} // namespace Lumivex
