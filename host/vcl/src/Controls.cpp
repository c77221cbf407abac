/*
 * Keeps the tree of parents and children and passes bounds, text and clicks through it. The parent
 * link is held on both sides: SetParent goes through RemoveControl and InsertControl, which change
 * the parent's lists and the child's FParent together. A change of size or alignment leads to
 * AlignControls, which fits alClient children to the client area. The window is made on the first
 * call of Handle, and the text lives in FText while there is no window.
 */
#include <Vcl/Controls.h>
#include <Vcl/Menus.h>

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

#include <algorithm>
#include <array>

namespace Vcl {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    SetParent(nullptr);
}

const Rtl::TEventPropInfo* TControl::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {Rtl::PublishEvent<TControl, &TControl::OnClick>("OnClick")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TComponent::FindPublishedEvent(Name);
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    if (AParent == this)
        throw Rtl::EInvalidOperation(u"A control cannot have itself as its parent");
    // The old parent lets go first, since RemoveControl clears FParent and InsertControl then sets
    // it to the new parent.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    if (AParent != nullptr)
        AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetAlign(TAlign Value) {
    FAlign = Value;
    RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent != nullptr)
        FParent->AlignControls();
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    FPopupMenu = Value;
    if (Value != nullptr)
        Value->FreeNotification(this);
}

TPoint TControl::ClientOrigin() const {
    // Offsets add up through the parents: a child at (5, 6) in a parentless control at (10, 20)
    // has its origin at (15, 26).
    TPoint Base = FParent ? FParent->ClientOrigin() : TPoint{};
    return {Base.X + FLeft, Base.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) const {
    TPoint O = ClientOrigin();
    return {P.X + O.X, P.Y + O.Y};
}

void TControl::Click() {
    if (OnClick.IsAssigned())
        OnClick(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent != nullptr)
        Rtl::ForgetRemoved(AComponent, FPopupMenu);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    Destroying();
    DestroyHandle();
    // Child controls go first, last parented first, before the rest of what our
    // owner holds; their owners hear of each through the removal notification. Through
    // Free, as every object goes: BeforeDestruction runs first.
    while (ControlCount() > 0) {
        TControl* Instance = Controls(ControlCount() - 1);
        // Unlinking before Free makes the count fall on each pass, and the child's own destructor
        // then finds no parent to leave.
        RemoveControl(Instance);
        Instance->Free();
    }
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw Rtl::EListError(u"Control index out of bounds (" +
                              Rtl::AsciiToUtf16(std::to_string(Index)) + u")");
    // Indexes run through FControls first, then FWinControls: with two entries in FControls, index
    // 2 is FWinControls[0].
    auto I = static_cast<std::size_t>(Index);
    return I < FControls.size() ? FControls[I] : FWinControls[I - FControls.size()];
}

void TWinControl::InsertControl(TControl* AControl) {
    if (dynamic_cast<TWinControl*>(AControl) != nullptr)
        FWinControls.push_back(AControl);
    else
        FControls.push_back(AControl);
    AControl->FParent = this;
    if (AControl->Align() != TAlign::alNone)
        AlignControls();
}

void TWinControl::RemoveControl(TControl* AControl) {
    // Both lists are searched because a type test would fail here during destruction: when
    // ~TControl calls SetParent, the TWinControl part of the object is already gone.
    std::erase(FControls, AControl);
    std::erase(FWinControls, AControl);
    if (AControl->FParent == this)
        AControl->FParent = nullptr;
}

Win::HWND TWinControl::Handle() {
    if (FHandle == nullptr)
        FHandle = Win::CreateWindowW(FText.c_str());
    return FHandle;
}

void TWinControl::DestroyHandle() {
    if (FHandle == nullptr)
        return;
    // The text is fetched while the window still exists, so that a later Handle call creates the
    // new window with it.
    FText = GetText();
    Win::DestroyWindow(FHandle);
    FHandle = nullptr;
}

std::u16string TWinControl::GetText() const {
    if (FHandle == nullptr)
        return FText;
    // One extra unit leaves room for the terminator; the resize then cuts the string to the number
    // of units copied.
    std::u16string R(static_cast<std::size_t>(Win::GetWindowTextLengthW(FHandle)) + 1, u'\0');
    R.resize(static_cast<std::size_t>(
        Win::GetWindowTextW(FHandle, R.data(), static_cast<int>(R.size()))));
    return R;
}

void TWinControl::SetText(std::u16string_view Value) {
    // The text travels as a zero-terminated string, with or without a window.
    Value = Value.substr(0, Value.find(u'\0'));
    if (FHandle == nullptr) {
        FText = Value;
        return;
    }
    std::u16string Copy(Value);
    Win::SetWindowTextW(FHandle, Copy.c_str());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Compared before the base class overwrites the old size; a mere move does not realign the
    // children.
    bool Resized = AWidth != Width() || AHeight != Height();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Resized)
        AlignControls();
}

void TWinControl::AlignControls() {
    for (std::size_t I = 0; I < static_cast<std::size_t>(ControlCount()); ++I) {
        TControl* C = Controls(static_cast<int>(I));
        if (C->Align() == TAlign::alClient)
            C->SetBounds(0, 0, ClientWidth(), ClientHeight());
    }
}

} // namespace Vcl
