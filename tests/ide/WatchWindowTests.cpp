/*
 * Checks that the rows of a watch window's tree and the watch list behind it stay in step. The
 * first fixture builds the window directly over a list and its texts, the second goes through the
 * emulated IDE, which can close and reopen its window. Deleting or clearing rows removes their
 * watches, while rows that die with their tree or window leave the list as it was. A new window
 * over the same list shows its watches again in list order.
 */
#include <Ide/EmulatedIde.h>
#include <Ide/WatchWindow.h>

#include <Win/Windows.h>

#include <HostScene.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Ide::TWatchWindow;
using VirtualTrees::PVirtualNode;

namespace {

using TCells = std::vector<std::vector<std::u16string>>;
using TExpressions = std::vector<std::u16string>;

// Starts each test with watches A and B at rows 0 and 1. List and Texts are declared before
// Window, so they outlive it and a test can build a second window over them.
class WatchList : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Window = std::make_unique<TWatchWindow>(nullptr, List, Texts);
        // C gets a text here but no watch, so a test that adds it later sees 3 painted as its
        // value.
        Texts.SetText(u"A", u"1");
        Texts.SetText(u"B", u"2");
        Texts.SetText(u"C", u"3");
        for (auto* E : {u"A", u"B"})
            Window->AddWatch(E);
    }
    void TearDown() override {
        // The window was made after the scene and goes before it. A test that has already reset
        // the window does no harm here, since resetting an empty pointer does nothing.
        Window.reset();
        THostScene::TearDown();
    }
    const TCells& Painted() {
        // Painting first brings the cells up to date with the rows as they are now.
        Window->WatchTree()->Paint();
        return Window->WatchTree()->PaintedCells();
    }

    Ide::TWatchList List;
    Ide::TWatchTexts Texts;
    std::unique_ptr<TWatchWindow> Window;
};

} // namespace

TEST_F(WatchList, ARowDeletedByTheTreeTakesItsWatchWithIt) {
    // The deletion goes to the tree, not the window, so the window has to learn of it from the
    // tree.
    Window->WatchTree()->DeleteNode(Window->FindWatch(u"A"));
    // The new row may well take the freed row's place in memory.
    PVirtualNode C = Window->AddWatch(u"C");
    // Anything still remembered under the old node's address would show up here as A.
    EXPECT_EQ(Window->ExpressionOf(C), u"C");
    EXPECT_EQ(Painted(), (TCells{{u"B", u"2"}, {u"C", u"3"}}));
    EXPECT_EQ(Window->Watches(), (TExpressions{u"B", u"C"}));
    EXPECT_EQ(List.Expressions(), (TExpressions{u"B", u"C"}));
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    EXPECT_EQ(Window->FindWatch(u"C"), C);
}

TEST_F(WatchList, OnlyRowsAddedAsWatchesAreWatches) {
    // The bare row takes index 2, so the empty watch added next lands at index 3.
    PVirtualNode Bare = Window->WatchTree()->AddChild();
    Window->AddWatch(u"");
    // An empty expression is also what a real watch on u"" has, so only Watches and FindWatch can
    // tell the two rows apart.
    EXPECT_EQ(Window->ExpressionOf(Bare), u"");
    EXPECT_EQ(Window->Watches(), (TExpressions{u"A", u"B", u""}));
    EXPECT_EQ(List.Expressions(), Window->Watches());
    EXPECT_EQ(Window->FindWatch(u""), Window->WatchTree()->Nodes(3));
    Window->WatchTree()->DeleteNode(Bare);
    EXPECT_EQ(List.Expressions(), (TExpressions{u"A", u"B", u""})) << "a bare row is no watch";
    // With the bare row gone the empty watch has moved from index 3 to 2. No text was set for it,
    // so its value cell is the error with nothing between the quotes.
    EXPECT_EQ(Painted().at(2),
              (std::vector<std::u16string>{u"", u"E2003 Undeclared identifier: ''"}));
}

TEST_F(WatchList, ATreeMovedAwayKeepsItsWatchesUntilItDies) {
    {
        Rtl::TComponent Elsewhere(nullptr);
        // Elsewhere becomes the owner and destroys the tree at the end of this block, while the
        // window lives on.
        Elsewhere.InsertComponent(Window->WatchTree());
        EXPECT_EQ(Window->Watches(), (std::vector<std::u16string>{u"A", u"B"}));
    }
    EXPECT_EQ(Window->WatchTree(), nullptr);
    EXPECT_TRUE(Window->Watches().empty());
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    // Null means only that no row was made: the list still takes C, as the next check shows.
    EXPECT_EQ(Window->AddWatch(u"C"), nullptr);
    // The watches are the list's: the rows that died with the tree took none of them.
    EXPECT_EQ(List.Expressions(), (TExpressions{u"A", u"B", u"C"}));
    Window.reset();
    Window = std::make_unique<TWatchWindow>(nullptr, List, Texts);
    EXPECT_EQ(Window->Watches(), (TExpressions{u"A", u"B", u"C"}));
}

// The window keeps hearing of its tree however many owners it passes through.
TEST_F(WatchList, ATreeMovedOnAgainIsHeardOfWhereItDies) {
    auto First = std::make_unique<Rtl::TComponent>(nullptr);
    Rtl::TComponent Second(nullptr);
    First->InsertComponent(Window->WatchTree());
    Second.InsertComponent(Window->WatchTree());
    // First no longer owns the tree, so its end must leave the rows alone.
    First.reset();
    EXPECT_EQ(Window->Watches(), (std::vector<std::u16string>{u"A", u"B"}));
    Second.DestroyComponents();
    EXPECT_EQ(Window->WatchTree(), nullptr);
    EXPECT_TRUE(Window->Watches().empty());
}

// A window that goes first takes its interest in the tree with it: the tree, taken
// out of the window altogether (its owner and its parent, which destroys its child
// controls), tells no one at its end (the sanitizer run sees any use of the window).
TEST_F(WatchList, AWindowDestroyedBeforeItsTakenTreeLeavesNothingBehind) {
    Rtl::TComponent Elsewhere(nullptr);
    auto* Tree = Window->WatchTree();
    Elsewhere.InsertComponent(Tree);
    Tree->SetParent(nullptr);
    Window.reset();
    // The tree must have outlived the window, or the next step would test nothing.
    ASSERT_EQ(Elsewhere.ComponentCount(), 1);
    Elsewhere.DestroyComponents();
    EXPECT_EQ(Elsewhere.ComponentCount(), 0);
}

TEST_F(WatchList, AWatchIsFoundAtItsFirstRowWhateverWasAddedOrDeletedBefore) {
    EXPECT_EQ(Window->FindWatch(u"B"), Window->WatchTree()->Nodes(1));
    PVirtualNode SecondA = Window->AddWatch(u"A");
    PVirtualNode FirstA = Window->WatchTree()->Nodes(0);
    EXPECT_EQ(Window->FindWatch(u"A"), FirstA) << "a second row of the same watch";
    // The rows were A, B, A. Without the first, the lookup has to move on to the later A.
    Window->WatchTree()->DeleteNode(FirstA);
    EXPECT_EQ(Window->FindWatch(u"A"), SecondA);
    PVirtualNode C = Window->AddWatch(u"C");
    EXPECT_EQ(Window->FindWatch(u"C"), C) << "a row added after a deletion";
    EXPECT_EQ(Window->FindWatch(u"D"), nullptr);
    Window->WatchTree()->AddChild(std::u16string(u"D"));
    EXPECT_EQ(Window->FindWatch(u"D"), nullptr) << "a row of another's making is no watch";
    // Clear counts as deleting every row, so the list empties too, unlike when the tree itself is
    // destroyed.
    Window->WatchTree()->Clear();
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    EXPECT_EQ(Window->FindWatch(u"B"), nullptr);
    EXPECT_EQ(List.Count(), 0) << "the rows cleared took their watches";
    PVirtualNode NewB = Window->AddWatch(u"B");
    EXPECT_EQ(Window->FindWatch(u"B"), NewB);
}

// Two watches of one expression are two: the row deleted takes its own watch.
TEST_F(WatchList, EachRowIsAWatchOfItsOwnEvenForOneExpression) {
    Window->AddWatch(u"A");
    // Row 2 is the second A. Removing by expression could take the first one instead and leave B,
    // A rather than A, B.
    Window->WatchTree()->DeleteNode(Window->WatchTree()->Nodes(2));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items()[0].Expression, u"A");
    EXPECT_EQ(List.Items()[1].Expression, u"B");
    Window->AddWatch(u"A");
    Window->WatchTree()->DeleteNode(Window->FindWatch(u"A"));
    EXPECT_EQ(List.Expressions(), (TExpressions{u"B", u"A"}));
    // Items()[1] is the remaining A, picked by its id and not by its expression.
    EXPECT_TRUE(Window->DeleteRowOf(List.Items()[1].Id));
    EXPECT_FALSE(Window->DeleteRowOf(List.Items()[0].Id + 100));
    EXPECT_EQ(List.Expressions(), (TExpressions{u"B"}));
    EXPECT_EQ(Window->Watches(), (TExpressions{u"B"}));
}

TEST_F(WatchList, AWindowMadeAgainListsTheWatchesInOrder) {
    // Turns A, B into A, B, A and then B, A, an order that differs from the one the fixture set
    // up.
    Window->AddWatch(u"A");
    Window->WatchTree()->DeleteNode(Window->FindWatch(u"A"));
    Window.reset();
    EXPECT_EQ(List.Expressions(), (TExpressions{u"B", u"A"})) << "the rows went, not the watches";
    // Added while no window exists, so the new window can know of C only from the list.
    List.Add(u"C");
    Window = std::make_unique<TWatchWindow>(nullptr, List, Texts);
    EXPECT_EQ(Window->Watches(), (TExpressions{u"B", u"A", u"C"}));
    EXPECT_EQ(Painted(), (TCells{{u"B", u"2"}, {u"A", u"1"}, {u"C", u"3"}}));
}

// The IDE holds the session's watches whether or not its watch list window is open.
class IdeWatches : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Ide = std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2007);
    }
    void TearDown() override {
        Ide.reset();
        THostScene::TearDown();
    }
    // Gives an empty list when no window is open, so a closed window and one without rows look the
    // same.
    TExpressions Rows() const {
        return Ide->WatchWindow() ? Ide->WatchWindow()->Watches() : TExpressions();
    }
    std::unique_ptr<Ide::TEmulatedIde> Ide;
};

TEST_F(IdeWatches, AddedAndDeletedWithTheWindowClosedOrOpen) {
    Ide->AddWatch(u"A");
    Ide->CloseWatchWindow();
    Ide->AddWatch(u"B");
    Ide->AddWatch(u"C");
    EXPECT_TRUE(Ide->DeleteWatch(u"A"));
    // The first call already removed the only A, so nothing is left to delete.
    EXPECT_FALSE(Ide->DeleteWatch(u"A"));
    EXPECT_EQ(Ide->Watches().Expressions(), (TExpressions{u"B", u"C"}));
    Ide->OpenWatchWindow();
    EXPECT_EQ(Rows(), (TExpressions{u"B", u"C"}));
    Ide->AddWatch(u"D");
    EXPECT_TRUE(Ide->DeleteWatch(u"C"));
    EXPECT_EQ(Rows(), (TExpressions{u"B", u"D"})) << "the rows follow the list";
    EXPECT_EQ(Ide->Watches().Expressions(), Rows());
}

TEST_F(IdeWatches, ARowDeletedInTheWindowLeavesTheListAndStaysGone) {
    for (auto* E : {u"A", u"B", u"C"})
        Ide->AddWatch(E);
    auto* Window = Ide->WatchWindow();
    Window->WatchTree()->DeleteNode(Window->FindWatch(u"B"));
    EXPECT_EQ(Ide->Watches().Expressions(), (TExpressions{u"A", u"C"}));
    // Reopening fills the rows from the list, so a B left there would come back.
    Ide->CloseWatchWindow();
    Ide->OpenWatchWindow();
    EXPECT_EQ(Rows(), (TExpressions{u"A", u"C"}));
}

// The tree dying by other hands ends its rows, not the session's watches.
TEST_F(IdeWatches, ATreeDestroyedElsewhereTakesNoWatch) {
    for (auto* E : {u"A", u"B"})
        Ide->AddWatch(E);
    {
        Rtl::TComponent Elsewhere(nullptr);
        Elsewhere.InsertComponent(Ide->WatchWindow()->WatchTree());
    }
    EXPECT_EQ(Ide->Watches().Expressions(), (TExpressions{u"A", u"B"}));
    Ide->AddWatch(u"C");
    EXPECT_TRUE(Ide->DeleteWatch(u"A")) << "a window without its tree";
    // The window lost its tree above, and opening it again must give one with rows for what the
    // list now holds: A, B, C less A.
    Ide->OpenWatchWindow();
    EXPECT_EQ(Rows(), (TExpressions{u"B", u"C"}));
}
