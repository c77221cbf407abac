#include "HostScene.h"

#include <VirtualTrees/VirtualTrees.h>

#include <gtest/gtest.h>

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
    void FocusChanging(Vcl::TCustomControl* Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                       TColumnIndex, TColumnIndex, bool& Allowed) {
        auto* Tree = static_cast<TVirtualStringTree*>(Sender);
        Changes.push_back(std::to_string(Tree->IndexOfNode(OldNode)) + "->" +
                          std::to_string(Tree->IndexOfNode(NewNode)));
        EXPECT_TRUE(Allowed) << "the handler is offered the move";
        EXPECT_EQ(Tree->FocusedNode(), OldNode) << "asked before the focus moves";
        Allowed = Allow;
    }

    TLog Asked;
    TLog Changes;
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
        Win::ProcessMessages();
        Handlers.Asked.clear();
    }

    TTreeHandlers Handlers;
    TVirtualStringTree Subject{nullptr};
    std::vector<PVirtualNode> Nodes;
};

} // namespace

TEST_F(Tree, FocusMoveIsAskedForWithOldAndNewNode) {
    EXPECT_EQ(Subject.FocusedNode(), nullptr);
    EXPECT_TRUE(Subject.SetFocusedNode(Nodes[1]));
    EXPECT_EQ(Subject.FocusedNode(), Nodes[1]);
    EXPECT_TRUE(Subject.SetFocusedNode(Nodes[2]));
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
    EXPECT_TRUE(Handlers.Changes.empty());
}

TEST_F(Tree, PaintAsksForEveryVisibleCellAndKeepsWhatItShowed) {
    Subject.Paint();
    EXPECT_EQ(Handlers.Asked, (TLog{"0:0", "0:1", "1:0", "1:1", "2:0", "2:1"}));
    ASSERT_EQ(Subject.PaintedCells().size(), 3u);
    EXPECT_EQ(Subject.PaintedCells()[2], (std::vector<std::u16string>{u"r2c0", u"r2c1"}));
    EXPECT_EQ(Subject.GetText(Nodes[1], 1), u"r1c1");
}

TEST_F(Tree, TreeWithoutColumnsAsksForNoColumn) {
    Subject.SetColumnCount(0);
    Subject.Paint();
    EXPECT_EQ(Handlers.Asked, (TLog{"0:-1", "1:-1", "2:-1"}));
    EXPECT_EQ(Subject.PaintedCells()[0], (std::vector<std::u16string>{u"r0c-1"}));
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
    EXPECT_EQ(Handlers.Asked.size(), 6u);
    EXPECT_EQ(Elapsed(), 0u);
}

TEST_F(Tree, TreeInvalidatedWhilePaintingIsPaintedAgain) {
    struct TInvalidator : Rtl::TObject {
        void GetText(Vcl::TCustomControl* Sender, PVirtualNode, TColumnIndex,
                     VirtualTrees::TVSTTextType, std::u16string&) {
            if (Calls++ == 0)
                static_cast<TVirtualStringTree*>(Sender)->Invalidate();
        }
        int Calls = 0;
    } Invalidator;
    Subject.OnGetText = VirtualTrees::TVSTGetTextEvent::Bind<&TInvalidator::GetText>(&Invalidator);
    int Before = Subject.PaintCount();
    Subject.Invalidate();
    Win::ProcessMessages();
    EXPECT_EQ(Subject.PaintCount(), Before + 2);
    EXPECT_FALSE(Subject.PaintPending());
}

TEST_F(Tree, PaintingNowTakesThePendingPaint) {
    int Before = Subject.PaintCount();
    Subject.Invalidate();
    Subject.Paint();
    Win::ProcessMessages();
    EXPECT_EQ(Subject.PaintCount(), Before + 1);
}

TEST_F(Tree, ChangesAreShownAtTheNextPaint) {
    int Before = Subject.PaintCount();
    Subject.DeleteNode(Nodes[0]);
    Subject.SetFocusedNode(Nodes[2]);
    Win::ProcessMessages();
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
    std::weak_ptr<int> FirstSeen = First, SecondSeen = Second;
    PVirtualNode A = Subject.AddChild(std::move(First));
    PVirtualNode B = Subject.AddChild(std::move(Second));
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

TEST_F(Tree, TreeDestroyedWithAPaintPendingIsNotPainted) {
    auto* Doomed = new TVirtualStringTree(nullptr);
    Doomed->OnGetText = VirtualTrees::TVSTGetTextEvent::Bind<&TTreeHandlers::GetText>(&Handlers);
    Doomed->AddChild();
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
    EXPECT_THROW(Rtl::As<Vcl::TForm>(AsObject), Rtl::EInvalidCast);
}
