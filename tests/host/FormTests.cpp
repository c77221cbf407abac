/*
 * Runs forms through their life on the host: building, showing, activating, closing and destroying
 * them, then checking what the form, its components and the screen report. FormScene builds one
 * form full of probes that write to a shared log, from which the tests read destruction order and
 * notices. ScreenScene instead listens to the screen's active-form event and records the form that
 * is active at each call. Close and Release only schedule a free, so the tests that use them call
 * Win::ProcessMessages before they expect the form to be gone.
 */
#include "HostScene.h"

#include <Vcl/ComCtrls.h>
#include <Vcl/ExtCtrls.h>
#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <Vcl/StdCtrls.h>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <memory>

using namespace HostTests;
using Vcl::Screen;

namespace {

// A form as the IDE builds one: controls owned by the form and parented to it, a
// tool bar whose buttons the form owns, a control parented to the form that nobody
// owns, and components that are no controls, made before and after the controls.
class FormScene : public THostScene {
protected:
    // Owner and parent are set separately: the constructor argument decides which component owns
    // the probe, SetParent which control contains it. The order of these steps fixes the expected
    // orders in the tests, so a probe added or moved here changes their counts and logs.
    void SetUp() override {
        THostScene::SetUp();
        Form = new TProbe<Vcl::TForm>(nullptr, u"Form", Log);
        new TProbe<>(Form, u"Early", Log);
        auto* Edit = new TProbe<Vcl::TEdit>(Form, u"Edit", Log);
        Edit->SetParent(Form);
        Bar = new TProbe<Vcl::TToolBar>(Form, u"Bar", Log);
        Bar->SetParent(Form);
        for (auto Name : {u"Button1", u"Button2"}) {
            auto* B = new TProbe<Vcl::TToolButton>(Form, Name, Log);
            // Computed before the button joins the bar, so ButtonCount covers only the earlier
            // ones: the first button gets 0, the second one button width, which puts them side by
            // side.
            B->SetLeft(Bar->ButtonCount() * B->Width());
            B->SetParent(Bar);
        }
        auto* Shape = new TProbe<Vcl::TGraphicControl>(Form, u"Shape", Log);
        Shape->SetParent(Form);
        // With no owner, only its parent can destroy it along with the form.
        Orphan = new TProbe<Vcl::TPanel>(nullptr, u"Orphan", Log);
        Orphan->SetParent(Form);
        new TProbe<Vcl::TTimer>(Form, u"Late", Log);
    }
    void TearDown() override {
        // Null after DestroyForm, which makes this delete do nothing.
        delete Form;
        THostScene::TearDown();
    }
    // Clears Form before the destructor runs, so TearDown does not free it again. Bar and Orphan
    // are not reset and must not be used after this call.
    void DestroyForm() { delete std::exchange(Form, nullptr); }

    TLog Log;
    Vcl::TForm* Form = nullptr;
    Vcl::TToolBar* Bar = nullptr;
    Vcl::TPanel* Orphan = nullptr;
};

} // namespace

TEST_F(FormScene, ControlsListNonWindowedFirstThenWindowedInParentingOrder) {
    // Shape was parented third but has no window of its own, so it is listed ahead of the windowed
    // controls.
    ASSERT_EQ(Form->ControlCount(), 4);
    EXPECT_EQ(Form->Controls(0)->Name(), u"Shape");
    EXPECT_EQ(Form->Controls(1)->Name(), u"Edit");
    EXPECT_EQ(Form->Controls(2)->Name(), u"Bar");
    EXPECT_EQ(Form->Controls(3)->Name(), u"Orphan");
    EXPECT_THROW(Form->Controls(4), Rtl::EListError);
    EXPECT_EQ(Bar->ControlCount(), 2) << "the buttons are the bar's controls, not the form's";
    // The seven are Early, Edit, Bar, the two buttons, Shape and Late.
    EXPECT_EQ(Form->ComponentCount(), 7) << "the form owns all but the orphan";
}

TEST_F(FormScene, ChildControlsGoFirstThenTheRestLastCreatedFirst) {
    DestroyForm();
    // The form's controls go last first, each with its own controls; then what the
    // form owns besides them, last created first.
    EXPECT_EQ(Only(Log, "destroy "), (TLog{"destroy Form", "destroy Orphan", "destroy Bar",
                                           "destroy Button2", "destroy Button1", "destroy Edit",
                                           "destroy Shape", "destroy Late", "destroy Early"}));
}

TEST_F(FormScene, ComponentsOfTheDyingFormHearOfEachChildControl) {
    DestroyForm();
    for (auto Listener : {"Early", "Late"})
        for (auto Control : {"Edit", "Bar", "Button1", "Button2", "Shape"}) {
            auto Heard = IndexIn(Log, std::string(Listener) + " hears " + Control);
            // IndexIn gives -1 for an entry that is not there, and -1 would satisfy the comparison
            // below, so presence has to be checked on its own.
            EXPECT_GE(Heard, 0) << Listener << " never hears of " << Control;
            EXPECT_LT(Heard, IndexIn(Log, std::string("destroy ") + Listener))
                << Listener << " hears of " << Control << " while it lives";
        }
    EXPECT_EQ(IndexIn(Log, "Early hears Orphan"), -1) << "nobody owns the orphan";
}

TEST_F(FormScene, ButtonsOwnedByTheFormDieWithTheirToolBarAndLeaveTheFormsList) {
    // Bar destroys the buttons as its child controls although the form owns them. Each must leave
    // the form's component list as it goes, or the form would later free it again: seven
    // components less three leaves four.
    delete Bar;
    EXPECT_EQ(Only(Log, "destroy "), (TLog{"destroy Bar", "destroy Button2", "destroy Button1"}));
    EXPECT_EQ(Form->ComponentCount(), 4);
    EXPECT_EQ(Form->FindComponent(u"Button1"), nullptr);
    EXPECT_EQ(Form->FindComponent(u"Bar"), nullptr);
    EXPECT_GE(IndexIn(Log, "Early hears Button1"), 0);
    EXPECT_GE(IndexIn(Log, "Edit hears Bar"), 0);
    EXPECT_EQ(Form->ControlCount(), 3);
}

TEST_F(FormScene, ControlDestroyedAloneLeavesItsParent) {
    delete Orphan;
    EXPECT_EQ(Form->ControlCount(), 3);
    auto* Edit = Rtl::As<Vcl::TEdit>(Form->FindComponent(u"Edit"));
    delete Edit;
    EXPECT_EQ(Form->ControlCount(), 2);
    // Shape stays at 0, and Bar moves up from 2 to 1 once Edit has gone.
    EXPECT_EQ(Form->Controls(1), Bar);
    EXPECT_GE(IndexIn(Log, "Late hears Edit"), 0);
}

TEST_F(FormScene, ReferencesAcrossOwnersAreClearedByFreeNotification) {
    // The menu belongs to another form than the controls that refer to it, so no broadcast of a
    // common owner reaches them and each property needs a link of its own.
    auto* Other = new Vcl::TForm(nullptr);
    auto* Menu = new Vcl::TPopupMenu(Other);
    auto* Edit = Rtl::As<Vcl::TEdit>(Form->FindComponent(u"Edit"));
    auto* Button = Rtl::As<Vcl::TToolButton>(Form->FindComponent(u"Button1"));
    Edit->SetPopupMenu(Menu);
    Button->SetDropdownMenu(Menu);
    Form->SetPopupMenu(Menu);
    // Destroys the menu as well, as a component of Other.
    delete Other;
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
    EXPECT_EQ(Button->DropdownMenu(), nullptr);
    EXPECT_EQ(Form->PopupMenu(), nullptr);
}

TEST_F(FormScene, WatcherThatDiesFirstLeavesNoTrace) {
    // The menu outlives the controls that watched it; it must not tell the dead.
    auto Other = std::make_unique<Vcl::TForm>(nullptr);
    auto* Menu = new Vcl::TPopupMenu(Other.get());
    Rtl::As<Vcl::TEdit>(Form->FindComponent(u"Edit"))->SetPopupMenu(Menu);
    DestroyForm();
    Other.reset();
    // There is no value to compare: the test passes if destroying the menu after its watchers
    // reaches this line.
    SUCCEED();
}

TEST_F(FormScene, PopupMenuOfTheSameOwnerIsClearedWhenItGoes) {
    auto* Menu = new Vcl::TPopupMenu(Form);
    auto* Edit = Rtl::As<Vcl::TEdit>(Form->FindComponent(u"Edit"));
    Edit->SetPopupMenu(Menu);
    Form->SetPopupMenu(Menu);
    // Edit is a fellow component of the menu while Form is its owner, so both kinds of listener
    // have to drop their pointer.
    delete Menu;
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
    EXPECT_EQ(Form->PopupMenu(), nullptr);
}

// ---- Screen ------------------------------------------------------------------

namespace {

class TActiveLog : public Rtl::TObject {
public:
    // Asks the screen during the event rather than afterwards, so each entry shows the state that
    // a handler would find. "none" stands for no active form.
    void Changed(Rtl::TObject* Sender) {
        EXPECT_EQ(Sender, Screen);
        auto* F = Screen->ActiveCustomForm();
        Entries.push_back(F ? Utf8(F->Name()) : "none");
    }
    TLog Entries;
};

class ScreenScene : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        // Bound before a test makes its first form, so Entries covers the whole test.
        Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TActiveLog::Changed>(&Changes);
    }
    // The pointer is the only owner, so reset() destroys the form at a chosen moment. The name
    // identifies it in Entries and in the z-order strings.
    std::unique_ptr<Vcl::TForm> MakeForm(std::u16string_view Name) {
        auto F = std::make_unique<Vcl::TForm>(nullptr);
        F->SetName(Name);
        return F;
    }
    TActiveLog Changes;
};

} // namespace

TEST_F(ScreenScene, FormsAreListedInCreationOrderWhileTheyLive) {
    auto A = MakeForm(u"A");
    auto B = MakeForm(u"B");
    auto C = MakeForm(u"C");
    ASSERT_EQ(Screen->FormCount(), 3);
    EXPECT_EQ(Screen->Forms(0), A.get());
    EXPECT_EQ(Screen->Forms(1), B.get());
    EXPECT_EQ(Screen->Forms(2), C.get());
    EXPECT_EQ(Screen->CustomFormCount(), 3);
    // C moves from index 2 to 1, which makes 2 out of range.
    B.reset();
    ASSERT_EQ(Screen->FormCount(), 2);
    EXPECT_EQ(Screen->Forms(1), C.get());
    EXPECT_THROW(Screen->Forms(2), Rtl::EListError);
    EXPECT_FALSE(A->Visible()) << "a new form is hidden";
    EXPECT_EQ(Screen->ActiveCustomForm(), nullptr) << "and making one activates nothing";
}

TEST_F(ScreenScene, FormsFollowTheZOrderTheMostRecentlyActivatedFirst) {
    auto A = MakeForm(u"A");
    auto B = MakeForm(u"B");
    auto C = MakeForm(u"C");
    // Joins the form names from top to bottom, so "BAC" means that B is on top.
    auto Order = [] {
        std::string R;
        for (int I = 0; I < Screen->FormCount(); ++I)
            R += Utf8(Screen->Forms(I)->Name());
        return R;
    };
    B->Show();
    EXPECT_EQ(Order(), "BAC") << "the activated form comes on top, the others keep their order";
    A->Show();
    EXPECT_EQ(Order(), "ABC");
    B->SetFocus();
    EXPECT_EQ(Order(), "BAC");
    // A is the only other visible form. Its activation lifts it above B, and C keeps its place at
    // the bottom.
    B->Hide();
    EXPECT_EQ(Order(), "ABC") << "hiding the active form activates the next one down";
    auto D = MakeForm(u"D");
    EXPECT_EQ(Order(), "ABCD") << "a new form goes below all others until it is activated";
}

TEST_F(ScreenScene, ActiveFormChangeIsAnnouncedOnEveryChangeAndOnlyThen) {
    auto A = MakeForm(u"A");
    auto B = MakeForm(u"B");
    A->Show();
    A->Show();
    EXPECT_EQ(Changes.Entries, (TLog{"A"})) << "showing the active form again changes nothing";
    EXPECT_TRUE(A->Visible());
    EXPECT_TRUE(A->Active());
    EXPECT_EQ(Screen->ActiveForm(), A.get());

    B->Show();
    // A takes over from B and adds one entry; focusing it a second time adds none.
    A->SetFocus();
    A->SetFocus();
    EXPECT_EQ(Changes.Entries, (TLog{"A", "B", "A"}));
    EXPECT_FALSE(B->Active());

    B->Hide();
    EXPECT_EQ(Changes.Entries.size(), 3u) << "hiding an inactive form changes nothing";
    // B was hidden just before, so no visible form can take over and the entry is "none".
    A->Hide();
    EXPECT_EQ(Changes.Entries.back(), "none");
    EXPECT_EQ(Screen->ActiveForm(), nullptr);

    B->SetVisible(true);
    EXPECT_EQ(Changes.Entries.back(), "B") << "a form that becomes visible is activated";
    // A is still hidden, so the active form goes without a successor and a sixth entry, "none", is
    // added.
    B.reset();
    EXPECT_EQ(Changes.Entries, (TLog{"A", "B", "A", "none", "B", "none"}))
        << "destroying the active form changes it";
    A.reset();
    EXPECT_EQ(Changes.Entries.size(), 6u) << "destroying an inactive form changes nothing";
}

TEST_F(ScreenScene, TheVisibleFormActiveMostRecentlyTakesOverFromAFormThatGoes) {
    auto A = MakeForm(u"A");
    auto B = MakeForm(u"B");
    auto C = MakeForm(u"C");
    A->Show();
    B->Show();
    C->Show();
    // Focusing B and then C changes the order from C, B, A to B, C, A and back to C, B, A, so the
    // form below C is B.
    B->SetFocus();
    C->SetFocus();
    C->Hide();
    EXPECT_EQ(Screen->ActiveCustomForm(), B.get()) << "B was active before C";
    C->Show();
    B->Hide();
    EXPECT_EQ(Screen->ActiveCustomForm(), C.get()) << "hiding an inactive form changes nothing";
    // The order is C, B, A with B hidden, so the search for a successor passes over B and ends at
    // A.
    C.reset();
    EXPECT_EQ(Screen->ActiveCustomForm(), A.get()) << "B is hidden: A, the one before";
    A->Hide();
    EXPECT_EQ(Screen->ActiveCustomForm(), nullptr) << "no visible form is left";
    EXPECT_EQ(Changes.Entries, (TLog{"A", "B", "C", "B", "C", "B", "C", "A", "none"}));
}

TEST_F(ScreenScene, HiddenFormCannotBeFocused) {
    auto A = MakeForm(u"A");
    // The refusal comes before any change: no form becomes active and no event is sent.
    EXPECT_THROW(A->SetFocus(), Rtl::EInvalidOperation);
    EXPECT_EQ(Screen->ActiveCustomForm(), nullptr);
    EXPECT_TRUE(Changes.Entries.empty());
}

TEST_F(ScreenScene, DyingActiveFormIsGoneFromTheScreenWhenTheChangeIsAnnounced) {
    auto A = MakeForm(u"A");
    A->Show();
    bool Checked = false;
    struct TCheck : Rtl::TObject {
        Vcl::TForm* Dying;
        bool* Checked;
        void Changed(Rtl::TObject*) {
            *Checked = true;
            // The form is destroyed by a plain delete here. By the time of the event it has left
            // the screen's list, yet the object can still be asked whether it is being destroyed.
            EXPECT_EQ(Screen->ActiveCustomForm(), nullptr);
            EXPECT_EQ(Screen->FormCount(), 0);
            EXPECT_TRUE(Dying->IsDestroying());
        }
    } Check;
    Check.Dying = A.get();
    Check.Checked = &Checked;
    Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TCheck::Changed>(&Check);
    A.reset();
    // The expectations inside the handler count only if it was called, so that is checked
    // separately.
    EXPECT_TRUE(Checked);
}

TEST_F(ScreenScene, FreedActiveFormHidesBeforeItsDestructorsWhileTheScreenStillListsIt) {
    auto A = MakeForm(u"A");
    A->Show();
    auto* B = new Vcl::TForm(nullptr);
    B->SetName(u"B");
    B->Show();
    struct TCheck : Rtl::TObject {
        Vcl::TForm* Dying;
        bool Checked = false;
        void Changed(Rtl::TObject*) {
            Checked = true;
            // Activating A lifted it to index 0, which leaves the dying form at index 1.
            EXPECT_EQ(Screen->ActiveCustomForm(), Screen->Forms(0)) << "the new active form";
            // A failed ASSERT leaves the handler at once, so Forms(1) is not asked for when the
            // list is shorter than two.
            ASSERT_EQ(Screen->FormCount(), 2) << "the dying form is still listed";
            EXPECT_EQ(Screen->Forms(1), Dying);
            EXPECT_TRUE(Dying->IsDestroying()) << "and marked, so a look-up can pass it by";
            EXPECT_FALSE(Dying->Visible());
            EXPECT_TRUE(Dying->ClassNameIs("TForm")) << "no destructor has run yet";
        }
    } Check;
    Check.Dying = B;
    Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TCheck::Changed>(&Check);
    B->Free();
    // Check is destroyed before A at the end of the test, and the end of A, the active form,
    // changes the active form again. Without this line the event would call a handler object that
    // no longer exists.
    Screen->OnActiveFormChange = {};
    EXPECT_TRUE(Check.Checked);
    EXPECT_EQ(Screen->ActiveCustomForm(), A.get());
    EXPECT_EQ(Screen->FormCount(), 1);
}

TEST_F(ScreenScene, ActiveFormIsTheActiveCustomFormOnlyWhenItIsATForm) {
    // Made from the base class directly, so it is no TForm: the screen reports it as the active
    // custom form but gives null for ActiveForm.
    auto Custom = std::make_unique<Vcl::TCustomForm>(nullptr);
    Custom->SetName(u"Custom");
    Custom->Show();
    EXPECT_EQ(Screen->ActiveCustomForm(), Custom.get());
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    EXPECT_EQ(Changes.Entries, (TLog{"Custom"}));
}

// ---- Close -------------------------------------------------------------------

namespace {

class TClosingForm : public TProbe<Vcl::TForm> {
public:
    using TProbe::TProbe;
    // Logs the sender and the action as offered before overwriting the action with Choice. The
    // caller reads the decision back through the reference.
    void FormClose(Rtl::TObject* Sender, Vcl::TCloseAction& Action) {
        Log.push_back(std::string("close, ") + (Sender == this ? "self" : "other") + ", " +
                      (Action == Vcl::TCloseAction::caHide ? "caHide" : "?"));
        Action = Choice;
    }
    Vcl::TCloseAction Choice = Vcl::TCloseAction::caHide;
};

struct TCloseCase {
    const char* Name;
    bool HasHandler;
    Vcl::TCloseAction Choice;
    // The state right after Close, before messages are processed. In the caFree row the form is
    // still visible and active at that point.
    bool VisibleAfter;
    bool FreedAtNextLoop;
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TCloseCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FormClose : public ScreenScene, public ::testing::WithParamInterface<TCloseCase> {};

} // namespace

TEST_P(FormClose, OnCloseChoosesWhatHappens) {
    const auto& C = GetParam();
    TLog Log;
    auto* Form = new TClosingForm(nullptr, u"Closing", Log);
    if (C.HasHandler)
        Form->OnClose = Vcl::TCloseEvent::Bind<&TClosingForm::FormClose>(Form);
    // Without a handler nothing reads Choice, so the first row tests the default behaviour.
    Form->Choice = C.Choice;
    Form->Show();
    Form->Close();
    if (C.HasHandler) {
        EXPECT_EQ(Log.front(), "close, self, caHide") << "the handler is offered caHide";
    }
    EXPECT_EQ(Only(Log, "destroy"), TLog{}) << "nothing is freed inside Close";
    EXPECT_EQ(Form->Visible(), C.VisibleAfter);
    EXPECT_EQ(Form->Active(), C.VisibleAfter);
    // Lets a scheduled free take place; only the caFree row should lose its form here.
    Win::ProcessMessages();
    EXPECT_EQ(Only(Log, "destroy"), C.FreedAtNextLoop ? TLog{"destroy Closing"} : TLog{});
    EXPECT_EQ(Screen->FormCount(), C.FreedAtNextLoop ? 0 : 1);
    // A form that the loop freed must not be deleted again. The others have no owner and would
    // stay in the screen's list.
    if (!C.FreedAtNextLoop)
        delete Form;
}

// The names become part of the test names, so googletest needs them unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Form, FormClose,
    ::testing::Values(TCloseCase{"NoHandlerHides", false, Vcl::TCloseAction::caHide, false, false},
                      TCloseCase{"HideHides", true, Vcl::TCloseAction::caHide, false, false},
                      TCloseCase{"FreeFreesAtTheNextLoop", true, Vcl::TCloseAction::caFree, true,
                                 true},
                      TCloseCase{"NoneKeepsItOpen", true, Vcl::TCloseAction::caNone, true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ScreenScene, ReleasedFormDestroyedBeforeTheLoopRunsIsNotFreedTwice) {
    TLog Log;
    auto* Form = new TClosingForm(nullptr, u"Closing", Log);
    Form->Release();
    Form->Release();
    // Two releases are pending when the form dies. Processing the messages must not touch it
    // again, so the log shows a single destruction.
    delete Form;
    Win::ProcessMessages();
    EXPECT_EQ(Only(Log, "destroy"), TLog{"destroy Closing"});
}

namespace {
// Records what its own destructor, the first to run, sees.
class TDestroyingProbe : public Vcl::TForm {
public:
    TDestroyingProbe(bool& ASawDestroying) : TForm(nullptr), FSawDestroying(ASawDestroying) {}
    ~TDestroyingProbe() override { FSawDestroying = IsDestroying(); }

private:
    // Refers to a variable of the test, because the form is gone by the time the result is read.
    bool& FSawDestroying;
};
} // namespace

TEST_F(ScreenScene, ReleasedFormIsFreedSoThatItsFirstDestructorSeesItDying) {
    bool SawDestroying = false;
    (new TDestroyingProbe(SawDestroying))->Release();
    Win::ProcessMessages();
    EXPECT_EQ(Screen->FormCount(), 0);
    EXPECT_TRUE(SawDestroying) << "Release frees the form, BeforeDestruction first";
}

// ---- PopupParent -------------------------------------------------------------

namespace {

struct TPopupParentCase {
    const char* Name;
    bool SameOwner; // both owned by the application, or by nobody
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TPopupParentCase& C, std::ostream* Os) { *Os << C.Name; }
};

class PopupParent : public ScreenScene, public ::testing::WithParamInterface<TPopupParentCase> {};

} // namespace

TEST_P(PopupParent, IsClearedWhenTheParentFormDies) {
    // With the application as common owner the child can hear of the parent through that owner.
    // With no owner at all only a direct link between the two forms can clear the property.
    Rtl::TComponent* Owner = GetParam().SameOwner ? Vcl::Application : nullptr;
    auto* Parent = new Vcl::TForm(Owner);
    auto* Child = new Vcl::TForm(Owner);
    Child->SetPopupParent(Parent);
    EXPECT_EQ(Child->PopupParent(), Parent);
    delete Parent;
    EXPECT_EQ(Child->PopupParent(), nullptr);
    // Deleted by hand in both cases; owned by the application, it would otherwise stay listed on
    // the screen beyond this test.
    delete Child;
}

TEST_P(PopupParent, ChildDyingFirstLeavesTheParentSound) {
    Rtl::TComponent* Owner = GetParam().SameOwner ? Vcl::Application : nullptr;
    auto* Parent = new Vcl::TForm(Owner);
    auto* Child = new Vcl::TForm(Owner);
    Child->SetPopupParent(Parent);
    // The parent must forget the child here, or its own destruction on the next line would notify
    // a dead form.
    delete Child;
    delete Parent;
    EXPECT_EQ(Screen->FormCount(), 0);
}

// In the OtherOwners row both forms are created with a null owner.
INSTANTIATE_TEST_SUITE_P(Form, PopupParent,
                         ::testing::Values(TPopupParentCase{"SameOwner", true},
                                           TPopupParentCase{"OtherOwners", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });
