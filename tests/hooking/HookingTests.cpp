// The event hook chains on the real screen event and a real watch tree: call orders,
// the chain removal walk in every position, and dispatch that survives its link
// being freed by the handler it calls.

#include "u_LumivexEventHooking.h"

#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>
#include <Vcl/ActnList.h>
#include <Vcl/Forms.h>
#include <VirtualTrees/VirtualTrees.h>
#include <Win/Windows.h>

#include <HostScene.h>
#include <TestText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Lumivex;
using TLog = std::vector<std::string>;

static_assert(!std::is_default_constructible_v<TScreenActiveFormChangeHook>,
              "an accessor is used as a class only");

// A handler object of either shape. It logs its name; as a get-text handler it also
// appends its name to the cell text, so the final text shows who saw what.
class TProbe : public Rtl::TObject {
public:
    TProbe(std::string AName, TLog& ALog) : Name(std::move(AName)), Log(ALog) {}

    void Notify(Rtl::TObject* Sender) {
        Log.push_back(Name);
        Senders.push_back(Sender);
    }
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                 TVSTTextType TextType, std::u16string& CellText) {
        Log.push_back(Name);
        Seen.push_back(Utf8(CellText));
        Calls.push_back({Sender, Node, Column, TextType});
        CellText += Rtl::Utf8ToUtf16(Name);
    }

    struct TCall {
        Vcl::TCustomControl* Sender;
        PVirtualNode Node;
        TColumnIndex Column;
        TVSTTextType TextType;
    };
    std::string Name;
    TLog& Log;
    std::vector<Rtl::TObject*> Senders;
    std::vector<std::string> Seen; // the cell text as it reached this handler
    std::vector<TCall> Calls;
};

// A handler of another plug-in that chains by hand: it keeps the pair it replaced and
// passes calls on in the order of the event's kind, but it is no hook link.
class TForeignHandler : public TProbe {
public:
    using TProbe::TProbe;
    void Notify(Rtl::TObject* Sender) {
        TProbe::Notify(Sender);
        if (PrevNotify.IsSet())
            PrevNotify(Sender);
    }
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                 TVSTTextType TextType, std::u16string& CellText) {
        if (PrevGetText.IsSet())
            PrevGetText(Sender, Node, Column, TextType, CellText);
        TProbe::GetText(Sender, Node, Column, TextType, CellText);
    }
    TNotifyEvent PrevNotify;
    TVSTGetTextEvent PrevGetText;
};

// A pair whose code is set and whose data is empty; the host calls such a pair.
TLog* CodeOnlyLog = nullptr;
void CodeOnlyNotify(Rtl::TObject*, Rtl::TObject*) {
    CodeOnlyLog->push_back("Z");
}
void CodeOnlyGetText(Rtl::TObject*, Vcl::TCustomControl*, PVirtualNode, TColumnIndex, TVSTTextType,
                     std::u16string& CellText) {
    CodeOnlyLog->push_back("Z");
    CellText += u"Z";
}

// A link that reports its end, under a class name of the test's choice: the link
// class's own name, another module's spelling of it, or a name that is no link's.
template <class TLink> class TTrackedLink : public TLink {
public:
    TTrackedLink(const typename TLink::TEventType& AOrigEvent,
                 const typename TLink::TEventType& AHookEvent, std::string AName,
                 std::string_view AClassName, TLog& ADestroyed)
        : TLink(AOrigEvent, AHookEvent), Name(std::move(AName)), FClassName(AClassName),
          Destroyed(ADestroyed) {}
    ~TTrackedLink() override { Destroyed.push_back(Name); }
    std::string_view ClassName() const override { return FClassName; }

    std::string Name;

private:
    std::string FClassName;
    TLog& Destroyed;
};

// --- The two kinds of chain, as the walk scenes drive them -------------------------

// The screen's active-form-change event through TScreenActiveFormChangeHook; the
// screen's own pair is put back afterwards.
class TScreenChain {
public:
    using TLink = TNotifyEventHook;
    using TEventType = TNotifyEvent;
    static constexpr bool PreviousFirst = false;

    TScreenChain() : FSaved(Vcl::Screen->OnActiveFormChange) {
        Vcl::Screen->OnActiveFormChange = {};
    }
    ~TScreenChain() { Vcl::Screen->OnActiveFormChange = FSaved; }

    TEventType GetEvent() const { return TScreenActiveFormChangeHook::GetEvent(); }
    void SetEvent(const TEventType& Value) const { TScreenActiveFormChangeHook::SetEvent(Value); }
    void Remove(TLink* Link) const { TScreenActiveFormChangeHook::Remove(Link); }

    template <class P> static TEventType Handler(P& Probe) {
        return TEventType::Bind<&P::Notify>(&Probe);
    }
    static TEventType CodeOnly() { return TEventType(&CodeOnlyNotify, nullptr); }
    static void SetPrevious(TForeignHandler& F, const TEventType& Prev) { F.PrevNotify = Prev; }

    // Fires as the screen does: when the code part is set, with the screen as sender.
    std::string Fire() const {
        if (auto E = GetEvent(); E.IsAssigned())
            E(Vcl::Screen);
        return {};
    }

private:
    TNotifyEvent FSaved;
};

// A real watch tree's "OnGetText", removed through its published name.
class TTreeChain {
public:
    using TLink = TVSTGetTextEventHook;
    using TEventType = TVSTGetTextEvent;
    static constexpr bool PreviousFirst = true;

    // The handlers append: from an empty text the cell shows who ran, in order.
    TTreeChain() { FTree.SetDefaultText(u""); }

    TEventType GetEvent() const { return FTree.OnGetText; }
    void SetEvent(const TEventType& Value) { FTree.OnGetText = Value; }
    void Remove(TLink* Link) { RemoveHookLink(Link, TreeGetTextEvent(&FTree)); }

    template <class P> static TEventType Handler(P& Probe) {
        return TEventType::Bind<&P::GetText>(&Probe);
    }
    static TEventType CodeOnly() { return TEventType(&CodeOnlyGetText, nullptr); }
    static void SetPrevious(TForeignHandler& F, const TEventType& Prev) { F.PrevGetText = Prev; }

    // Asks the tree for a value cell; answers the text that the chain made.
    std::string Fire() { return Utf8(FTree.GetText(FNode, 1)); }

private:
    VirtualTrees::TVirtualStringTree FTree{nullptr};
    PVirtualNode FNode = FTree.AddChild();
};

// --- The chain removal walk as a table -------------------------------------------------

// Build tokens, applied in order to the event:
//   H      the host's own handler is put into the event
//   A B C  a hook link whose added handler logs its letter
//   Y      a link of another module spelling the link class name in lower case
//   W      an object of the link's layout whose class name is no link's
//   X      another plug-in's handler that chains by hand (no link; passes calls on)
//   Z      a pair with code but no data, written over the event
//   0      the event is cleared
struct TWalkCase {
    const char* Name;
    const char* Build;
    const char* Remove;    // links handed to the walk, in order
    const char* Head;      // what the event holds afterwards ("" for empty)
    const char* Fired;     // handlers one firing runs, newest first
    const char* Destroyed; // links the walk destroyed, in order
    const char* Disabled;  // links left alive with an empty added handler
};

// A failing row prints as its name.
void PrintTo(const TWalkCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TWalkCase WalkCases[] = {
    {"InstallOnEmptyThenRemove", "A", "A", "", "", "A", ""},
    {"InstallOverHostThenRemove", "H A", "A", "H", "H", "A", ""},
    {"RemoveOlderKeepsNewer", "H A B", "A", "B", "B H", "A", ""},
    {"RemoveNewerRestoresOlder", "H A B", "B", "A", "A H", "B", ""},
    {"RemoveOlderThenNewer", "H A B", "A B", "H", "H", "A B", ""},
    {"RemoveNewerThenOlder", "H A B", "B A", "H", "H", "B A", ""},
    {"RemoveMiddleOfThree", "H A B C", "B", "C", "C A H", "B", ""},
    {"ForeignHandlerAboveDisables", "H A X", "A", "X", "X H", "", "A"},
    {"ForeignHandlerBelowIsKept", "H X A", "A", "X", "X H", "A", ""},
    {"ForeignHandlerBetweenLinks", "H A X B", "A B", "X", "X H", "B", "A"},
    {"EventClearedDestroys", "H A 0", "A", "", "", "A", ""},
    {"LinksOnlyWithoutTheLinkDisable", "A 0 B C", "A", "C", "C B", "", "A"},
    {"CodeOnlyHeadCountsAsForeign", "H A Z", "A", "Z", "Z", "", "A"},
    {"CodeOnlyPreviousIsNeverCalled", "Z A", "", "A", "A", "", ""},
    {"OtherModuleSpellingIsWalked", "H A Y", "A", "Y", "Y H", "A", ""},
    {"OtherClassNameIsForeign", "H A W", "A", "W", "W H", "", "A"},
    {"OtherModuleLinkRemovedAtHead", "H A Y", "Y A", "H", "H", "Y A", ""},
};

template <class TChain> class TWalkScene {
public:
    using TLink = typename TChain::TLink;

    TWalkScene() { CodeOnlyLog = &Fired; }
    ~TWalkScene() {
        // The chain may still refer to links the walk left alive: empty it first.
        Chain.SetEvent({});
        for (auto& [Name, Link] : Links)
            if (std::find(Destroyed.begin(), Destroyed.end(), Name) == Destroyed.end())
                delete Link;
        CodeOnlyLog = nullptr;
    }

    void Build(const std::string& Token) {
        if (Token == "0") {
            Chain.SetEvent({});
        } else if (Token == "Z") {
            Chain.SetEvent(TChain::CodeOnly());
        } else if (Token == "H" || Token == "X") {
            auto& F = *(Handlers[Token] = std::make_unique<TForeignHandler>(Token, Fired));
            if (Token == "X")
                TChain::SetPrevious(F, Chain.GetEvent());
            Chain.SetEvent(TChain::Handler(F));
        } else {
            std::string ClassName(Token == "W" ? "TOtherEventHook" : TLink::LinkName);
            if (Token == "Y")
                for (char& C : ClassName)
                    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
            auto& P = *(Probes[Token] = std::make_unique<TProbe>(Token, Fired));
            // The three steps of putting a link in: read, create over it, store.
            auto* Link = new TTrackedLink<TLink>(Chain.GetEvent(), TChain::Handler(P), Token,
                                                 ClassName, Destroyed);
            Chain.SetEvent(Link->AsEvent());
            Links[Token] = Link; // the scene owns it until the walk destroys it
        }
    }

    std::string HeadName() const {
        auto Head = Chain.GetEvent();
        if (Head.IsEmpty())
            return "";
        if (Head.Code == TChain::CodeOnly().Code && Head.Data == nullptr)
            return "Z";
        for (auto& [Name, H] : Handlers)
            if (Same(Head, TChain::Handler(*H)))
                return Name;
        for (auto& [Name, Link] : Links)
            if (Head.Data == Link && Head.Code == Link->AsEvent().Code)
                return Name;
        return "?";
    }

    std::vector<std::string> Disabled() const {
        std::vector<std::string> Result;
        for (auto& [Name, Link] : Links)
            if (std::find(Destroyed.begin(), Destroyed.end(), Name) == Destroyed.end() &&
                Link->FHookEvent.IsEmpty())
                Result.push_back(Name);
        return Result;
    }

    static bool Same(const typename TChain::TEventType& L, const typename TChain::TEventType& R) {
        return L.Code == R.Code && L.Data == R.Data;
    }

    TChain Chain;
    TLog Fired, Destroyed;
    std::map<std::string, std::unique_ptr<TProbe>> Probes;
    std::map<std::string, std::unique_ptr<TForeignHandler>> Handlers;
    std::map<std::string, TLink*> Links;
};

template <class TChain> void RunWalkCase(const TWalkCase& Case) {
    TWalkScene<TChain> Scene;
    for (auto& Token : Words(Case.Build))
        Scene.Build(Token);
    for (auto& Token : Words(Case.Remove))
        Scene.Chain.Remove(Scene.Links.at(Token));

    EXPECT_EQ(Scene.HeadName(), Case.Head);
    EXPECT_EQ(Scene.Destroyed, Words(Case.Destroyed));
    EXPECT_EQ(Scene.Disabled(), Words(Case.Disabled));

    auto Expected = Words(Case.Fired);
    if (TChain::PreviousFirst)
        std::reverse(Expected.begin(), Expected.end());
    std::string Text = Scene.Chain.Fire();
    EXPECT_EQ(Scene.Fired, Expected);
    if (TChain::PreviousFirst) {
        // One CellText variable went through every handler in call order.
        std::string Joined;
        for (auto& W : Expected)
            Joined += W;
        EXPECT_EQ(Text, Joined);
    }
}

class ScreenChainWalk : public ::testing::TestWithParam<TWalkCase> {};
class TreeChainWalk : public ::testing::TestWithParam<TWalkCase> {};

TEST_P(ScreenChainWalk, Removes) {
    RunWalkCase<TScreenChain>(GetParam());
}
TEST_P(TreeChainWalk, Removes) {
    RunWalkCase<TTreeChain>(GetParam());
}

auto CaseName = [](const ::testing::TestParamInfo<TWalkCase>& Info) {
    return std::string(Info.param.Name);
};
INSTANTIATE_TEST_SUITE_P(Walk, ScreenChainWalk, ::testing::ValuesIn(WalkCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Walk, TreeChainWalk, ::testing::ValuesIn(WalkCases), CaseName);

// --- Install and Remove on the screen's event ------------------------------------------

// The host fixture empties the screen's event afterwards.
class ScreenHook : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Vcl::Screen->OnActiveFormChange = {};
    }

    static void Fire() {
        if (auto E = Vcl::Screen->OnActiveFormChange; E.IsAssigned())
            E(Vcl::Screen);
    }

    TLog Log;
    TProbe Added{"added", Log};
    TProbe Host{"host", Log};
};

TEST_F(ScreenHook, InstallOnEmptyEventHoldsOnlyTheLink) {
    auto* Link = TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added));
    auto Head = Vcl::Screen->OnActiveFormChange;
    EXPECT_EQ(Head.Data, Link);
    EXPECT_EQ(Head.Code, Link->AsEvent().Code);
    EXPECT_TRUE(Link->FOrigEvent.IsEmpty());
    EXPECT_EQ(Link->FHookEvent.Data, &Added);

    Fire();
    EXPECT_EQ(Log, TLog({"added"}));

    TScreenActiveFormChangeHook::Remove(Link);
    EXPECT_TRUE(Vcl::Screen->OnActiveFormChange.IsEmpty());
}

TEST_F(ScreenHook, AddedRunsBeforeHostWithTheSameSender) {
    Vcl::Screen->OnActiveFormChange = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    auto* Link = TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added));

    Fire();
    EXPECT_EQ(Log, TLog({"added", "host"}));
    EXPECT_EQ(Added.Senders, std::vector<Rtl::TObject*>({Vcl::Screen}));
    EXPECT_EQ(Host.Senders, std::vector<Rtl::TObject*>({Vcl::Screen}));

    TScreenActiveFormChangeHook::Remove(Link);
}

TEST_F(ScreenHook, RemoveRestoresTheExactPair) {
    const auto Before = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    Vcl::Screen->OnActiveFormChange = Before;
    TScreenActiveFormChangeHook::Remove(
        TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added)));

    auto After = Vcl::Screen->OnActiveFormChange;
    EXPECT_EQ(After.Code, Before.Code);
    EXPECT_EQ(After.Data, Before.Data);
}

TEST_F(ScreenHook, RemoveNullChangesNothing) {
    const auto Before = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    Vcl::Screen->OnActiveFormChange = Before;
    TScreenActiveFormChangeHook::Remove(nullptr);
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange.Code, Before.Code);
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange.Data, Before.Data);
}

TEST_F(ScreenHook, RealActivationRunsTheChain) {
    Vcl::Screen->OnActiveFormChange = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    auto* Link = TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added));
    {
        Vcl::TForm Form(nullptr);
        Form.Show();
        ASSERT_FALSE(Log.empty());
        EXPECT_EQ(TLog(Log.begin(), Log.begin() + 2), TLog({"added", "host"}));
        Form.Hide();
    }
    Win::ProcessMessages();
    TScreenActiveFormChangeHook::Remove(Link);
}

// --- A link freed or changed by the handlers it calls -----------------------------------

// The owner of a link whose handler takes that link out, as a form's handler does when
// the form that owns it closes during the event.
class TLinkOwner : public Rtl::TObject {
public:
    explicit TLinkOwner(TLog& ALog) : Log(ALog) {}
    void CloseNotify(Rtl::TObject*) {
        Log.push_back("close");
        TScreenActiveFormChangeHook::Remove(std::exchange(Link, nullptr));
    }
    void CloseGetText(Vcl::TCustomControl* Sender, PVirtualNode, TColumnIndex, TVSTTextType,
                      std::u16string& CellText) {
        Log.push_back("close");
        CellText = u"host";
        RemoveHookLink(std::exchange(GetTextLink, nullptr), TreeGetTextEvent(Sender));
    }
    TLog& Log;
    TNotifyEventHook* Link = nullptr;            // owned until handed to Remove
    TVSTGetTextEventHook* GetTextLink = nullptr; // owned until handed to the walk
};

TEST_F(ScreenHook, PreviousHandlerFreeingTheLinkEndsTheDispatch) {
    TLinkOwner Owner(Log);
    Vcl::Screen->OnActiveFormChange = TNotifyEvent::Bind<&TLinkOwner::CloseNotify>(&Owner);
    Owner.Link = TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added));

    Fire(); // AddressSanitizer reports any read of the freed link
    EXPECT_EQ(Log, TLog({"added", "close"}));
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange.Data, &Owner);
}

TEST_F(ScreenHook, AddedHandlerRemovingItsOwnLinkStillReachesThePrevious) {
    TLinkOwner Owner(Log);
    Vcl::Screen->OnActiveFormChange = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    Owner.Link =
        TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TLinkOwner::CloseNotify>(&Owner));

    Fire();
    EXPECT_EQ(Log, TLog({"close", "host"}));
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange.Data, &Host);
}

TEST_F(ScreenHook, AddedHandlerUnlinkingAnOlderLinkForwardsPastIt) {
    TLinkOwner Owner(Log);
    Vcl::Screen->OnActiveFormChange = TNotifyEvent::Bind<&TProbe::Notify>(&Host);
    Owner.Link = TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TProbe::Notify>(&Added));
    auto* Newer =
        TScreenActiveFormChangeHook::Install(TNotifyEvent::Bind<&TLinkOwner::CloseNotify>(&Owner));

    Fire(); // the older link is gone by the time the newer one forwards
    EXPECT_EQ(Log, TLog({"close", "host"}));
    EXPECT_EQ(Newer->FOrigEvent.Data, &Host);
    TScreenActiveFormChangeHook::Remove(Newer);
}

// The Evaluate/Modify case on a real action: the plug-in's handler lives on the dialog,
// and the IDE's evaluate handler, called after it, frees the dialog and so the link.
class TEvalHandler : public Rtl::TComponent {
public:
    TEvalHandler(Rtl::TComponent* ADialog, Vcl::TAction& AAction, TLog& ALog)
        : Rtl::TComponent(ADialog), Log(ALog), FAction(&AAction) {
        FHook = InstallHookLink<TNotifyEventHook>(ExecuteEvent(),
                                                  TNotifyEvent::Bind<&TEvalHandler::Execute>(this));
    }
    ~TEvalHandler() override {
        Log.push_back("handler gone");
        RemoveHookLink(FHook, ExecuteEvent());
    }
    void Execute(Rtl::TObject*) { Log.push_back("plug-in"); }

private:
    TPublishedEventAccessor<TNotifyEvent> ExecuteEvent() const { return {FAction, "OnExecute"}; }
    TLog& Log;
    Vcl::TAction* FAction;   // the test's action outlives the handler
    TNotifyEventHook* FHook; // owned; handed to the walk at destruction
};

class TIdeEvaluate : public Rtl::TObject {
public:
    explicit TIdeEvaluate(TLog& ALog) : Log(ALog) {}
    void Execute(Rtl::TObject*) {
        Log.push_back("ide");
        Dialog.reset(); // closing the dialog frees its components
    }
    TLog& Log;
    std::unique_ptr<Rtl::TComponent> Dialog;
};

TEST(ActionHook, IdeHandlerClosingTheDialogFreesTheLinkSafely) {
    TLog Log;
    Vcl::TAction Action(nullptr);
    TIdeEvaluate Ide(Log);
    Action.SetOnExecute(TNotifyEvent::Bind<&TIdeEvaluate::Execute>(&Ide));
    Ide.Dialog = std::make_unique<Rtl::TComponent>(nullptr);
    new TEvalHandler(Ide.Dialog.get(), Action, Log); // owned by the dialog

    EXPECT_TRUE(Action.Execute()); // AddressSanitizer reports any read of the freed link
    EXPECT_EQ(Log, TLog({"plug-in", "ide", "handler gone"}));
    EXPECT_EQ(Action.OnExecute().Data, &Ide);
    EXPECT_EQ(Action.OnExecute().Code, TNotifyEvent::Bind<&TIdeEvaluate::Execute>(&Ide).Code);
}

// --- The get-text link on a real tree ----------------------------------------------------

class TreeHook : public THostScene {
protected:
    TreeHook() {
        Tree.SetColumnCount(2);
        Tree.SetDefaultText(u""); // the handlers append: the cell shows who ran, in order
    }

    TLog Log;
    TProbe Host{"host", Log};
    TProbe Added{"added", Log};
    VirtualTrees::TVirtualStringTree Tree{nullptr};
    PVirtualNode Node = Tree.AddChild();
};

TEST_F(TreeHook, PreviousWritesFirstAndTheAddedHandlerSeesIt) {
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TProbe::GetText>(&Host);
    auto* Link = InstallHookLink<TVSTGetTextEventHook>(
        TreeGetTextEvent(&Tree), TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added));
    EXPECT_EQ(Tree.OnGetText.Data, Link);

    std::u16string Text = u"value";
    Tree.OnGetText(&Tree, Node, -2147483647 - 1, TVSTTextType::ttStatic, Text);
    EXPECT_EQ(Log, TLog({"host", "added"}));
    EXPECT_EQ(Added.Seen, TLog({"valuehost"}));
    EXPECT_EQ(Text, u"valuehostadded");
    for (auto* P : {&Host, &Added}) {
        ASSERT_EQ(P->Calls.size(), 1u);
        EXPECT_EQ(P->Calls[0].Sender, &Tree);
        EXPECT_EQ(P->Calls[0].Node, Node);
        EXPECT_EQ(P->Calls[0].Column, -2147483647 - 1);
        EXPECT_EQ(P->Calls[0].TextType, TVSTTextType::ttStatic);
    }

    RemoveHookLink(Link, TreeGetTextEvent(&Tree));
    EXPECT_EQ(Tree.OnGetText.Data, &Host);
    EXPECT_EQ(Tree.OnGetText.Code, TVSTGetTextEvent::Bind<&TProbe::GetText>(&Host).Code);
}

TEST_F(TreeHook, PreviousHandlerFreeingTheLinkSkipsTheAddedHandler) {
    TLinkOwner Owner(Log);
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TLinkOwner::CloseGetText>(&Owner);
    Owner.GetTextLink = InstallHookLink<TVSTGetTextEventHook>(
        TreeGetTextEvent(&Tree), TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added));

    EXPECT_EQ(Utf8(Tree.GetText(Node, 1)), "host"); // AddressSanitizer guards the rest
    EXPECT_EQ(Log, TLog({"close"}));
    EXPECT_EQ(Tree.OnGetText.Data, &Owner);
}

TEST_F(TreeHook, LinkDisabledByThePreviousHandlerSkipsTheAddedHandler) {
    TLinkOwner Owner(Log);
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TLinkOwner::CloseGetText>(&Owner);
    auto* Link = InstallHookLink<TVSTGetTextEventHook>(
        TreeGetTextEvent(&Tree), TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added));
    Owner.GetTextLink = Link;
    // Another plug-in chains in above the link, so the walk can only disable it.
    TForeignHandler Foreign("foreign", Log);
    Foreign.PrevGetText = Tree.OnGetText;
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TForeignHandler::GetText>(&Foreign);

    EXPECT_EQ(Utf8(Tree.GetText(Node, 1)), "hostforeign");
    EXPECT_EQ(Log, TLog({"close", "foreign"}));
    EXPECT_TRUE(Link->FHookEvent.IsEmpty());

    Tree.OnGetText = {};
    delete Link; // disabled links live for the process; the test frees its own
}

// --- The owning handle of a link ------------------------------------------------------

using TGetTextHandle =
    THookLinkHandle<TVSTGetTextEventHook, TPublishedEventAccessor<TVSTGetTextEvent>>;

TEST_F(TreeHook, AHandleTakesItsLinkOutWhenItGoes) {
    const auto HostEvent = TVSTGetTextEvent::Bind<&TProbe::GetText>(&Host);
    Tree.OnGetText = HostEvent;
    TLog Destroyed;
    {
        TGetTextHandle Handle;
        Handle.Adopt(new TTrackedLink<TVSTGetTextEventHook>(
                         Tree.OnGetText, TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added), "A",
                         TVSTGetTextEventHook::LinkName, Destroyed),
                     TreeGetTextEvent(&Tree));
        Tree.OnGetText = Handle.Get()->AsEvent();
        EXPECT_EQ(Utf8(Tree.GetText(Node, 1)), "hostadded");
    }
    EXPECT_EQ(Destroyed, TLog({"A"}));
    EXPECT_EQ(Tree.OnGetText.Code, HostEvent.Code);
    EXPECT_EQ(Tree.OnGetText.Data, &Host);
}

TEST_F(TreeHook, AHandleWhoseTreeIsGoneDeletesItsLinkWithoutTheWalk) {
    TLog Destroyed;
    TGetTextHandle Handle;
    {
        VirtualTrees::TVirtualStringTree Gone(nullptr);
        Handle.Adopt(new TTrackedLink<TVSTGetTextEventHook>(
                         Gone.OnGetText, TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added), "A",
                         TVSTGetTextEventHook::LinkName, Destroyed),
                     TreeGetTextEvent(&Gone));
        Gone.OnGetText = Handle.Get()->AsEvent();
    }
    Handle.Reset(); // AddressSanitizer: the dead tree is not read
    EXPECT_EQ(Destroyed, TLog({"A"}));
    EXPECT_FALSE(Handle);
}

TEST_F(TreeHook, AHandleGivesUpALinkThatStaysDisabledInAForeignChain) {
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TProbe::GetText>(&Host);
    TGetTextHandle Handle;
    Handle.Install(TreeGetTextEvent(&Tree), TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added));
    auto* Link = Handle.Get();
    TForeignHandler Foreign("foreign", Log);
    Foreign.PrevGetText = Tree.OnGetText;
    Tree.OnGetText = TVSTGetTextEvent::Bind<&TForeignHandler::GetText>(&Foreign);
    Handle.Reset();
    EXPECT_FALSE(Handle) << "the link is no longer the handle's";
    EXPECT_TRUE(Link->FHookEvent.IsEmpty());
    EXPECT_EQ(Utf8(Tree.GetText(Node, 1)), "hostforeign") << "it only passes calls on";
    Tree.OnGetText = {};
    delete Link; // disabled links live for the process; the test frees its own
}

TEST_F(TreeHook, MissingPublishedEventRaises) {
    Vcl::TForm Form(nullptr);
    EXPECT_THROW(InstallHookLink<TVSTGetTextEventHook>(
                     TreeGetTextEvent(&Form), TVSTGetTextEvent::Bind<&TProbe::GetText>(&Added)),
                 Rtl::Exception);
}

} // namespace
