#include "Render.h"
#include "IdeLookup.h"
#include "Scenario.h"

#include <algorithm>

namespace Scenario {

namespace {

using Lines = std::vector<std::string>;

// Columns on a terminal: one per code point, which serves the texts the IDE shows.
std::size_t Width(const std::string& S) {
    return static_cast<std::size_t>(
        std::count_if(S.begin(), S.end(), [](char C) { return (C & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& S, std::size_t W) {
    std::size_t N = Width(S);
    return N >= W ? S : S + std::string(W - N, ' ');
}

std::string Repeat(const char* Piece, std::size_t N) {
    std::string R;
    for (std::size_t I = 0; I < N; ++I)
        R += Piece;
    return R;
}

std::string Box(const std::string& Title, const Lines& Body) {
    std::string Head = " " + Title + " ";
    std::size_t Inner = Width(Head) + 2;
    for (const auto& L : Body)
        Inner = std::max(Inner, Width(L) + 2);
    std::string R = "┌─" + Head + Repeat("─", Inner - Width(Head) - 1) + "┐\n";
    for (const auto& L : Body)
        R += "│ " + Pad(L, Inner - 2) + " │\n";
    return R + "└" + Repeat("─", Inner) + "┘\n";
}

std::string FormTitle(const Vcl::TCustomForm& Form) {
    std::string T = Escape(Form.Caption());
    if (Form.Active())
        T += " · active";
    else if (!Form.Visible())
        T += " · hidden";
    return T;
}

void MenuLines(const Vcl::TMenuItem* Parent, const std::string& Indent, Lines& Out) {
    for (int I = 0; I < Parent->Count(); ++I) {
        const auto* Item = Parent->Items(I);
        std::string L = Indent + (Item->Checked() ? "✓ " : "  ") + Escape(Item->Caption());
        if (!Item->Enabled())
            L += "  (disabled)";
        if (Item->Count() > 0)
            L += " ▸";
        Out.push_back(L);
        MenuLines(Item, Indent + "    ", Out);
    }
}

Lines MemoLines(const Vcl::TMemo& Memo) {
    Lines R;
    for (int I = 0; I < Memo.Lines().Count(); ++I)
        R.push_back(Escape(Memo.Lines().Get(I)));
    return R;
}

std::string WatchesBox(const Ide::TWatchWindow& Window) {
    auto* Tree = Window.WatchTree();
    const auto& Painted = Tree->PaintedCells();
    std::vector<std::pair<std::string, std::string>> Rows;
    std::size_t W0 = Width("Expression");
    for (int R = 0; R < Tree->NodeCount(); ++R) {
        std::string Expr, Value = "(not painted yet)";
        if (static_cast<std::size_t>(R) < Painted.size()) {
            const auto& Cells = Painted[static_cast<std::size_t>(R)];
            Expr = Cells.size() > 0 ? Escape(Cells[0]) : "";
            Value = Cells.size() > 1 ? Escape(Cells[1]) : "";
        } else {
            Expr = Escape(Window.ExpressionOf(Tree->Nodes(R)));
        }
        W0 = std::max(W0, Width(Expr));
        Rows.emplace_back(Expr, Value);
    }
    std::size_t W1 = Width("Value");
    for (const auto& Row : Rows)
        W1 = std::max(W1, Width(Row.second));
    Lines Body = {"  " + Pad("Expression", W0) + " │ Value",
                  Repeat("─", W0 + 3) + "┼" + Repeat("─", W1 + 1)};
    for (int R = 0; R < Tree->NodeCount(); ++R) {
        bool Focused = Tree->Nodes(R) == Tree->FocusedNode();
        const auto& Row = Rows[static_cast<std::size_t>(R)];
        Body.push_back((Focused ? "▸ " : "  ") + Pad(Row.first, W0) + " │ " + Row.second);
    }
    if (Rows.empty())
        Body.push_back("  (no watches)");
    return Box(FormTitle(Window), Body);
}

std::string MenuBox(const std::string& Title, const Vcl::TMenuItem* Items) {
    Lines Body;
    MenuLines(Items, "", Body);
    if (Body.empty())
        Body.push_back("(no items)");
    return Box(Title, Body);
}

std::string EvalBox(const Ide::TEvalDialog& Dialog) {
    std::string Bar;
    auto* ToolBar = Dialog.ToolBar();
    for (int I = 0; I < ToolBar->ButtonCount(); ++I) {
        auto* Button = ToolBar->Buttons(I);
        std::string Caption = Escape(Button->Caption());
        bool DropDown = Button->Style() == Vcl::TToolButtonStyle::tbsDropDown;
        Bar += (I == 0 ? "[" : " [") + Caption + (DropDown ? " ▾]" : "]");
    }
    Lines Body = {Bar, "", "Expression: " + Escape(Dialog.Expression()->GetText()), "Result:"};
    Lines Result = MemoLines(*Dialog.ResultLine());
    for (const auto& L : Result)
        Body.push_back("  " + L);
    if (Result.empty())
        Body.back() += " (empty)";
    return Box(FormTitle(Dialog), Body);
}

std::string ForeignBox(const Vcl::TCustomForm& Form) {
    Lines Body;
    if (const auto* Memo = MemoOf(&Form)) {
        Body = MemoLines(*Memo);
        if (Body.empty())
            Body.push_back("(empty)");
    } else {
        Body.push_back("(no memo)");
    }
    std::string Title = FormTitle(Form);
    if (const auto* Parent = Form.PopupParent())
        Title += " · in front of " + Escape(Parent->Caption());
    return Box(Title, Body);
}

} // namespace

std::string RenderWatches(const Ide::TEmulatedIde& Ide) {
    if (Ide.WatchWindow() == nullptr)
        return "(the watch list window is closed)\n";
    return WatchesBox(*Ide.WatchWindow());
}

std::string RenderMenus(const Ide::TEmulatedIde& Ide) {
    std::string R;
    if (Ide.WatchWindow() == nullptr || Ide.WatchWindow()->PopupMenu() == nullptr)
        R = "(no watch list context menu)\n";
    else
        R = MenuBox(Escape(Ide.WatchWindow()->Caption()) + " context menu",
                    Ide.WatchWindow()->PopupMenu()->Items());
    if (const auto* Dialog = Ide.EvalDialog()) {
        const auto* ToolBar = Dialog->ToolBar();
        for (int I = 0; I < ToolBar->ButtonCount(); ++I)
            if (const auto* Menu = ToolBar->Buttons(I)->DropdownMenu())
                R += MenuBox(Escape(Dialog->Caption()) + " · " +
                                 Escape(ToolBar->Buttons(I)->Caption()) + " ▾",
                             Menu->Items());
    }
    return R;
}

std::string RenderEval(const Ide::TEmulatedIde& Ide) {
    if (Ide.EvalDialog() == nullptr)
        return "(no Evaluate/Modify dialog)\n";
    return EvalBox(*Ide.EvalDialog());
}

std::string RenderWindows(const Ide::TEmulatedIde& Ide) {
    int Count = Vcl::Screen->FormCount();
    auto* Active = Vcl::Screen->ActiveCustomForm();
    std::string R = "Screen: " + std::to_string(Count) + (Count == 1 ? " form" : " forms") +
                    ", active: " + (Active != nullptr ? Escape(Active->Caption()) : "none") + "\n";
    auto Foreign = ForeignForms(&Ide);
    for (int I = 0; I < Count; ++I) {
        auto* Form = Vcl::Screen->Forms(I);
        if (std::find(Foreign.begin(), Foreign.end(), Form) != Foreign.end())
            R += ForeignBox(*Form);
        else if (auto* Watches = dynamic_cast<const Ide::TWatchWindow*>(Form))
            R += WatchesBox(*Watches);
        else if (auto* Dialog = dynamic_cast<const Ide::TEvalDialog*>(Form))
            R += EvalBox(*Dialog);
    }
    return R;
}

} // namespace Scenario
