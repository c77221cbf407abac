// Links of two modules in one chain: each module built from its own copy of the
// hooking unit, so its link classes are distinct classes of the same names. Each
// module's walk must see the other's links and rewrite them in place.

#include "SpineScene.h"

#include <VirtualTrees/VirtualTrees.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

using VirtualTrees::PVirtualNode;
using VirtualTrees::TColumnIndex;
using VirtualTrees::TVSTGetTextEvent;
using VirtualTrees::TVSTTextType;

namespace {

// A test-only hooking module (tests/spine/modules), mapped while this lives.
class THookingModule {
public:
    explicit THookingModule(const char* Path) : FHandle(dlopen(Path, RTLD_NOW | RTLD_LOCAL)) {
        if (FHandle == nullptr)
            throw std::runtime_error(dlerror());
        InstallScreenLink = Entry<decltype(InstallScreenLink)>("InstallScreenLink");
        RemoveScreenLink = Entry<decltype(RemoveScreenLink)>("RemoveScreenLink");
        InstallTreeLink = Entry<decltype(InstallTreeLink)>("InstallTreeLink");
        RemoveTreeLink = Entry<decltype(RemoveTreeLink)>("RemoveTreeLink");
        NotifyLinkPairs = Entry<decltype(NotifyLinkPairs)>("NotifyLinkPairs");
        GetTextLinkPairs = Entry<decltype(GetTextLinkPairs)>("GetTextLinkPairs");
    }
    ~THookingModule() { dlclose(FHandle); }
    THookingModule(const THookingModule&) = delete;
    THookingModule& operator=(const THookingModule&) = delete;

    Rtl::TObject* (*InstallScreenLink)(const Rtl::TNotifyEvent*);
    void (*RemoveScreenLink)(Rtl::TObject*);
    Rtl::TObject* (*InstallTreeLink)(Rtl::TObject*, const TVSTGetTextEvent*);
    void (*RemoveTreeLink)(Rtl::TObject*, Rtl::TObject*);
    bool (*NotifyLinkPairs)(Rtl::TObject*, Rtl::TNotifyEvent*, Rtl::TNotifyEvent*);
    bool (*GetTextLinkPairs)(Rtl::TObject*, TVSTGetTextEvent*, TVSTGetTextEvent*);

private:
    template <class F> F Entry(const char* Name) const {
        void* P = dlsym(FHandle, Name);
        if (P == nullptr)
            throw std::runtime_error(std::string("no entry ") + Name);
        return reinterpret_cast<F>(P);
    }
    void* FHandle;
};

std::string Joined(const std::vector<std::string>& W) {
    std::string R;
    for (const auto& S : W)
        R += (R.empty() ? "" : " ") + S;
    return R;
}

// The chain as a walk from the event sees it: each pair by name, a disabled link
// marked "(off)". Links are read through Module's class, whichever module built them.
template <class E, class FPairs, class FForeignPrev>
std::string ChainOf(E Pair, const std::map<const Rtl::TObject*, std::string>& Names,
                    FPairs LinkPairs, FForeignPrev ForeignPrev) {
    std::vector<std::string> R;
    while (Pair.Data != nullptr && R.size() < 8) {
        auto It = Names.find(Pair.Data);
        R.push_back(It == Names.end() ? "?" : It->second);
        E Orig, Hook;
        if (LinkPairs(Pair.Data, &Orig, &Hook)) {
            if (!Hook.IsSet())
                R.back() += "(off)";
            Pair = Orig;
        } else if (auto Prev = ForeignPrev(Pair.Data)) {
            Pair = *Prev;
        } else {
            break;
        }
    }
    return Joined(R);
}

// Both kinds of chain share one shape of case: two links, an older and a newer, maybe
// another plug-in's handler (no link) between them, above the host's handler.
struct ChainCase {
    const char* Name;
    bool ForeignBetween;
    bool OlderFirst; // which link is taken out first
    const char* Before;
    const char* BeforeRan; // who ran, in order, when the event fired
    const char* AfterFirst;
    const char* AfterFirstRan;
    const char* AfterBoth;
    const char* AfterBothRan;
    friend void PrintTo(const ChainCase& C, std::ostream* Os) { *Os << C.Name; }
};

// --- The screen's active-form-change event: the wizard's link and the test module's ---

struct TRecorder {
    std::vector<std::string> Log;
    void Note(const std::string& Name) {
        NoteWizard();
        Log.push_back(Name);
    }
    // The wizard's handler shows only in what it does: the freshly active dialog
    // carries its handler from the moment the wizard ran.
    void NoteWizard() {
        auto* Form = Vcl::Screen->ActiveCustomForm();
        if (Form != nullptr && Form->FindComponent(Marker) != nullptr &&
            std::find(Log.begin(), Log.end(), "Wizard") == Log.end())
            Log.push_back("Wizard");
    }
};

class TNotifyProbe : public Rtl::TObject {
public:
    TNotifyProbe(std::string AName, TRecorder& ARecorder)
        : Name(std::move(AName)), Recorder(ARecorder) {}
    void Notify(Rtl::TObject*) { Recorder.Note(Name); }
    std::string Name;
    TRecorder& Recorder;
};

class TForeignNotify : public TNotifyProbe {
public:
    using TNotifyProbe::TNotifyProbe;
    void Notify(Rtl::TObject* Sender) {
        TNotifyProbe::Notify(Sender);
        if (Prev.IsSet())
            Prev(Sender);
    }
    Rtl::TNotifyEvent Prev;
};

// Kept for the rest of the process, past the static destructors too: a link left
// disabled below one stays reachable when the leak check runs at exit.
template <class T, class... Args> T& Kept(Args&&... A) {
    static auto& Objects = *new std::vector<std::unique_ptr<T>>;
    return *Objects.emplace_back(std::make_unique<T>(std::forward<Args>(A)...));
}

class ScreenChain : public SpineScene, public testing::WithParamInterface<ChainCase> {
protected:
    void SetUp() override {
        SpineScene::SetUp();
        Vcl::Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TNotifyProbe::Notify>(&Host);
        Names[&Host] = "Host";
        Load();
        Names[Vcl::Screen->OnActiveFormChange.Data] = "Wizard";
        if (GetParam().ForeignBetween) {
            Foreign = &Kept<TForeignNotify>("Foreign", Recorder);
            Foreign->Prev = Vcl::Screen->OnActiveFormChange;
            Vcl::Screen->OnActiveFormChange =
                Rtl::TNotifyEvent::Bind<&TForeignNotify::Notify>(Foreign);
            Names[Foreign] = "Foreign";
        }
        const auto Hook = Rtl::TNotifyEvent::Bind<&TNotifyProbe::Notify>(&Test);
        TestLink = Module.InstallScreenLink(&Hook);
        Names[TestLink] = "Test";
    }

    std::string Chain() const {
        return ChainOf(Vcl::Screen->OnActiveFormChange, Names, Module.NotifyLinkPairs,
                       [this](const Rtl::TObject* Data) -> const Rtl::TNotifyEvent* {
                           return Data == Foreign ? &Foreign->Prev : nullptr;
                       });
    }
    // A fresh Evaluate/Modify dialog becomes the active form.
    std::string Fire() {
        Ide->CloseEvalDialog();
        Recorder.Log.clear();
        Ide->ShowEvalDialog();
        Recorder.NoteWizard();
        return Joined(Recorder.Log);
    }
    void RemoveOlder() { Ide->UnloadPackage(); }
    void RemoveNewer() { Module.RemoveScreenLink(TestLink); }

    THookingModule Module{SPINE_HOOKING_MODULE_A};
    TRecorder Recorder;
    TNotifyProbe Host{"Host", Recorder};
    TNotifyProbe Test{"Test", Recorder};
    TForeignNotify* Foreign = nullptr;
    Rtl::TObject* TestLink = nullptr;
    std::map<const Rtl::TObject*, std::string> Names;
};

} // namespace

TEST_P(ScreenChain, LinksOfBothModulesComeOutInEitherOrder) {
    const auto& C = GetParam();
    EXPECT_EQ(Chain(), C.Before);
    EXPECT_EQ(Fire(), C.BeforeRan);
    C.OlderFirst ? RemoveOlder() : RemoveNewer();
    EXPECT_EQ(Chain(), C.AfterFirst);
    EXPECT_EQ(Fire(), C.AfterFirstRan);
    C.OlderFirst ? RemoveNewer() : RemoveOlder();
    EXPECT_EQ(Chain(), C.AfterBoth);
    EXPECT_EQ(Fire(), C.AfterBothRan);
}

INSTANTIATE_TEST_SUITE_P(
    WizardAndTestModule, ScreenChain,
    testing::Values(ChainCase{"UnloadFirst", false, true, "Test Wizard Host", "Test Wizard Host",
                              "Test Host", "Test Host", "Host", "Host"},
                    ChainCase{"TestLinkFirst", false, false, "Test Wizard Host", "Test Wizard Host",
                              "Wizard Host", "Wizard Host", "Host", "Host"},
                    ChainCase{"UnloadFirstBelowAForeignHandler", true, true,
                              "Test Foreign Wizard Host", "Test Foreign Wizard Host",
                              "Test Foreign Wizard(off) Host", "Test Foreign Host",
                              "Foreign Wizard(off) Host", "Foreign Host"},
                    ChainCase{"TestLinkFirstAboveAForeignHandler", true, false,
                              "Test Foreign Wizard Host", "Test Foreign Wizard Host",
                              "Foreign Wizard Host", "Foreign Wizard Host",
                              "Foreign Wizard(off) Host", "Foreign Host"}),
    [](const auto& I) { return std::string(I.param.Name); });

// --- A get-text chain: the older link of a deliverable or of a second test module ----

namespace {

std::u16string Utf16(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

// Appends its name to the cell text, so the text shows who ran in which order.
class TGetTextProbe : public Rtl::TObject {
public:
    explicit TGetTextProbe(std::string AName) : Name(std::move(AName)) {}
    void GetText(Vcl::TCustomControl*, PVirtualNode, TColumnIndex, TVSTTextType,
                 std::u16string& CellText) {
        CellText.append(u" ").append(Utf16(Name));
    }
    std::string Name;
};

// Another plug-in's get-text handler: it calls the pair it replaced first.
class TForeignGetText : public TGetTextProbe {
public:
    using TGetTextProbe::TGetTextProbe;
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                 TVSTTextType TextType, std::u16string& CellText) {
        if (Prev.IsSet())
            Prev(Sender, Node, Column, TextType, CellText);
        TGetTextProbe::GetText(Sender, Node, Column, TextType, CellText);
    }
    TVSTGetTextEvent Prev;
};

enum class TOlderLink {
    OtherTestModule, // a second test module's link with a handler of its own
    Deliverable,     // the watch handler's link on the IDE's watch tree; adds no text here
};

class TreeChain : public SpineScene,
                  public testing::WithParamInterface<std::tuple<ChainCase, TOlderLink>> {
protected:
    const ChainCase& Case() const { return std::get<0>(GetParam()); }
    TOlderLink Older() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        SpineScene::SetUp();
        Load();
        if (Older() == TOlderLink::Deliverable) {
            Tree = Ide->WatchWindow()->WatchTree();
            Node = Ide->WatchWindow()->AddWatch(u"S");
        } else {
            Tree = &OwnTree;
            Node = OwnTree.AddChild();
        }
        // The handlers append: from an empty text the cell shows who ran, in order.
        Tree->SetDefaultText(u"");
        Tree->OnGetText = TVSTGetTextEvent::Bind<&TGetTextProbe::GetText>(&Host);
        Names[&Host] = "Host";
        if (Older() == TOlderLink::Deliverable) {
            Ide->LoadProjectDesktop();
            OlderLink = Tree->OnGetText.Data;
            if (!OlderLink->ClassNameIs("TVSTGetTextEventHook"))
                GTEST_SKIP() << "the watch handler does not hook the tree";
        } else {
            const auto Hook = TVSTGetTextEvent::Bind<&TGetTextProbe::GetText>(&OlderProbe);
            OlderLink = OtherModule.InstallTreeLink(Tree, &Hook);
        }
        Names[OlderLink] = "Older";
        if (Case().ForeignBetween) {
            Foreign = &Kept<TForeignGetText>("Foreign");
            Foreign->Prev = Tree->OnGetText;
            Tree->OnGetText = TVSTGetTextEvent::Bind<&TForeignGetText::GetText>(Foreign);
            Names[Foreign] = "Foreign";
        }
        const auto Hook = TVSTGetTextEvent::Bind<&TGetTextProbe::GetText>(&Test);
        TestLink = Module.InstallTreeLink(Tree, &Hook);
        Names[TestLink] = "Test";
    }

    std::string Chain() const {
        return ChainOf(Tree->OnGetText, Names, Module.GetTextLinkPairs,
                       [this](const Rtl::TObject* Data) -> const TVSTGetTextEvent* {
                           return Data == Foreign ? &Foreign->Prev : nullptr;
                       });
    }
    std::string Fire() { return Joined(Words(Rtl::Utf16ToUtf8(Tree->GetText(Node, 1)))); }
    // Who runs as the row says, less the deliverable's handler, which leaves a row with
    // no visualizer as it is.
    std::string Ran(const char* Expected) const {
        auto W = Words(Expected);
        if (Older() == TOlderLink::Deliverable)
            std::erase(W, "Older");
        return Joined(W);
    }
    void RemoveOlder() {
        if (Older() == TOlderLink::Deliverable)
            Ide->UnloadPackage(); // frees the watch handler, which takes its link out
        else
            OtherModule.RemoveTreeLink(OlderLink, Tree);
    }
    void RemoveNewer() { Module.RemoveTreeLink(TestLink, Tree); }

    THookingModule Module{SPINE_HOOKING_MODULE_A};
    THookingModule OtherModule{SPINE_HOOKING_MODULE_B};
    VirtualTrees::TVirtualStringTree OwnTree{nullptr};
    VirtualTrees::TVirtualStringTree* Tree = nullptr;
    PVirtualNode Node = nullptr;
    TGetTextProbe Host{"Host"};
    TGetTextProbe OlderProbe{"Older"};
    TGetTextProbe Test{"Test"};
    TForeignGetText* Foreign = nullptr;
    Rtl::TObject* OlderLink = nullptr;
    Rtl::TObject* TestLink = nullptr;
    std::map<const Rtl::TObject*, std::string> Names;
};

} // namespace

TEST_P(TreeChain, LinksOfBothModulesComeOutInEitherOrder) {
    const auto& C = Case();
    EXPECT_EQ(Chain(), C.Before);
    EXPECT_EQ(Fire(), Ran(C.BeforeRan));
    C.OlderFirst ? RemoveOlder() : RemoveNewer();
    EXPECT_EQ(Chain(), C.AfterFirst);
    EXPECT_EQ(Fire(), Ran(C.AfterFirstRan));
    C.OlderFirst ? RemoveNewer() : RemoveOlder();
    EXPECT_EQ(Chain(), C.AfterBoth);
    EXPECT_EQ(Fire(), Ran(C.AfterBothRan));
}

INSTANTIATE_TEST_SUITE_P(
    TwoModules, TreeChain,
    testing::Combine(
        testing::Values(
            ChainCase{"OlderFirst", false, true, "Test Older Host", "Host Older Test", "Test Host",
                      "Host Test", "Host", "Host"},
            ChainCase{"NewerFirst", false, false, "Test Older Host", "Host Older Test",
                      "Older Host", "Host Older", "Host", "Host"},
            ChainCase{"OlderFirstBelowAForeignHandler", true, true, "Test Foreign Older Host",
                      "Host Older Foreign Test", "Test Foreign Older(off) Host",
                      "Host Foreign Test", "Foreign Older(off) Host", "Host Foreign"},
            ChainCase{"NewerFirstAboveAForeignHandler", true, false, "Test Foreign Older Host",
                      "Host Older Foreign Test", "Foreign Older Host", "Host Older Foreign",
                      "Foreign Older(off) Host", "Host Foreign"}),
        testing::Values(TOlderLink::OtherTestModule, TOlderLink::Deliverable)),
    [](const auto& I) {
        return std::string(std::get<0>(I.param).Name) +
               (std::get<1>(I.param) == TOlderLink::Deliverable ? "_Deliverable"
                                                                : "_OtherTestModule");
    });
