#include "u_LumivexWatchFormHandler.h"

#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

#include <utility>

namespace Lumivex {

using THandler = TDebugVisualizerWatchFormHandler;
using VirtualTrees::TVTFocusChangingEvent;

namespace {

Vcl::TMenuItem* NewCommand(std::u16string_view Caption, const Rtl::TNotifyEvent& OnClick) {
    auto* Item = new Vcl::TMenuItem(nullptr);
    Item->OnClick = OnClick;
    Item->SetCaption(Caption);
    return Item;
}

// Out of line, so that the get-text hook's other paths need no stack frame.
[[gnu::noinline]] void KeepText(std::optional<std::u16string>& Field, const std::u16string& Text) {
    Field = Text;
}

} // namespace

THandler::TDebugVisualizerWatchFormHandler(Rtl::TComponent* AOwner)
    : TComponent(AOwner), FVisualizers(std::make_unique<TVisualizerHandlerList>()) {
    FWatchForm = Rtl::As<Vcl::TForm>(AOwner);
    mi_ShowMultilineString =
        NewCommand(u"Show Multiline String",
                   Rtl::TNotifyEvent::Bind<&THandler::mi_ShowMultilineStringClick>(this));
    mi_ShowAsDateTime = NewCommand(
        u"Show as TDateTime", Rtl::TNotifyEvent::Bind<&THandler::mi_ShowAsDateTimeClick>(this));

    // Among the form's own child controls only, in their order.
    for (int I = 0; I < FWatchForm->ControlCount(); ++I) {
        Vcl::TControl* C = FWatchForm->Controls(I);
        if (C->ClassNameIs("TVirtualStringTree") && Rtl::SameText(C->Name(), u"WatchTree")) {
            FWatchTree = C;
            InstallTreeViewHooks();
            break;
        }
    }

    // A form without a pop-up menu gets no commands; everything else attaches.
    Vcl::TPopupMenu* Menu = FWatchForm->PopupMenu();
    if (Menu == nullptr)
        return;
    Vcl::TMenuItem* Items = Menu->Items();
    for (int I = 0; I < Items->Count(); ++I) {
        if (Rtl::SameText(Items->Items(I)->Caption(), u"Copy Watch &Value")) {
            FCopyWatchValueItem = Items->Items(I);
            Items->Insert(I + 1, mi_ShowMultilineString);
            Items->Insert(I + 1, mi_ShowAsDateTime);
            break;
        }
    }
}

THandler::~TDebugVisualizerWatchFormHandler() {
    UninstallTreeViewHooks();
    RemoveMenuItems();
    FVisualizers.reset(); // every multiline window closes with its visualizer
    if (OnDestroy.IsAssigned())
        OnDestroy(this);
}

void THandler::InstallTreeViewHooks() {
    // What is done before an error stays done; the rest is skipped.
    try {
        FGetTextHook.Install(TreeGetTextEvent(FWatchTree),
                             TVSTGetTextEvent::Bind<&THandler::OnGetTextHook>(this));
        // Set outright, not chained: the tree's focus events are ours while we are here.
        Rtl::SetEventProp(FWatchTree, "OnFocusChanging",
                          TVTFocusChangingEvent::Bind<&THandler::FocusChanging>(this));
    } catch (const Rtl::Exception&) {
    }
}

void THandler::UninstallTreeViewHooks() {
    if (FWatchTree != nullptr) {
        try {
            Rtl::SetEventProp(FWatchTree.Get(), "OnFocusChanging", TVTFocusChangingEvent());
        } catch (const Rtl::Exception&) {
        }
    }
    // Walks the chain, or deletes the link when the tree went with it.
    FGetTextHook.Reset();
    FWatchTree = nullptr;
}

void THandler::RemoveMenuItems() {
    try {
        if (FCopyWatchValueItem != nullptr && FCopyWatchValueItem->Parent() != nullptr) {
            Vcl::TMenuItem* Parent = FCopyWatchValueItem->Parent();
            for (Vcl::TMenuItem* Item : {mi_ShowMultilineString.Get(), mi_ShowAsDateTime.Get()})
                if (Item != nullptr && Parent->IndexOf(Item) >= 0)
                    Parent->Remove(Item);
        }
    } catch (const Rtl::Exception&) {
    }
    FCopyWatchValueItem = nullptr;
    // Freeing an item takes it out of any menu it still sits in; each reference
    // clears itself on the way.
    for (Vcl::TMenuItem* Item : {mi_ShowMultilineString.Get(), mi_ShowAsDateTime.Get()})
        if (Item != nullptr)
            Item->Free();
}

void THandler::OnGetTextHook(Vcl::TCustomControl*, PVirtualNode Node, TColumnIndex Column,
                             TVSTTextType, std::u16string& CellText) {
    // Every cell that the tree draws comes here: a value cell without a visualizer
    // is the path that must stay short.
    if (Column == 1) {
        TVisualizerHandler* Visualizer = nullptr;
        if (FVisualizers->TryGetHandler(Node, Visualizer))
            Visualizer->ConvertValue(CellText);
    } else if (Column == 0 && Node == FFocusedNode && Node != nullptr) {
        KeepText(FFocusedExpression, CellText);
    }
}

void THandler::FocusChanging(Vcl::TCustomControl*, PVirtualNode, PVirtualNode NewNode, TColumnIndex,
                             TColumnIndex, bool&) {
    if (NewNode == nullptr)
        return;
    FFocusedNode = NewNode;
    FFocusedExpression.reset();
    if (mi_ShowAsDateTime != nullptr)
        mi_ShowAsDateTime->SetChecked(false);
    if (mi_ShowMultilineString != nullptr)
        mi_ShowMultilineString->SetChecked(false);
    TVisualizerHandler* Visualizer = nullptr;
    if (FVisualizers->TryGetHandler(NewNode, Visualizer))
        Visualizer->CheckMenuIfActive();
}

void THandler::mi_ShowAsDateTimeClick(Rtl::TObject*) {
    if (FFocusedNode == nullptr || mi_ShowAsDateTime == nullptr)
        return;
    FVisualizers->Delete(FFocusedNode);
    // The check mark as the last focus change set it decides: set, the row is left
    // without a visualizer; clear, it gets a new one.
    if (!mi_ShowAsDateTime->Checked())
        FVisualizers->Add(std::make_unique<TGetAsDateTimeHandler>(FFocusedNode, mi_ShowAsDateTime));
    InvalidateTree();
}

void THandler::mi_ShowMultilineStringClick(Rtl::TObject*) {
    if (FFocusedNode == nullptr || mi_ShowMultilineString == nullptr)
        return;
    FVisualizers->Delete(FFocusedNode);
    FVisualizers->Add(std::make_unique<TShowMultlineHandler>(FFocusedNode, mi_ShowMultilineString,
                                                             FocusedExpression()));
    InvalidateTree();
}

std::u16string THandler::FocusedExpression() {
    // As the tree last drew the focused row: a row deleted since is then never handed
    // back to the IDE's handler, which would read through it.
    if (FFocusedExpression)
        return *FFocusedExpression;
    std::u16string Text;
    if (FWatchTree == nullptr)
        return Text;
    try {
        auto GetText = TreeGetTextEvent(FWatchTree).GetEvent();
        if (GetText.IsSet())
            GetText(static_cast<Vcl::TCustomControl*>(FWatchTree.Get()), FFocusedNode, 0,
                    TVSTTextType::ttNormal, Text);
    } catch (const Rtl::Exception&) {
    }
    return Text;
}

void THandler::InvalidateTree() {
    if (FWatchTree != nullptr)
        FWatchTree->Invalidate();
}

} // namespace Lumivex
