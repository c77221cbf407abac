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
    // Marked first, so that the handler can tell the rows' end from their deletion.
    Destroying();
    TRows Rows = std::move(FNodes);
    FNodes.clear();
    FRowOf.clear();
    TellFreed(Rows);
}

const Rtl::TEventPropInfo* TVirtualStringTree::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {
        Rtl::PublishEvent<TVirtualStringTree, &TVirtualStringTree::OnGetText>("OnGetText"),
        Rtl::PublishEvent<TVirtualStringTree, &TVirtualStringTree::OnFocusChanging>(
            "OnFocusChanging"),
        Rtl::PublishEvent<TVirtualStringTree, &TVirtualStringTree::OnFreeNode>("OnFreeNode")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return Vcl::TCustomControl::FindPublishedEvent(Name);
}

void TVirtualStringTree::SetColumnCount(int Value) {
    if (Value == FColumnCount)
        return;
    FColumnCount = Value;
    // Every row on screen now has other cells.
    if (BottomRow() > FTopRow)
        Invalidate();
}

PVirtualNode TVirtualStringTree::AddChild(std::any Data) {
    auto& Node = FNodes.emplace_back(std::make_unique<TNode>());
    Node->Data = std::move(Data);
    FRowOf.emplace(Node.get(), NodeCount() - 1);
    // A row below the view only lengthens the list: nothing on screen changes.
    InvalidateNode(Node.get());
    return Node.get();
}

void TVirtualStringTree::DeleteNode(PVirtualNode Node) {
    int I = IndexOfNode(Node);
    if (I < 0)
        return;
    if (FFocusedNode == Node)
        FFocusedNode = nullptr;
    // The rows below move up: those on screen are drawn again.
    InvalidateFrom(I);
    FInvalidNodes.erase(Node);
    // A later row may be given the freed row's address; it must not show these cells.
    FPaintedRowOf.erase(Node);
    FRowOf.erase(Node);
    TRows Freed;
    Freed.push_back(std::move(FNodes[static_cast<std::size_t>(I)]));
    FNodes.erase(FNodes.begin() + I);
    ++FDeletionCount;
    for (int R = I; R < NodeCount(); ++R)
        FRowOf[FNodes[static_cast<std::size_t>(R)].get()] = R;
    KeepTopRowInRange();
    TellFreed(Freed);
}

void TVirtualStringTree::Clear() {
    FFocusedNode = nullptr;
    FDeletionCount += FNodes.empty() ? 0 : 1;
    TRows Freed = std::move(FNodes);
    FNodes.clear();
    FRowOf.clear();
    FInvalidNodes.clear();
    FPaintedRowOf.clear();
    FTopRow = 0;
    Invalidate();
    TellFreed(Freed);
}

void TVirtualStringTree::TellFreed(const TRows& Rows) {
    if (!OnFreeNode.IsAssigned())
        return;
    for (auto It = Rows.rbegin(); It != Rows.rend(); ++It)
        OnFreeNode(this, It->get());
}

PVirtualNode TVirtualStringTree::Nodes(int Index) const {
    if (Index < 0 || Index >= NodeCount())
        Rtl::RaiseListIndexError(Index);
    return FNodes[static_cast<std::size_t>(Index)].get();
}

int TVirtualStringTree::IndexOfNode(PVirtualNode Node) const {
    auto It = FRowOf.find(Node);
    return It == FRowOf.end() ? -1 : It->second;
}

void TVirtualStringTree::SetViewportRows(int Value) {
    if (Value < 1)
        throw Rtl::EInvalidOperation(u"A tree shows at least one row (asked for " +
                                     Rtl::AsciiToUtf16(std::to_string(Value)) + u")");
    if (Value == FViewportRows)
        return;
    FViewportRows = Value;
    KeepTopRowInRange();
    // Rows that come into view are drawn; those still on screen keep their cells.
    RequestPaint();
}

void TVirtualStringTree::SetTopRow(int Value) {
    Value = std::clamp(Value, 0, std::max(0, NodeCount() - FViewportRows));
    if (Value == FTopRow)
        return;
    FTopRow = Value;
    // As a scrolled window moves what it showed: only the rows that come into view
    // are drawn.
    RequestPaint();
}

void TVirtualStringTree::ScrollBy(int Rows) {
    // In a wider type: a large count must stop at the end, not wrap.
    long long Top = std::clamp<long long>(static_cast<long long>(FTopRow) + Rows, 0, NodeCount());
    SetTopRow(static_cast<int>(Top));
}

bool TVirtualStringTree::ScrollIntoView(PVirtualNode Node) {
    int R = IndexOfNode(Node);
    if (R < 0)
        return false;
    if (R < FTopRow)
        SetTopRow(R);
    else if (R >= FTopRow + FViewportRows)
        SetTopRow(R - FViewportRows + 1);
    return true;
}

int TVirtualStringTree::BottomRow() const {
    return std::min(NodeCount(), FTopRow + FViewportRows);
}

bool TVirtualStringTree::IsOnScreen(PVirtualNode Node) const {
    int R = IndexOfNode(Node);
    return R >= FTopRow && R < BottomRow();
}

void TVirtualStringTree::KeepTopRowInRange() {
    SetTopRow(FTopRow);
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
    // The two rows whose focus mark changes are drawn again.
    InvalidateNode(FFocusedNode);
    FFocusedNode = Node;
    InvalidateNode(FFocusedNode);
    return true;
}

void TVirtualStringTree::SetDefaultText(std::u16string Value) {
    if (Value == FDefaultText)
        return;
    FDefaultText = std::move(Value);
    // Any cell on screen may show it.
    if (BottomRow() > FTopRow)
        Invalidate();
}

std::u16string TVirtualStringTree::GetText(PVirtualNode Node, TColumnIndex Column,
                                           TVSTTextType TextType) {
    std::u16string Text = FDefaultText;
    if (OnGetText.IsAssigned())
        OnGetText(this, Node, Column, TextType, Text);
    return Text;
}

void TVirtualStringTree::RequestPaint() {
    // Merged with a paint already pending, as paint messages are.
    Win::PostMessageW(this, [this] { PaintRows(false); });
}

void TVirtualStringTree::Invalidate() {
    FInvalidAll = true;
    RequestPaint();
}

// Off screen, an invalidation matters only while a paint is pending: the view has
// moved since the last paint then, and may move back over what that paint drew
// before the next one runs. Without one, what was drawn is what is on screen.

void TVirtualStringTree::InvalidateNode(PVirtualNode Node) {
    if (!IsOnScreen(Node)) {
        if (PaintPending() && IndexOfNode(Node) >= 0)
            FInvalidNodes.insert(Node);
        return;
    }
    FInvalidNodes.insert(Node);
    RequestPaint();
}

void TVirtualStringTree::InvalidateFrom(int Row) {
    if (Row >= BottomRow() && !PaintPending())
        return;
    FInvalidFrom = FInvalidFrom < 0 ? Row : std::min(FInvalidFrom, Row);
    RequestPaint();
}

void TVirtualStringTree::Paint() {
    PaintRows(true);
}

const std::vector<std::u16string>* TVirtualStringTree::PaintedCellsOf(PVirtualNode Node) const {
    auto It = FPaintedRowOf.find(Node);
    return It == FPaintedRowOf.end() ? nullptr : &FPainted[It->second];
}

void TVirtualStringTree::PaintRows(bool All) {
    Win::RemovePendingMessages(this);
    ++FPaintCount;
    // The update region is taken now: what the handlers invalidate while asked is
    // drawn by the next paint.
    bool InvalidAll = All || FInvalidAll;
    int InvalidFrom = FInvalidFrom;
    auto InvalidNodes = std::move(FInvalidNodes);
    FInvalidAll = false;
    FInvalidFrom = -1;
    FInvalidNodes.clear();
    auto Old = std::move(FPainted);
    auto OldRowOf = std::move(FPaintedRowOf);
    FPainted.clear();
    FPaintedRowOf.clear();
    // A tree without columns still shows one cell per row, asked for as no column.
    constexpr TColumnIndex NoColumn = -1;
    // Rows are looked up afresh each time: a handler may add or delete rows.
    for (int R = FTopRow; R < BottomRow(); ++R) {
        PVirtualNode Node = FNodes[static_cast<std::size_t>(R)].get();
        auto Kept = OldRowOf.find(Node);
        std::vector<std::u16string> Row;
        if (!InvalidAll && (InvalidFrom < 0 || R < InvalidFrom) && !InvalidNodes.contains(Node) &&
            Kept != OldRowOf.end()) {
            Row = std::move(Old[Kept->second]);
        } else {
            if (FColumnCount <= 0)
                Row.push_back(GetText(Node, NoColumn));
            for (TColumnIndex C = 0; C < FColumnCount; ++C)
                Row.push_back(GetText(Node, C));
        }
        FPaintedRowOf[Node] = FPainted.size();
        FPainted.push_back(std::move(Row));
    }
}

} // namespace VirtualTrees
