#pragma once
// Finding what a user sees in the emulated IDE through the host's own objects only:
// the plug-in's windows and controls are whatever the screen and the menus hold.

#include <Ide/EmulatedIde.h>

#include <string>
#include <string_view>
#include <vector>

namespace IdeLookup {

// The screen's forms that are not the IDE's own windows (watch list, Evaluate/Modify),
// in the order they were created: the plug-in's multiline windows.
std::vector<Vcl::TCustomForm*> ForeignForms(const Ide::TEmulatedIde* Ide);
// The last created of them with that caption, or null.
Vcl::TCustomForm* FindForeignForm(const Ide::TEmulatedIde* Ide, std::u16string_view Caption);
// The form's first direct child control that is a memo, or null.
Vcl::TMemo* MemoOf(const Vcl::TCustomForm* Form);

// The caption without its access-key marks: "Copy Watch &Value" reads "Copy Watch Value".
std::u16string StripAccessKeys(std::u16string_view Caption);
// An item of Parent captioned exactly so, else one whose caption reads so without its
// access-key marks; null when there is none.
Vcl::TMenuItem* FindItem(const Vcl::TMenuItem* Parent, std::u16string_view Caption);
std::vector<std::u16string> Captions(const Vcl::TMenuItem* Parent);

// Tool bar buttons, left to right.
std::vector<std::u16string> Captions(const Vcl::TToolBar* ToolBar);
// Found by caption as FindItem finds an item.
Vcl::TToolButton* FindToolButton(const Vcl::TToolBar* ToolBar, std::u16string_view Caption);
// The dialog's "Modifiers" button when it has a drop-down menu, or null.
Vcl::TToolButton* ModifiersButton(const Ide::TEmulatedIde* Ide);
// That button's drop-down menu, or null.
Vcl::TPopupMenu* ModifiersMenu(const Ide::TEmulatedIde* Ide);

} // namespace IdeLookup
