#include <Vcl/ComCtrls.h>
#include <Vcl/Menus.h>

#include <Rtl/SysUtils.h>

#include <algorithm>

namespace Vcl {

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 150, 29);
}

TToolButton* TToolBar::Buttons(int Index) const {
    if (Index < 0 || Index >= ButtonCount())
        throw Rtl::EListError(u"List index out of bounds (" +
                              Rtl::AsciiToUtf16(std::to_string(Index)) + u")");
    return FButtons[static_cast<std::size_t>(Index)];
}

void TToolBar::InsertButton(TToolButton* Button) {
    FButtons.push_back(Button);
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
    // A button placed at some Left takes its place among the others by that Left;
    // then all are packed from the left edge.
    std::stable_sort(
        FButtons.begin(), FButtons.end(),
        [](const TToolButton* A, const TToolButton* B) { return A->Left() < B->Left(); });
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

void TToolButton::SetParent(TWinControl* AParent) {
    if (AParent == Parent())
        return;
    if (FToolBar != nullptr) {
        auto* Old = FToolBar;
        FToolBar = nullptr;
        Old->RemoveButton(this);
    }
    TGraphicControl::SetParent(AParent);
    if (auto* Bar = dynamic_cast<TToolBar*>(AParent)) {
        FToolBar = Bar;
        Bar->InsertButton(this);
    }
}

void TToolButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FToolBar != nullptr)
        FToolBar->RepositionButtons();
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
    if (Operation == TOperation::opRemove && AComponent != nullptr &&
        AComponent == static_cast<TComponent*>(FDropdownMenu))
        FDropdownMenu = nullptr;
}

} // namespace Vcl
