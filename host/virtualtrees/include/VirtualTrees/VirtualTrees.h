#pragma once
// The watch tree: rows as opaque nodes, columns, and the published events that
// its painting and its focus use.

#include <VirtualTrees/VirtualTreeTypes.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace VirtualTrees {

class TVirtualStringTree : public Vcl::TCustomControl {
public:
    explicit TVirtualStringTree(Rtl::TComponent* AOwner);
    ~TVirtualStringTree() override;
    std::string_view ClassName() const override { return "TVirtualStringTree"; }
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    int ColumnCount() const { return FColumnCount; }
    void SetColumnCount(int Value) { FColumnCount = Value; }

    // Rows, top to bottom; all of them are visible. A row carries the data it is
    // added with (none by default) until it is deleted.
    PVirtualNode AddChild(std::any Data = {});
    void DeleteNode(PVirtualNode Node);
    void Clear();
    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    PVirtualNode Nodes(int Index) const;
    int IndexOfNode(PVirtualNode Node) const;
    // The data of a row of this tree, when it is a T; else (or for no row) null.
    template <class T> T* GetNodeData(PVirtualNode Node) const {
        return Node ? std::any_cast<T>(&static_cast<TNode*>(Node)->Data) : nullptr;
    }

    // Moving the focus asks OnFocusChanging first; a handler that clears Allowed
    // keeps the focus where it is. Returns whether the focus moved.
    PVirtualNode FocusedNode() const { return FFocusedNode; }
    bool SetFocusedNode(PVirtualNode Node);
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }

    // The control's own text stays reachable next to the cells' text.
    using Vcl::TCustomControl::GetText;
    // The text of one cell, as OnGetText gives it.
    std::u16string GetText(PVirtualNode Node, TColumnIndex Column,
                           TVSTTextType TextType = TVSTTextType::ttNormal);

    // A repaint is due; it happens the next time the message loop runs.
    void Invalidate() override;
    // Paints now: asks OnGetText for every visible cell and keeps what it shows.
    void Paint();
    bool PaintPending() const { return Win::HasPendingMessage(this); }
    int PaintCount() const { return FPaintCount; }
    // What the last paint showed, by row and column.
    const std::vector<std::vector<std::u16string>>& PaintedCells() const { return FPainted; }

    TVSTGetTextEvent OnGetText;
    TVTFocusChangingEvent OnFocusChanging;

private:
    struct TNode {
        std::any Data;
    };
    std::vector<std::unique_ptr<TNode>> FNodes;
    int FColumnCount = 1;
    PVirtualNode FFocusedNode = nullptr; // one of FNodes, or null
    TColumnIndex FFocusedColumn = 0;
    int FPaintCount = 0;
    std::vector<std::vector<std::u16string>> FPainted;
};

} // namespace VirtualTrees

#pragma GCC visibility pop
