#pragma once
// Value visualizers: the conversions of the debugger's display texts, and the
// visualizer objects that apply them to watch rows.

#include <string>
#include <string_view>

namespace Lumivex {

// --- Debugger string conversions ---------------------------------------------------
// Both take and give UTF-16, the text that the host's controls hold, so no character
// is lost on the way. Both are pure apart from reading the current format settings,
// and neither raises.

// Turns the debugger's display of a string into plain multiline text: each "#$D#$A"
// (exactly so written) becomes a line break, the text is split into lines at CR LF,
// CR or LF (a NUL ends it), each line that begins and ends with a single quote loses
// those two quotes, and every line is followed by CR LF. Nothing else of the
// notation is interpreted: doubled quotes and other character codes stay as written.
std::u16string UnquoteDebuggerString(std::u16string_view Text);

// Turns a number display into a date and time under the current format settings
// (Rtl::DateTimeToStr). A text that is no number by Rtl::TryStrToFloat, or a number
// outside the calendar, comes back unchanged.
std::u16string DebuggerStringToDateTime(std::u16string_view Text);

} // namespace Lumivex
