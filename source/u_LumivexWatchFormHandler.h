#pragma once
// The plug-in's presence in the IDE's watch list window: two commands after the
// IDE's "Copy Watch &Value" that give the focused row a visualizer, applied every
// time the watch tree asks for the row's value text.

#include "u_LumivexEventHooking.h"
#include "u_LumivexHandler.h"

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Vcl/Controls.h>
#include <Vcl/Forms.h>
#include <Vcl/Menus.h>

#include <memory>
#include <optional>
#include <string>

namespace Lumivex {

class TDebugVisualizerWatchFormHandler : public Rtl::TComponent {
public:
    // Attaches to the watch list form, its owner, with which it dies. Raises
    // EInvalidCast when the owner is no form.
    explicit TDebugVisualizerWatchFormHandler(Rtl::TComponent* AOwner);
    // Detaches: the tree's hooks, then the menu items, then the visualizers.
    ~TDebugVisualizerWatchFormHandler() override;

    void OnGetTextHook(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                       TVSTTextType TextType, std::u16string& CellText);
    void FocusChanging(Vcl::TCustomControl* Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                       TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed);
    void mi_ShowAsDateTimeClick(Rtl::TObject* Sender);
    void mi_ShowMultilineStringClick(Rtl::TObject* Sender);

    // Fired by the destructor, with the handler as sender.
    Rtl::TNotifyEvent OnDestroy;

private:
    void InstallTreeViewHooks();
    void UninstallTreeViewHooks();
    void RemoveMenuItems();
    // The focused row's expression, for the caption of a new multiline window.
    std::u16string FocusedExpression();
    void InvalidateTree();

    // Ours, except when detaching has to leave it disabled in a chain that a
    // foreign handler holds; deleted without a walk when the tree is gone.
    THookLinkHandle<TVSTGetTextEventHook, TPublishedEventAccessor<TVSTGetTextEvent>> FGetTextHook;
    std::unique_ptr<TVisualizerHandlerList> FVisualizers;
    Vcl::TForm* FWatchForm = nullptr; // our owner
    // The IDE's; each clears itself when its component goes first.
    Rtl::TComponentRef<Vcl::TControl> FWatchTree;
    PVirtualNode FFocusedNode = nullptr; // a key only, never read through
    // The focused row's expression as the tree last drew it, once it has since the
    // focus came; until then the tree's get-text chain is asked for it.
    std::optional<std::u16string> FFocusedExpression;
    Rtl::TComponentRef<Vcl::TMenuItem> FCopyWatchValueItem;
    // Ours, made without an owner. While they sit in the IDE's menu, a dying parent
    // item frees them; then they clear themselves.
    Rtl::TComponentRef<Vcl::TMenuItem> mi_ShowMultilineString;
    Rtl::TComponentRef<Vcl::TMenuItem> mi_ShowAsDateTime;
};

} // namespace Lumivex
