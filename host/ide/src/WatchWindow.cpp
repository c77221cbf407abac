#include <Ide/WatchWindow.h>

#include <algorithm>

namespace Ide {

using namespace VirtualTrees;

TWatchWindow::TWatchWindow(Rtl::TComponent* AOwner, const TDebugger& Debugger)
    : Vcl::TForm(AOwner), FDebugger(Debugger) {
    SetName(u"WatchWindow");
    SetCaption(u"Watch List");
    SetBounds(200, 400, 500, 200);

    FTree = new TVirtualStringTree(this);
    FTree->SetName(u"WatchTree");
    FTree->SetParent(this);
    FTree->SetAlign(Vcl::TAlign::alClient);
    FTree->SetColumnCount(2);
    FTree->OnGetText = TVSTGetTextEvent::Bind<&TWatchWindow::TreeGetText>(this);

    FMenu = new Vcl::TPopupMenu(this);
    FMenu->SetName(u"WatchPopupMenu");
    for (const char16_t* Caption :
         {u"&Edit Watch...", u"&Add Watch...", u"&Delete Watch", u"Copy Watch &Value",
          u"Copy Watch &Name", u"&Stay on Top", u"Dock&able"}) {
        auto* Item = new Vcl::TMenuItem(this);
        Item->SetCaption(Caption);
        FMenu->Items()->Add(Item);
    }
    SetPopupMenu(FMenu);
}

PVirtualNode TWatchWindow::AddWatch(const std::u16string& Expression) {
    PVirtualNode Node = FTree->AddChild();
    FExpressions.push_back(Expression);
    FNodes.push_back(Node);
    return Node;
}

PVirtualNode TWatchWindow::FindWatch(const std::u16string& Expression) const {
    auto It = std::find(FExpressions.begin(), FExpressions.end(), Expression);
    return It == FExpressions.end() ? nullptr
                                    : FNodes[static_cast<std::size_t>(It - FExpressions.begin())];
}

std::u16string TWatchWindow::ExpressionOf(PVirtualNode Node) const {
    auto It = std::find(FNodes.begin(), FNodes.end(), Node);
    return It == FNodes.end() ? std::u16string()
                              : FExpressions[static_cast<std::size_t>(It - FNodes.begin())];
}

void TWatchWindow::TreeGetText(Vcl::TCustomControl*, PVirtualNode Node, TColumnIndex Column,
                               TVSTTextType, std::u16string& CellText) {
    std::u16string Expression = ExpressionOf(Node);
    if (Column == 0)
        CellText = Expression;
    else if (Column == 1)
        CellText = FDebugger.Evaluate(Expression);
}

} // namespace Ide
