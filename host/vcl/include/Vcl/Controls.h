#pragma once
// Controls: a parent holds its child controls in index order; a windowed control
// makes its window on first demand and keeps its text there.

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Win/Windows.h>

#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

using Rtl::TComponent;
using Rtl::TNotifyEvent;
using Rtl::TObject;
using Rtl::TOperation;

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TWinControl;
class TPopupMenu;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value) { FVisible = Value; }

    // The control's text: a windowed control keeps it in its window.
    virtual std::u16string GetText() const { return FText; }
    virtual void SetText(std::u16string_view Value) { FText = Value; }
    std::u16string Caption() const { return GetText(); }
    void SetCaption(std::u16string_view Value) { SetText(Value); }

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    // Screen position of the client area's origin, and conversions.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(TPoint P) const;

    TNotifyEvent OnClick;
    virtual void Click();

    // The control is to be drawn again; it is, the next time the message loop runs.
    virtual void Invalidate() {}

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    // Called after the parent's client size changed, for aligned controls.
    virtual void RequestAlign();
    std::u16string FText;

private:
    friend class TWinControl;
    TWinControl* FParent = nullptr; // the parent outlives us: it destroys its controls first
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = TAlign::alNone;
    bool FVisible = true;
    TPopupMenu* FPopupMenu = nullptr; // cleared by the removal notification
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    // Destroys the child controls (last first) before anything else of the owner goes.
    ~TWinControl() override;

    // Non-windowed child controls come first, then the windowed ones, each in the
    // order they were parented.
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    TControl* Controls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);

    // The window handle, made on first demand.
    Win::HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    std::u16string GetText() const override;
    void SetText(std::u16string_view Value) override;

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientSize(int AWidth, int AHeight) { SetBounds(Left(), Top(), AWidth, AHeight); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Lays out the aligned child controls in the client area.
    void AlignControls();

protected:
    void DestroyHandle();

private:
    std::vector<TControl*> FControls;    // owned by their owners, listed here while parented
    std::vector<TControl*> FWinControls; // likewise
    Win::HWND FHandle = nullptr;
};

class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
};

class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

} // namespace Vcl

#pragma GCC visibility pop
