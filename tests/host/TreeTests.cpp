/*
 * Drives TVirtualStringTree through focus moves, painting, row data, freeing of rows and
 * scrolling. TTreeHandlers stands in for the owner of the events and logs each text request, so
 * its Asked log shows which cells were drawn. Changes to the tree only mark it for painting; the
 * paint runs in Win::ProcessMessages or in a direct call of Paint. Tests therefore change the
 * tree, run the loop and then read the log. The Tree fixture has three rows, and Viewport extends
 * it to ten rows with four on screen.
 */
#include "HostScene.h"

#include <VirtualTrees/VirtualTrees.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace HostTests;
using VirtualTrees::PVirtualNode;
using VirtualTrees::TColumnIndex;
using VirtualTrees::TVirtualStringTree;

namespace {

// The handlers a plug-in would chain into: they log what they are asked.
class TTreeHandlers : public Rtl::TObject {
public:
    // Looks up the row number at the time of asking, so a row that moved up answers with its new
    // number. The text, such as "r1c0" for row 1 and column 0, lets a test see from a painted cell
    // where it was drawn.
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                 VirtualTrees::TVSTTextType, std::u16string& CellText) {
        auto* Tree = static_cast<TVirtualStringTree*>(Sender);
        int Row = Tree->IndexOfNode(Node);
        Asked.push_back(std::to_string(Row) + ":" + std::to_string(Column));
        CellText = std::u16string(u"r")
                       .append(Rtl::AsciiToUtf16(std::to_string(Row)))
                       .append(u"c")
                       .append(Rtl::AsciiToUtf16(std::to_string(Column)));
    }
    // Logs a move as "old->new" by row number, with -1 standing for no node, so "-1->1" is a first
    // focus on row 1. The answer comes from Allow.
    void FocusChanging(Vcl::TCustomControl* Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                       TColumnIndex, TColumnIndex, bool& Allowed) {
        auto* Tree = static_cast<TVirtualStringTree*>(Sender);
        Changes.push_back(std::to_string(Tree->IndexOfNode(OldNode)) + "->" +
                          std::to_string(Tree->IndexOfNode(NewNode)));
        EXPECT_TRUE(Allowed) << "the handler is offered the move";
        EXPECT_EQ(Tree->FocusedNode(), OldNode) << "asked before the focus moves";
        Allowed = Allow;
    }
    // "data:row" of each freed row, and "(dying)" when the tree is being destroyed.
    void FreeNode(Vcl::TCustomControl* Sender, PVirtualNode Node) {
        auto* Tree = static_cast<TVirtualStringTree*>(Sender);
        const int* Data = Tree->GetNodeData<int>(Node);
        // The two numbers can both be -1 for different reasons: the first when the row holds no
        // int, the second when the node is no longer in the tree.
        Freed.push_back(std::to_string(Data ? *Data : -1) + ":" +
                        std::to_string(Tree->IndexOfNode(Node)) +
                        (Tree->IsDestroying() ? " (dying)" : ""));
    }

    TLog Asked;
    TLog Changes;
    TLog Freed;
    bool Allow = true;
};

class Tree : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Subject.SetColumnCount(2);
        Subject.OnGetText =
            VirtualTrees::TVSTGetTextEvent::Bind<&TTreeHandlers::GetText>(&Handlers);
        Subject.OnFocusChanging =
            VirtualTrees::TVTFocusChangingEvent::Bind<&TTreeHandlers::FocusChanging>(&Handlers);
        for (int I = 0; I < 3; ++I)
            Nodes.push_back(Subject.AddChild());
        // Adding rows leaves a paint pending. Running it and then clearing the log lets each test
        // start with nothing to draw and nothing asked.
        Win::ProcessMessages();
        Handlers.Asked.clear();
    }

    // Declared before Subject and so destroyed after it: the tree's events point here and must not
    // outlive their target.
    TTreeHandlers Handlers;
    TVirtualStringTree Subject{nullptr};
    // Nodes in the order they were added. Entries stay when a test deletes a row, so an index here
    // is the row's first number, not always its present one.
    std::vector<PVirtualNode> Nodes;
};

} // namespace

TEST_F(Tree, FocusMoveIsAskedForWithOldAndNewNode) {
    EXPECT_EQ(Subject.FocusedNode(), nullptr);
    EXPECT_TRUE(Subject.SetFocusedNode(Nodes[1]));
    EXPECT_EQ(Subject.FocusedNode(), Nodes[1]);
    EXPECT_TRUE(Subject.SetFocusedNode(Nodes[2]));
    // False also means that the focus was there already, not only that the handler refused; the
    // log below has no entry for this call.
    EXPECT_FALSE(Subject.SetFocusedNode(Nodes[2])) << "no move, no question";
    EXPECT_TRUE(Subject.SetFocusedNode(nullptr));
    EXPECT_EQ(Handlers.Changes, (TLog{"-1->1", "1->2", "2->-1"}));
}

TEST_F(Tree, FocusStaysWhenTheHandlerRefuses) {
    Subject.SetFocusedNode(Nodes[0]);
    Handlers.Allow = false;
    EXPECT_FALSE(Subject.SetFocusedNode(Nodes[2]));
    EXPECT_EQ(Subject.FocusedNode(), Nodes[0]);
    EXPECT_EQ(Handlers.Changes, (TLog{"-1->0", "0->2"}));
}

TEST_F(Tree, FocusOnANodeOfAnotherTreeIsRefused) {
    TVirtualStringTree Other(nullptr);
    PVirtualNode Foreign = Other.AddChild();
    EXPECT_THROW(Subject.SetFocusedNode(Foreign), Rtl::EInvalidOperation);
    // The foreign node is turned away before the handler is asked.
    EXPECT_TRUE(Handlers.Changes.empty());
}

TEST_F(Tree, PaintAsksForEveryVisibleCellAndKeepsWhatItShowed) {
    // A direct call draws although nothing is pending, row by row and column by column within each
    // row.
    Subject.Paint();
    EXPECT_EQ(Handlers.Asked, (TLog{"0:0", "0:1", "1:0", "1:1", "2:0", "2:1"}));
    ASSERT_EQ(Subject.PaintedCells().size(), 3u);
    EXPECT_EQ(Subject.PaintedCells()[2], (std::vector<std::u16string>{u"r2c0", u"r2c1"}));
    EXPECT_EQ(Subject.GetText(Nodes[1], 1), u"r1c1");
}

TEST_F(Tree, TreeWithoutColumnsAsksForNoColumn) {
    Subject.SetColumnCount(0);
    Subject.Paint();
    // With no columns each row is asked for once, with column -1, and still gets one cell.
    EXPECT_EQ(Handlers.Asked, (TLog{"0:-1", "1:-1", "2:-1"}));
    EXPECT_EQ(Subject.PaintedCells()[0], (std::vector<std::u16string>{u"r0c-1"}));
}

// The event starts from the tree's DefaultText, "Node" unless set, as the platform's
// does: what a handler leaves alone shows it.
class TreeText : public THostScene {};

TEST_F(TreeText, StartsFromTheDefaultText) {
    class TFirstColumnOnly : public Rtl::TObject {
    public:
        void GetText(Vcl::TCustomControl*, PVirtualNode, TColumnIndex Column,
                     VirtualTrees::TVSTTextType, std::u16string& CellText) {
            // Keeps the text as it arrives, before the handler changes it.
            Given.push_back(Rtl::Utf16ToUtf8(CellText));
            if (Column == 0)
                CellText = u"first";
        }
        TLog Given;
    } Handler;
    TVirtualStringTree Subject(nullptr);
    PVirtualNode Node = Subject.AddChild();
    EXPECT_EQ(Subject.DefaultText(), u"Node");
    EXPECT_EQ(Subject.GetText(Node, 0), u"Node") << "without a handler";

    Subject.SetColumnCount(2);
    Subject.OnGetText = VirtualTrees::TVSTGetTextEvent::Bind<&TFirstColumnOnly::GetText>(&Handler);
    Subject.Paint();
    EXPECT_EQ(Subject.PaintedCells()[0], (std::vector<std::u16string>{u"first", u"Node"}));
    // Both columns arrive with the default, so what the handler wrote for column 0 does not carry
    // over into column 1.
    EXPECT_EQ(Handler.Given, (TLog{"Node", "Node"}));

    Subject.SetDefaultText(u"");
    EXPECT_TRUE(Subject.PaintPending()) << "the cells on screen may show it";
    Win::ProcessMessages();
    // An empty default is used as it is; it does not fall back to "Node".
    EXPECT_EQ(Subject.PaintedCells()[0], (std::vector<std::u16string>{u"first", u""}));
}

TEST_F(Tree, InvalidatePaintsOnceAtTheNextLoop) {
    int Before = Subject.PaintCount();
    Subject.Invalidate();
    Subject.Invalidate();
    EXPECT_TRUE(Subject.PaintPending());
    EXPECT_EQ(Subject.PaintCount(), Before) << "nothing is painted inside Invalidate";
    Win::ProcessMessages();
    EXPECT_EQ(Subject.PaintCount(), Before + 1) << "two invalidations, one paint";
    EXPECT_FALSE(Subject.PaintPending());
    // Three rows of two columns, asked for once.
    EXPECT_EQ(Handlers.Asked.size(), 6u);
    EXPECT_EQ(Elapsed(), 0u);
}

TEST_F(Tree, TreeInvalidatedWhilePaintingIsPaintedAgain) {
    struct TInvalidator : Rtl::TObject {
        void GetText(Vcl::TCustomControl* Sender, PVirtualNode, TColumnIndex,
                     VirtualTrees::TVSTTextType, std::u16string&) {
            // Invalidates on the first call only. Doing so on each call would make every paint
            // request another, and the loop would have no end.
            if (Calls++ == 0)
                static_cast<TVirtualStringTree*>(Sender)->Invalidate();
        }
        int Calls = 0;
    } Invalidator;
    Subject.OnGetText = VirtualTrees::TVSTGetTextEvent::Bind<&TInvalidator::GetText>(&Invalidator);
    int Before = Subject.PaintCount();
    Subject.Invalidate();
    Win::ProcessMessages();
    // The request made during the first paint is not lost, and the same run of the loop carries it
    // out.
    EXPECT_EQ(Subject.PaintCount(), Before + 2);
    EXPECT_FALSE(Subject.PaintPending());
}

TEST_F(Tree, PaintingNowTakesThePendingPaint) {
    int Before = Subject.PaintCount();
    Subject.Invalidate();
    Subject.Paint();
    Win::ProcessMessages();
    // The direct paint counts as the pending one, so the loop finds nothing left to do.
    EXPECT_EQ(Subject.PaintCount(), Before + 1);
}

TEST_F(Tree, ChangesAreShownAtTheNextPaint) {
    int Before = Subject.PaintCount();
    Subject.DeleteNode(Nodes[0]);
    Subject.SetFocusedNode(Nodes[2]);
    Win::ProcessMessages();
    // The deletion and the focus move share a single paint.
    EXPECT_EQ(Subject.PaintCount(), Before + 1);
    EXPECT_EQ(Subject.PaintedCells().size(), 2u);
}

TEST_F(Tree, DeletingTheFocusedNodeLeavesNoFocus) {
    Subject.SetFocusedNode(Nodes[1]);
    Subject.DeleteNode(Nodes[1]);
    EXPECT_EQ(Subject.FocusedNode(), nullptr);
    EXPECT_EQ(Subject.NodeCount(), 2);
    Subject.Clear();
    EXPECT_EQ(Subject.NodeCount(), 0);
}

TEST_F(Tree, EachRowCarriesItsOwnDataUntilItIsDeleted) {
    auto First = std::make_shared<int>(1);
    auto Second = std::make_shared<int>(2);
    // Weak references watch the data without keeping it alive. The shared pointers are moved into
    // the rows below, because a copy left here would keep the data from expiring.
    std::weak_ptr<int> FirstSeen = First, SecondSeen = Second;
    PVirtualNode A = Subject.AddChild(std::move(First));
    PVirtualNode B = Subject.AddChild(std::move(Second));
    // The type asked for has to be the type stored: these rows hold a shared_ptr<int>, so asking
    // for a plain int gives null.
    ASSERT_NE(Subject.GetNodeData<std::shared_ptr<int>>(A), nullptr);
    EXPECT_EQ(**Subject.GetNodeData<std::shared_ptr<int>>(A), 1);
    EXPECT_EQ(**Subject.GetNodeData<std::shared_ptr<int>>(B), 2);
    EXPECT_EQ(Subject.GetNodeData<int>(A), nullptr) << "data of another type";
    EXPECT_EQ(Subject.GetNodeData<std::shared_ptr<int>>(Nodes[0]), nullptr) << "a row without";
    EXPECT_EQ(Subject.GetNodeData<std::shared_ptr<int>>(nullptr), nullptr);
    Subject.DeleteNode(A);
    EXPECT_TRUE(FirstSeen.expired()) << "the data goes with its row";
    EXPECT_FALSE(SecondSeen.expired());
    Subject.Clear();
    EXPECT_TRUE(SecondSeen.expired());
}

// As the platform's tree: each row freed is told once, out of the tree already and
// with its data still there, whoever frees it.
TEST_F(Tree, EveryRowFreedIsToldWithItsData) {
    auto Doomed = std::make_unique<TVirtualStringTree>(nullptr);
    Doomed->OnFreeNode = VirtualTrees::TVTFreeNodeEvent::Bind<&TTreeHandlers::FreeNode>(&Handlers);
    std::vector<PVirtualNode> Rows;
    for (int I = 1; I <= 6; ++I)
        Rows.push_back(Doomed->AddChild(I));
    // Rows[1] holds 2, as the values start at 1. The log shows "2:-1": data still readable, row
    // already gone.
    Doomed->DeleteNode(Rows[1]);
    Doomed->DeleteNode(Rows[1]); // no row of the tree any more
    EXPECT_EQ(Handlers.Freed, (TLog{"2:-1"}));
    Doomed->DeleteNode(Rows[5]);
    Doomed->Clear();
    // After 2 and 6 are deleted one by one, Clear goes through the rest from the end: 5, 4, 3, 1.
    EXPECT_EQ(Handlers.Freed, (TLog{"2:-1", "6:-1", "5:-1", "4:-1", "3:-1", "1:-1"}))
        << "Clear frees the last row first";
    Handlers.Freed.clear();
    Doomed->AddChild(7);
    Doomed->AddChild(8);
    // Destroying the tree also tells about each row, last first, with IsDestroying already true. A
    // handler has to expect calls at this stage.
    Doomed.reset();
    EXPECT_EQ(Handlers.Freed, (TLog{"8:-1 (dying)", "7:-1 (dying)"}));
}

TEST_F(Tree, TreeDestroyedWithAPaintPendingIsNotPainted) {
    auto* Doomed = new TVirtualStringTree(nullptr);
    Doomed->OnGetText = VirtualTrees::TVSTGetTextEvent::Bind<&TTreeHandlers::GetText>(&Handlers);
    Doomed->AddChild();
    // Subject has nothing pending, so any request logged after this could only come from Doomed.
    ASSERT_TRUE(Doomed->PaintPending());
    delete Doomed;
    Win::ProcessMessages();
    EXPECT_TRUE(Handlers.Asked.empty());
}

TEST_F(Tree, AnswersItsClassName) {
    EXPECT_EQ(Subject.ClassName(), "TVirtualStringTree");
    EXPECT_TRUE(Subject.ClassNameIs("tvirtualstringtree"));
    Rtl::TObject* AsObject = &Subject;
    EXPECT_EQ(Rtl::As<Vcl::TCustomControl>(AsObject), &Subject);
    // The tree is a custom control but no form, so the cast to its base succeeds and this one
    // raises.
    EXPECT_THROW(Rtl::As<Vcl::TForm>(AsObject), Rtl::EInvalidCast);
}

namespace {

// Ten rows, four on screen from the top: what a scrolled watch list asks for.
class Viewport : public Tree {
protected:
    void SetUp() override {
        Tree::SetUp();
        while (Subject.NodeCount() < 10)
            Nodes.push_back(Subject.AddChild());
        Subject.SetViewportRows(4);
        Win::ProcessMessages();
        Handlers.Asked.clear();
    }
    // The rows whose expression cell was asked for since the last look, in order.
    std::vector<int> AskedRows() {
        std::vector<int> R;
        // A drawn row asks for column 0 once, so that entry stands for the whole row. In "4:0",
        // stoi stops at the colon and gives 4. The log is cleared on the way out, so each call
        // reports only what is new.
        for (const auto& E : Handlers.Asked)
            if (E.ends_with(":0"))
                R.push_back(std::stoi(E));
        Handlers.Asked.clear();
        return R;
    }
    std::vector<int> PaintAndAsk() {
        Win::ProcessMessages();
        return AskedRows();
    }
};

enum class TScroll { To, By, IntoView };

struct TScrollCase {
    const char* Name;
    int StartTop;
    TScroll How;
    int Arg; // the top row, the rows to scroll by, or the row to show
    int Top;
    // Rows expected to be drawn by the scroll; empty means that no paint may even be pending.
    std::vector<int> Asked;
};

class Scrolling : public Viewport, public testing::WithParamInterface<TScrollCase> {};

} // namespace

TEST_P(Scrolling, BringsRowsIntoViewAndAsksOnlyForThose) {
    const auto& Case = GetParam();
    Subject.SetTopRow(Case.StartTop);
    // Paints the starting position and drops its requests, so that only rows the scroll itself
    // brings in are counted.
    PaintAndAsk();
    switch (Case.How) {
    case TScroll::To:
        Subject.SetTopRow(Case.Arg);
        break;
    case TScroll::By:
        Subject.ScrollBy(Case.Arg);
        break;
    case TScroll::IntoView:
        EXPECT_TRUE(Subject.ScrollIntoView(Nodes[static_cast<std::size_t>(Case.Arg)]));
        break;
    }
    EXPECT_EQ(Subject.TopRow(), Case.Top);
    EXPECT_EQ(Subject.PaintPending(), !Case.Asked.empty()) << "nothing new, nothing to draw";
    EXPECT_EQ(PaintAndAsk(), Case.Asked) << "rows still on screen keep what they showed";
    ASSERT_EQ(Subject.PaintedCells().size(), 4u);
    // The first cell has to name the new top row, whether it was drawn now or kept from before.
    EXPECT_EQ(Subject.PaintedCells()[0][0],
              std::u16string(u"r").append(Rtl::AsciiToUtf16(std::to_string(Case.Top))) + u"c0");
}

// Ten rows with four on screen put the highest top row at 10 - 4 = 6. Showing row 7 from the top
// scrolls just far enough to make it the last row, 7 - 4 + 1 = 4. Scrolling from 2 by -5 stops at
// 0 and draws only 0 and 1, as 2 and 3 were on screen already. The INT_MAX row starts at 2, where
// a plain int sum would overflow.
INSTANTIATE_TEST_SUITE_P(
    Tree, Scrolling,
    testing::Values(
        TScrollCase{"DownByTwo", 0, TScroll::By, 2, 2, {4, 5}},
        TScrollCase{"DownByAWholeView", 0, TScroll::By, 4, 4, {4, 5, 6, 7}},
        TScrollCase{"UpByOne", 6, TScroll::By, -1, 5, {5}},
        TScrollCase{"PastTheEndStopsAtTheLastFullView", 0, TScroll::To, 100, 6, {6, 7, 8, 9}},
        TScrollCase{"AboveTheTopStopsAtTheTop", 2, TScroll::By, -5, 0, {0, 1}},
        TScrollCase{"ByTheLargestCountStopsAtTheEnd", 2, TScroll::By, INT_MAX, 6, {6, 7, 8, 9}},
        TScrollCase{"ByTheSmallestCountStopsAtTheTop", 6, TScroll::By, INT_MIN, 0, {0, 1, 2, 3}},
        TScrollCase{"ToARowBelowShowsItAtTheBottom", 0, TScroll::IntoView, 7, 4, {4, 5, 6, 7}},
        TScrollCase{"ToARowAboveShowsItAtTheTop", 6, TScroll::IntoView, 1, 1, {1, 2, 3, 4}},
        TScrollCase{"ToARowOnScreenStaysPut", 2, TScroll::IntoView, 3, 2, {}}),
    [](const testing::TestParamInfo<TScrollCase>& Info) { return Info.param.Name; });

TEST_F(Viewport, RowsOffScreenAreNeverAskedFor) {
    Subject.Paint();
    EXPECT_EQ(AskedRows(), (std::vector<int>{0, 1, 2, 3}));
    // One past the last row on screen: rows 0 to 3 give 4.
    EXPECT_EQ(Subject.BottomRow(), 4);
    EXPECT_TRUE(Subject.IsOnScreen(Nodes[3]));
    EXPECT_FALSE(Subject.IsOnScreen(Nodes[4]));
    ASSERT_NE(Subject.PaintedCellsOf(Nodes[3]), nullptr);
    EXPECT_EQ(*Subject.PaintedCellsOf(Nodes[3]), (std::vector<std::u16string>{u"r3c0", u"r3c1"}));
    EXPECT_EQ(Subject.PaintedCellsOf(Nodes[4]), nullptr);
    EXPECT_EQ(Subject.GetText(Nodes[9], 1), u"r9c1") << "a cell off screen can still be read";
}

TEST_F(Viewport, ARowAddedBelowTheViewDrawsNothing) {
    Subject.AddChild();
    // The new row is number 10, outside the view of 0 to 3, so nothing on screen changes.
    EXPECT_FALSE(Subject.PaintPending());
    Subject.InvalidateNode(Nodes[7]);
    EXPECT_FALSE(Subject.PaintPending()) << "an invalidated row off screen";
    EXPECT_EQ(Subject.NodeCount(), 11);
}

TEST_F(Viewport, AnInvalidatedRowIsTheOnlyOneDrawnAgain) {
    Subject.InvalidateNode(Nodes[2]);
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{2}));
    Subject.Invalidate();
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Viewport, AFocusMoveDrawsTheRowsItLeavesAndEnters) {
    Subject.SetFocusedNode(Nodes[1]);
    // There was no focus before, so only the row it enters is drawn.
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{1}));
    Subject.SetFocusedNode(Nodes[3]);
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{1, 3}));
    Subject.SetFocusedNode(Nodes[8]);
    // Row 8 is off screen, which leaves only the row that lost the focus to draw.
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{3})) << "focus does not scroll";
    EXPECT_EQ(Subject.TopRow(), 0);
}

TEST_F(Viewport, ADeletedRowRedrawsTheRowsBelowIt) {
    Subject.DeleteNode(Nodes[1]);
    // The former rows 2, 3 and 4 move up to 1, 2 and 3. Their texts contain the row number, so the
    // old cells would be wrong.
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{1, 2, 3})) << "row 0 keeps what it showed";
    EXPECT_EQ(Subject.PaintedCells()[1][0], u"r1c0");
}

TEST_F(Viewport, DeletingAtTheEndKeepsTheViewFull) {
    Subject.SetTopRow(6);
    PaintAndAsk();
    Subject.DeleteNode(Nodes[9]);
    // Nine rows are left, so the highest top row is 9 - 4 = 5. The view slides up by one, and only
    // row 5 is new to it.
    EXPECT_EQ(Subject.TopRow(), 5);
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{5}));
    Subject.Clear();
    EXPECT_EQ(Subject.TopRow(), 0);
}

// Scrolled away and back before the loop runs: what changed meanwhile off screen
// must not come back as it was last drawn.
TEST_F(Viewport, RowsDeletedWhileScrolledAwayAreDrawnAfreshWhenScrolledBack) {
    Subject.SetTopRow(6);
    PaintAndAsk();
    // No paint runs from here until PaintAndAsk, so the cells of rows 6 to 9 are still those drawn
    // above.
    Subject.SetTopRow(0);
    Subject.DeleteNode(Nodes[7]);
    Subject.SetTopRow(6);
    EXPECT_EQ(Subject.TopRow(), 5) << "the view stays full";
    // The view now covers 5 to 8. Row 5 was not on screen before, and 7 and 8 are the former 8 and
    // 9 under new numbers; only row 6 can keep its cells.
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{5, 7, 8})) << "the rows below the deleted one";
    ASSERT_EQ(Subject.PaintedCells().size(), 4u);
    for (int R = 0; R < 4; ++R)
        EXPECT_EQ(Subject.PaintedCells()[static_cast<std::size_t>(R)][0],
                  std::u16string(u"r").append(Rtl::AsciiToUtf16(std::to_string(5 + R))) + u"c0");
}

TEST_F(Viewport, ARowInvalidatedWhileScrolledAwayIsDrawnWhenScrolledBack) {
    Subject.SetTopRow(6);
    // Row 1 is off screen at this moment, but its cells from the first paint are still kept. The
    // call has to mark them as outdated, or the return to the top would show them unchanged.
    Subject.InvalidateNode(Nodes[1]);
    Subject.SetTopRow(0);
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{1}));
}

TEST_F(Viewport, ATallerViewDrawsTheRowsThatComeIntoIt) {
    Subject.SetViewportRows(6);
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{4, 5}));
    Subject.SetTopRow(4);
    PaintAndAsk();
    Subject.SetViewportRows(8);
    // Eight rows on screen allow a top row of at most 10 - 8 = 2, so the view moves up from 4, and
    // only rows 2 and 3 are new.
    EXPECT_EQ(Subject.TopRow(), 2) << "the view stays full";
    EXPECT_EQ(PaintAndAsk(), (std::vector<int>{2, 3}));
}

TEST_F(Viewport, AViewOfNoRowsIsRefused) {
    EXPECT_THROW(Subject.SetViewportRows(0), Rtl::EInvalidOperation);
    EXPECT_THROW(Subject.SetViewportRows(-3), Rtl::EInvalidOperation);
    // A refused size leaves the old one in place.
    EXPECT_EQ(Subject.ViewportRows(), 4);
    TVirtualStringTree Other(nullptr);
    // A node of another tree gives false here, whereas SetFocusedNode raises for one.
    EXPECT_FALSE(Subject.ScrollIntoView(Other.AddChild()));
    EXPECT_FALSE(Subject.ScrollIntoView(nullptr));
}

TEST_F(Viewport, ADefaultViewShowsTwentyRows) {
    TVirtualStringTree Fresh(nullptr);
    EXPECT_EQ(Fresh.ViewportRows(), 20);
    EXPECT_EQ(Fresh.TopRow(), 0);
}
