#pragma once
// Tool bars and their buttons. A tool bar lines its buttons up by their Left, one
// after another from its left edge: a button placed at some Left goes before the
// first one at or right of it, so buttons added one by one at Left 0 come out in
// reverse order, and one given a Left past the others goes last.

#include <Vcl/Controls.h>

#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

class TPopupMenu;
class TToolButton;

enum class TToolButtonStyle {
    tbsButton = 0,
    tbsCheck = 1,
    tbsDropDown = 2,
    tbsSeparator = 3,
    tbsDivider = 4
};

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner);

    // Left to right.
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int Index) const;
    int ButtonWidth() const { return FButtonWidth; }
    int ButtonHeight() const { return FButtonHeight; }

private:
    friend class TToolButton;
    void InsertButton(TToolButton* Button);
    void RemoveButton(TToolButton* Button);
    void RepositionButtons();
    std::vector<TToolButton*> FButtons; // parented here; each removes itself when it goes
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    bool FRepositioning = false;
};

class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* AOwner);
    ~TToolButton() override;

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value) { FStyle = Value; }
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    bool EnableDropdown() const { return FEnableDropdown; }
    void SetEnableDropdown(bool Value) { FEnableDropdown = Value; }

    // The user presses the drop-down arrow: the menu opens below the button.
    void ClickDropdownArrow();

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The tool bar that lists this button, or null.
    TToolBar* LiveToolBar() const;
    TPopupMenu* FDropdownMenu = nullptr; // cleared by the removal notification
    TToolButtonStyle FStyle = TToolButtonStyle::tbsButton;
    bool FEnableDropdown = false;
};

} // namespace Vcl

#pragma GCC visibility pop
