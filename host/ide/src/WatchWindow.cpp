#include <Ide/WatchWindow.h>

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
    return FTree ? FTree->AddChild(Expression) : nullptr;
}

PVirtualNode TWatchWindow::FindWatch(std::u16string_view Expression) const {
    if (FTree == nullptr)
        return nullptr;
    // Rows are only ever added at the end; any deletion moves rows up and may free a
    // row whose address a later one takes, so the table starts over.
    if (FIndexedDeletions != FTree->DeletionCount()) {
        FFirstRowOf.clear();
        FIndexedRows = 0;
        FIndexedDeletions = FTree->DeletionCount();
    }
    for (; FIndexedRows < FTree->NodeCount(); ++FIndexedRows)
        if (auto* E = FTree->GetNodeData<std::u16string>(FTree->Nodes(FIndexedRows)))
            FFirstRowOf.try_emplace(*E, FTree->Nodes(FIndexedRows));
    auto It = FFirstRowOf.find(Expression);
    return It == FFirstRowOf.end() ? nullptr : It->second;
}

std::vector<std::u16string> TWatchWindow::Watches() const {
    std::vector<std::u16string> R;
    for (int I = 0; FTree && I < FTree->NodeCount(); ++I)
        if (auto* E = FTree->GetNodeData<std::u16string>(FTree->Nodes(I)))
            R.push_back(*E);
    return R;
}

std::u16string_view TWatchWindow::ExpressionOf(PVirtualNode Node) const {
    const auto* E = FTree ? FTree->GetNodeData<std::u16string>(Node) : nullptr;
    return E ? std::u16string_view(*E) : std::u16string_view();
}

void TWatchWindow::TreeGetText(Vcl::TCustomControl*, PVirtualNode Node, TColumnIndex Column,
                               TVSTTextType, std::u16string& CellText) {
    std::u16string_view Expression = ExpressionOf(Node);
    if (Column == 0)
        CellText = Expression;
    else if (Column == 1)
        CellText = FDebugger.Evaluate(Expression);
}

void TWatchWindow::Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) {
    Vcl::TForm::Notification(AComponent, Operation);
    if (Operation != Rtl::TOperation::opRemove || AComponent != FTree || FTree == nullptr)
        return;
    // The watches are the tree's rows: a tree that dies is forgotten; one moved to
    // another owner is kept, and heard of when it dies there.
    if (FTree->IsDestroying())
        FTree = nullptr;
    else
        FTree->FreeNotification(this);
}

} // namespace Ide
