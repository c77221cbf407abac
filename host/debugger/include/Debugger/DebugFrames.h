#pragma once
// What a stopped program shows beside its watches: the call stack, a frame's
// parameters and locals, the program's globals, the parts of a structured value, and
// the breakpoints as gdb placed them. Plain data; TDebugSession fills it.

#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

struct TStackFrame {
    int Level = 0;        // 0 is the innermost
    std::string Routine;  // as the source writes it; the main program by its name
    std::string File;     // as the debug information names it; empty without line information
    std::string FullName; // its path
    int Line = 0;
    bool Main = false; // the program's main block
};

struct TVariable {
    std::string Name;       // as the source writes it: "Visitor", "Name", "[2]"
    std::string Expression; // what evaluates it: "Visitor.Name", "Numbers[2]"; empty when none does
    std::string Type;       // the declared type's first word as the source writes it, or empty
    std::string TypeSpelling; // the whole declared type as written: "set of TColor"
    std::u16string Display;   // the value in the IDE's notation
    int ChildCount = 0;       // its fields, elements or members; 0 for a value without parts
    bool Indexed = false;     // its parts are an array's elements
    bool Argument = false;    // a routine's parameter
};

// A breakpoint of the program's, where gdb put it: a line without code moves it to the
// next line with code, so Line may be past RequestedLine.
struct TBreakpoint {
    int Number = 0;   // gdb's
    std::string File; // its name, without folders
    int Line = 0;
    int RequestedLine = 0;
    friend bool operator==(const TBreakpoint&, const TBreakpoint&) = default;
};

} // namespace Debugger

#pragma GCC visibility pop
