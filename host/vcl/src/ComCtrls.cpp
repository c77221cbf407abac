#include <Vcl/ComCtrls.h>
#include <Vcl/Menus.h>

#include <Rtl/SysUtils.h>

#include <algorithm>

namespace Vcl {

namespace {

// A button placed at some Left goes before the first button at or right of that
// Left: a new button left at 0 goes first, one given a Left past the others last.
void PlaceButton(std::vector<TToolButton*>& Buttons, TToolButton* Button) {
    auto At = std::find_if(Buttons.begin(), Buttons.end(),
                           [&](const TToolButton* B) { return B->Left() >= Button->Left(); });
    Buttons.insert(At, Button);
}

} // namespace

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 150, 29);
}

TToolButton* TToolBar::Buttons(int Index) const {
    if (Index < 0 || Index >= ButtonCount())
        Rtl::RaiseListIndexError(Index);
    return FButtons[static_cast<std::size_t>(Index)];
}

void TToolBar::InsertButton(TToolButton* Button) {
    PlaceButton(FButtons, Button);
    RepositionButtons();
}

void TToolBar::RemoveButton(TToolButton* Button) {
    std::erase(FButtons, Button);
    RepositionButtons();
}

void TToolBar::RepositionButtons() {
    if (FRepositioning)
        return;
    FRepositioning = true;
    // Packed from the left edge, in their order.
    int X = 0;
    for (TToolButton* B : FButtons) {
        B->SetBounds(X, 0, B->Width(), FButtonHeight);
        X += B->Width();
    }
    FRepositioning = false;
}

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    TControl::SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
    SetParent(nullptr);
}

// The parent while it still is a tool bar (once the bar's own destructor has run,
// it takes its controls down as a plain windowed control, its button list gone)
// and lists the button: one just parented, not yet listed, is aligned as a control.
TToolBar* TToolButton::LiveToolBar() const {
    auto* Bar = dynamic_cast<TToolBar*>(Parent());
    return Bar != nullptr && std::ranges::find(Bar->FButtons, this) != Bar->FButtons.end()
               ? Bar
               : nullptr;
}

void TToolButton::SetParent(TWinControl* AParent) {
    if (AParent == Parent())
        return;
    if (auto* Old = LiveToolBar())
        Old->RemoveButton(this);
    TGraphicControl::SetParent(AParent);
    if (auto* Bar = dynamic_cast<TToolBar*>(AParent))
        Bar->InsertButton(this);
}

void TToolButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    auto* Bar = LiveToolBar();
    if (Bar == nullptr || Bar->FRepositioning)
        return;
    // Moved by someone else than the tool bar: it takes its place by its new Left.
    std::erase(Bar->FButtons, this);
    PlaceButton(Bar->FButtons, this);
    Bar->RepositionButtons();
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value) {
    FDropdownMenu = Value;
    if (Value != nullptr)
        Value->FreeNotification(this);
}

void TToolButton::ClickDropdownArrow() {
    if (FDropdownMenu == nullptr || !FEnableDropdown || FStyle != TToolButtonStyle::tbsDropDown)
        return;
    TPoint P = ClientToScreen({0, Height()});
    FDropdownMenu->Popup(P.X, P.Y);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent != nullptr)
        Rtl::ForgetRemoved(AComponent, FDropdownMenu);
}

} // namespace Vcl
