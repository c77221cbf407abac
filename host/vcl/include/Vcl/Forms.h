#pragma once
// Forms, the screen (form list, active form and its change event) and the
// application (the owner of the IDE's forms, and its message loop).

#include <Vcl/ActnList.h>
#include <Vcl/Controls.h>

#include <cstdint>
#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

struct TPublishedMethod;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = Rtl::TEvent<TObject*, TCloseAction&>;
} // namespace Vcl
template <> struct Rtl::TEventTypeName<Vcl::TCloseEvent> {
    static constexpr std::string_view Value = "TCloseEvent";
};
namespace Vcl {

enum class TBorderIcon : std::uint8_t {
    biSystemMenu = 1,
    biMinimize = 2,
    biMaximize = 4,
    biHelp = 8
};
using TBorderIcons = std::uint8_t; // a set of TBorderIcon
constexpr TBorderIcons BorderIconsOf(std::initializer_list<TBorderIcon> Icons) {
    TBorderIcons R = 0;
    for (auto I : Icons)
        R |= static_cast<TBorderIcons>(I);
    return R;
}

using TColor = std::int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);

enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t; // a set of TFontStyle
using TFontCharset = std::uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;

struct TFont {
    std::u16string Name = u"MS Sans Serif";
    int Height = -11;
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // Hides the form once it is marked, as the platform does: the next form is
    // activated, and the change announced, while this one is whole and still listed.
    void BeforeDestruction() override;
    const Rtl::TEventPropInfo* FindPublishedEvent(std::string_view Name) const override;

    void SetVisible(bool Value) override;
    // Shows the form and makes it the active form.
    void Show();
    void Hide() { SetVisible(false); }
    // The user (or code) closes the form: OnClose chooses what happens (hide by default).
    void Close();
    // Frees the form the next time the message loop runs.
    void Release();
    // Makes the form the screen's active form; raises EInvalidOperation for a hidden
    // form. (Making a hidden form visible activates it as well.)
    void SetFocus();
    bool Active() const;

    TCloseEvent OnClose;

    TCustomForm* PopupParent() const { return FPopupParent; }
    void SetPopupParent(TCustomForm* Value);

    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

    // The published method of that name (ASCII case ignored), or null: what a form
    // description binds events to (see FormReader.h). Form classes with methods override it.
    virtual const TPublishedMethod* FindPublishedMethod(std::string_view) const { return nullptr; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* FPopupParent = nullptr; // cleared by the removal notification
    TBorderIcons FBorderIcons = BorderIconsOf(
        {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize});
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FOldCreateOrder = true;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}

    // Every living form in Z order: the most recently activated first, then those
    // never active, in the order they were made. (Every form of this host is a TForm
    // or derives from one, so Forms and CustomForms are one list.)
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int Index) const;
    int CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(int Index) const { return Forms(Index); }

    // The active form of any form class, and the same when it is a TForm.
    TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
    TForm* ActiveForm() const;

    // Fired with the screen as sender whenever the active form changes.
    TNotifyEvent OnActiveFormChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActiveCustomForm(TCustomForm* Form);
    // The active form is hidden or dies: the window manager activates the next
    // visible form in Z order, or none.
    void ActivateNext(TCustomForm* Leaving);
    std::vector<TCustomForm*> FForms; // every form lists itself while it lives
    TCustomForm* FActiveCustomForm = nullptr;
};

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    // Handles what is pending at the current time; see Win::ProcessMessages.
    void ProcessMessages();

    // Every action's execution and update is offered here after its action list.
    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;
    // Whether OnActionExecute / OnActionUpdate handled the action.
    bool ExecuteAction(TAction* Action);
    bool UpdateAction(TAction* Action);
};

extern TScreen* Screen;
extern TApplication* Application;

} // namespace Vcl

#pragma GCC visibility pop
