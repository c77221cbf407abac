/*
 * Builds menus as trees of items. A parent's FItems and a child's FParent describe the same link,
 * so Insert and Remove change both together. Each TMenu holds one root item that points back to
 * it, and freeing that root frees the items below.
 */
#include <Vcl/Menus.h>

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

#include <algorithm>
#include <array>

namespace Vcl {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    // Unlinking here also drives the loop below in a parent's destructor: each freed child leaves
    // FItems, until it is empty.
    if (FParent != nullptr)
        FParent->Remove(this);
    // Through Free, as every object goes: BeforeDestruction runs first.
    while (!FItems.empty())
        FItems.front()->Free(); // takes itself out of FItems
}

const Rtl::TEventPropInfo* TMenuItem::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {Rtl::PublishEvent<TMenuItem, &TMenuItem::OnClick>("OnClick")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TComponent::FindPublishedEvent(Name);
}

void TMenuItem::Click() {
    if (FEnabled && OnClick.IsAssigned())
        OnClick(this);
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw Rtl::EMenuError(u"Menu index out of range");
    return FItems[static_cast<std::size_t>(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

// Climbs to the topmost item, because TMenu's constructor sets FMenu on its root alone.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* I = this;
    while (I->FParent != nullptr)
        I = I->FParent;
    return I->FMenu;
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (Item == nullptr)
        return;
    if (Item->FParent != nullptr)
        throw Rtl::EMenuError(u"Menu inserted twice");
    // Index may equal Count(), which appends: with 3 items, 0 to 3 are accepted. Both checks
    // precede any change, so a refused insert leaves the tree as it was.
    if (Index < 0 || Index > Count())
        throw Rtl::EMenuError(u"Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

// Only unlinks: the item is not freed and can be inserted elsewhere.
void TMenuItem::Remove(TMenuItem* Item) {
    int I = IndexOf(Item);
    if (I < 0)
        throw Rtl::EMenuError(u"Sub-menu is not in menu");
    FItems.erase(FItems.begin() + I);
    Item->FParent = nullptr;
}

// The root is created without an owner, so the destructor has to free it.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    FItems->Free();
}

const Rtl::TEventPropInfo* TPopupMenu::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {
        Rtl::PublishEvent<TPopupMenu, &TPopupMenu::OnPopup>("OnPopup")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TMenu::FindPublishedEvent(Name);
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = {X, Y};
    // Point and count are updated first, so an OnPopup handler reads the current values.
    ++FPopupCount;
    if (OnPopup.IsAssigned())
        OnPopup(this);
}

} // namespace Vcl
