#pragma once
// The plug-in's entry point and its one long-lived object, the wizard. It attaches
// a handler to the Evaluate/Modify dialog whenever that dialog becomes the active
// form, and one to the watch list window whenever a project desktop is loaded.

#include "u_LumivexEventHooking.h"
#include "u_LumivexIdeNotifier.h"

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Vcl/Forms.h>

#include <vector>

namespace Lumivex {

class TDebugVisualizerWatchFormHandler;
class TDebugVisualizerModifyFormHandler;

inline constexpr std::u16string_view MarkerComponentName = u"Lumivex_Component";

class TLumivex : public TIdeNotifierObject, public virtual ToolsApi::IOTAWizard {
public:
    TLumivex();
    ~TLumivex() override;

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

    TDebugVisualizerWatchFormHandler* WatchFormHandler() const;
    // The Evaluate/Modify handlers made that still live.
    int ModifyFormHandlerCount() const;
    // The watch handlers made that still live, the current one among them.
    int WatchFormHandlerCount() const;

protected:
    bool GetInterface(const Rtl::TGUID& IID, void** Obj) override;

private:
    // Each handler is owned by its form and freed with it, and a form may outlive
    // the package: then its handler must go at unload, while our code is still there
    // to take its hooks, items and button out. So every handler made is kept here;
    // a reference clears itself when its handler dies first.
    template <class T> using THandlerRefs = std::vector<Rtl::TComponentRef<T>>;
    template <class T> static void Keep(THandlerRefs<T>& Refs, T* Handler);
    template <class T> static void FreeAll(THandlerRefs<T>& Refs);

    // The handler of the current watch list form; also cleared through its OnDestroy.
    Rtl::TComponentRef<TDebugVisualizerWatchFormHandler> FWatchFormHandler;
    THandlerRefs<TDebugVisualizerWatchFormHandler> FWatchFormHandlers;
    THandlerRefs<TDebugVisualizerModifyFormHandler> FModifyFormHandlers;
    // Taken out first of all at destruction.
    TScreenActiveFormChangeHook::THandle FActiveFormChangeHook;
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
