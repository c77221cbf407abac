#pragma once
// Text pictures of the emulated IDE's windows for a terminal: a box per window with
// its caption, whether it is the active form or hidden, and its contents as the
// user sees them now. Drawing reads what the controls last showed and never asks
// a control to draw, so that showing a window changes nothing in it.
//
// Every picture is drawn for a screen Columns wide and is at most that wide: what
// does not fit is cut and ends with "…", as a control clips what it cannot show. A
// picture reads only as much of a text as it shows, so that a value of a million
// lines draws as fast as a value of one.

#include <Ide/EmulatedIde.h>
#include <Vcl/StdCtrls.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LumivexIde {

// The screen's width when nothing says otherwise.
constexpr std::size_t DefaultColumns = 80;
// Narrower screens get pictures this wide: below it a box has no room for its contents.
constexpr std::size_t MinColumns = 20;

std::string RenderWatches(const Ide::TEmulatedIde& Ide, std::size_t Columns);
// The watch list's context menu, then the drop-down menus of the dialog's tool bar.
std::string RenderMenus(const Ide::TEmulatedIde& Ide, std::size_t Columns);
std::string RenderEval(const Ide::TEmulatedIde& Ide, std::size_t Columns);
// Every form on the screen, in the screen's order (the front one first), under a line
// that counts them and names the active one.
std::string RenderWindows(const Ide::TEmulatedIde& Ide, std::size_t Columns);
// The same boxes, one a form, without that line.
std::vector<std::string> RenderWindowBoxes(const Ide::TEmulatedIde& Ide, std::size_t Columns);
// The program's output, a line a row: a line ended by CR LF as a terminal shows it,
// control characters as escapes.
std::string RenderOutput(std::string_view Output, std::size_t Columns);

// ---- What the pictures are drawn with, for pictures of other windows ----------------

// Text as a picture shows it, in UTF-8: control characters as escapes (\r, \n, \t,
// \uXXXX), a lone surrogate as U+FFFD, everything else, a backslash too, as it is.
// At most Columns wide (at least 1): when the rest does not fit, the end of what fits
// gives way to "…". Only the part shown is read.
std::string Drawn(std::u16string_view Text, std::size_t Columns);
// UTF-8 text, drawn already, cut to Columns (at least 1) in the same way.
std::string Fit(std::string_view Utf8, std::size_t Columns);
// Blanks added up to Columns; text as wide or wider stays as it is.
std::string Pad(std::string_view Utf8, std::size_t Columns);

// A horizontal rule from edge to edge, drawn before the body line Before, crossing
// the body's column separator at text column CrossAt.
struct TRule {
    std::size_t Before;
    std::size_t CrossAt;
};
// How many columns of a box are its edges: "│ " and " │".
constexpr std::size_t BoxEdges = 4;
// A box with Title in its top edge around the body's lines, as wide as its widest line
// and at most Columns (at least MinColumns); lines and a title too long end with "…".
std::string Box(std::string_view Title, const std::vector<std::string>& Body, std::size_t Columns,
                std::optional<TRule> Rule = std::nullopt);

// The lines of a memo that its height shows, from the first, each drawn at most Columns
// wide, and a last line saying which of how many when there are more. The text is not
// split: only the lines shown are read.
std::vector<std::string> MemoLines(const Vcl::TMemo& Memo, std::size_t Columns);

} // namespace LumivexIde
