#pragma once
// An emulated IDE for tests of the package entry, the wizard and the hook chains
// through the real modules. The host fixture clears the screen's active-form-change
// event afterwards: a disabled link of a case may still stand in it.

#include <Ide/EmulatedIde.h>
#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Win/Windows.h>

#include <HostScene.h>
#include <PackagePath.h>
#include <TestText.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::u16string_view Marker = u"Lumivex_Component";

// The components of Owner whose class has that name.
inline int ComponentsOfClass(const Rtl::TComponent* Owner, std::string_view ClassName) {
    int N = 0;
    for (int I = 0; I < Owner->ComponentCount(); ++I)
        N += Owner->Components(I)->ClassNameIs(ClassName) ? 1 : 0;
    return N;
}

inline int WatchHandlers(const Rtl::TComponent* Form) {
    return ComponentsOfClass(Form, "TDebugVisualizerWatchFormHandler");
}

// Every living form that owns a component of the marker name.
inline std::vector<Vcl::TCustomForm*> FormsWithMarker() {
    std::vector<Vcl::TCustomForm*> R;
    for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
        if (Vcl::Screen->Forms(I)->FindComponent(Marker) != nullptr)
            R.push_back(Vcl::Screen->Forms(I));
    return R;
}

class SpineScene : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        SavedScreenEvent = Vcl::Screen->OnActiveFormChange;
        Ide = std::make_unique<Ide::TEmulatedIde>(Version);
    }
    void TearDown() override {
        Ide.reset();
        Forms.clear();
        THostScene::TearDown();
    }

    void Load(const std::string& Name = "Lumivex110") { Ide->LoadPackage(PackagePath(Name)); }

    // A form of the test's own, not owned by the application, so that its name
    // clashes with nothing.
    Vcl::TForm* NewForm(std::u16string_view Name) {
        auto& Form = Forms.emplace_back(std::make_unique<Vcl::TForm>(nullptr));
        Form->SetName(Name);
        return Form.get();
    }

    Ide::TIdeVersion Version = Ide::TIdeVersion::d2007;
    Rtl::TNotifyEvent SavedScreenEvent;
    std::unique_ptr<Ide::TEmulatedIde> Ide;
    // Outlive the IDE, which unloads the package (and frees its handlers) first.
    std::vector<std::unique_ptr<Vcl::TForm>> Forms;
};
