#include <VirtualTrees/VirtualTrees.h>

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

#include <algorithm>
#include <array>
#include <utility>

namespace VirtualTrees {

TVirtualStringTree::TVirtualStringTree(Rtl::TComponent* AOwner) : Vcl::TCustomControl(AOwner) {}

TVirtualStringTree::~TVirtualStringTree() {
    Win::RemovePendingMessages(this);
}

const Rtl::TEventPropInfo* TVirtualStringTree::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {
        Rtl::PublishEvent<TVirtualStringTree, &TVirtualStringTree::OnGetText>("OnGetText"),
        Rtl::PublishEvent<TVirtualStringTree, &TVirtualStringTree::OnFocusChanging>(
            "OnFocusChanging")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return Vcl::TCustomControl::FindPublishedEvent(Name);
}

PVirtualNode TVirtualStringTree::AddChild(std::any Data) {
    auto& Node = FNodes.emplace_back(std::make_unique<TNode>());
    Node->Data = std::move(Data);
    Invalidate();
    return Node.get();
}

void TVirtualStringTree::DeleteNode(PVirtualNode Node) {
    int I = IndexOfNode(Node);
    if (I < 0)
        return;
    if (FFocusedNode == Node)
        FFocusedNode = nullptr;
    FNodes.erase(FNodes.begin() + I);
    Invalidate();
}

void TVirtualStringTree::Clear() {
    FFocusedNode = nullptr;
    FNodes.clear();
    Invalidate();
}

PVirtualNode TVirtualStringTree::Nodes(int Index) const {
    if (Index < 0 || Index >= NodeCount())
        throw Rtl::EListError(u"List index out of bounds (" +
                              Rtl::AsciiToUtf16(std::to_string(Index)) + u")");
    return FNodes[static_cast<std::size_t>(Index)].get();
}

int TVirtualStringTree::IndexOfNode(PVirtualNode Node) const {
    auto It =
        std::find_if(FNodes.begin(), FNodes.end(), [&](const auto& N) { return N.get() == Node; });
    return It == FNodes.end() ? -1 : static_cast<int>(It - FNodes.begin());
}

bool TVirtualStringTree::SetFocusedNode(PVirtualNode Node) {
    if (Node != nullptr && IndexOfNode(Node) < 0)
        throw Rtl::EInvalidOperation(u"The node is not in this tree");
    if (Node == FFocusedNode)
        return false;
    bool Allowed = true;
    if (OnFocusChanging.IsAssigned())
        OnFocusChanging(this, FFocusedNode, Node, FFocusedColumn, FFocusedColumn, Allowed);
    if (!Allowed)
        return false;
    FFocusedNode = Node;
    Invalidate();
    return true;
}

std::u16string TVirtualStringTree::GetText(PVirtualNode Node, TColumnIndex Column,
                                           TVSTTextType TextType) {
    std::u16string Text;
    if (OnGetText.IsAssigned())
        OnGetText(this, Node, Column, TextType, Text);
    return Text;
}

void TVirtualStringTree::Invalidate() {
    // Merged with a paint already pending, as paint messages are.
    Win::PostMessageW(this, [this] { Paint(); });
}

void TVirtualStringTree::Paint() {
    Win::RemovePendingMessages(this);
    ++FPaintCount;
    // A tree without columns still shows one cell per row, asked for as no column.
    constexpr TColumnIndex NoColumn = -1;
    std::vector<std::vector<std::u16string>> Cells;
    for (int R = 0; R < NodeCount(); ++R) {
        PVirtualNode Node = Nodes(R);
        std::vector<std::u16string> Row;
        if (FColumnCount <= 0)
            Row.push_back(GetText(Node, NoColumn));
        for (TColumnIndex C = 0; C < FColumnCount; ++C)
            Row.push_back(GetText(Node, C));
        Cells.push_back(std::move(Row));
    }
    FPainted = std::move(Cells);
}

} // namespace VirtualTrees
