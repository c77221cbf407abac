#include "Render.h"
#include "IdeLookup.h"
#include "TextWidth.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace LumivexIde {

namespace {

using IdeLookup::ForeignForms;
using IdeLookup::MemoOf;
using IdeLookup::StripAccessKeys;

using Lines = std::vector<std::string>;

constexpr std::string_view Ellipsis = "…";

// A line built a piece at a time up to its room: when a piece no longer fits, the
// line ends with "…" after the pieces that leave a column for it.
class TFitter {
public:
    explicit TFitter(std::size_t Columns) : FColumns(std::max<std::size_t>(Columns, 1)) {}
    // False once the line is full; nothing more is taken then.
    bool Add(std::string_view Piece, std::size_t Width) {
        if (FFull)
            return false;
        if (FWidth + Width > FColumns) {
            FText.resize(FCutAt);
            FText += Ellipsis;
            FFull = true;
            return false;
        }
        FText += Piece;
        FWidth += Width;
        if (FWidth < FColumns)
            FCutAt = FText.size();
        return true;
    }
    std::string Take() { return std::move(FText); }

private:
    std::size_t FColumns;
    std::size_t FWidth = 0;
    std::string FText;
    std::size_t FCutAt = 0; // how much of FText stays when "…" follows
    bool FFull = false;
};

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// C0, DEL and C1: what a terminal would act on instead of showing.
bool IsControl(char32_t C) {
    return C < 0x20 || (C >= 0x7F && C <= 0x9F);
}

// The escape of a control character, as the scenario language writes it.
std::string ControlEscape(char32_t C) {
    static constexpr std::array<char, 16> Hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    switch (C) {
    case U'\r':
        return "\\r";
    case U'\n':
        return "\\n";
    case U'\t':
        return "\\t";
    default:
        break;
    }
    std::string R = "\\u";
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        R += Hex[(C >> Shift) & 0xF];
    return R;
}

std::size_t Width(std::string_view S) {
    return TextWidth(S);
}

// The bytes of the UTF-8 sequence that S starts with; 1 for a byte that starts none,
// which TextWidth counts as a column of its own.
std::size_t SequenceLength(std::string_view S) {
    auto B = static_cast<unsigned char>(S[0]);
    std::size_t N = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
    if (N > S.size())
        return 1;
    for (std::size_t K = 1; K < N; ++K)
        if ((static_cast<unsigned char>(S[K]) & 0xC0) != 0x80)
            return 1;
    return N;
}

std::string Repeat(std::string_view Piece, std::size_t N) {
    std::string R;
    R.reserve(N * Piece.size());
    for (std::size_t I = 0; I < N; ++I)
        R += Piece;
    return R;
}

std::string FormTitle(const Vcl::TCustomForm& Form, std::size_t Columns) {
    std::string T = Drawn(Form.Caption(), Columns);
    if (Form.Active())
        T += " · active";
    else if (!Form.Visible())
        T += " · hidden";
    return T;
}

// The room for a body line in a box Columns wide.
std::size_t Room(std::size_t Columns) {
    return std::max(Columns, MinColumns) - BoxEdges;
}

void MenuLines(const Vcl::TMenuItem* Parent, const std::string& Indent, std::size_t Columns,
               Lines& Out) {
    for (int I = 0; I < Parent->Count(); ++I) {
        const auto* Item = Parent->Items(I);
        // A caption as the menu shows it: its access key is underlined, not marked.
        std::string L = Indent + (Item->Checked() ? "✓ " : "  ") +
                        Drawn(StripAccessKeys(Item->Caption()), Columns);
        if (!Item->Enabled())
            L += "  (disabled)";
        if (Item->Count() > 0)
            L += " ▸";
        Out.push_back(L);
        MenuLines(Item, Indent + "    ", Columns, Out);
    }
}

// How many lines of text a memo's height holds, in its form's font; at least one,
// so that a memo not laid out yet still shows where its text begins.
std::size_t VisibleLines(const Vcl::TMemo& Memo) {
    int LineHeight = 13; // Tahoma 8 at 96 pixels an inch, the IDE's font
    for (const Vcl::TWinControl* P = Memo.Parent(); P != nullptr; P = P->Parent())
        if (const auto* Form = dynamic_cast<const Vcl::TCustomForm*>(P)) {
            LineHeight = std::max(Form->TextHeight(), 1);
            break;
        }
    return static_cast<std::size_t>(std::max(Memo.Height() / LineHeight, 1));
}

// The widths of the watch list's two columns in Room: the expressions as wide as they
// need, while they leave the values half of it; the values what is left.
std::pair<std::size_t, std::size_t> ColumnWidths(std::size_t Expr, std::size_t Value,
                                                 std::size_t Room) {
    std::size_t E = std::min(Expr, std::max(Room / 2, Room > Value ? Room - Value : 0));
    return {E, std::min(Value, Room - E)};
}

std::string WatchesBox(const Ide::TWatchWindow& Window, std::size_t Columns) {
    // "│ ▸ " + expression + " │ " + value + " │"
    constexpr std::size_t Marker = 2, Separator = 3;
    const std::size_t CellRoom = Room(Columns) - Marker - Separator;
    // Only the rows on screen, as the tree last drew them; each cell drawn no wider
    // than the room of both columns, so that a long value is read no further.
    auto* Tree = Window.WatchTree();
    int Top = Tree->TopRow(), Bottom = Tree->BottomRow();
    std::vector<std::pair<std::string, std::string>> Rows;
    std::size_t ExprWidth = Width("Expression"), ValueWidth = Width("Value");
    for (int R = Top; R < Bottom; ++R) {
        std::string Expr, Value = "(not painted yet)";
        if (const auto* Cells = Tree->PaintedCellsOf(Tree->Nodes(R))) {
            Expr = Cells->size() > 0 ? Drawn((*Cells)[0], CellRoom) : "";
            Value = Cells->size() > 1 ? Drawn((*Cells)[1], CellRoom) : "";
        } else {
            Expr = Drawn(Window.ExpressionOf(Tree->Nodes(R)), CellRoom);
        }
        ExprWidth = std::max(ExprWidth, Width(Expr));
        ValueWidth = std::max(ValueWidth, Width(Value));
        Rows.emplace_back(std::move(Expr), std::move(Value));
    }
    auto [W0, W1] = ColumnWidths(ExprWidth, ValueWidth, CellRoom);
    auto Line = [W0 = W0, W1 = W1](std::string_view Mark, std::string_view Expr,
                                   std::string_view Value) {
        return std::string(Mark) + Pad(Fit(Expr, W0), W0) + " │ " + Fit(Value, W1);
    };
    Lines Body = {Line("  ", "Expression", "Value")};
    for (int R = Top; R < Bottom; ++R) {
        bool Focused = Tree->Nodes(R) == Tree->FocusedNode();
        const auto& Row = Rows[static_cast<std::size_t>(R - Top)];
        Body.push_back(Line(Focused ? "▸ " : "  ", Row.first, Row.second));
    }
    if (Rows.empty())
        Body.push_back("  (no watches)");
    else if (Top > 0 || Bottom < Tree->NodeCount())
        Body.push_back("  rows " + std::to_string(Top + 1) + "–" + std::to_string(Bottom) + " of " +
                       std::to_string(Tree->NodeCount()));
    return Box(FormTitle(Window, Columns), Body, Columns, TRule{1, W0 + Marker + 1});
}

std::string MenuBox(const std::string& Title, const Vcl::TMenuItem* Items, std::size_t Columns) {
    Lines Body;
    MenuLines(Items, "", Columns, Body);
    if (Body.empty())
        Body.push_back("(no items)");
    return Box(Title, Body, Columns);
}

std::string EvalBox(const Ide::TEvalDialog& Dialog, std::size_t Columns) {
    const std::size_t Inner = Room(Columns);
    std::string Bar;
    auto* ToolBar = Dialog.ToolBar();
    for (int I = 0; I < ToolBar->ButtonCount(); ++I) {
        auto* Button = ToolBar->Buttons(I);
        std::string Caption = Drawn(StripAccessKeys(Button->Caption()), Inner);
        bool DropDown = Button->Style() == Vcl::TToolButtonStyle::tbsDropDown;
        Bar += (I == 0 ? "[" : " [") + Caption + (DropDown ? " ▾]" : "]");
    }
    Lines Body = {Bar, "", "Expression: " + Drawn(Dialog.Expression()->GetText(), Inner),
                  "Result:"};
    constexpr std::string_view Indent = "  ";
    Lines Result = MemoLines(*Dialog.ResultLine(), Inner - Indent.size());
    for (const auto& L : Result)
        Body.push_back(std::string(Indent) + L);
    if (Result.empty())
        Body.back() += " (empty)";
    return Box(FormTitle(Dialog, Columns), Body, Columns);
}

std::string ForeignBox(const Vcl::TCustomForm& Form, std::size_t Columns) {
    Lines Body;
    if (const auto* Memo = MemoOf(&Form)) {
        Body = MemoLines(*Memo, Room(Columns));
        if (Body.empty())
            Body.push_back("(empty)");
    } else {
        Body.push_back("(no memo)");
    }
    std::string Title = FormTitle(Form, Columns);
    if (const auto* Parent = Form.PopupParent())
        Title += " · in front of " + Drawn(Parent->Caption(), Columns);
    return Box(Title, Body, Columns);
}

// A line that stands for a picture, cut as a picture's lines are.
std::string Note(std::string_view Text, std::size_t Columns) {
    return Fit(Text, std::max(Columns, MinColumns)) + "\n";
}

} // namespace

std::string Drawn(std::u16string_view Text, std::size_t Columns) {
    TFitter Line(Columns);
    std::string Piece;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF)
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[++I] - 0xDC00);
        else if (C >= 0xD800 && C <= 0xDFFF)
            C = 0xFFFD;
        if (IsControl(C)) {
            Piece = ControlEscape(C);
            if (!Line.Add(Piece, Piece.size()))
                break;
            continue;
        }
        Piece.clear();
        AppendUtf8(Piece, C);
        // ASCII, the common case, needs no look-up.
        std::size_t W = C < 0x80 ? 1 : static_cast<std::size_t>(CharWidth(C));
        if (!Line.Add(Piece, W))
            break;
    }
    return Line.Take();
}

std::string Fit(std::string_view Utf8, std::size_t Columns) {
    // No character takes more columns than bytes.
    if (Utf8.size() <= Columns)
        return std::string(Utf8);
    TFitter Line(Columns);
    for (std::size_t I = 0; I < Utf8.size();) {
        std::string_view Piece = Utf8.substr(I, SequenceLength(Utf8.substr(I)));
        if (!Line.Add(Piece, Piece.size() == 1 ? 1 : Width(Piece)))
            break;
        I += Piece.size();
    }
    return Line.Take();
}

std::string Pad(std::string_view Utf8, std::size_t Columns) {
    std::size_t N = Width(Utf8);
    std::string R(Utf8);
    return N >= Columns ? R : R.append(Columns - N, ' ');
}

std::string Box(std::string_view Title, const Lines& Body, std::size_t Columns,
                std::optional<TRule> Rule) {
    const std::size_t Inner = Room(Columns);
    // "┌─ " + title + " ─┐", the last dash at least
    std::string Head = " " + Fit(Title, Inner - 2) + " ";
    std::size_t HeadWidth = Width(Head);
    std::size_t InnerWidth = HeadWidth + 2;
    Lines Fitted;
    std::vector<std::size_t> Widths;
    Fitted.reserve(Body.size());
    Widths.reserve(Body.size());
    for (const auto& L : Body) {
        Fitted.push_back(Fit(L, Inner));
        Widths.push_back(Width(Fitted.back()));
        InnerWidth = std::max(InnerWidth, Widths.back() + 2);
    }
    std::string R = "┌─" + Head + Repeat("─", InnerWidth - HeadWidth - 1) + "┐\n";
    for (std::size_t I = 0; I < Fitted.size(); ++I) {
        if (Rule && Rule->Before == I)
            R += "├" + Repeat("─", Rule->CrossAt + 1) + "┼" +
                 Repeat("─", InnerWidth - Rule->CrossAt - 2) + "┤\n";
        R += "│ " + Fitted[I] + std::string(InnerWidth - 2 - Widths[I], ' ') + " │\n";
    }
    return R + "└" + Repeat("─", InnerWidth) + "┘\n";
}

Lines MemoLines(const Vcl::TMemo& Memo, std::size_t Columns) {
    // Lines break at CR LF only, and a final one adds no empty line, as the memo's own
    // Lines say; but those would split the whole text for the few lines shown.
    const std::u16string Text = Memo.GetText();
    const std::u16string_view View = Text;
    const std::size_t Shown = VisibleLines(Memo);
    Lines R;
    std::size_t Start = 0, Count = 0;
    while (Start < View.size()) {
        std::size_t Break = View.find(u"\r\n", Start);
        std::size_t End = Break == std::u16string_view::npos ? View.size() : Break;
        if (Count < Shown)
            R.push_back(Drawn(View.substr(Start, End - Start), Columns));
        ++Count;
        Start = Break == std::u16string_view::npos ? View.size() : Break + 2;
    }
    if (Count > Shown)
        R.push_back(
            Fit("lines 1–" + std::to_string(Shown) + " of " + std::to_string(Count), Columns));
    return R;
}

std::string RenderWatches(const Ide::TEmulatedIde& Ide, std::size_t Columns) {
    if (Ide.WatchWindow() == nullptr)
        return Note("(the watch list window is closed)", Columns);
    return WatchesBox(*Ide.WatchWindow(), Columns);
}

std::string RenderMenus(const Ide::TEmulatedIde& Ide, std::size_t Columns) {
    std::string R;
    if (Ide.WatchWindow() == nullptr || Ide.WatchWindow()->PopupMenu() == nullptr)
        R = Note("(no watch list context menu)", Columns);
    else
        R = MenuBox(Drawn(Ide.WatchWindow()->Caption(), Columns) + " context menu",
                    Ide.WatchWindow()->PopupMenu()->Items(), Columns);
    if (const auto* Dialog = Ide.EvalDialog()) {
        const auto* ToolBar = Dialog->ToolBar();
        for (int I = 0; I < ToolBar->ButtonCount(); ++I)
            if (const auto* Menu = ToolBar->Buttons(I)->DropdownMenu())
                R += MenuBox(Drawn(Dialog->Caption(), Columns) + " · " +
                                 Drawn(StripAccessKeys(ToolBar->Buttons(I)->Caption()), Columns) +
                                 " ▾",
                             Menu->Items(), Columns);
    }
    return R;
}

std::string RenderEval(const Ide::TEmulatedIde& Ide, std::size_t Columns) {
    if (Ide.EvalDialog() == nullptr)
        return Note("(no Evaluate/Modify dialog)", Columns);
    return EvalBox(*Ide.EvalDialog(), Columns);
}

std::vector<std::string> RenderWindowBoxes(const Ide::TEmulatedIde& Ide, std::size_t Columns) {
    std::vector<std::string> R;
    auto Foreign = ForeignForms(&Ide);
    for (int I = 0; I < Vcl::Screen->FormCount(); ++I) {
        auto* Form = Vcl::Screen->Forms(I);
        if (std::find(Foreign.begin(), Foreign.end(), Form) != Foreign.end())
            R.push_back(ForeignBox(*Form, Columns));
        else if (auto* Watches = dynamic_cast<const Ide::TWatchWindow*>(Form))
            R.push_back(WatchesBox(*Watches, Columns));
        else if (auto* Dialog = dynamic_cast<const Ide::TEvalDialog*>(Form))
            R.push_back(EvalBox(*Dialog, Columns));
    }
    return R;
}

std::string RenderWindows(const Ide::TEmulatedIde& Ide, std::size_t Columns) {
    int Count = Vcl::Screen->FormCount();
    auto* Active = Vcl::Screen->ActiveCustomForm();
    std::string R =
        Note("Screen: " + std::to_string(Count) + (Count == 1 ? " form" : " forms") +
                 ", active: " + (Active != nullptr ? Drawn(Active->Caption(), Columns) : "none"),
             Columns);
    for (const auto& Box : RenderWindowBoxes(Ide, Columns))
        R += Box;
    return R;
}

std::string RenderOutput(std::string_view Output, std::size_t Columns) {
    std::vector<std::string> Body;
    const std::size_t Inner = Columns > BoxEdges ? Columns - BoxEdges : 1;
    for (std::size_t At = 0; At < Output.size();) {
        std::size_t End = std::min(Output.find('\n', At), Output.size());
        std::string_view Line = Output.substr(At, End - At);
        if (End < Output.size() && Line.ends_with('\r'))
            Line.remove_suffix(1);
        Body.push_back(Drawn(Rtl::Utf8ToUtf16(Line), Inner));
        At = End + 1;
    }
    return Box("Output", Body, Columns);
}

} // namespace LumivexIde
