#include "Render.h"
#include "IdeLookup.h"
#include "TextEscapes.h"
#include "TextWidth.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace LumivexIde {

namespace {

using IdeLookup::ForeignForms;
using IdeLookup::MemoOf;
using Scenario::Escape;

using Lines = std::vector<std::string>;

std::size_t Width(const std::string& S) {
    return TextWidth(S);
}

std::string Pad(const std::string& S, std::size_t W) {
    std::size_t N = Width(S);
    return N >= W ? S : S + std::string(W - N, ' ');
}

std::string Repeat(const char* Piece, std::size_t N) {
    std::string R;
    R.reserve(N * 3);
    for (std::size_t I = 0; I < N; ++I)
        R += Piece;
    return R;
}

// A horizontal rule from edge to edge, drawn before the body line Before, crossing
// the body's column separator at text column CrossAt.
struct TRule {
    std::size_t Before;
    std::size_t CrossAt;
};

std::string Box(const std::string& Title, const Lines& Body,
                std::optional<TRule> Rule = std::nullopt) {
    std::string Head = " " + Title + " ";
    std::size_t HeadWidth = Width(Head);
    std::size_t Inner = HeadWidth + 2;
    std::vector<std::size_t> Widths;
    Widths.reserve(Body.size());
    for (const auto& L : Body) {
        Widths.push_back(Width(L));
        Inner = std::max(Inner, Widths.back() + 2);
    }
    std::string R = "┌─" + Head + Repeat("─", Inner - HeadWidth - 1) + "┐\n";
    for (std::size_t I = 0; I < Body.size(); ++I) {
        if (Rule && Rule->Before == I)
            R += "├" + Repeat("─", Rule->CrossAt + 1) + "┼" +
                 Repeat("─", Inner - Rule->CrossAt - 2) + "┤\n";
        R += "│ " + Body[I] + std::string(Inner - 2 - Widths[I], ' ') + " │\n";
    }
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
    // One split of the text for all its lines.
    Lines R;
    for (const auto& Line : Memo.Lines().ToStringArray())
        R.push_back(Escape(Line));
    return R;
}

std::string WatchesBox(const Ide::TWatchWindow& Window) {
    // Only the rows on screen, as the tree last drew them.
    auto* Tree = Window.WatchTree();
    int Top = Tree->TopRow(), Bottom = Tree->BottomRow();
    std::vector<std::pair<std::string, std::string>> Rows;
    std::size_t W0 = Width("Expression");
    for (int R = Top; R < Bottom; ++R) {
        std::string Expr, Value = "(not painted yet)";
        if (const auto* Cells = Tree->PaintedCellsOf(Tree->Nodes(R))) {
            Expr = Cells->size() > 0 ? Escape((*Cells)[0]) : "";
            Value = Cells->size() > 1 ? Escape((*Cells)[1]) : "";
        } else {
            Expr = Escape(Window.ExpressionOf(Tree->Nodes(R)));
        }
        W0 = std::max(W0, Width(Expr));
        Rows.emplace_back(std::move(Expr), std::move(Value));
    }
    Lines Body = {"  " + Pad("Expression", W0) + " │ Value"};
    for (int R = Top; R < Bottom; ++R) {
        bool Focused = Tree->Nodes(R) == Tree->FocusedNode();
        const auto& Row = Rows[static_cast<std::size_t>(R - Top)];
        Body.push_back((Focused ? "▸ " : "  ") + Pad(Row.first, W0) + " │ " + Row.second);
    }
    if (Rows.empty())
        Body.push_back("  (no watches)");
    else if (Top > 0 || Bottom < Tree->NodeCount())
        Body.push_back("  rows " + std::to_string(Top + 1) + "–" + std::to_string(Bottom) + " of " +
                       std::to_string(Tree->NodeCount()));
    return Box(FormTitle(Window), Body, TRule{1, W0 + 3});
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

std::vector<std::string> RenderWindowBoxes(const Ide::TEmulatedIde& Ide) {
    std::vector<std::string> R;
    auto Foreign = ForeignForms(&Ide);
    for (int I = 0; I < Vcl::Screen->FormCount(); ++I) {
        auto* Form = Vcl::Screen->Forms(I);
        if (std::find(Foreign.begin(), Foreign.end(), Form) != Foreign.end())
            R.push_back(ForeignBox(*Form));
        else if (auto* Watches = dynamic_cast<const Ide::TWatchWindow*>(Form))
            R.push_back(WatchesBox(*Watches));
        else if (auto* Dialog = dynamic_cast<const Ide::TEvalDialog*>(Form))
            R.push_back(EvalBox(*Dialog));
    }
    return R;
}

std::string RenderWindows(const Ide::TEmulatedIde& Ide) {
    int Count = Vcl::Screen->FormCount();
    auto* Active = Vcl::Screen->ActiveCustomForm();
    std::string R = "Screen: " + std::to_string(Count) + (Count == 1 ? " form" : " forms") +
                    ", active: " + (Active != nullptr ? Escape(Active->Caption()) : "none") + "\n";
    for (const auto& Box : RenderWindowBoxes(Ide))
        R += Box;
    return R;
}

} // namespace LumivexIde
