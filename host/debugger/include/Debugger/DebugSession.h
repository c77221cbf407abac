#pragma once
// A debugging session of the emulated IDE: a program (an Object Pascal source built for
// it, or an executable) run under gdb, with its breakpoints, its stops and the values
// of expressions in the IDE debugger's notation.

#include <Debugger/BuildCache.h>
#include <Debugger/DebugFrames.h>
#include <Debugger/GdbSession.h>
#include <Debugger/PascalBuild.h>
#include <Debugger/PascalExpression.h>
#include <Debugger/RtlStops.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// The stop in the words of the IDE's checks: "breakpoint", "step", "paused", "received
// SIGSEGV (Segmentation fault)", "raised exception class EDivByZero with message
// 'Division by zero'", "run-time error 201", "exited with code 0".
std::string StopDescription(const TStopEvent& Stop);

struct TDebugOptions {
    TGdbOptions Gdb;
    std::string CompilerPath = "fpc";
    // Where builds are kept for the next start; no folder keeps none.
    TBuildCacheOptions BuildCache;
    // What is kept of the program's output: its last lines, and at most so many bytes.
    std::size_t OutputLines = 10'000;
    std::size_t OutputCap = std::size_t(16) << 20;
};

class TDebugSession {
public:
    // Builds PROGRAM when it is a source (ECompileError with the compiler's messages),
    // or takes its build from the cache, while gdb starts (EDebuggerError); then gdb
    // loads it. Nothing runs yet.
    TDebugSession(const TDebugOptions& Options, const std::string& Program,
                  const std::vector<std::string>& Arguments);
    ~TDebugSession();
    TDebugSession(const TDebugSession&) = delete;
    TDebugSession& operator=(const TDebugSession&) = delete;

    // Breakpoints (DebugBreakpoints.cpp), one list for every front end: the IDE's
    // Breakpoint List and an editor's gutter alike.
    // FILE:LINE (FILE a path or a file's name), LINE of the program's source, or a
    // routine's name; the breakpoint as gdb placed it. A line that has one already keeps
    // it, and it is returned. EDebuggerError with gdb's reason when there is no code
    // at or after the line.
    TBreakpoint Break(const std::string& Location);
    // Removes the breakpoint at FILE:LINE or LINE (where it is, or where it was asked
    // for); EDebuggerError when there is none.
    void Clear(const std::string& Location);
    // Removes every breakpoint of File (a path or a file's name), as an editor does
    // before it sets that file's breakpoints anew.
    void ClearFile(const std::string& File);
    // The program's breakpoints, in the order they were set.
    const std::vector<TBreakpoint>& Breakpoints() const { return FBreakpoints; }
    // Whether raising an exception stops the program, as it does from the start. A
    // run-time error that is no exception and a signal stop it always.
    void StopAtExceptions(bool Stop);
    bool StopsAtExceptions() const { return FStopAtExceptions; }
    // The execution commands; each returns when the program stops or ends, however long
    // it runs, or when it is paused.
    const TStopEvent& Run();
    const TStopEvent& Next();
    const TStopEvent& Step();
    const TStopEvent& Continue();
    const TStopEvent& Finish();

    // The value of an expression with an optional trailing modifier group, in the IDE's
    // notation; an error as the IDE shows it. Never raises for a bad expression. A watch
    // never changes the program; the Evaluate/Modify dialog may assign and call.
    // Extent Whole lifts gdb's print elements for this evaluation alone: a text or array
    // comes whole up to WholeValueLimit characters or elements, and beyond it the value
    // is WholeValueTooLongDisplay, never a shorter one.
    enum class TExtent { Display, Whole };
    std::u16string Evaluate(std::u16string_view Expression,
                            TEvaluationPurpose Purpose = TEvaluationPurpose::Watch,
                            TExtent Extent = TExtent::Display);
    // What Evaluate gives for each expression, in order, as if they were evaluated one
    // after the other; the questions of watches go to gdb together, a round for each
    // step of the evaluations, so a stop costs a few round trips however many watches.
    // When gdb is lost, Displays holds the expressions' evaluated before the first that
    // was not, and Error what was raised.
    struct TEvaluations {
        std::vector<std::u16string> Displays;
        std::exception_ptr Error;
    };
    TEvaluations EvaluateAll(std::span<const std::u16string> Expressions,
                             TEvaluationPurpose Purpose = TEvaluationPurpose::Watch);
    // Whether the Evaluate/Modify dialog's evaluation of Expression may change the
    // program: it assigns or calls a routine, which a watch refuses. Reads the
    // expression and asks what its names stand for; evaluates nothing.
    bool MayChangeProgram(std::u16string_view Expression);

    // True when the program came from the cache, without a compiler.
    bool ProgramFromCache() const { return FFromCache; }
    // The compiler's warnings and notes of the program's build, a "FILE:LINE: text" line
    // each, the same when it came from the cache; empty for an executable.
    const std::string& BuildMessages() const { return FBuildMessages; }
    // The session's own folder: the build when it was not cached, and the files through
    // which the watches of a stop are asked together.
    const std::filesystem::path& Folder() const { return FFolder->Path(); }
    bool ProgramRunning() const { return FGdb && FGdb->ProgramRunning(); }
    bool Ended() const { return !FGdb || !FGdb->Running(); }
    const std::optional<TStopEvent>& LastStop() const { return FLastStop; }
    // "FILE:LINE: the source line" of the last stop, or what ended the program.
    std::string Place() const;
    // The stop in words: "stopped at Greeting.pas:12 (breakpoint)", "the program exited
    // with code 0", "the program received SIGSEGV (Segmentation fault) at ...", "the
    // program raised exception class Exception with message 'boom' at ...".
    std::string Describe() const;
    // gdb and the debuggee while they may exist, for checks that none outlives us.
    std::vector<pid_t> Pids() const;
    // The last lines exchanged with gdb (TGdbSession::Transcript), also once closed.
    std::string Transcript() const;
    // Ends gdb and the program; idempotent.
    void Close();

    // Runs the program to the first line of its main block.
    const TStopEvent& Start();

    // The program runs on a terminal of ours, as in a console (TProgramTerminal). What
    // it wrote since the last call, and all that is kept of what it wrote since the
    // session began; both also once the session has ended.
    std::string TakeOutput();
    std::string Output();
    // Called on the thread that waits for the program whenever new output has come,
    // so that a front end shows it as it comes; it must not raise.
    void OnOutput(std::function<void()> Handler);
    // Types a line to the program; ends its input (EDebuggerError, TProgramTerminal).
    void Input(std::string_view Line);
    void CloseInput();
    // Pauses the running program: its stop is the running command's, reason Paused.
    // From any thread or a signal handler, while the session lives; asked while no
    // command runs, it is forgotten when the next begins.
    void Pause() noexcept;
    // The next execution command pauses the program after Delay of real time, if it
    // has not stopped by then.
    void PauseAfter(std::chrono::milliseconds Delay) { FPauseAfter = Delay; }
    // While a command runs the program, Ready is called on its thread whenever Fd is
    // readable: a front end's requests, its signal's self-pipe. It may Pause.
    void WhileRunning(int Fd, std::function<void()> Ready);

    // The stopped program (DebugFrames.cpp). Frames innermost first, at most Count,
    // from the stop's place: the run-time library's frames above the program's line of
    // an exception or run-time error are left out. At an exception a fault became, the
    // library has unwound the faulting frames: they are the stack as it was at the
    // fault, to be seen but not selected.
    std::vector<TStackFrame> Frames(int Count = 1000);
    // The frame that Evaluate, Locals and Children look at until the next stop, which
    // selects the stop's frame (LastStop()->Frame, 0 when it is -1) again; execution
    // commands start from that one.
    void SelectFrame(int Level);
    // The selected frame's parameters, then its locals, without the compiler's own;
    // EDebuggerError at an exception a fault became.
    std::vector<TVariable> Locals();
    // The global variables of the program's own sources.
    std::vector<TVariable> Globals();
    // Expression's value, named Name, with the number of its parts.
    TVariable Inspect(const std::string& Name, const std::string& Expression);
    // Parts Start .. Start + Count - 1 of a structured value: a record's fields, an
    // array's elements, a set's members.
    std::vector<TVariable> Children(const std::string& Expression, int Start, int Count);

private:
    // FILE:LINE or LINE of the program's source, read for Command ("break", "clear").
    struct TLocation {
        std::string File;
        int Line = 0;
    };
    TLocation LocationOf(const std::string& Location, const std::string& Command) const;
    const TStopEvent& Proceed(const std::string& Command, bool NeedsProcess);
    // Reads a stop in the run-time library as the exception or run-time error it is;
    // true when the stop is the library's own business and the program goes on.
    bool PassOver(TStopEvent& Stop);
    // From an exception stop to the handler that takes it, or whatever stop comes first.
    TStopEvent ToHandler();
    // Moves a stop outside the program's code to the nearest frame with a source line.
    void TakeSourcePlace(TStopEvent& Stop);
    // The call stack of a fault on its way to an exception, from the fault's frame.
    void KeepFaultFrames(const TStopEvent& Fault);
    std::vector<TStackFrame> ListFrames(int From, int Count);
    // The place's frames are the fault's, gone from the stack.
    void NeedLiveFrames(const char* What) const;
    TGdbAnswer Command(const std::string& Command);
    void ReadSource(const std::string& Path);
    std::string SourceLine(const std::string& Path, int Line) const;
    std::string Spelled(const std::string& GdbName) const;
    TVariable Describe(const std::string& Name, const std::string& Expression);
    // Evaluate, asking gdb through Gdb.
    std::u16string Evaluate(std::u16string_view Expression, TEvaluationPurpose Purpose,
                            const TGdbCommand& Gdb, bool Whole = false);

    std::unique_ptr<TBuildFolder> FFolder; // the build
    std::string FProgram;
    std::string FSource; // the program's main source, when built from one
    bool FFromCache = false;
    std::string FBuildMessages;
    std::unique_ptr<TProgramTerminal> FTerminal; // outlives gdb's session, which uses it
    std::unique_ptr<TGdbSession> FGdb;
    std::optional<std::chrono::milliseconds> FPauseAfter;
    std::string FTranscript; // gdb's, once it is closed
    std::optional<TStopEvent> FLastStop;
    TRtlBreakpoints FRtl;
    std::vector<TBreakpoint> FBreakpoints;
    // The fault or run-time error on its way to an exception or to the program's end,
    // with its place: the library's later stops for it are no stops of their own.
    std::optional<TStopEvent> FFault;
    std::uint64_t FFaultAddress = 0;
    std::vector<TStackFrame> FFaultFrames;
    std::vector<TStackFrame> FPlaceFrames;            // the last stop's, when they are the fault's
    std::map<std::string, std::string> FNames;        // identifiers as the source writes them
    std::map<std::string, std::string> FDeclarations; // declared types
    std::map<std::string, std::string> FDeclaredSpellings; // the same, as written
    std::map<std::string, std::string> FProgramNames; // by source path: its program line's name
    std::map<std::string, std::vector<std::string>> FSourceLines;
    bool FScopeHelpers = false; // gdb has the expression scope's helpers
    bool FQuestionFile = false; // and knows where EvaluateAll writes its questions
    bool FStopAtExceptions = true;
};

} // namespace Debugger

#pragma GCC visibility pop
