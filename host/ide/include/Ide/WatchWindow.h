#pragma once
// The watch list window: a tree of watches (expression, value) and its context menu.

#include <Ide/Debugger.h>

#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <VirtualTrees/VirtualTrees.h>

#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TWatchWindow : public Vcl::TForm {
public:
    TWatchWindow(Rtl::TComponent* AOwner, const TDebugger& Debugger);
    std::string_view ClassName() const override { return "TWatchWindow"; }

    VirtualTrees::TVirtualStringTree* WatchTree() const { return FTree; }
    Vcl::TPopupMenu* WatchMenu() const { return FMenu; }

    // Adds a row for the expression; the value comes from the debugger.
    VirtualTrees::PVirtualNode AddWatch(const std::u16string& Expression);
    // The row of a watch, or null.
    VirtualTrees::PVirtualNode FindWatch(const std::u16string& Expression) const;
    const std::vector<std::u16string>& Watches() const { return FExpressions; }
    std::u16string ExpressionOf(VirtualTrees::PVirtualNode Node) const;

    // The IDE's own get-text handler.
    void TreeGetText(Vcl::TCustomControl* Sender, VirtualTrees::PVirtualNode Node,
                     VirtualTrees::TColumnIndex Column, VirtualTrees::TVSTTextType TextType,
                     std::u16string& CellText);

private:
    const TDebugger& FDebugger;               // the IDE's, which outlives its windows
    VirtualTrees::TVirtualStringTree* FTree;  // owned by this form
    Vcl::TPopupMenu* FMenu;                   // owned by this form
    std::vector<std::u16string> FExpressions; // by row
    std::vector<VirtualTrees::PVirtualNode> FNodes;
};

} // namespace Ide

#pragma GCC visibility pop
