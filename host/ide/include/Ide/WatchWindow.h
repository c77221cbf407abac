#pragma once
// The watch list window: a tree of watches (expression, value) and its context menu.

#include <Ide/WatchList.h>
#include <Ide/WatchTexts.h>

#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <VirtualTrees/VirtualTrees.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TWatchWindow : public Vcl::TForm {
public:
    // Lists the watches that Watches holds, in order; both must outlive the window.
    TWatchWindow(Rtl::TComponent* AOwner, TWatchList& Watches, TWatchTexts& Texts);
    ~TWatchWindow() override;

    // Null once the tree is destroyed by another owner it was moved to.
    VirtualTrees::TVirtualStringTree* WatchTree() const { return FTree; }
    Vcl::TPopupMenu* WatchMenu() const { return FMenu; }

    // The user adds a watch here: it goes to the end of the watch list, and its row to
    // the end of the tree (null when the tree is gone); the value comes from the watch
    // texts.
    VirtualTrees::PVirtualNode AddWatch(const std::u16string& Expression);
    // The row of that watch is deleted, and the watch with it; false when it has none.
    bool DeleteRowOf(TWatchList::TWatchId Id);
    // The first row of a watch, or null. Looked up, not searched for: a script of N
    // watches that each finds its row stays linear.
    VirtualTrees::PVirtualNode FindWatch(std::u16string_view Expression) const;
    // The expressions of the watch rows, top to bottom.
    std::vector<std::u16string> Watches() const;
    // Empty for no row or a row that is no watch's.
    std::u16string_view ExpressionOf(VirtualTrees::PVirtualNode Node) const;
    // The expressions of the rows on screen, top to bottom; none without the tree.
    std::vector<std::u16string> WatchesOnScreen() const;

    // The IDE's own get-text handler. A value whose text is of an earlier stop is
    // evaluated first, with every other such row on screen: a paint asks for them one
    // after the other, and together they cost the debugger about what one does.
    void TreeGetText(Vcl::TCustomControl* Sender, VirtualTrees::PVirtualNode Node,
                     VirtualTrees::TColumnIndex Column, VirtualTrees::TVSTTextType TextType,
                     std::u16string& CellText);
    // A row deleted, by whoever, takes its watch out of the watch list; rows that go
    // with the tree do not: the watches outlive the window's controls.
    void TreeFreeNode(Vcl::TCustomControl* Sender, VirtualTrees::PVirtualNode Node);

private:
    // What a watch's row carries.
    struct TWatchRow {
        TWatchList::TWatchId Id;
        std::u16string Expression;
    };
    VirtualTrees::PVirtualNode AddRow(const TWatchList::TWatch& Watch);
    const TWatchRow* RowOf(VirtualTrees::PVirtualNode Node) const;
    void EvaluateOnScreen(std::u16string_view Asked);

    TWatchList& FWatches; // the IDE's, which outlive its windows
    TWatchTexts& FTexts;  // likewise
    // Made by this form, but another owner may take it: the reference follows it there
    // and reads null once it is destroyed.
    Rtl::TComponentRef<VirtualTrees::TVirtualStringTree> FTree;
    Vcl::TPopupMenu* FMenu; // owned by this form

    // Each expression's first row, for the rows of the tree up to FIndexedRows; built
    // again when the tree has deleted rows since (FIndexedDeletions).
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view S) const {
            return std::hash<std::u16string_view>()(S);
        }
    };
    mutable std::unordered_map<std::u16string, VirtualTrees::PVirtualNode, THash, std::equal_to<>>
        FFirstRowOf;
    mutable int FIndexedRows = 0;
    mutable unsigned FIndexedDeletions = 0;
};

} // namespace Ide

#pragma GCC visibility pop
