#include <Ide/WatchWindow.h>

namespace Ide {

using namespace VirtualTrees;

TWatchWindow::TWatchWindow(Rtl::TComponent* AOwner, const TWatchTexts& Texts)
    : Vcl::TForm(AOwner), FTexts(Texts) {
    SetName(u"WatchWindow");
    SetCaption(u"Watch List");
    SetBounds(200, 400, 500, 200);

    auto* Tree = new TVirtualStringTree(this); // owned by this form until someone moves it
    Tree->SetName(u"WatchTree");
    Tree->SetParent(this);
    Tree->SetAlign(Vcl::TAlign::alClient);
    Tree->SetColumnCount(2);
    Tree->OnGetText = TVSTGetTextEvent::Bind<&TWatchWindow::TreeGetText>(this);
    FTree = Tree;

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
        CellText = FTexts.TextOf(Expression);
}

} // namespace Ide
