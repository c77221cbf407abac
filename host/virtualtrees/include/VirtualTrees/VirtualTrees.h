#pragma once
// The watch tree: rows as opaque nodes, columns, and the published events that
// its painting and its focus use.

#include <VirtualTrees/VirtualTreeTypes.h>

#include <any>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace VirtualTrees {

class TVirtualStringTree : public Vcl::TCustomControl {
public:
    // Enough for every row of a typical watch list; a script or a user may change it.
    static constexpr int DefaultViewportRows = 20;

    explicit TVirtualStringTree(Rtl::TComponent* AOwner);
    ~TVirtualStringTree() override;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    int ColumnCount() const { return FColumnCount; }
    void SetColumnCount(int Value);

    // Rows, top to bottom. A row carries the data it is added with (none by default)
    // until it is deleted. Every row freed, by DeleteNode, by Clear (the last row
    // first) or with the tree, is told to OnFreeNode, as the platform's tree does; a
    // tree being destroyed says so (IsDestroying) and its handler must not raise.
    PVirtualNode AddChild(std::any Data = {});
    void DeleteNode(PVirtualNode Node);
    void Clear();
    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    PVirtualNode Nodes(int Index) const;
    // -1 for null or a node that is not a row of this tree.
    int IndexOfNode(PVirtualNode Node) const;
    // Rows deleted so far, Clear's among them: a look-up table of rows kept elsewhere
    // needs building again only when this changed, and otherwise only takes in the
    // rows added after those it holds.
    unsigned DeletionCount() const { return FDeletionCount; }
    // The data of a row of this tree, when it is a T; else (or for no row) null.
    template <class T> T* GetNodeData(PVirtualNode Node) const {
        return Node ? std::any_cast<T>(&static_cast<TNode*>(Node)->Data) : nullptr;
    }

    // The viewport: ViewportRows rows from TopRow down are on screen; only they are
    // drawn, so only their cells are asked for. TopRow stays within
    // 0..NodeCount() - ViewportRows, so that the view is full whenever there are rows
    // enough to fill it.
    int ViewportRows() const { return FViewportRows; }
    // Raises EInvalidOperation for fewer than one row.
    void SetViewportRows(int Value);
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    // Down for positive Rows, up for negative.
    void ScrollBy(int Rows);
    // Scrolls just far enough for the row to be on screen; false for no row of this tree.
    bool ScrollIntoView(PVirtualNode Node);
    // The rows on screen now: TopRow() up to, not including, this.
    int BottomRow() const;
    bool IsOnScreen(PVirtualNode Node) const;

    // Moving the focus asks OnFocusChanging first; a handler that clears Allowed
    // keeps the focus where it is. Returns whether the focus moved. Moving the focus
    // does not scroll.
    PVirtualNode FocusedNode() const { return FFocusedNode; }
    bool SetFocusedNode(PVirtualNode Node);
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }

    // The control's own text stays reachable next to the cells' text.
    using Vcl::TCustomControl::GetText;
    // The text of one cell, as OnGetText gives it, whether it is on screen or not.
    // OnGetText starts from DefaultText, as the platform's tree does: a handler that
    // leaves a cell alone, or no handler, shows DefaultText there.
    std::u16string GetText(PVirtualNode Node, TColumnIndex Column,
                           TVSTTextType TextType = TVSTTextType::ttNormal);
    const std::u16string& DefaultText() const { return FDefaultText; }
    void SetDefaultText(std::u16string Value);

    // Every row on screen needs drawing; it is drawn the next time the message loop
    // runs.
    void Invalidate() override;
    // That row needs drawing, if it is on screen; one that is not posts no paint.
    void InvalidateNode(PVirtualNode Node);
    // Paints now: asks OnGetText for every cell on screen and keeps what it shows.
    void Paint();
    bool PaintPending() const { return Win::HasPendingMessage(this); }
    int PaintCount() const { return FPaintCount; }
    // What the screen showed after the last paint: the rows from the top row of then,
    // by row and column.
    const std::vector<std::vector<std::u16string>>& PaintedCells() const { return FPainted; }
    // The cells a row showed after the last paint; null when it was not on screen.
    const std::vector<std::u16string>* PaintedCellsOf(PVirtualNode Node) const;

    TVSTGetTextEvent OnGetText;
    TVTFocusChangingEvent OnFocusChanging;
    TVTFreeNodeEvent OnFreeNode;

private:
    struct TNode {
        std::any Data;
    };
    using TRows = std::vector<std::unique_ptr<TNode>>;
    // Tells OnFreeNode of rows already out of the tree, the last first; they are freed
    // when Rows goes, whatever the handler does.
    void TellFreed(const TRows& Rows);
    // Draws the rows on screen; with All false only those invalidated since the last
    // paint and those scrolled into view, as a window is painted through its update
    // region.
    void PaintRows(bool All);
    void InvalidateFrom(int Row);
    void KeepTopRowInRange();
    void RequestPaint();

    TRows FNodes;
    // Row of each node, so that a look-up does not walk the rows.
    std::unordered_map<PVirtualNode, int> FRowOf;
    unsigned FDeletionCount = 0;
    int FColumnCount = 1;
    std::u16string FDefaultText = u"Node"; // the platform's default
    PVirtualNode FFocusedNode = nullptr;   // one of FNodes, or null
    TColumnIndex FFocusedColumn = 0;
    int FViewportRows = DefaultViewportRows;
    int FTopRow = 0;

    // The update region: every row, rows from FInvalidFrom down, and single rows.
    bool FInvalidAll = false;
    int FInvalidFrom = -1;
    std::unordered_set<PVirtualNode> FInvalidNodes;

    int FPaintCount = 0;
    std::vector<std::vector<std::u16string>> FPainted;
    std::unordered_map<PVirtualNode, std::size_t> FPaintedRowOf; // into FPainted
};

} // namespace VirtualTrees

#pragma GCC visibility pop
