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

class WatchList : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Window = std::make_unique<TWatchWindow>(nullptr, Texts);
        Texts.SetText(u"A", u"1");
        Texts.SetText(u"B", u"2");
        Texts.SetText(u"C", u"3");
        for (auto* E : {u"A", u"B"})
            Window->AddWatch(E);
    }
    void TearDown() override {
        Window.reset();
        THostScene::TearDown();
    }
    const TCells& Painted() {
        Window->WatchTree()->Paint();
        return Window->WatchTree()->PaintedCells();
    }

    Ide::TWatchTexts Texts;
    std::unique_ptr<TWatchWindow> Window;
};

} // namespace

TEST_F(WatchList, ARowDeletedByTheTreeTakesItsWatchWithIt) {
    Window->WatchTree()->DeleteNode(Window->FindWatch(u"A"));
    // The new row may well take the freed row's place in memory.
    PVirtualNode C = Window->AddWatch(u"C");
    EXPECT_EQ(Window->ExpressionOf(C), u"C");
    EXPECT_EQ(Painted(), (TCells{{u"B", u"2"}, {u"C", u"3"}}));
    EXPECT_EQ(Window->Watches(), (std::vector<std::u16string>{u"B", u"C"}));
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    EXPECT_EQ(Window->FindWatch(u"C"), C);
}

TEST_F(WatchList, OnlyRowsAddedAsWatchesAreWatches) {
    PVirtualNode Bare = Window->WatchTree()->AddChild();
    Window->AddWatch(u"");
    EXPECT_EQ(Window->ExpressionOf(Bare), u"");
    EXPECT_EQ(Window->Watches(), (std::vector<std::u16string>{u"A", u"B", u""}));
    EXPECT_EQ(Window->FindWatch(u""), Window->WatchTree()->Nodes(3));
    EXPECT_EQ(Painted().at(2),
              (std::vector<std::u16string>{u"", u"E2003 Undeclared identifier: ''"}));
}

TEST_F(WatchList, ATreeMovedAwayKeepsItsWatchesUntilItDies) {
    {
        Rtl::TComponent Elsewhere(nullptr);
        Elsewhere.InsertComponent(Window->WatchTree());
        EXPECT_EQ(Window->Watches(), (std::vector<std::u16string>{u"A", u"B"}));
    }
    EXPECT_EQ(Window->WatchTree(), nullptr);
    EXPECT_TRUE(Window->Watches().empty());
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    EXPECT_EQ(Window->AddWatch(u"C"), nullptr);
}

// The window keeps hearing of its tree however many owners it passes through.
TEST_F(WatchList, ATreeMovedOnAgainIsHeardOfWhereItDies) {
    auto First = std::make_unique<Rtl::TComponent>(nullptr);
    Rtl::TComponent Second(nullptr);
    First->InsertComponent(Window->WatchTree());
    Second.InsertComponent(Window->WatchTree());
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
    ASSERT_EQ(Elsewhere.ComponentCount(), 1);
    Elsewhere.DestroyComponents();
    EXPECT_EQ(Elsewhere.ComponentCount(), 0);
}

TEST_F(WatchList, AWatchIsFoundAtItsFirstRowWhateverWasAddedOrDeletedBefore) {
    EXPECT_EQ(Window->FindWatch(u"B"), Window->WatchTree()->Nodes(1));
    PVirtualNode SecondA = Window->AddWatch(u"A");
    PVirtualNode FirstA = Window->WatchTree()->Nodes(0);
    EXPECT_EQ(Window->FindWatch(u"A"), FirstA) << "a second row of the same watch";
    Window->WatchTree()->DeleteNode(FirstA);
    EXPECT_EQ(Window->FindWatch(u"A"), SecondA);
    PVirtualNode C = Window->WatchTree()->AddChild(std::u16string(u"C"));
    EXPECT_EQ(Window->FindWatch(u"C"), C) << "a row the tree was given as a watch";
    Window->WatchTree()->Clear();
    EXPECT_EQ(Window->FindWatch(u"A"), nullptr);
    EXPECT_EQ(Window->FindWatch(u"B"), nullptr);
    PVirtualNode NewB = Window->AddWatch(u"B");
    EXPECT_EQ(Window->FindWatch(u"B"), NewB);
}
