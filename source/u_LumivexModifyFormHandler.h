#pragma once
// The plug-in's presence in one Evaluate/Modify dialog: a "Modifiers" drop-down tool
// button whose commands append a display modifier to the expression, and the
// post-processing of results whose expression ends in ",U" or ",T".

#include "u_LumivexEventHooking.h"

#include <Rtl/Classes.h>
#include <Vcl/ActnList.h>
#include <Vcl/ComCtrls.h>
#include <Vcl/ExtCtrls.h>
#include <Vcl/Forms.h>
#include <Vcl/Menus.h>

#include <string>

namespace Lumivex {

// The expression with the modifier letter appended: to the modifier group it ends
// in (a comma, then only ASCII letters and digits), or after a new comma.
std::u16string AppendModifierText(std::u16string_view Expression, char Letter);

class TDebugVisualizerModifyFormHandler : public Rtl::TComponent {
public:
    // Attaches to the dialog, its owner, with which it dies. A construction that
    // fails leaves the dialog exactly as it was, and the error goes on.
    explicit TDebugVisualizerModifyFormHandler(Rtl::TComponent* AOwner);
    // Takes out what the constructor added: the hook, the button, menu and timer.
    ~TDebugVisualizerModifyFormHandler() override;

    void ModifierButtonClick(Rtl::TObject* Sender);
    void AppendModifier(char Letter);
    void EvalActionExecute(Rtl::TObject* Sender);
    void TimerExecuteUnquote(Rtl::TObject* Sender);
    void TimerExecuteDateTime(Rtl::TObject* Sender);

    void MenuItemCharacterClick(Rtl::TObject*) { AppendModifier('C'); }
    void MenuItemStringClick(Rtl::TObject*) { AppendModifier('S'); }
    void MenuItemDecimalClick(Rtl::TObject*) { AppendModifier('D'); }
    void MenuItemHexadecimalClick(Rtl::TObject*) { AppendModifier('X'); }
    void MenuItemFloatClick(Rtl::TObject*) { AppendModifier('F'); }
    void MenuItemDumpClick(Rtl::TObject*) { AppendModifier('M'); }
    void MenuItemUnquoteClick(Rtl::TObject*) { AppendModifier('U'); }
    void MenuItemDateTimeClick(Rtl::TObject*) { AppendModifier('T'); }

private:
    void Attach();
    void Detach();
    template <auto Convert> void RewriteResult();

    // All of these are owned by the dialog form; each clears itself when its
    // component goes before we do.
    Rtl::TComponentRef<Vcl::TWinControl> FResultLine;
    Rtl::TComponentRef<Vcl::TWinControl> FExpression;
    Rtl::TComponentRef<Vcl::TAction> FEvalAction;
    Rtl::TComponentRef<Vcl::TTimer> FTimer;
    Rtl::TComponentRef<Vcl::TToolButton> FToolButton;
    Vcl::TForm* FDialogForm = nullptr; // our owner
    Rtl::TComponentRef<Vcl::TPopupMenu> FPopupMenu;
    // Ours: taken out of the action's event when we go, or deleted with the action.
    THookLinkHandle<TNotifyEventHook, TPublishedEventAccessor<Rtl::TNotifyEvent>> FEvalHook;
};

} // namespace Lumivex
