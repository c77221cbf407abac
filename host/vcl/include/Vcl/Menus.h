#pragma once
// Menu items and pop-up menus. A menu item destroys the items it holds, whoever
// owns them; taking an item out (Remove) does not free it.

#include <Vcl/Controls.h>

#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    const std::u16string& Caption() const { return FCaption; }
    void SetCaption(std::u16string_view Value) { FCaption = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    TNotifyEvent OnClick;
    // Runs OnClick when the item is enabled, as a user's choice does.
    virtual void Click();

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raise EMenuError for an index out of range.
    TMenuItem* Items(int Index) const;
    int IndexOf(const TMenuItem* Item) const;
    TMenuItem* Parent() const { return FParent; }
    // The menu whose item tree this item belongs to, or null.
    TMenu* GetParentMenu() const;

    // Raise EMenuError for an item that already has a parent, or an index out of range.
    void Insert(int Index, TMenuItem* Item);
    void Add(TMenuItem* Item) { Insert(Count(), Item); }
    // Raises EMenuError when Item is not one of this item's items.
    void Remove(TMenuItem* Item);

private:
    friend class TMenu;
    std::u16string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    TMenuItem* FParent = nullptr;   // holds us in its list; clears this when it lets go
    std::vector<TMenuItem*> FItems; // destroyed with this item
    TMenu* FMenu = nullptr;         // set on a menu's root item only
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    // The root item; its items are the menu's top level.
    TMenuItem* Items() const { return FItems; }

private:
    TMenuItem* FItems; // owned: destroyed by our destructor
};

class TPopupMenu : public TMenu {
public:
    using TMenu::TMenu;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    // Opens the menu with its top-left corner at the screen point. The host shows it
    // and returns at once; the user's choice arrives later as an item's Click.
    virtual void Popup(int X, int Y);
    TPoint PopupPoint() const { return FPopupPoint; }
    int PopupCount() const { return FPopupCount; }

    TNotifyEvent OnPopup;

private:
    TPoint FPopupPoint;
    int FPopupCount = 0;
};

} // namespace Vcl

#pragma GCC visibility pop
