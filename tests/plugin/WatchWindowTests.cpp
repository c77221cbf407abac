/*
 * Drives the plug-in's watch window commands inside an emulated IDE and checks what the tree, the
 * menu and the multiline windows show afterwards. The fixture adds three watches, keeps the tree's
 * text event as it was before the attach, and then loads a project desktop, which is when the
 * package hooks the tree and adds its menu items. Tests focus a row, pick a command and read the
 * cells of the last paint, so messages have to run between a change and a look at it. Further
 * handlers and forms put foreign links into the event chain and vary the form's layout, to test
 * attaching and detaching.
 */
#include "PluginScene.h"

#include "u_LumivexEventHooking.h"

#include <IdeWatchMenu.h>

#include <Rtl/TypInfo.h>
#include <Vcl/ExtCtrls.h>
#include <Vcl/StdCtrls.h>

using Ide::TWatchWindow;
using VirtualTrees::PVirtualNode;
using VirtualTrees::TVirtualStringTree;
using VirtualTrees::TVSTGetTextEvent;
using VirtualTrees::TVTFocusChangingEvent;

namespace {

class WatchWindow : public PluginScene {
protected:
    void SetUp() override {
        PluginScene::SetUp();
        // S is a string as the debugger writes it, a Pascal literal with #$D#$A for the line
        // break. D is a date as a number of days since 30 December 1899: 39448 gives 1 January
        // 2008, and .75 of a day gives 18:00.
        Ide->WatchTexts().SetText(u"S", u"'Line1'#$D#$A'Line2'");
        Ide->WatchTexts().SetText(u"D", u"39448.75");
        Ide->WatchTexts().SetText(u"N", u"42");
        for (auto* E : {u"S", u"D", u"N"})
            Ide->WatchWindow()->AddWatch(E);
        // Has to be read before LoadProjectDesktop: the package hooks the tree there, and a later
        // read would give its link instead of the IDE's handler.
        IdeGetText = Tree()->OnGetText;
        Ide->WatchWindow()->Show();
        Ide->LoadProjectDesktop();
        Win::ProcessMessages();
    }

    TWatchWindow& Window() const { return *Ide->WatchWindow(); }
    TVirtualStringTree* Tree() const { return Window().WatchTree(); }
    // Searches the top level of the menu and compares captions exactly, so case and ampersands
    // count. Gives nullptr when nothing matches.
    Vcl::TMenuItem* Item(std::u16string_view Caption) const {
        auto* Items = Window().WatchMenu()->Items();
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Caption() == Caption)
                return Items->Items(I);
        return nullptr;
    }
    // The ASSERT returns from Pick alone; the calling test goes on after a missing item. Messages
    // run after the click so that the repaint is done when Cell is read.
    void Pick(std::u16string_view Caption) {
        auto* I = Item(Caption);
        ASSERT_NE(I, nullptr) << Rtl::Utf16ToUtf8(Caption);
        I->Click();
        Win::ProcessMessages();
    }
    // An empty expression stands for no node and takes the focus off the rows.
    void Focus(const std::u16string& Expression) {
        Tree()->SetFocusedNode(Expression.empty() ? nullptr : Window().FindWatch(Expression));
        Win::ProcessMessages();
    }
    // The value text the tree shows for the row, as its last paint drew it.
    std::u16string Cell(const std::u16string& Expression) const {
        // IndexOfNode is negative for a node the tree lacks; the cast turns that into a huge
        // index, and at() throws instead of giving another row's text. Column 0 is the expression,
        // column 1 the value.
        int Row = Tree()->IndexOfNode(Window().FindWatch(Expression));
        return Tree()->PaintedCells().at(static_cast<std::size_t>(Row)).at(1);
    }
    // Needs a caption that Item finds. The marks are brought up to date by a focus change, not by
    // a command, so tests leave the row and come back before they ask.
    bool Checked(std::u16string_view Caption) const { return Item(Caption)->Checked(); }
    // The multiline windows alive, shown or hidden.
    std::vector<Vcl::TCustomForm*> Windows() const {
        // Goes by the class name, which needs no type from the package. A closed window that is
        // hidden but not freed stays in the Screen's list and is counted.
        std::vector<Vcl::TCustomForm*> R;
        for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
            if (Vcl::Screen->Forms(I)->ClassNameIs("Tf_LumivexMultilineString"))
                R.push_back(Vcl::Screen->Forms(I));
        return R;
    }
    std::u16string MemoOf(Vcl::TCustomForm* W) const {
        return dynamic_cast<Vcl::TMemo*>(W->FindComponent(u"m_Output"))->GetText();
    }

    // The IDE's own handler as a pair of code and data, to compare with after a detach and to put
    // back by hand.
    TVSTGetTextEvent IdeGetText;
};

} // namespace

TEST_F(WatchWindow, TheCommandsComeRightAfterCopyWatchValue) {
    EXPECT_EQ(Captions(Window().WatchMenu()->Items()), AttachedWatchMenu());
    Ide->UnloadPackage();
    EXPECT_EQ(Captions(Window().WatchMenu()->Items()), IdeWatchMenu());
}

TEST_F(WatchWindow, CommandsBeforeAnyFocusDoNothing) {
    Pick(u"Show as TDateTime");
    Pick(u"Show Multiline String");
    EXPECT_EQ(Cell(u"D"), u"39448.75");
    EXPECT_TRUE(Windows().empty());
}

// The command decides by its check mark, and the mark follows the focus. The first choice finds it
// clear and turns the date on; coming back to D sets it, so the second choice turns the date off.
// No focus change follows, so the third still finds it set and turns the date off again.
TEST_F(WatchWindow, ShowAsDateTimeTogglesOnAFreshlyFocusedRow) {
    Focus(u"D");
    Pick(u"Show as TDateTime");
    EXPECT_EQ(Cell(u"D"), u"1/1/2008 6:00:00 PM");
    EXPECT_EQ(Cell(u"N"), u"42") << "other rows keep the debugger's text";
    Focus(u"N");
    EXPECT_FALSE(Checked(u"Show as TDateTime"));
    Focus(u"D");
    EXPECT_TRUE(Checked(u"Show as TDateTime"));
    Pick(u"Show as TDateTime");
    EXPECT_EQ(Cell(u"D"), u"39448.75");
    Pick(u"Show as TDateTime");
    EXPECT_EQ(Cell(u"D"), u"39448.75") << "the mark still set: the second choice decides alike";
}

// The reverse of the case above: the mark stays clear through both choices, so each asks for the
// date and the second does not undo the first.
TEST_F(WatchWindow, ShowAsDateTimeTwiceWithoutFocusChangeKeepsTheDate) {
    Focus(u"D");
    Pick(u"Show as TDateTime");
    Pick(u"Show as TDateTime");
    EXPECT_EQ(Cell(u"D"), u"1/1/2008 6:00:00 PM");
    EXPECT_FALSE(Checked(u"Show as TDateTime")) << "the commands set no check marks";
}

// The text of S is no number, so there is nothing to convert and the cell must stay as it was, not
// turn blank or into an error.
TEST_F(WatchWindow, ADateOnAStringRowLeavesTheText) {
    Focus(u"S");
    Pick(u"Show as TDateTime");
    EXPECT_EQ(Cell(u"S"), u"'Line1'#$D#$A'Line2'");
}

TEST_F(WatchWindow, MultilineWindowIsCaptionedWithTheFocusedRowAndFollowsItsValue) {
    Focus(u"S");
    Tree()->Paint(); // the last row drawn is another one
    Pick(u"Show Multiline String");
    auto W = Windows();
    ASSERT_EQ(W.size(), 1u);
    EXPECT_EQ(W[0]->Caption(), u"S");
    EXPECT_TRUE(W[0]->Visible());
    EXPECT_EQ(W[0]->PopupParent(), &Window());
    // The memo gets the literal decoded, without quotes and with #$D#$A as a real line break, and
    // ends in a line break of its own.
    EXPECT_EQ(MemoOf(W[0]), u"Line1\r\nLine2\r\n");
    EXPECT_EQ(Cell(u"S"), u"'Line1'#$D#$A'Line2'") << "the tree keeps the debugger's text";

    // The window gets its text through the tree's painting, so a new value reaches the memo after
    // the row is drawn again.
    Ide->WatchTexts().SetText(u"S", u"'next'");
    Tree()->Invalidate();
    Win::ProcessMessages();
    EXPECT_EQ(MemoOf(W[0]), u"next\r\n");
}

// Closing hides the form and leaves its visualizer on the row, which is why the memo still
// changes. The mark tells whether the window is visible, so after the close the command opens a
// window instead of removing one.
TEST_F(WatchWindow, AClosedWindowIsUncheckedAndChoosingAgainOpensANewOne) {
    Focus(u"S");
    Pick(u"Show Multiline String");
    Focus(u"D");
    Focus(u"S");
    EXPECT_TRUE(Checked(u"Show Multiline String"));
    Windows()[0]->Close();
    Ide->WatchTexts().SetText(u"S", u"'hidden'");
    Tree()->Paint();
    EXPECT_EQ(MemoOf(Windows()[0]), u"hidden\r\n") << "a hidden window still follows";
    Focus(u"D");
    Focus(u"S");
    EXPECT_FALSE(Checked(u"Show Multiline String"));
    Pick(u"Show Multiline String");
    auto W = Windows();
    ASSERT_EQ(W.size(), 1u) << "the old window went with its visualizer";
    EXPECT_TRUE(W[0]->Visible());
}

// A row has one visualizer at a time: the date replaces the multiline one, and its window is freed
// with it, not just hidden.
TEST_F(WatchWindow, DateOnARowWithAMultilineWindowClosesTheWindow) {
    Focus(u"D");
    Pick(u"Show Multiline String");
    ASSERT_EQ(Windows().size(), 1u);
    Pick(u"Show as TDateTime");
    EXPECT_TRUE(Windows().empty());
    EXPECT_EQ(Cell(u"D"), u"1/1/2008 6:00:00 PM");
}

TEST_F(WatchWindow, TwoRowsGetTwoWindows) {
    Focus(u"S");
    Pick(u"Show Multiline String");
    Focus(u"N");
    Pick(u"Show Multiline String");
    auto W = Windows(); // in Z order: the window opened last is on top
    ASSERT_EQ(W.size(), 2u);
    EXPECT_EQ(W[0]->Caption(), u"N");
    EXPECT_EQ(W[1]->Caption(), u"S");
    EXPECT_EQ(MemoOf(W[0]), u"42\r\n");
}

// Losing the focus to no node must neither clear the marks nor forget the row, or the last choice
// would have no target.
TEST_F(WatchWindow, AFocusChangeToNoNodeChangesNothing) {
    Focus(u"D");
    Pick(u"Show as TDateTime");
    Focus(u"N");
    Focus(u"D");
    ASSERT_TRUE(Checked(u"Show as TDateTime"));
    Focus(u"");
    EXPECT_TRUE(Checked(u"Show as TDateTime"));
    Pick(u"Show as TDateTime"); // still acts on D
    EXPECT_EQ(Cell(u"D"), u"39448.75");
}

// Both halves of the event are compared, since a handler with the right code but another object
// would still be wrong. The focus event had no handler before, so it must be empty again.
TEST_F(WatchWindow, DetachingWithOurLinkAtTheHeadRestoresTheEventExactly) {
    Ide->UnloadPackage();
    EXPECT_EQ(Tree()->OnGetText.Code, IdeGetText.Code);
    EXPECT_EQ(Tree()->OnGetText.Data, IdeGetText.Data);
    EXPECT_TRUE(Tree()->OnFocusChanging.IsEmpty());
}

namespace {

// A foreign plug-in that writes its own handler over the tree's event and passes on.
class TForeignGetText : public Rtl::TObject {
public:
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, VirtualTrees::TColumnIndex Column,
                 VirtualTrees::TVSTTextType TextType, std::u16string& CellText) {
        // An unset event must not be called; the text then stays as the caller passed it.
        if (Previous.IsSet())
            Previous(Sender, Node, Column, TextType, CellText);
    }
    TVSTGetTextEvent Previous;
};

} // namespace

// The package cannot take its link out here, as the foreign handler holds the reference to it. The
// link has to stay in the chain and pass calls on without the date, so D shows 39448.75 again.
TEST_F(WatchWindow, DetachingBehindAForeignHandlerLeavesOurLinkDisabled) {
    static TForeignGetText Foreign; // stays reachable with the disabled link in its chain
    Foreign.Previous = Tree()->OnGetText;
    Tree()->OnGetText = TVSTGetTextEvent::Bind<&TForeignGetText::GetText>(&Foreign);
    Focus(u"D");
    Pick(u"Show as TDateTime");
    Ide->UnloadPackage();
    EXPECT_EQ(Tree()->OnGetText.Data, &Foreign);
    EXPECT_EQ(Tree()->GetText(Window().FindWatch(u"D"), 1), u"39448.75")
        << "filled by the IDE's handler through the disabled link";
    EXPECT_EQ(Tree()->GetText(Window().FindWatch(u"D"), 0), u"D");
    Tree()->OnGetText = IdeGetText;
}

TEST_F(WatchWindow, DetachingBehindAnotherModulesLinkRelinksItPastOurs) {
    // This test program's own copy of the hooking unit is another module's.
    auto* Ours = Tree()->OnGetText.Data;
    ASSERT_TRUE(Ours->ClassNameIs("TVSTGetTextEventHook"));
    // Puts a second link in front, so the chain runs Other, Ours, IDE. After the unload it must
    // run Other, IDE, with the original event copied into Other's FOrigEvent.
    auto* Other = Lumivex::InstallHookLink<Lumivex::TVSTGetTextEventHook>(
        Lumivex::TreeGetTextEvent(Tree()), TVSTGetTextEvent());
    EXPECT_EQ(Other->FOrigEvent.Data, Ours);
    Ide->UnloadPackage();
    EXPECT_EQ(Tree()->OnGetText.Data, Other);
    EXPECT_EQ(Other->FOrigEvent.Code, IdeGetText.Code);
    EXPECT_EQ(Other->FOrigEvent.Data, IdeGetText.Data);
    Lumivex::RemoveHookLink(Other, Lumivex::TreeGetTextEvent(Tree()));
    EXPECT_EQ(Tree()->OnGetText.Data, IdeGetText.Data);
}

// Closing the watch window destroys the tree and menu while the package is attached to them. The
// unload that follows must not touch them again, and a window opened later gets no commands.
TEST_F(WatchWindow, TheFormDestroyedWhileAttachedFreesNothingTwice) {
    Focus(u"S");
    Pick(u"Show Multiline String");
    Ide->CloseWatchWindow();
    EXPECT_TRUE(Windows().empty()) << "the visualizers went with the handler";
    Ide->UnloadPackage();
    auto& Again = Ide->OpenWatchWindow();
    EXPECT_EQ(Captions(Again.WatchMenu()->Items()), IdeWatchMenu());
}

TEST_F(WatchWindow, UnloadWhileTheWindowLivesClosesTheMultilineWindows) {
    Focus(u"S");
    Pick(u"Show Multiline String");
    Ide->UnloadPackage();
    EXPECT_TRUE(Windows().empty());
    // The package's component on the form has to be gone too, and the paint below must work with
    // the visualizers freed.
    EXPECT_EQ(Window().FindComponent(u"Lumivex_Component"), nullptr);
    Tree()->Paint();
    EXPECT_EQ(Cell(u"S"), u"'Line1'#$D#$A'Line2'");
}

TEST_F(WatchWindow, AReopenedWatchWindowIsAttachedAtTheNextProjectDesktop) {
    auto& Again = Ide->OpenWatchWindow();
    EXPECT_EQ(Captions(Again.WatchMenu()->Items()), IdeWatchMenu());
    Ide->LoadProjectDesktop();
    EXPECT_EQ(Captions(Again.WatchMenu()->Items()), AttachedWatchMenu());
}

// Watch forms of the test's making, to see what the handler finds and what not.
namespace {

// The defaults describe the form as the IDE has it; each case changes one trait.
struct TFormShape {
    const char16_t* CopyCaption = u"Copy Watch &Value";
    bool InSubmenu = false;
    bool TreeInPanel = false;
    bool PopupMenu = true;
};

// Inserted and Hooked are expected separately, because the menu and the tree are found
// independently: a form may get one without the other.
struct ShapeCase {
    const char* Name;
    TFormShape Shape;
    bool Inserted;
    bool Hooked;
    // Lets GoogleTest print a failing case by its name instead of its bytes.
    friend void PrintTo(const ShapeCase& C, std::ostream* Os) { *Os << C.Name; }
};

class TestIdeGetText : public Rtl::TObject {
public:
    void GetText(Vcl::TCustomControl*, PVirtualNode, VirtualTrees::TColumnIndex Column,
                 VirtualTrees::TVSTTextType, std::u16string& CellText) {
        CellText = Column == 0 ? u"X" : u"39448";
    }
};

class WatchFormShapes : public PluginScene, public testing::WithParamInterface<ShapeCase> {
protected:
    // The package is unloaded while the form still lives, so it detaches from an existing tree.
    // The form goes next, before Handler, which its tree's event points to.
    void TearDown() override {
        Ide->UnloadPackage();
        Form.reset();
        PluginScene::TearDown();
    }
    std::unique_ptr<Vcl::TForm> Form;
    TestIdeGetText Handler;
};

} // namespace

TEST_P(WatchFormShapes, FindTheTreeAndTheMenuItemOnlyWhereTheyBelong) {
    const auto& S = GetParam().Shape;
    // The IDE's own window goes first, so that the form made here takes its place.
    Ide->CloseWatchWindow();
    Form = std::make_unique<Vcl::TForm>(nullptr);
    Form->SetName(u"WatchWindow");
    Vcl::TWinControl* TreeParent = Form.get();
    if (S.TreeInPanel) {
        auto* Panel = new Vcl::TPanel(Form.get());
        Panel->SetParent(Form.get());
        TreeParent = Panel;
    }
    auto* Tree = new TVirtualStringTree(Form.get());
    Tree->SetName(u"WatchTree");
    Tree->SetParent(TreeParent);
    Tree->SetColumnCount(2);
    Tree->OnGetText = TVSTGetTextEvent::Bind<&TestIdeGetText::GetText>(&Handler);
    Vcl::TMenuItem* Copy = nullptr;
    if (S.PopupMenu) {
        auto* Menu = new Vcl::TPopupMenu(Form.get());
        Copy = new Vcl::TMenuItem(Form.get());
        Copy->SetCaption(S.CopyCaption);
        Vcl::TMenuItem* Holder = Menu->Items();
        if (S.InSubmenu) {
            Holder = new Vcl::TMenuItem(Form.get());
            Holder->SetCaption(u"Copy");
            Menu->Items()->Add(Holder);
        }
        Holder->Add(Copy);
        Form->SetPopupMenu(Menu);
    }
    Ide->LoadProjectDesktop();
    ASSERT_NE(Form->FindComponent(u"Lumivex_Component"), nullptr);
    // Two commands beside the copy item make three items in its parent. In the submenu case the
    // parent is Holder, where Copy stays alone.
    EXPECT_EQ(Copy && Copy->Parent()->Count() == 3, GetParam().Inserted);
    EXPECT_EQ(Tree->OnGetText.Data != &Handler, GetParam().Hooked);
}

// Case is ignored in the caption but the ampersand counts. An item in a submenu or a tree inside a
// panel is left alone, while the other half is still attached.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WatchFormShapes,
    testing::Values(
        ShapeCase{"AsTheIdeHasIt", {}, true, true},
        ShapeCase{"CaptionInOtherCase", {.CopyCaption = u"COPY WATCH &VALUE"}, true, true},
        ShapeCase{"CaptionWithoutAmpersand", {.CopyCaption = u"Copy Watch Value"}, false, true},
        ShapeCase{"ItemInASubmenu", {.InSubmenu = true}, false, true},
        ShapeCase{"TreeInAPanel", {.TreeInPanel = true}, true, false},
        ShapeCase{"NoPopupMenu", {.PopupMenu = false}, false, true}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(WatchWindow, VisualizersOutliveTheMenuThatTheIdeFrees) {
    Focus(u"D");
    Pick(u"Show as TDateTime");
    Focus(u"S");
    Pick(u"Show Multiline String");
    auto* Menu = Window().WatchMenu();
    Window().SetPopupMenu(nullptr);
    delete Menu; // its items, ours among them, go with it
    Focus(u"D");
    Focus(u"S"); // the visualizers would set the marks of the freed items
    Tree()->Paint();
    EXPECT_EQ(Cell(u"D"), u"1/1/2008 6:00:00 PM");
    EXPECT_EQ(MemoOf(Windows().at(0)), u"Line1\r\nLine2\r\n");
    Ide->UnloadPackage();
    EXPECT_TRUE(Windows().empty());
}

namespace {

// Stands in front of the tree's chain and counts calls for rows the tree no longer has.
class TNodeChecker : public Rtl::TObject {
public:
    // Checks the node before passing the call on, so a call for a deleted row is counted even if
    // the handlers behind it would cope.
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, VirtualTrees::TColumnIndex Column,
                 VirtualTrees::TVSTTextType TextType, std::u16string& CellText) {
        if (Tree->IndexOfNode(Node) < 0)
            ++DeadNodeCalls;
        if (Previous.IsSet())
            Previous(Sender, Node, Column, TextType, CellText);
    }
    TVirtualStringTree* Tree = nullptr;
    TVSTGetTextEvent Previous;
    int DeadNodeCalls = 0;
};

} // namespace

// The focused row is deleted before the command runs. The caption must then come from what was
// remembered at the last paint, as asking the tree would hand a dead node to the handlers.
TEST_F(WatchWindow, ARowDeletedAfterItsFocusIsNeverHandedToTheIde) {
    TNodeChecker Checker;
    Checker.Tree = Tree();
    Checker.Previous = Tree()->OnGetText;
    Tree()->OnGetText = TVSTGetTextEvent::Bind<&TNodeChecker::GetText>(&Checker);
    Focus(u"N");
    Tree()->DeleteNode(Window().FindWatch(u"N"));
    Win::ProcessMessages();
    Pick(u"Show Multiline String");
    EXPECT_EQ(Checker.DeadNodeCalls, 0);
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0]->Caption(), u"N") << "as the tree last drew the row";
    // The tree outlives Checker, which is a local, so the event is put back before it goes out of
    // scope.
    Tree()->OnGetText = Checker.Previous;
}

// Avoids Focus and Pick, since both process messages and would let a paint supply the caption
// first.
TEST_F(WatchWindow, ACommandRightAfterTheFocusAsksTheTreeForTheCaption) {
    Tree()->SetFocusedNode(Window().FindWatch(u"D")); // no paint in between
    Item(u"Show Multiline String")->Click();
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0]->Caption(), u"D");
}

TEST_F(WatchWindow, ATreeMovedToAnotherOwnerIsStillDetached) {
    Rtl::TComponent Elsewhere(nullptr);
    Elsewhere.InsertComponent(Tree());
    Ide->UnloadPackage();
    EXPECT_EQ(Tree()->OnGetText.Data, IdeGetText.Data);
    EXPECT_TRUE(Tree()->OnFocusChanging.IsEmpty());
    Tree()->Paint();
    EXPECT_EQ(Cell(u"N"), u"42");
    // An owner frees its components, so the tree goes back to the window before Elsewhere ends.
    Elsewhere.RemoveComponent(Tree());
    Window().InsertComponent(Tree());
}

// Here the tree is gone before the unload, yet the menu still lives and must lose its commands.
TEST_F(WatchWindow, ATreeDestroyedUnderAnotherOwnerIsForgotten) {
    {
        Rtl::TComponent Elsewhere(nullptr);
        Elsewhere.InsertComponent(Tree()); // and the tree dies with its new owner
    }
    Ide->UnloadPackage(); // touches no freed tree
    EXPECT_EQ(Captions(Window().WatchMenu()->Items()), IdeWatchMenu());
}
