/*
 * Builds small trees of components, drives them and compares the state or the call log that
 * results, covering menus, actions, tool bars, events reached by name and memos. Probes and sinks
 * append strings to a log as they are called, so comparing the log checks order as well as
 * content. Many objects are made with new and left to an owner or parent; a test deletes by hand
 * the one whose end it examines. The fixtures build on THostScene, and those that override its
 * TearDown release their own objects or handlers before calling it. Rules with many inputs are
 * tables of cases whose Name becomes part of the test name.
 */
#include "HostScene.h"

#include <Rtl/TypInfo.h>
#include <Vcl/ActnList.h>
#include <Vcl/ComCtrls.h>
#include <Vcl/ExtCtrls.h>
#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <Vcl/StdCtrls.h>
#include <VirtualTrees/VirtualTrees.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>

using namespace HostTests;

// ---- Menus -------------------------------------------------------------------

namespace {

class Menus : public THostScene {
protected:
    // Without AOwner the item belongs to the fixture's Owner, so one that never enters a menu is
    // still freed when the test ends. Passing nullptr therefore does not give an item without an
    // owner.
    Vcl::TMenuItem* Item(std::u16string_view Name, Rtl::TComponent* AOwner = nullptr) {
        return new TProbe<Vcl::TMenuItem>(AOwner ? AOwner : &Owner, Name, Log);
    }
    std::vector<std::u16string> Names(const Vcl::TMenuItem* Parent) const {
        std::vector<std::u16string> R;
        for (int I = 0; I < Parent->Count(); ++I)
            R.push_back(Parent->Items(I)->Name());
        return R;
    }
    // Declared before Owner, hence destroyed after it: probes still owned at the end of a test
    // write their last entries while Owner is being destroyed.
    TLog Log;
    Rtl::TComponent Owner{nullptr};
};

} // namespace

TEST_F(Menus, InsertAddIndexOfAndParent) {
    auto* Menu = new Vcl::TPopupMenu(&Owner);
    auto* Root = Menu->Items();
    auto* A = Item(u"A");
    auto* B = Item(u"B");
    auto* C = Item(u"C");
    Root->Add(A);
    Root->Add(B);
    // Inserting at 0 pushes the others up by one: A, B becomes C, A, B, which is why A is found at
    // 1 below.
    Root->Insert(0, C);
    EXPECT_EQ(Names(Root), (std::vector<std::u16string>{u"C", u"A", u"B"}));
    EXPECT_EQ(Root->IndexOf(A), 1);
    // A failed search answers -1 and does not throw, unlike an index out of range.
    EXPECT_EQ(Root->IndexOf(Root), -1);
    EXPECT_EQ(A->Parent(), Root);
    EXPECT_EQ(A->GetParentMenu(), Menu);
    // The root has a menu but no parent item, so a walk up the parents ends here.
    EXPECT_EQ(Root->Parent(), nullptr);

    auto* Sub = Item(u"Sub");
    B->Add(Sub);
    EXPECT_EQ(Sub->Parent(), B);
    EXPECT_EQ(Sub->GetParentMenu(), Menu) << "found through the item tree";
    // With three items the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_THROW(Root->Items(3), Rtl::EMenuError);
    // The item is made before Insert throws; it stays with Owner and is freed there.
    EXPECT_THROW(Root->Insert(5, Item(u"Far")), Rtl::EMenuError);
}

TEST_F(Menus, ItemWithAParentCannotBeInsertedAgain) {
    auto* First = Item(u"First");
    auto* Second = Item(u"Second");
    auto* X = Item(u"X");
    First->Add(X);
    // An item has one parent at a time. It must be removed before it can be added elsewhere, and
    // the refused calls leave both lists and the parent link as they were.
    EXPECT_THROW(Second->Add(X), Rtl::EMenuError);
    EXPECT_THROW(First->Insert(0, X), Rtl::EMenuError) << "not even into its own parent";
    EXPECT_EQ(X->Parent(), First);
    EXPECT_EQ(First->Count(), 1);
    EXPECT_EQ(Second->Count(), 0);
}

TEST_F(Menus, RemoveTakesOutWithoutFreeing) {
    auto* Parent = Item(u"Parent");
    auto* X = Item(u"X");
    Parent->Add(X);
    // Removing only undoes the link between item and parent. X still belongs to Owner, so no
    // destroy entry may appear in the log.
    Parent->Remove(X);
    EXPECT_EQ(Parent->Count(), 0);
    EXPECT_EQ(X->Parent(), nullptr);
    EXPECT_TRUE(Only(Log, "destroy").empty());
    EXPECT_THROW(Parent->Remove(X), Rtl::EMenuError) << "no longer one of its items";
    Parent->Add(X);
    EXPECT_EQ(X->Parent(), Parent) << "a removed item can go in again";
}

// Owner and parent are separate links, and here they disagree: Parent belongs to OtherOwner and
// the items to Owner. Freeing the parent has to take the items along and also strike them from
// Owner's list, or Owner would later free them a second time.
TEST_F(Menus, ParentItemDestroysItsItemsWhoeverOwnsThem) {
    Rtl::TComponent OtherOwner(nullptr);
    auto* Parent = Item(u"Parent", &OtherOwner);
    auto* A = Item(u"A");
    auto* B = Item(u"B");
    Parent->Add(A);
    Parent->Add(B);
    B->Add(Item(u"BB"));
    // A, B and BB; Parent is counted by OtherOwner.
    ASSERT_EQ(Owner.ComponentCount(), 3);
    delete Parent;
    // Each item is logged ahead of the items below it, and siblings follow in list order.
    EXPECT_EQ(Only(Log, "destroy"),
              (TLog{"destroy Parent", "destroy A", "destroy B", "destroy BB"}));
    EXPECT_EQ(Owner.ComponentCount(), 0) << "the items leave their owner's list";
    EXPECT_EQ(OtherOwner.ComponentCount(), 0);
}

TEST_F(Menus, DestroyedItemLeavesItsParent) {
    auto* Parent = Item(u"Parent");
    auto* A = Item(u"A");
    auto* B = Item(u"B");
    Parent->Add(A);
    Parent->Add(B);
    // Deleting an item directly has to unlink it, otherwise the parent would keep a pointer to
    // freed memory and free it again later.
    delete A;
    EXPECT_EQ(Names(Parent), (std::vector<std::u16string>{u"B"}));
}

TEST_F(Menus, PopupMenuDestroysItsItemsWithIt) {
    auto* Menu = new Vcl::TPopupMenu(&Owner);
    Menu->Items()->Add(Item(u"A"));
    Menu->Items()->Add(Item(u"B"));
    delete Menu;
    EXPECT_EQ(Only(Log, "destroy"), (TLog{"destroy A", "destroy B"}));
    // The menu and both items were all in Owner's list, so zero means that each of them signed
    // off.
    EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(Menus, ItemsOwnedByTheFormAndMenuOfTheFormGoInAnyOrder) {
    // Last created first: the later item goes on its own and leaves the menu, then the
    // menu takes the earlier item with it.
    TLog L;
    auto* Form = new Vcl::TForm(nullptr);
    auto* Before = new TProbe<Vcl::TMenuItem>(Form, u"Before", L);
    auto* Menu = new Vcl::TPopupMenu(Form);
    auto* After = new TProbe<Vcl::TMenuItem>(Form, u"After", L);
    Menu->Items()->Add(Before);
    Menu->Items()->Add(After);
    // The form now refers to the menu both as its owner and through this property, so the deletion
    // below runs with both links in place.
    Form->SetPopupMenu(Menu);
    delete Form;
    EXPECT_EQ(Only(L, "destroy"), (TLog{"destroy After", "destroy Before"}));
}

TEST_F(Menus, ClickRunsOnClickWithTheItemAsSender) {
    auto* Listener = new TProbe<>(&Owner, u"Listener", Log);
    auto* A = Item(u"A");
    // The event holds the method and a pointer to the listener, so the listener has to live as
    // long as the event may run.
    A->OnClick = Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener);
    A->Click();
    EXPECT_EQ(Only(Log, "Listener hit"), (TLog{"Listener hit by A"}));
    A->SetEnabled(false);
    A->Click();
    // The count stays at the one hit from the first click; the second added nothing.
    EXPECT_EQ(Only(Log, "Listener hit").size(), 1u) << "a disabled item cannot be chosen";
    Item(u"Bare")->Click(); // without a handler nothing happens
}

TEST_F(Menus, PopupRecordsThePointAndAnnouncesItself) {
    auto* Listener = new TProbe<>(&Owner, u"Listener", Log);
    auto* Menu = new Vcl::TPopupMenu(&Owner);
    // The listener logs the sender's name, so the menu needs one for the entry to read "Listener
    // hit by Menu".
    Menu->SetName(u"Menu");
    Menu->OnPopup = Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener);
    Menu->Popup(120, 45);
    EXPECT_EQ(Menu->PopupPoint(), (Vcl::TPoint{120, 45}));
    EXPECT_EQ(Menu->PopupCount(), 1);
    EXPECT_EQ(Only(Log, "Listener hit"), (TLog{"Listener hit by Menu"}));
}

// ---- Actions -----------------------------------------------------------------

namespace {

// ---- Freed by their parent -----------------------------------------------------

namespace {

// Logs what the platform's Free runs, in order: BeforeDestruction, then the
// destructors, which already see the component as being destroyed.
template <class TBase> class TFreeProbe : public TBase {
public:
    TFreeProbe(Rtl::TComponent* AOwner, TLog& ALog) : TBase(AOwner), Log(ALog) {}
    // The base runs first, so the entry stands for a component that has been through the base's
    // own step.
    void BeforeDestruction() override {
        TBase::BeforeDestruction();
        Log.push_back("before destruction");
    }
    // The entry depends on the state found on entering the destructor: "destroying" when the flag
    // was already set, "destroyed" when it was not. A child freed by a path that skips that step
    // is thus told apart in the log.
    ~TFreeProbe() override { Log.push_back(this->IsDestroying() ? "destroying" : "destroyed"); }
    // Held by reference, so the log has to outlive the probe.
    TLog& Log;
};

// One way of being a parent. The builders capture nothing, so a plain function pointer can hold
// them.
struct TFreedByParentCase {
    const char* Name;
    // Makes the parent, and a child owned by ChildOwner that only the parent frees.
    Rtl::TObject* (*Build)(Rtl::TComponent& ChildOwner, TLog& Log);
    // GoogleTest finds this through the argument's type and prints the row's name when a case
    // fails.
    friend void PrintTo(const TFreedByParentCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FreedByTheirParent : public THostScene,
                           public testing::WithParamInterface<TFreedByParentCase> {};

} // namespace

TEST_P(FreedByTheirParent, GoThroughFreeAsEveryOtherObject) {
    // Stands before ChildOwner so that it outlives any probe still owned there if the parent
    // failed to free it.
    TLog Log;
    Rtl::TComponent ChildOwner(nullptr);
    // Free is called on the parent alone, yet the entries expected below come from the child, so
    // they show how the parent released it.
    GetParam().Build(ChildOwner, Log)->Free();
    EXPECT_EQ(Log, (TLog{"before destruction", "destroying"}));
    // The child has left its owner's list, so ChildOwner does not free it again at the end of the
    // test.
    EXPECT_EQ(ChildOwner.ComponentCount(), 0);
}

// Three kinds of parent link are covered: a control on a form, an item under an item, and an item
// under a menu's root. The last argument turns Name into the test's suffix, which GoogleTest
// requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Host, FreedByTheirParent,
    testing::Values(
        TFreedByParentCase{"ChildControl",
                           [](Rtl::TComponent& ChildOwner, TLog& Log) -> Rtl::TObject* {
                               // The edit is owned by ChildOwner and only placed on the form, so
                               // the parent link alone ties its life to the form.
                               auto* Form = new Vcl::TForm(nullptr);
                               (new TFreeProbe<Vcl::TEdit>(&ChildOwner, Log))->SetParent(Form);
                               return Form;
                           }},
        TFreedByParentCase{"SubMenuItem",
                           [](Rtl::TComponent& ChildOwner, TLog& Log) -> Rtl::TObject* {
                               auto* Parent = new Vcl::TMenuItem(nullptr);
                               Parent->Add(new TFreeProbe<Vcl::TMenuItem>(&ChildOwner, Log));
                               return Parent;
                           }},
        TFreedByParentCase{"ItemOfAMenu",
                           [](Rtl::TComponent& ChildOwner, TLog& Log) -> Rtl::TObject* {
                               auto* Menu = new Vcl::TPopupMenu(nullptr);
                               // The probe hangs below the menu's root item, so freeing the menu
                               // has to reach it through that root.
                               Menu->Items()->Add(new TFreeProbe<Vcl::TMenuItem>(&ChildOwner, Log));
                               return Menu;
                           }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Takes over the log, the owner and the helpers of the menu tests unchanged.
class Actions : public Menus {};

class TRecordingAction : public Vcl::TAction {
public:
    using TAction::TAction;
    // Counts the call and passes the value on, so the action still works while the test can tell a
    // write through the setter from one that goes round it.
    void SetOnExecute(const Rtl::TNotifyEvent& Value) override {
        ++SetterCalls;
        TAction::SetOnExecute(Value);
    }
    int SetterCalls = 0;
};

} // namespace

TEST_F(Actions, ActionExecutesItsHandlerWithItselfAsSender) {
    auto* Listener = new TProbe<>(&Owner, u"Listener", Log);
    auto* Action = new Vcl::TAction(&Owner);
    Action->SetName(u"Act");
    // Without a handler, and with no list set, nobody can take the execution, and the result says
    // so.
    EXPECT_FALSE(Action->Execute()) << "nothing to execute";
    Action->SetOnExecute(Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener));
    EXPECT_TRUE(Action->Execute());
    EXPECT_EQ(Only(Log, "Listener hit"), (TLog{"Listener hit by Act"}));
}

namespace {

// Writes into a log who is offered an action's update and execution, and takes the
// ones it is told to.
class TActionTaker : public Rtl::TObject {
public:
    TActionTaker(std::string AName, TLog& ALog) : Name(std::move(AName)), Log(ALog) {}
    // The entry is written before the answer is given, so a taker that declines is still seen to
    // have been asked.
    void Execute(Vcl::TAction*, bool& Handled) {
        Log.push_back(Name + " execute");
        Handled = TakeExecute;
    }
    // Disabling and taking are independent: a taker can switch the action off and leave Handled
    // false, or do both, as one of the rows below does.
    void Update(Vcl::TAction* Action, bool& Handled) {
        Log.push_back(Name + " update");
        if (Disable)
            Action->SetEnabled(false);
        Handled = TakeUpdate;
    }
    // Both events are bound to this object, so it must not be moved or destroyed while an action,
    // a list or the application may still call them.
    Vcl::TActionEvent OnExecute() { return Vcl::TActionEvent::Bind<&TActionTaker::Execute>(this); }
    Vcl::TActionEvent OnUpdate() { return Vcl::TActionEvent::Bind<&TActionTaker::Update>(this); }

    std::string Name;
    TLog& Log;
    bool TakeExecute = false;
    bool TakeUpdate = false;
    bool Disable = false;
};

struct ActionCase {
    const char* Name;
    // The rows fill these by position, so a new flag in the middle would shift the values of every
    // row.
    bool ListTakesUpdate, ListDisables, ListTakesExecute, AppTakesExecute, Disabled;
    // What Execute should return: true when someone took the action or its handler ran, false when
    // it was disabled.
    bool Result;
    // The whole log in order, so an extra call fails the case just as a lacking one does.
    TLog Expected;
};

class ActionExecute : public THostScene, public testing::WithParamInterface<ActionCase> {
protected:
    // The application object outlives the test while the takers are locals of its body. Handlers
    // left in place would point at dead objects when a later test executes an action.
    void TearDown() override {
        Vcl::Application->OnActionExecute = {};
        Vcl::Application->OnActionUpdate = {};
        THostScene::TearDown();
    }
};

} // namespace

// Execute works in two rounds. The update is offered to the list, the application and then the
// action's own OnUpdate, stopping at the first taker. If the action is then enabled, the execution
// goes round in the same order and ends with OnExecute.
TEST_P(ActionExecute, UpdatesThenOffersItToTheListAndTheApplicationBeforeItsHandler) {
    const ActionCase& C = GetParam();
    TLog Log;
    Rtl::TComponent Owner(nullptr);
    auto* Listener = new TProbe<>(&Owner, u"Handler", Log);
    auto* List = new Vcl::TActionList(&Owner);
    auto* Action = new Vcl::TAction(&Owner);
    Action->SetName(u"Act");
    TActionTaker ListTaker("list", Log), AppTaker("app", Log);
    ListTaker.TakeUpdate = C.ListTakesUpdate;
    ListTaker.Disable = C.ListDisables;
    ListTaker.TakeExecute = C.ListTakesExecute;
    // The application taker's TakeUpdate stays false, so an update the list declines always goes
    // on to OnUpdate here.
    AppTaker.TakeExecute = C.AppTakesExecute;
    List->OnExecute = ListTaker.OnExecute();
    List->OnUpdate = ListTaker.OnUpdate();
    Vcl::Application->OnActionExecute = AppTaker.OnExecute();
    Vcl::Application->OnActionUpdate = AppTaker.OnUpdate();
    Action->SetActionList(List);
    Action->SetEnabled(!C.Disabled);
    // This handler and the one for OnExecute write the same entry, so its place in the log tells
    // them apart. In "NobodyTakesIt" the first "Handler hit by Act" is the update and the last is
    // the execution.
    Action->OnUpdate = Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener);
    Action->SetOnExecute(Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener));
    EXPECT_EQ(Action->Execute(), C.Result);
    EXPECT_EQ(Log, C.Expected);
}

// Two rows end disabled and show when that is looked at. "DisabledByTheUpdateRunsNothing" starts
// enabled and is switched off by the list's update; "DisabledRunsNothing" starts disabled and
// still goes through all three update steps. Both then return false with no execute entry, so the
// check comes after the update.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionExecute,
    testing::Values(ActionCase{"NobodyTakesIt",
                               false,
                               false,
                               false,
                               false,
                               false,
                               true,
                               {"list update", "app update", "Handler hit by Act", "list execute",
                                "app execute", "Handler hit by Act"}},
                    ActionCase{
                        "TheListTakesTheUpdate",
                        true,
                        false,
                        false,
                        false,
                        false,
                        true,
                        {"list update", "list execute", "app execute", "Handler hit by Act"}},
                    ActionCase{"DisabledByTheUpdateRunsNothing",
                               true,
                               true,
                               false,
                               false,
                               false,
                               false,
                               {"list update"}},
                    ActionCase{"DisabledRunsNothing",
                               false,
                               false,
                               false,
                               false,
                               true,
                               false,
                               {"list update", "app update", "Handler hit by Act"}},
                    ActionCase{"TheListTakesTheExecution",
                               true,
                               false,
                               true,
                               false,
                               false,
                               true,
                               {"list update", "list execute"}},
                    ActionCase{"TheApplicationTakesTheExecution",
                               true,
                               false,
                               false,
                               true,
                               false,
                               true,
                               {"list update", "list execute", "app execute"}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(ActionList, AnActionForgetsTheListThatGoes) {
    Rtl::TComponent Owner(nullptr);
    auto* Action = new Vcl::TAction(&Owner);
    // Made without an owner, so the test can delete it while the action lives on.
    auto* List = new Vcl::TActionList(nullptr);
    Action->SetActionList(List);
    delete List;
    EXPECT_EQ(Action->ActionList(), nullptr);
    // False because the action has no handler. The call also shows that it no longer goes through
    // the deleted list.
    EXPECT_FALSE(Action->Execute()) << "and executes without it";
}

TEST_F(Actions, ActionHandlerWrittenByNameGoesThroughTheSetter) {
    auto* Listener = new TProbe<>(&Owner, u"Listener", Log);
    auto* Action = new TRecordingAction(&Owner);
    auto Handler = Rtl::TNotifyEvent::Bind<&TProbe<>::Hit>(Listener);
    // The name leads to the virtual setter of the descendant and not straight to a stored field,
    // hence the one call counted below.
    Rtl::SetEventProp(Action, "OnExecute", Handler);
    EXPECT_EQ(Action->SetterCalls, 1);
    EXPECT_EQ(Action->OnExecute().Code, Handler.Code);
    EXPECT_EQ(Rtl::GetEventProp<Rtl::TNotifyEvent>(Action, "onexecute").Code, Handler.Code);
    // An empty method clears the event, and clearing counts as a write like any other, so the
    // count goes to 2.
    Rtl::SetMethodProp(Action, "OnExecute", {});
    EXPECT_EQ(Action->SetterCalls, 2);
    EXPECT_FALSE(Action->Execute());
}

// ---- Tool bars ---------------------------------------------------------------

namespace {

class ToolBar : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Form = std::make_unique<Vcl::TForm>(nullptr);
        Bar = new Vcl::TToolBar(Form.get());
        Bar->SetParent(Form.get());
    }
    void TearDown() override {
        // Frees the form with the bar and the buttons it owns before the scene is taken down. Bar
        // is left dangling and may not be used after this.
        Form.reset();
        THostScene::TearDown();
    }
    Vcl::TToolButton* Button(std::u16string_view Name, int Left) {
        auto* B = new Vcl::TToolButton(Form.get());
        B->SetName(Name);
        // Left is set before the parent, so the button reaches the bar already carrying the
        // position by which it is placed.
        B->SetLeft(Left);
        B->SetParent(Bar);
        return B;
    }
    // Strings the names together in the bar's order. One letter per button keeps the result
    // readable, as in "CAB".
    std::u16string Order() const {
        std::u16string R;
        for (int I = 0; I < Bar->ButtonCount(); ++I)
            R += Bar->Buttons(I)->Name();
        return R;
    }
    std::vector<int> Lefts() const {
        std::vector<int> R;
        for (int I = 0; I < Bar->ButtonCount(); ++I)
            R.push_back(Bar->Buttons(I)->Left());
        return R;
    }
    std::unique_ptr<Vcl::TForm> Form;
    Vcl::TToolBar* Bar = nullptr;
};

} // namespace

TEST_F(ToolBar, ButtonsAreOrderedByLeftAndPacked) {
    Button(u"A", 0);
    Button(u"B", 23);
    Button(u"C", 46);
    EXPECT_EQ(Order(), u"ABC");
    // The buttons are 23 wide, so these positions are already packed and stay as given.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 23, 46}));
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Bar->Buttons(I)->Height(), Bar->ButtonHeight());
}

TEST_F(ToolBar, NewButtonLeftAtZeroGoesFirst) {
    // Buttons made one after another without a Left come out in reverse order.
    Button(u"A", 0);
    // On equal positions the newcomer wins. B arrives at 0, goes before A and pushes it to 23; C
    // does the same, leaving C at 0, B at 23 and A at 46.
    Button(u"B", 0);
    Button(u"C", 0);
    EXPECT_EQ(Order(), u"CBA");
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 23, 46}));
}

TEST_F(ToolBar, ButtonGivenALargeLeftGoesAfterAllOthers) {
    Button(u"A", 0);
    Button(u"B", 23);
    Button(u"Z", 10000);
    // Z was placed last and packed from 10000 to 46. C now enters at the front and moves the
    // others by one width: A to 23, B to 46, Z to 69.
    Button(u"C", 0);
    EXPECT_EQ(Order(), u"CABZ");
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 23, 46, 69})) << "and is packed to the others";
}

TEST_F(ToolBar, ButtonTakesItsPlaceByANewLeft) {
    auto* A = Button(u"A", 0);
    Button(u"B", 23);
    Button(u"C", 46);
    // 30 lies between B at 23 and C at 46, so A lands between them. The bar then packs again, and
    // A does not stay at 30.
    A->SetLeft(30);
    EXPECT_EQ(Order(), u"BAC");
    A->SetLeft(1000);
    EXPECT_EQ(Order(), u"BCA");
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 23, 46}));
}

TEST_F(ToolBar, RemainingButtonsCloseTheGap) {
    auto* A = Button(u"A", 0);
    auto* B = Button(u"B", 23);
    Button(u"C", 46);
    delete A;
    EXPECT_EQ(Order(), u"BC");
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 23}));
    // Taking the parent away removes the button from the bar without freeing it; the form still
    // owns it.
    B->SetParent(nullptr);
    EXPECT_EQ(Order(), u"C");
    EXPECT_EQ(Lefts(), (std::vector<int>{0}));
    B->SetParent(Form.get());
    EXPECT_EQ(Bar->ButtonCount(), 1) << "a button elsewhere is no button of the bar";
}

TEST_F(ToolBar, ButtonAlignedToTheClientIsListedOnce) {
    auto* A = new Vcl::TToolButton(Form.get());
    A->SetName(u"A");
    A->SetAlign(Vcl::TAlign::alClient);
    A->SetParent(Bar); // the bar aligns it as a control before it lists it
    EXPECT_EQ(Order(), u"A");
    // A new size makes the bar align its controls once more, which must not list the button a
    // second time.
    Bar->SetBounds(0, 0, 200, 29);
    EXPECT_EQ(Order(), u"A");
}

TEST_F(ToolBar, ClientToScreenAddsTheOriginsOfFormBarAndButton) {
    Form->SetBounds(200, 100, 400, 300);
    Bar->SetBounds(5, 7, 300, 29);
    Button(u"A", 0);
    auto* B = Button(u"B", 23);
    // Each level adds its own Left and Top to the point: 230 across and 110 down. The form
    // contributes its bounds as they are, with nothing added for a frame or caption.
    EXPECT_EQ(B->ClientToScreen({2, 3}), (Vcl::TPoint{200 + 5 + 23 + 2, 100 + 7 + 0 + 3}));
    EXPECT_EQ(Bar->ClientToScreen({0, 0}), (Vcl::TPoint{205, 107}));
}

TEST_F(ToolBar, DropdownArrowOpensTheMenuBelowTheButton) {
    Form->SetBounds(200, 100, 400, 300);
    Button(u"A", 0);
    auto* B = Button(u"B", 23);
    auto* Menu = new Vcl::TPopupMenu(Form.get());
    // A menu alone is not enough. The first click on the arrow leaves the count at 0 until the
    // style and the switch below are set.
    B->SetDropdownMenu(Menu);
    B->ClickDropdownArrow();
    EXPECT_EQ(Menu->PopupCount(), 0) << "only a drop-down button with its drop-down enabled";
    B->SetStyle(Vcl::TToolButtonStyle::tbsDropDown);
    B->SetEnableDropdown(true);
    B->ClickDropdownArrow();
    EXPECT_EQ(Menu->PopupCount(), 1);
    // The menu opens at the button's lower left corner in screen coordinates. The bar sits at the
    // form's origin here, so only the form and the button contribute: 223 across.
    EXPECT_EQ(Menu->PopupPoint(), (Vcl::TPoint{200 + 23, 100 + B->Height()}));
    // Pins the number behind the name, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(Vcl::TToolButtonStyle::tbsDropDown), 2);
}

// ---- Published events on the library's classes --------------------------------

namespace {

struct TPublishedCase {
    const char* Name;
    // Makes the component under the given owner, which is then the one to free it.
    std::function<Rtl::TComponent*(Rtl::TComponent* Owner)> Make;
    const char* Event;
    // The event's type name as text, compared letter for letter with what the lookup reports.
    const char* Shape;
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TPublishedCase& C, std::ostream* Os) { *Os << C.Name; }
};

class PublishedEvent : public THostScene, public ::testing::WithParamInterface<TPublishedCase> {
protected:
    void TearDown() override {
        // The component made by the case goes with its owner, before the scene does.
        Owner.reset();
        THostScene::TearDown();
    }
    std::unique_ptr<Rtl::TComponent> Owner = std::make_unique<Rtl::TComponent>(nullptr);
};

// Serves only as an address to store in an event; nothing is called on it.
class TSink : public Rtl::TObject {};

// Gives the table one factory per class. The pointer to T turns into a TComponent pointer when the
// function object returns it.
template <class T> std::function<Rtl::TComponent*(Rtl::TComponent*)> Maker() {
    return [](Rtl::TComponent* O) { return new T(O); };
}

} // namespace

TEST_P(PublishedEvent, IsFoundByNameWithItsShapeAndKeepsWhatIsWritten) {
    const auto& C = GetParam();
    Rtl::TComponent* Obj = C.Make(Owner.get());
    EXPECT_EQ(Rtl::GetEventPropTypeName(Obj, C.Event), C.Shape);
    std::string Lower(C.Event);
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (char& Ch : Lower)
        Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
    EXPECT_EQ(Rtl::GetEventPropTypeName(Obj, Lower), C.Shape) << "letter case is ignored";
    EXPECT_TRUE(Rtl::GetMethodProp(Obj, C.Event).IsEmpty()) << "no handler at first";

    TSink Sink;
    // Any function address will do, whatever its signature, since the method is stored and
    // compared but not run.
    Rtl::TMethod M{reinterpret_cast<Rtl::TCodePointer>(&Rtl::KeepModuleLoaded), &Sink};
    Rtl::SetMethodProp(Obj, C.Event, M);
    auto Back = Rtl::GetMethodProp(Obj, C.Event);
    EXPECT_EQ(Back.Code, M.Code);
    EXPECT_EQ(Back.Data, M.Data);
    // Besides checking that an event can be emptied, this leaves no pointer to Sink behind: Sink
    // ends with the test body, the component later, in TearDown.
    Rtl::SetMethodProp(Obj, C.Event, {});
    EXPECT_TRUE(Rtl::GetMethodProp(Obj, C.Event).IsEmpty());

    EXPECT_NO_THROW(Rtl::CheckEventPropShape(Obj, C.Event, C.Shape));
    EXPECT_THROW(Rtl::CheckEventPropShape(Obj, C.Event, "TNoSuchEvent"), Rtl::EPropertyError);
    // An unknown name throws on reading as well as on writing, so it cannot be mistaken for an
    // event without a handler.
    EXPECT_THROW(Rtl::GetMethodProp(Obj, "OnNoSuchEvent"), Rtl::EPropertyError);
    EXPECT_THROW(Rtl::SetMethodProp(Obj, "OnNoSuchEvent", M), Rtl::EPropertyError);
}

// The rows mix events of different shapes with OnClick on several classes, and ask for OnClose on
// both TCustomForm and TForm, so lookup is tried at two levels of one hierarchy.
INSTANTIATE_TEST_SUITE_P(
    Vcl, PublishedEvent,
    ::testing::Values(
        TPublishedCase{"TreeOnGetText", Maker<VirtualTrees::TVirtualStringTree>(), "OnGetText",
                       "TVSTGetTextEvent"},
        TPublishedCase{"TreeOnFocusChanging", Maker<VirtualTrees::TVirtualStringTree>(),
                       "OnFocusChanging", "TVTFocusChangingEvent"},
        TPublishedCase{"TreeOnFreeNode", Maker<VirtualTrees::TVirtualStringTree>(), "OnFreeNode",
                       "TVTFreeNodeEvent"},
        TPublishedCase{"TreeInheritsOnClick", Maker<VirtualTrees::TVirtualStringTree>(), "OnClick",
                       "TNotifyEvent"},
        TPublishedCase{"FormOnClose", Maker<Vcl::TForm>(), "OnClose", "TCloseEvent"},
        TPublishedCase{"CustomFormOnClose", Maker<Vcl::TCustomForm>(), "OnClose", "TCloseEvent"},
        TPublishedCase{"MenuItemOnClick", Maker<Vcl::TMenuItem>(), "OnClick", "TNotifyEvent"},
        TPublishedCase{"PopupMenuOnPopup", Maker<Vcl::TPopupMenu>(), "OnPopup", "TNotifyEvent"},
        TPublishedCase{"TimerOnTimer", Maker<Vcl::TTimer>(), "OnTimer", "TNotifyEvent"},
        TPublishedCase{"ActionOnExecute", Maker<Vcl::TAction>(), "OnExecute", "TNotifyEvent"},
        TPublishedCase{"ToolButtonOnClick", Maker<Vcl::TToolButton>(), "OnClick", "TNotifyEvent"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

class TTreeSink : public Rtl::TObject {
public:
    // The parameters have to follow the event's shape, since Bind ties the method to that event
    // type. The fixed text shows that this handler supplied the cell.
    void GetText(Vcl::TCustomControl*, VirtualTrees::PVirtualNode, VirtualTrees::TColumnIndex,
                 VirtualTrees::TVSTTextType, std::u16string& CellText) {
        CellText = u"from sink";
    }
    // Answers caNone, which refuses the close and leaves the form showing.
    void Closing(Rtl::TObject*, Vcl::TCloseAction& Action) { Action = Vcl::TCloseAction::caNone; }
    // Shared by the menu item and the timer, so the count runs on from one to the other.
    void Notify(Rtl::TObject*) { ++Notified; }
    int Notified = 0;
};

class TypedEvents : public THostScene {};
class MemoText : public THostScene {};

} // namespace

TEST_F(TypedEvents, TreeEventsReadAndWrittenByNameInTheirShapes) {
    VirtualTrees::TVirtualStringTree Tree(nullptr);
    TTreeSink Sink;
    auto Handler = VirtualTrees::TVSTGetTextEvent::Bind<&TTreeSink::GetText>(&Sink);
    Rtl::SetEventProp(&Tree, "OnGetText", Handler);
    EXPECT_EQ(Tree.OnGetText.Code, Handler.Code);
    // Asking the tree for a cell's text runs the handler, which proves that the event written by
    // name is the one the tree uses.
    EXPECT_EQ(Tree.GetText(Tree.AddChild(), 0), u"from sink");
    EXPECT_EQ(Rtl::GetEventProp<VirtualTrees::TVSTGetTextEvent>(&Tree, "OnGetText").Code,
              Handler.Code);

    // The requested type is checked against the event's own shape, on reading and on writing.
    // Without that check a handler could be called with the wrong parameters.
    EXPECT_THROW(Rtl::GetEventProp<Rtl::TNotifyEvent>(&Tree, "OnGetText"), Rtl::EPropertyError);
    EXPECT_THROW(Rtl::SetEventProp(&Tree, "OnFocusChanging", Handler), Rtl::EPropertyError);
    EXPECT_TRUE(Tree.OnFocusChanging.IsEmpty()) << "a refused write changes nothing";
    // The name has to match as a whole; one that merely begins like a known event is refused.
    EXPECT_THROW(Rtl::GetEventProp<VirtualTrees::TVSTGetTextEvent>(&Tree, "OnGetTextEx"),
                 Rtl::EPropertyError);
    // Reading an event that has no handler is fine as long as the type is right.
    EXPECT_NO_THROW(
        Rtl::GetEventProp<VirtualTrees::TVTFocusChangingEvent>(&Tree, "OnFocusChanging"));
}

TEST_F(TypedEvents, FormCloseMenuClickAndTimerWrittenByNameAreTheOnesThatRun) {
    TTreeSink Sink;
    auto Form = std::make_unique<Vcl::TForm>(nullptr);
    Rtl::SetEventProp(Form.get(), "OnClose", Vcl::TCloseEvent::Bind<&TTreeSink::Closing>(&Sink));
    // The form has to be visible first, or the check after Close would say nothing about the
    // refusal.
    Form->Show();
    Form->Close();
    EXPECT_TRUE(Form->Visible()) << "the handler written by name chose caNone";
    EXPECT_THROW(Rtl::GetEventProp<Rtl::TNotifyEvent>(Form.get(), "OnClose"), Rtl::EPropertyError);

    Vcl::TMenuItem Item(nullptr);
    Rtl::SetEventProp(&Item, "OnClick", Rtl::TNotifyEvent::Bind<&TTreeSink::Notify>(&Sink));
    Item.Click();
    EXPECT_EQ(Sink.Notified, 1);

    Vcl::TTimer Timer(nullptr);
    // An interval alone does not start the timer here; the handler written next does.
    Timer.SetInterval(50);
    Rtl::SetEventProp(&Timer, "OnTimer", Rtl::TNotifyEvent::Bind<&TTreeSink::Notify>(&Sink));
    EXPECT_TRUE(Timer.Running()) << "written through the setter, so the timer starts";
    // Advancing by exactly one interval gives one tick, which takes the count from 1 to 2.
    Win::AdvanceClock(50);
    EXPECT_EQ(Sink.Notified, 2);
}

// ---- Memo --------------------------------------------------------------------

namespace {

struct TMemoCase {
    const char* Name;
    std::u16string Text;
    // The lines without their breaks, in order; empty when the text has none.
    std::vector<std::u16string> Lines;
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TMemoCase& C, std::ostream* Os) { *Os << C.Name; }
};

class MemoLines : public THostScene, public ::testing::WithParamInterface<TMemoCase> {};

} // namespace

TEST_P(MemoLines, AreReadFromTheText) {
    const auto& C = GetParam();
    // The text is held differently before and after the memo has a window, so both ways have to
    // split it alike.
    for (bool WithWindow : {false, true}) {
        SCOPED_TRACE(WithWindow ? "with window" : "before the window");
        Vcl::TMemo Memo(nullptr);
        // Asking for the handle creates the window, so the text set next goes into it.
        if (WithWindow)
            Memo.Handle();
        Memo.SetText(C.Text);
        EXPECT_EQ(Memo.GetText(), C.Text) << "the memo's text is kept as written";
        // Asserted and not merely expected, because the loop below indexes the row's lines by the
        // memo's count.
        ASSERT_EQ(Memo.Lines().Count(), static_cast<int>(C.Lines.size()));
        for (int I = 0; I < Memo.Lines().Count(); ++I)
            EXPECT_EQ(Memo.Lines()[I], C.Lines[static_cast<std::size_t>(I)]);
        // The count is the first index past the end; for the empty text that is already 0.
        EXPECT_THROW(Memo.Lines().Get(Memo.Lines().Count()), Rtl::EListError);
        // Joining puts a break after the last line too, so "one\r\ntwo" comes back as
        // "one\r\ntwo\r\n" and can differ from the memo's own text.
        std::u16string Joined;
        for (const auto& L : C.Lines)
            Joined += L + u"\r\n";
        EXPECT_EQ(Memo.Lines().Text(), Joined) << "every line with a break after it";
    }
}

// Only the pair CR LF separates lines, and a break ends a line instead of opening another. So
// "a\r\n\r\n" holds two lines, "a" and an empty one, while a lone CR or LF stays inside its line.
INSTANTIATE_TEST_SUITE_P(
    Vcl, MemoLines,
    ::testing::Values(TMemoCase{"Empty", u"", {}}, TMemoCase{"OneLine", u"one", {u"one"}},
                      TMemoCase{"TwoLines", u"one\r\ntwo", {u"one", u"two"}},
                      TMemoCase{"FinalBreakAddsNoLine", u"one\r\ntwo\r\n", {u"one", u"two"}},
                      TMemoCase{"OnlyABreak", u"\r\n", {u""}},
                      TMemoCase{"EmptyLastLineBeforeFinalBreak", u"a\r\n\r\n", {u"a", u""}},
                      TMemoCase{"LoneLineFeedIsPartOfTheLine", u"a\nb", {u"a\nb"}},
                      TMemoCase{"LoneCarriageReturnIsPartOfTheLine", u"a\rb\r\n", {u"a\rb"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MemoText, MemoLinesTextJoinsEveryLineWithABreak) {
    Vcl::TMemo Memo(nullptr);
    Memo.SetText(u"one\r\ntwo");
    EXPECT_EQ(Memo.Lines().Text(), u"one\r\ntwo\r\n");
    // No lines means no breaks: the joined text is empty, not a single CR LF.
    Memo.SetText(u"");
    EXPECT_EQ(Memo.Lines().Text(), u"");
}

TEST_F(MemoText, MemoTextWrittenThroughTheLinesHasItsBreaksMadeCrLf) {
    Vcl::TMemo Memo(nullptr);
    // Lone LF and lone CR each become CR LF, and an existing pair stays one break. LF followed by
    // CR is no pair and makes two breaks, so an empty line appears between d and e and the count
    // is 6.
    Memo.Lines().SetText(u"a\nb\rc\r\nd\n\re");
    EXPECT_EQ(Memo.GetText(), u"a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(Memo.Lines().Count(), 6);
    Memo.SetText(u"a\nb");
    EXPECT_EQ(Memo.GetText(), u"a\nb") << "the memo's own text goes in verbatim";
}

TEST_F(MemoText, MemoLinesAddAndClear) {
    Vcl::TMemo Memo(nullptr);
    Memo.Lines().Add(u"first");
    EXPECT_EQ(Memo.GetText(), u"first\r\n");
    // The text already ends with a break, so the new line goes straight after it and gets a break
    // of its own.
    Memo.Lines().Add(u"second");
    EXPECT_EQ(Memo.GetText(), u"first\r\nsecond\r\n");
    Memo.SetText(u"open");
    // The last line is still open, so the break is put in front of the new line and none follows
    // it.
    Memo.Lines().Add(u"next");
    EXPECT_EQ(Memo.GetText(), u"open\r\nnext")
        << "the break goes before a line added to an open one";
    EXPECT_EQ(Memo.Lines().Count(), 2);
    Memo.Lines().Clear();
    EXPECT_EQ(Memo.GetText(), u"");
    EXPECT_EQ(Memo.Lines().Count(), 0);
}

TEST_F(MemoText, MemoTextLivesInItsWindowOnceItHasOne) {
    Vcl::TMemo Memo(nullptr);
    // Stored as "x\r\ny", which gives the length of 4 once the window is created with it.
    Memo.Lines().SetText(u"x\ny");
    Win::HWND Wnd = Memo.Handle();
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 4);
    // Changes the text behind the memo's back. The lines can be right afterwards only if they are
    // read from the window and not from a copy kept by the memo.
    Win::SetWindowTextW(Wnd, u"p\r\nq\r\nr");
    EXPECT_EQ(Memo.Lines().Count(), 3);
    EXPECT_EQ(Memo.Lines()[2], u"r");
}

// ---- Class names -------------------------------------------------------------

namespace {
// Descendants that do not say their name, as a plug-in's own controls are.
class TWatchMemo : public Vcl::TMemo {
public:
    using TMemo::TMemo;
};
class TWatchEdit : public Vcl::TEdit {
public:
    using TEdit::TEdit;
};
class TWatchTree : public VirtualTrees::TVirtualStringTree {
public:
    using TVirtualStringTree::TVirtualStringTree;
};
} // namespace

TEST_F(MemoText, ControlsAnswerTheirOwnClassNameNeverTheirBase) {
    Vcl::TMemo Memo(nullptr);
    Vcl::TEdit Edit(nullptr);
    TWatchMemo WatchMemo(nullptr);
    TWatchEdit WatchEdit(nullptr);
    TWatchTree WatchTree(nullptr);
    VirtualTrees::TVirtualStringTree Tree(nullptr);
    EXPECT_EQ(Memo.ClassName(), "TMemo");
    EXPECT_EQ(Memo.Lines().ClassName(), "TMemoStrings");
    EXPECT_EQ(Edit.ClassName(), "TEdit");
    EXPECT_EQ(Tree.ClassName(), "TVirtualStringTree");
    // These descendants add nothing but inherited constructors, so the name has to come from the
    // object's actual type and not from a string handed down by the base.
    EXPECT_EQ(WatchMemo.ClassName(), "TWatchMemo");
    EXPECT_EQ(WatchEdit.ClassName(), "TWatchEdit");
    EXPECT_EQ(WatchTree.ClassName(), "TWatchTree");
    EXPECT_FALSE(WatchMemo.ClassNameIs("TMemo")) << "only the object's own class";
}
