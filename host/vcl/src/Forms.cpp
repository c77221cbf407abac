/*
 * Keeps the forms in Z order and tracks which one is active. A form joins the screen's list when
 * constructed and leaves it when destroyed. Showing, focusing, hiding and destroying all change
 * activation through TScreen::SetActiveCustomForm, which moves the new form to the front of the
 * list and then raises OnActiveFormChange. Closing asks OnClose what to do, and a release is put
 * off to the message loop.
 */
#include <Vcl/Forms.h>

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

#include <algorithm>
#include <array>

namespace Vcl {

namespace {
// The screen outlives the application, whose forms list themselves on it.
TScreen TheScreen;
TApplication TheApplication;
} // namespace

TScreen* Screen = &TheScreen;
TApplication* Application = &TheApplication;

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    TheScreen.AddForm(this);
}

TCustomForm::~TCustomForm() {
    // Marked first, so that whoever hears of the active form changing sees it dying.
    Destroying();
    // A Free posted by Release may still be queued under this form's address; left there, it would
    // run on a destroyed object.
    Win::RemovePendingMessages(this);
    TheScreen.RemoveForm(this);
}

void TCustomForm::BeforeDestruction() {
    TWinControl::BeforeDestruction();
    Hide();
}

const Rtl::TEventPropInfo* TCustomForm::FindPublishedEvent(std::string_view Name) const {
    static const std::array Table = {
        Rtl::PublishEvent<TCustomForm, &TCustomForm::OnClose>("OnClose")};
    if (auto* P = Rtl::FindEventProp(Table, Name))
        return P;
    return TWinControl::FindPublishedEvent(Name);
}

void TCustomForm::SetVisible(bool Value) {
    // Read before the inherited call, which may change what Visible() returns. Only a change from
    // hidden to visible activates; showing a visible form again leaves the Z order alone.
    bool Showing = Value && !Visible();
    TWinControl::SetVisible(Value);
    // Showing a top-level window activates it, as Show does.
    if (Showing && !IsDestroying())
        TheScreen.SetActiveCustomForm(this);
    if (!Value && TheScreen.FActiveCustomForm == this)
        TheScreen.ActivateNext(this);
}

void TCustomForm::Show() {
    SetVisible(true);
    SetFocus();
}

void TCustomForm::SetFocus() {
    if (Active())
        return;
    if (!Visible())
        throw Rtl::EInvalidOperation(u"Cannot focus a disabled or invisible window");
    TheScreen.SetActiveCustomForm(this);
}

bool TCustomForm::Active() const {
    return TheScreen.FActiveCustomForm == this;
}

void TCustomForm::Close() {
    // Without a handler the form is hidden, not freed.
    TCloseAction Action = TCloseAction::caHide;
    if (OnClose.IsAssigned())
        OnClose(this, Action);
    switch (Action) {
    case TCloseAction::caNone:
    case TCloseAction::caMinimize:
        break;
    case TCloseAction::caHide:
        Hide();
        break;
    case TCloseAction::caFree:
        Release();
        break;
    }
}

// Close can be running inside one of the form's own handlers, so the form must outlive the call.
// The form is the message key, so a second Release before the loop runs adds nothing.
void TCustomForm::Release() {
    // Freed, not deleted: BeforeDestruction marks it dying before its first destructor.
    Win::PostMessageW(this, [this] { Free(); });
}

void TCustomForm::SetPopupParent(TCustomForm* Value) {
    FPopupParent = Value;
    // Has Value report its destruction to this form, where Notification deals with FPopupParent.
    if (Value != nullptr)
        Value->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent != nullptr)
        Rtl::ForgetRemoved(AComponent, FPopupParent);
}

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount())
        Rtl::RaiseListIndexError(Index);
    return FForms[static_cast<std::size_t>(Index)];
}

TForm* TScreen::ActiveForm() const {
    return dynamic_cast<TForm*>(FActiveCustomForm);
}

void TScreen::AddForm(TCustomForm* Form) {
    FForms.push_back(Form);
}

// Taken off the list before a successor is chosen, so the pointer to the active form does not
// outlast the form.
void TScreen::RemoveForm(TCustomForm* Form) {
    std::erase(FForms, Form);
    if (FActiveCustomForm == Form)
        ActivateNext(Form);
}

// Picks the frontmost visible form, or none. With A, B, C listed, A leaving and B hidden, C is
// activated and the list becomes C, A, B.
void TScreen::ActivateNext(TCustomForm* Leaving) {
    for (TCustomForm* F : FForms)
        if (F != Leaving && F->Visible() && !F->IsDestroying()) {
            SetActiveCustomForm(F);
            // Must leave the loop here: the activation has just reordered the list being walked.
            return;
        }
    SetActiveCustomForm(nullptr);
}

void TScreen::SetActiveCustomForm(TCustomForm* Form) {
    if (FActiveCustomForm == Form)
        return;
    if (Form != nullptr) {
        // An activated window comes to the top of the Z order.
        std::erase(FForms, Form);
        FForms.insert(FForms.begin(), Form);
    }
    // Set before the event, so that a handler already sees the new active form and order.
    FActiveCustomForm = Form;
    if (OnActiveFormChange.IsAssigned())
        OnActiveFormChange(this);
}

void TApplication::ProcessMessages() {
    Win::ProcessMessages();
}

bool TApplication::ExecuteAction(TAction* Action) {
    return OfferAction(OnActionExecute, Action);
}

bool TApplication::UpdateAction(TAction* Action) {
    return OfferAction(OnActionUpdate, Action);
}

} // namespace Vcl
