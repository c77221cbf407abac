#pragma once
// Text pictures of the emulated IDE's windows for a terminal: a box per window with
// its caption, whether it is the active form or hidden, and its contents as the
// user sees them now. Drawing reads what the controls last showed and never asks
// a control to draw, so that showing a window changes nothing in it.

#include <Ide/EmulatedIde.h>

#include <string>
#include <vector>

namespace LumivexIde {

std::string RenderWatches(const Ide::TEmulatedIde& Ide);
// The watch list's context menu, then the drop-down menus of the dialog's tool bar.
std::string RenderMenus(const Ide::TEmulatedIde& Ide);
std::string RenderEval(const Ide::TEmulatedIde& Ide);
// Every form on the screen, in the screen's order (the front one first), under a line
// that counts them and names the active one.
std::string RenderWindows(const Ide::TEmulatedIde& Ide);
// The same boxes, one a form, without that line.
std::vector<std::string> RenderWindowBoxes(const Ide::TEmulatedIde& Ide);

} // namespace LumivexIde
