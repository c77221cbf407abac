#include "u_LumivexModifyFormHandler.h"
#include "u_LumivexHandler.h"

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>
#include <Win/Windows.h>

#include <utility>

namespace Lumivex {

namespace {

using Rtl::TNotifyEvent;
using THandler = TDebugVisualizerModifyFormHandler;

struct TModifierCommand {
    const char16_t* Caption;
    TNotifyEvent (*Bind)(THandler*);
};

template <auto Member> TNotifyEvent BindTo(THandler* Self) {
    return TNotifyEvent::Bind<Member>(Self);
}

constexpr TModifierCommand ModifierCommands[] = {
    {u"&Character", &BindTo<&THandler::MenuItemCharacterClick>},
    {u"&String", &BindTo<&THandler::MenuItemStringClick>},
    {u"&Decimal", &BindTo<&THandler::MenuItemDecimalClick>},
    {u"He&xadecimal", &BindTo<&THandler::MenuItemHexadecimalClick>},
    {u"&Floating Point (add significant digits 2 to 18)", &BindTo<&THandler::MenuItemFloatClick>},
    {u"Du&mp", &BindTo<&THandler::MenuItemDumpClick>},
    {u"&Unquote", &BindTo<&THandler::MenuItemUnquoteClick>},
    {u"Date &Time", &BindTo<&THandler::MenuItemDateTimeClick>},
};

// The window text of a control, read through its window as the platform's calls give it.
std::u16string ReadWindowText(Vcl::TWinControl* Control) {
    Win::HWND Handle = Control->Handle();
    int Length = Win::GetWindowTextLengthW(Handle);
    if (Length <= 0)
        return {};
    std::u16string Text(static_cast<std::size_t>(Length) + 1, u'\0');
    int Copied = Win::GetWindowTextW(Handle, Text.data(), Length + 1);
    // The length call may promise more than the copy delivers; nothing copied reads
    // as no text rather than as a buffer of zeros.
    if (Copied <= 0)
        return {};
    Text.resize(static_cast<std::size_t>(Copied));
    return Text;
}

void WriteWindowText(Vcl::TWinControl* Control, const std::u16string& Text) {
    Win::SetWindowTextW(Control->Handle(), Text.c_str());
}

bool IsModifierChar(char16_t C) {
    return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// The evaluate action's execute event, written through the action's own setter.
Lumivex::TPublishedEventAccessor<TNotifyEvent> ExecuteEvent(Vcl::TAction* Action) {
    return Lumivex::TPublishedEventAccessor<TNotifyEvent>(Action, "OnExecute");
}

} // namespace

THandler::TDebugVisualizerModifyFormHandler(Rtl::TComponent* AOwner) : TComponent(AOwner) {
    try {
        Attach();
    } catch (...) {
        // Whatever was added goes again, so nothing is left that calls a handler that
        // never came to be.
        Detach();
        throw;
    }
}

THandler::~TDebugVisualizerModifyFormHandler() {
    Detach();
}

void THandler::Attach() {
    FDialogForm = Rtl::As<Vcl::TForm>(Owner());
    if (FDialogForm->FindComponent(u"Lumivex_ToolButtonTest") != nullptr)
        return;
    FResultLine = Rtl::As<Vcl::TWinControl>(FDialogForm->FindComponent(u"ResultLine"));
    if (FResultLine == nullptr)
        return;
    FExpression = Rtl::As<Vcl::TWinControl>(FDialogForm->FindComponent(u"Expression"));
    if (FExpression == nullptr)
        return;

    FTimer = new Vcl::TTimer(FDialogForm);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(100);

    // Without the action the menu still edits expressions; only post-processing is lost.
    FEvalAction = Rtl::As<Vcl::TAction>(FDialogForm->FindComponent(u"EvalAction"));
    if (FEvalAction != nullptr)
        FEvalHook.Install(ExecuteEvent(FEvalAction),
                          TNotifyEvent::Bind<&THandler::EvalActionExecute>(this));

    auto* ToolBar = Rtl::As<Vcl::TToolBar>(FDialogForm->FindComponent(u"ToolBar1"));
    if (ToolBar == nullptr)
        return;

    FPopupMenu = new Vcl::TPopupMenu(FDialogForm);
    for (const auto& Command : ModifierCommands) {
        auto* Item = new Vcl::TMenuItem(FPopupMenu); // owned by the pop-up menu
        Item->SetCaption(Command.Caption);
        Item->OnClick = Command.Bind(this);
        FPopupMenu->Items()->Add(Item);
    }

    FToolButton = new Vcl::TToolButton(FDialogForm);
    FToolButton->SetName(u"Lumivex_ToolButtonTest");
    FToolButton->SetParent(ToolBar);
    FToolButton->SetCaption(u"Modifiers");
    // Right of everything on the bar: the bar lines it up after its own buttons.
    FToolButton->SetLeft(FDialogForm->Width());
    FToolButton->OnClick = TNotifyEvent::Bind<&THandler::ModifierButtonClick>(this);
    FToolButton->SetDropdownMenu(FPopupMenu);
    FToolButton->SetEnableDropdown(true);
    FToolButton->SetStyle(Vcl::TToolButtonStyle::tbsDropDown);
}

void THandler::Detach() {
    FEvalHook.Reset();
    // Each of these may already be gone with the dialog; then its reference is clear.
    for (Rtl::TComponent* C : {static_cast<Rtl::TComponent*>(FToolButton.Get()),
                               static_cast<Rtl::TComponent*>(FPopupMenu.Get()),
                               static_cast<Rtl::TComponent*>(FTimer.Get())})
        if (C != nullptr)
            C->Free();
    FResultLine = nullptr;
    FExpression = nullptr;
    FEvalAction = nullptr;
}

void THandler::ModifierButtonClick(Rtl::TObject*) {
    if (FToolButton == nullptr || FToolButton->DropdownMenu() == nullptr)
        return;
    // The button's bottom-left corner, where the drop-down arrow opens the menu too.
    Vcl::TPoint P = FToolButton->ClientToScreen({0, FToolButton->Height()});
    FToolButton->DropdownMenu()->Popup(P.X, P.Y);
}

std::u16string AppendModifierText(std::u16string_view Expression, char Letter) {
    std::u16string Text(Expression);
    std::size_t I = Text.size();
    while (I > 0 && IsModifierChar(Text[I - 1]))
        --I;
    // A comma ends an existing modifier group: the letter joins it.
    if (I == 0 || Text[I - 1] != u',')
        Text += u',';
    Text += static_cast<char16_t>(static_cast<unsigned char>(Letter));
    return Text;
}

void THandler::AppendModifier(char Letter) {
    if (FExpression == nullptr)
        return;
    WriteWindowText(FExpression, AppendModifierText(ReadWindowText(FExpression), Letter));
}

void THandler::EvalActionExecute(Rtl::TObject*) {
    if (FExpression == nullptr || FResultLine == nullptr || FTimer == nullptr)
        return;
    std::u16string Text = ReadWindowText(FExpression);
    if (Text.size() < 2)
        return;
    std::u16string_view Suffix = std::u16string_view(Text).substr(Text.size() - 2);
    // Arming an armed timer replaces its handler and starts the 100 ms over.
    if (Rtl::SameText(Suffix, u",U")) {
        FTimer->SetOnTimer(TNotifyEvent::Bind<&THandler::TimerExecuteUnquote>(this));
        FTimer->SetEnabled(true);
    } else if (Rtl::SameText(Suffix, u",T")) {
        FTimer->SetOnTimer(TNotifyEvent::Bind<&THandler::TimerExecuteDateTime>(this));
        FTimer->SetEnabled(true);
    }
}

template <auto Convert> void THandler::RewriteResult() {
    if (FTimer != nullptr)
        FTimer->SetEnabled(false);
    if (FResultLine == nullptr)
        return;
    // Written back every time, also when the conversion changed nothing.
    WriteWindowText(FResultLine, Convert(ReadWindowText(FResultLine)));
}

void THandler::TimerExecuteUnquote(Rtl::TObject*) {
    RewriteResult<&UnquoteDebuggerString>();
}

void THandler::TimerExecuteDateTime(Rtl::TObject*) {
    RewriteResult<&DebuggerStringToDateTime>();
}

} // namespace Lumivex
