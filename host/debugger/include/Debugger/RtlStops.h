#pragma once
// Free Pascal's run-time library seen from gdb: the routines where it raises an
// exception and where it ends a program with a run-time error, and what the program
// holds when it stops in them. The library has no debug information, so everything is
// read from registers and memory as the x86-64 calling convention and the library's
// object layout place it.

#include <Debugger/MemoryDump.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// The engine's own breakpoints in the run-time library, by gdb's numbers; 0 where the
// program has no such routine (it was not built by Free Pascal).
struct TRtlBreakpoints {
    int Raise = 0;       // every raise, the library's own ones too
    int HandleError = 0; // where run-time errors and the faults the library catches meet
    int RunError = 0;    // RunError(N), which ends the program without an exception
};

TRtlBreakpoints InsertRtlBreakpoints(const TGdbCommand& Command);

// A one-time breakpoint where the library jumps to the handler of the exception being
// raised (a finally part is one too), or 0 when the program has no such routine.
int InsertHandlerBreakpoint(const TGdbCommand& Command);

// At the Raise breakpoint: the raised object and the code address it is raised at.
struct TRaised {
    std::string Class;                  // empty when the object cannot be read
    std::optional<std::string> Message; // an Exception's; none for other objects
    std::uint64_t Address = 0;
};
TRaised ReadRaised(const TGdbCommand& Command);

// At the HandleError or RunError breakpoint: the error's number and, for HandleError,
// the code address the error names (the faulting instruction, or where the check failed).
struct TRtlError {
    int Number = 0;
    std::uint64_t Address = 0;
};
TRtlError ReadRtlError(const TGdbCommand& Command);

// Whether the library turns run-time errors into exceptions now (SysUtils installs
// that on start-up, through ErrorProc).
bool ErrorsBecomeExceptions(const TGdbCommand& Command);

// A signal that the library's handlers turn into a run-time error.
bool IsRtlFault(std::string_view Signal);

// "0x00000000004010ca" as a number; 0 for anything else.
std::uint64_t AddressOf(std::string_view Text);

} // namespace Debugger

#pragma GCC visibility pop
