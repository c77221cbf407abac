#pragma once
// Text pictures of the IDE's debugger windows beside the watch list: the Call Stack,
// the Local Variables, the editor's view of the execution point and the Breakpoint
// List. Each is drawn from what the debugging session says now, for a screen Columns
// wide, and is at most that wide.

#include <Debugger/DebugFrames.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace LumivexIde {

// A row of the Call Stack window: "Inner(0)", "Nested.pas:42".
struct TCallStackRow {
    std::string Routine; // with its arguments
    std::string Place;   // FILE:LINE, empty without line information
};
// The top first; the selected frame marked.
std::string RenderCallStack(const std::vector<TCallStackRow>& Rows, int Selected,
                            std::size_t Columns);

// The Local Variables window of Routine: its parameters, then its locals.
std::string RenderLocals(const std::string& Routine, const std::vector<Debugger::TVariable>& Vars,
                         std::size_t Columns);

// The editor's view of a source: the lines First .. Last (from 1) of Lines, the
// execution point and the breakpoints marked in the gutter.
struct TSourceView {
    std::string File;
    std::vector<std::string> Lines; // the whole source
    int First = 1;
    int Last = 0;
    int Execution = 0; // 0 for none in view
    std::set<int> Breakpoints;
};
std::string RenderSource(const TSourceView& View, std::size_t Columns);

// The Breakpoint List: each where it is, and where it was asked for when that differs.
std::string RenderBreakpoints(const std::vector<Debugger::TBreakpoint>& Breakpoints,
                              std::size_t Columns);

} // namespace LumivexIde
