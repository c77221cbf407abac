#include <Ide/WatchWindow.h>

namespace Ide {

using namespace VirtualTrees;

TWatchWindow::TWatchWindow(Rtl::TComponent* AOwner, TWatchList& Watches, TWatchTexts& Texts)
    : Vcl::TForm(AOwner), FWatches(Watches), FTexts(Texts) {
    SetName(u"WatchWindow");
    SetCaption(u"Watch List");
    SetBounds(200, 400, 500, 200);

    auto* Tree = new TVirtualStringTree(this); // owned by this form until someone moves it
    Tree->SetName(u"WatchTree");
    Tree->SetParent(this);
    Tree->SetAlign(Vcl::TAlign::alClient);
    Tree->SetColumnCount(2);
    Tree->OnGetText = TVSTGetTextEvent::Bind<&TWatchWindow::TreeGetText>(this);
    Tree->OnFreeNode = TVTFreeNodeEvent::Bind<&TWatchWindow::TreeFreeNode>(this);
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

    for (const auto& W : FWatches.Items())
        AddRow(W);
}

TWatchWindow::~TWatchWindow() {
    // A tree that another owner took may outlive us: it must not call us then.
    if (FTree != nullptr && FTree->OnFreeNode.Data == this)
        FTree->OnFreeNode = {};
}

PVirtualNode TWatchWindow::AddRow(const TWatchList::TWatch& Watch) {
    return FTree ? FTree->AddChild(TWatchRow{Watch.Id, Watch.Expression}) : nullptr;
}

const TWatchWindow::TWatchRow* TWatchWindow::RowOf(PVirtualNode Node) const {
    return FTree ? FTree->GetNodeData<TWatchRow>(Node) : nullptr;
}

PVirtualNode TWatchWindow::AddWatch(const std::u16string& Expression) {
    return AddRow(TWatchList::TWatch{FWatches.Add(Expression), Expression});
}

bool TWatchWindow::DeleteRowOf(TWatchList::TWatchId Id) {
    for (int I = 0; FTree && I < FTree->NodeCount(); ++I)
        if (const auto* Row = RowOf(FTree->Nodes(I)); Row != nullptr && Row->Id == Id) {
            // The watch leaves the list as its row is freed.
            FTree->DeleteNode(FTree->Nodes(I));
            return true;
        }
    return false;
}

void TWatchWindow::TreeFreeNode(Vcl::TCustomControl* Sender, PVirtualNode Node) {
    if (Sender->IsDestroying())
        return;
    // Read from the sender: the row is out of the tree already, its data still there.
    if (const auto* Row = static_cast<TVirtualStringTree*>(Sender)->GetNodeData<TWatchRow>(Node))
        FWatches.Delete(Row->Id);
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
        if (const auto* Row = RowOf(FTree->Nodes(FIndexedRows)))
            FFirstRowOf.try_emplace(Row->Expression, FTree->Nodes(FIndexedRows));
    auto It = FFirstRowOf.find(Expression);
    return It == FFirstRowOf.end() ? nullptr : It->second;
}

std::vector<std::u16string> TWatchWindow::Watches() const {
    std::vector<std::u16string> R;
    for (int I = 0; FTree && I < FTree->NodeCount(); ++I)
        if (const auto* Row = RowOf(FTree->Nodes(I)))
            R.push_back(Row->Expression);
    return R;
}

std::u16string_view TWatchWindow::ExpressionOf(PVirtualNode Node) const {
    const auto* Row = RowOf(Node);
    return Row ? std::u16string_view(Row->Expression) : std::u16string_view();
}

std::vector<std::u16string> TWatchWindow::WatchesOnScreen() const {
    std::vector<std::u16string> R;
    for (int I = FTree ? FTree->TopRow() : 0; FTree && I < FTree->BottomRow(); ++I)
        if (const auto* Row = RowOf(FTree->Nodes(I)))
            R.push_back(Row->Expression);
    return R;
}

void TWatchWindow::EvaluateOnScreen(std::u16string_view Asked) {
    // The row asked for may be off screen (a cell's text is asked for outside a paint);
    // it goes first, the others of the screen with it.
    std::vector<std::u16string> Due{std::u16string(Asked)};
    for (auto& E : WatchesOnScreen())
        if (FTexts.Stale(E))
            Due.push_back(std::move(E));
    FTexts.Evaluate(Due);
}

void TWatchWindow::TreeGetText(Vcl::TCustomControl*, PVirtualNode Node, TColumnIndex Column,
                               TVSTTextType, std::u16string& CellText) {
    const auto* Row = RowOf(Node);
    std::u16string_view Expression = Row ? std::u16string_view(Row->Expression) : u"";
    if (Column == 0) {
        CellText = Expression;
    } else if (Column == 1) {
        // Only a watch's row is the debugger's to evaluate.
        if (Row != nullptr && FTexts.Stale(Expression))
            EvaluateOnScreen(Expression);
        CellText = FTexts.TextOf(Expression);
    }
}

} // namespace Ide
