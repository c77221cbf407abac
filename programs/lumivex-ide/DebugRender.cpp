#include "DebugRender.h"
#include "TextEscapes.h"
#include "TextWidth.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <optional>

namespace LumivexIde {

namespace {

using Lines = std::vector<std::string>;

// The narrowest box that still shows a little of every line.
constexpr std::size_t MinColumns = 20;

std::size_t Width(std::string_view S) {
    return TextWidth(S);
}

// UTF-8 text cut to Columns, the end of what fits giving way to "…".
std::string Fit(std::string_view S, std::size_t Columns) {
    if (Width(S) <= Columns)
        return std::string(S);
    std::string R;
    std::size_t W = 0;
    for (std::size_t I = 0; I < S.size();) {
        std::size_t N = 1;
        auto B = static_cast<unsigned char>(S[I]);
        if (B >= 0xF0)
            N = 4;
        else if (B >= 0xE0)
            N = 3;
        else if (B >= 0xC0)
            N = 2;
        N = std::min(N, S.size() - I);
        std::size_t CW = Width(S.substr(I, N));
        if (W + CW + 1 > Columns)
            break;
        R.append(S.substr(I, N));
        W += CW;
        I += N;
    }
    return R + "…";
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

// A rule under the first body line, crossing a column separator at CrossAt.
std::string Box(const std::string& Title, Lines Body, std::size_t Columns,
                std::optional<std::size_t> RuleCrossAt = std::nullopt) {
    std::size_t Inner = std::max(Columns, MinColumns) - 2; // between the corners
    std::string Head = " " + Fit(Title, Inner - 3) + " ";
    std::size_t Need = Width(Head) + 2;
    for (auto& L : Body) {
        L = Fit(L, Inner - 2);
        Need = std::max(Need, Width(L) + 2);
    }
    Inner = std::min(Inner, Need);
    std::string R = "┌─" + Head + Repeat("─", Inner - Width(Head) - 1) + "┐\n";
    for (std::size_t I = 0; I < Body.size(); ++I) {
        if (RuleCrossAt && I == 1 && *RuleCrossAt + 2 < Inner)
            R += "├" + Repeat("─", *RuleCrossAt + 1) + "┼" + Repeat("─", Inner - *RuleCrossAt - 2) +
                 "┤\n";
        R += "│ " + Pad(Body[I], Inner - 2) + " │\n";
    }
    return R + "└" + Repeat("─", Inner) + "┘\n";
}

// A line of source as the editor shows it: tabs to the next multiple of 8.
std::string Expanded(const std::string& Line) {
    std::string R;
    std::size_t Column = 0;
    for (char C : Line) {
        if (C == '\t') {
            std::size_t To = (Column / 8 + 1) * 8;
            R.append(To - Column, ' ');
            Column = To;
        } else {
            R += C;
            if ((static_cast<unsigned char>(C) & 0xC0) != 0x80)
                ++Column;
        }
    }
    return Scenario::Escape(Rtl::Utf8ToUtf16(R));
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
    std::size_t Fixed = 4 + 2 + 2 + PlaceW; // the edges, the mark, the gap, the place
    std::size_t Col = std::min(W, std::max(Columns, MinColumns) > Fixed + 8
                                      ? std::max(Columns, MinColumns) - Fixed
                                      : std::size_t(8));
    Lines Body;
    for (std::size_t I = 0; I < Rows.size(); ++I)
        Body.push_back((static_cast<int>(I) == Selected ? "▸ " : "  ") +
                       Pad(Fit(Rows[I].Routine, Col), Col) + "  " + PlaceOf(Rows[I]));
    if (Body.empty())
        Body.push_back("(no frames)");
    return Box("Call Stack", std::move(Body), Columns);
}

std::string RenderLocals(const std::string& Routine, const std::vector<Debugger::TVariable>& Vars,
                         std::size_t Columns) {
    std::size_t W = Width("Name");
    for (const auto& V : Vars)
        W = std::max(W, Width(V.Name));
    Lines Body = {"  " + Pad("Name", W) + " │ Value"};
    for (const auto& V : Vars)
        Body.push_back("  " + Pad(V.Name, W) + " │ " + Scenario::Escape(V.Display));
    if (Vars.empty())
        return Box("Local Variables · " + Routine, {"(no parameters or local variables)"}, Columns);
    return Box("Local Variables · " + Routine, std::move(Body), Columns, W + 3);
}

std::string RenderSource(const TSourceView& View, std::size_t Columns) {
    int Last = std::min(View.Last, static_cast<int>(View.Lines.size()));
    std::size_t Digits = std::to_string(std::max(Last, 1)).size();
    Lines Body;
    for (int L = std::max(View.First, 1); L <= Last; ++L) {
        std::string Number = std::to_string(L);
        std::string Gutter = std::string(View.Breakpoints.count(L) != 0 ? "●" : " ") +
                             (L == View.Execution ? "▸" : " ");
        Body.push_back(Gutter + std::string(Digits - Number.size() + 1, ' ') + Number + "  " +
                       Expanded(View.Lines[static_cast<std::size_t>(L - 1)]));
    }
    if (Body.empty())
        Body.push_back("(no lines)");
    return Box(View.File, std::move(Body), Columns);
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
    return Box("Breakpoint List", std::move(Body), Columns);
}

} // namespace LumivexIde
