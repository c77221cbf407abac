/*
 * Walks the screen's forms, a form's controls, menus and tool bars to find objects by what their
 * captions say. Form lookups start from ForeignForms, which filters out the IDE's own windows;
 * menu and button lookups share StripAccessKeys for their second try. Results are pointers to
 * objects that the host holds, found afresh on each call, and null stands for nothing found.
 */
#include "IdeLookup.h"

namespace IdeLookup {

namespace {

// Ide may be null, which leaves only the test by class name; Form is dereferenced at once and must
// not be.
bool IsIdeWindow(const Ide::TEmulatedIde* Ide, const Vcl::TCustomForm* Form) {
    // An IDE's windows by class as well, for those of an IDE that is shutting down.
    if (Form->ClassNameIs("TWatchWindow") || Form->ClassNameIs("TEvalDialog"))
        return true;
    return Ide != nullptr && (Form == Ide->WatchWindow() || Form == Ide->EvalDialog());
}

} // namespace

std::vector<Vcl::TCustomForm*> ForeignForms(const Ide::TEmulatedIde* Ide) {
    std::vector<Vcl::TCustomForm*> R;
    for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
        if (auto* Form = Vcl::Screen->Forms(I); !IsIdeWindow(Ide, Form))
            R.push_back(Form);
    return R;
}

Vcl::TCustomForm* FindForeignForm(const Ide::TEmulatedIde* Ide, std::u16string_view Caption) {
    Vcl::TCustomForm* Found = nullptr;
    // The loop runs on after a match, so that of two forms with the same caption the later one
    // wins.
    for (auto* Form : ForeignForms(Ide))
        if (Form->Caption() == Caption)
            Found = Form;
    return Found;
}

Vcl::TMemo* MemoOf(const Vcl::TCustomForm* Form) {
    for (int I = 0; I < Form->ControlCount(); ++I)
        if (auto* Memo = dynamic_cast<Vcl::TMemo*>(Form->Controls(I)))
            return Memo;
    return nullptr;
}

std::u16string StripAccessKeys(std::u16string_view Caption) {
    std::u16string R;
    // The increment inside the condition steps over the mark, so the character after it is copied
    // unseen: "A&&B" gives "A&B", "&Value" gives "Value", and a lone "&" at the end is dropped.
    for (std::size_t I = 0; I < Caption.size(); ++I) {
        // "&&" stands for one ampersand.
        if (Caption[I] == u'&' && ++I >= Caption.size())
            break;
        R += Caption[I];
    }
    return R;
}

Vcl::TMenuItem* FindItem(const Vcl::TMenuItem* Parent, std::u16string_view Caption) {
    if (Parent == nullptr)
        return nullptr;
    for (int I = 0; I < Parent->Count(); ++I)
        if (Parent->Items(I)->Caption() == Caption)
            return Parent->Items(I);
    // A second pass, so that an exact caption wins wherever it stands: with "&Run" before "Run",
    // looking for "Run" returns the latter.
    for (int I = 0; I < Parent->Count(); ++I)
        if (StripAccessKeys(Parent->Items(I)->Caption()) == Caption)
            return Parent->Items(I);
    return nullptr;
}

std::vector<std::u16string> Captions(const Vcl::TMenuItem* Parent) {
    std::vector<std::u16string> R;
    // The null test sits in the loop condition, so a null Parent gives an empty list.
    for (int I = 0; Parent != nullptr && I < Parent->Count(); ++I)
        R.push_back(Parent->Items(I)->Caption());
    return R;
}

std::vector<std::u16string> Captions(const Vcl::TToolBar* ToolBar) {
    std::vector<std::u16string> R;
    for (int I = 0; ToolBar != nullptr && I < ToolBar->ButtonCount(); ++I)
        R.push_back(ToolBar->Buttons(I)->Caption());
    return R;
}

Vcl::TToolButton* FindToolButton(const Vcl::TToolBar* ToolBar, std::u16string_view Caption) {
    for (int I = 0; ToolBar != nullptr && I < ToolBar->ButtonCount(); ++I)
        if (ToolBar->Buttons(I)->Caption() == Caption)
            return ToolBar->Buttons(I);
    for (int I = 0; ToolBar != nullptr && I < ToolBar->ButtonCount(); ++I)
        if (StripAccessKeys(ToolBar->Buttons(I)->Caption()) == Caption)
            return ToolBar->Buttons(I);
    return nullptr;
}

Vcl::TToolButton* ModifiersButton(const Ide::TEmulatedIde* Ide) {
    if (Ide == nullptr || Ide->EvalDialog() == nullptr)
        return nullptr;
    // A null tool bar is fine here, as FindToolButton then finds nothing.
    auto* Button = FindToolButton(Ide->EvalDialog()->ToolBar(), u"Modifiers");
    return Button != nullptr && Button->DropdownMenu() != nullptr ? Button : nullptr;
}

Vcl::TPopupMenu* ModifiersMenu(const Ide::TEmulatedIde* Ide) {
    auto* Button = ModifiersButton(Ide);
    // ModifiersButton returns only a button that has a menu, so null here means that the dialog,
    // the button or its menu is absent.
    return Button != nullptr ? Button->DropdownMenu() : nullptr;
}

} // namespace IdeLookup
