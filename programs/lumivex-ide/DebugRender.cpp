/*
 * Turns debugger state into boxed text: each render function builds its rows as strings and hands
 * them to Box with a title and the screen width. Where a table has columns, a first pass over the
 * rows measures them and a second pads to that width. Source lines pass through Expanded, as a
 * tab's width depends on where it starts. An empty list yields one line in parentheses.
 */
#include "DebugRender.h"
#include "Render.h"
#include "TextWidth.h"

#include <Rtl/SysUtils.h>

#include <algorithm>

namespace LumivexIde {

namespace {

using Lines = std::vector<std::string>;

std::size_t Width(std::string_view S) {
    return TextWidth(S);
}

// A line of source as the editor shows it: tabs to the next multiple of 8, control
// characters as escapes.
std::string Expanded(const std::string& Line, std::size_t Columns) {
    std::string R;
    std::size_t Column = 0;
    for (char C : Line) {
        if (C == '\t') {
            // A tab in column 3 goes to (3 / 8 + 1) * 8 = 8, five blanks; one in column 8 goes on
            // to 16.
            std::size_t To = (Column / 8 + 1) * 8;
            R.append(To - Column, ' ');
            Column = To;
        } else {
            R += C;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the two bytes of "é"
            // advance the column by one.
            if ((static_cast<unsigned char>(C) & 0xC0) != 0x80)
                ++Column;
        }
    }
    return Drawn(Rtl::Utf8ToUtf16(R), Columns);
}

} // namespace

std::string RenderCallStack(const std::vector<TCallStackRow>& Rows, int Selected,
                            std::size_t Columns) {
    auto PlaceOf = [](const TCallStackRow& Row) {
        return Row.Place.empty() ? std::string("(no line information)") : Row.Place;
    };
    std::size_t W = 0, PlaceW = 0;
    for (const auto& Row : Rows) {
        W = std::max(W, Width(Row.Routine));
        PlaceW = std::max(PlaceW, Width(PlaceOf(Row)));
    }
    // The places stay in view: long argument lists give way first.
    std::size_t Fixed = BoxEdges + 2 + 2 + PlaceW; // the edges, the mark, the gap, the place
    // Comparing before subtracting keeps the unsigned difference from wrapping. With 80 for the
    // larger width and Fixed at 30, a routine of 60 is cut to 50 and one of 20 keeps 20; with
    // Fixed at 75, at most 8 remain.
    std::size_t Col = std::min(W, std::max(Columns, MinColumns) > Fixed + 8
                                      ? std::max(Columns, MinColumns) - Fixed
                                      : std::size_t(8));
    Lines Body;
    for (std::size_t I = 0; I < Rows.size(); ++I)
        Body.push_back((static_cast<int>(I) == Selected ? "▸ " : "  ") +
                       Pad(Fit(Rows[I].Routine, Col), Col) + "  " + PlaceOf(Rows[I]));
    if (Body.empty())
        Body.push_back("(no frames)");
    return Box("Call Stack", Body, Columns);
}

std::string RenderLocals(const std::string& Routine, const std::vector<Debugger::TVariable>& Vars,
                         std::size_t Columns) {
    std::size_t W = Width("Name");
    for (const auto& V : Vars)
        W = std::max(W, Width(V.Name));
    Lines Body = {"  " + Pad("Name", W) + " │ Value"};
    for (const auto& V : Vars)
        Body.push_back("  " + Pad(V.Name, W) + " │ " + Drawn(V.Display, Columns));
    if (Vars.empty())
        return Box("Local Variables · " + Routine, {"(no parameters or local variables)"}, Columns);
    // The bar stands W + 3 columns into a row, after two blanks, the padded name and one blank: 7
    // when W is 4.
    return Box("Local Variables · " + Routine, Body, Columns, TRule{1, W + 3});
}

std::string RenderSource(const TSourceView& View, std::size_t Columns) {
    int Last = std::min(View.Last, static_cast<int>(View.Lines.size()));
    // The last line shown has the longest number: for 98 to 102 Digits is 3, so 98 gets two blanks
    // before it and 102 one.
    std::size_t Digits = std::to_string(std::max(Last, 1)).size();
    Lines Body;
    for (int L = std::max(View.First, 1); L <= Last; ++L) {
        std::string Number = std::to_string(L);
        std::string Gutter = std::string(View.Breakpoints.count(L) != 0 ? "●" : " ") +
                             (L == View.Execution ? "▸" : " ");
        Body.push_back(Gutter + std::string(Digits - Number.size() + 1, ' ') + Number + "  " +
                       Expanded(View.Lines[static_cast<std::size_t>(L - 1)], Columns));
    }
    if (Body.empty())
        Body.push_back("(no lines)");
    return Box(View.File, Body, Columns);
}

std::string RenderBreakpoints(const std::vector<Debugger::TBreakpoint>& Breakpoints,
                              std::size_t Columns) {
    Lines Body;
    for (const auto& B : Breakpoints) {
        std::string L = "● " + B.File + ":" + std::to_string(B.Line);
        if (B.RequestedLine != B.Line)
            L += " (set on line " + std::to_string(B.RequestedLine) + ", which has no code)";
        Body.push_back(L);
    }
    if (Body.empty())
        Body.push_back("(no breakpoints)");
    return Box("Breakpoint List", Body, Columns);
}

} // namespace LumivexIde
