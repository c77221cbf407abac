#pragma once
// The adapter: requests in, responses and events out, over one emulated IDE with the
// plug-in loaded and the debugger engine below it. Each request is one row of the
// table in Handlers.cpp (its command, what it needs, its handler); Receive reads the
// message once, checks the row's needs, runs the handler and turns whatever it
// raises into the error response. Work that must follow the response (a run to the
// next stop and its events) is queued by the handler with After.

#include "IdeHost.h"
#include "Protocol.h"

#include <Debugger/DebugSession.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dap {

struct TAdapterOptions {
    // Where the package modules are.
    std::filesystem::path PackageDir;
    Debugger::TDebugOptions Debug;
};

// What launch takes, read once.
struct TLaunchArguments {
    std::string Program;
    std::vector<std::string> Args;
    std::optional<std::string> Cwd;
    bool StopOnEntry = false;
    Ide::TIdeVersion Version = Ide::TIdeVersion::d2007;
    std::u16string Locale = u"en-US";
};

// The filter of the program's exceptions, on until the client says otherwise.
inline constexpr std::string_view ExceptionsFilter = "exceptions";

enum class TExecution { Run, Start, Continue, Next, StepIn, StepOut };

// What the editor names an exception stop by: the exception's class ("EDivByZero"),
// "run-time error 201" or the signal ("SIGSEGV"); empty for any other stop.
std::string ExceptionIdOf(const Debugger::TStopEvent& Stop);

class TAdapter {
public:
    // Send gets every message that goes out, with its sequence number; Err the
    // reports of input that is no request.
    TAdapter(TAdapterOptions Options, std::function<void(const TJson&)> Send, std::ostream& Err);
    ~TAdapter();
    TAdapter(const TAdapter&) = delete;
    TAdapter& operator=(const TAdapter&) = delete;

    // One message's body from the client.
    void Receive(std::string_view Body);
    // Bytes that made no message (a broken header): reported, and the adapter goes on.
    void Broken(const std::string& Why);
    // The client closed our input: gdb and the program end (once a running program
    // has been paused).
    void InputEnded();
    // While the program runs, Ready is called on the thread that waits for it whenever
    // Fd is readable: it passes what the client sent to Receive, which answers a pause
    // and keeps the rest for after the stop.
    void ReadWhileRunning(int Fd, std::function<void()> Ready);
    bool ProgramRunning() const { return FRunning; }
    // After disconnect: nothing more is read.
    bool Finished() const { return FFinished; }

    // ---- For the handlers ----
    void SendEvent(const std::string& Name, TJson Body = nullptr);
    // Runs after the response has gone out.
    void After(std::function<void()> Work) { FAfter.push_back(std::move(Work)); }
    void Console(const std::string& Text);

    void Initialize(const TArguments& Client);
    void Launch(const TLaunchArguments& L);
    TIdeHost* Host() const { return FHost.get(); }
    Debugger::TDebugSession* Session() const;
    // The session of a program that is stopped, or EArgumentError saying why not.
    Debugger::TDebugSession& Stopped();
    bool Configured() const { return FConfigured; }
    void Configure();
    // Runs the program on and reports where it stopped, or its end.
    void Proceed(TExecution What);
    // gdb and the program end; the terminated event goes out once.
    void Terminate();
    // Everything ends, quietly; nothing more is read.
    void Disconnect();
    const TLaunchArguments* Launched() const { return FLaunch ? &*FLaunch : nullptr; }

    // Frames are numbered from 1 (0 stands for none in the protocol): level + 1.
    int FrameLevel(const std::optional<long long>& FrameId);
    void SelectFrame(int Level);
    int SelectedFrame() const { return FSelectedFrame; }

    // Expandable values are referred to by number until the program runs on.
    enum class TScope { Locals, Globals, Children };
    struct TReference {
        TScope Scope;
        int Frame;
        std::string Expression;
    };
    int Reference(TScope Scope, int Frame, std::string Expression = {});
    const TReference& Referred(long long Number) const;

    // Breakpoints as the editor set them, per source; placed when there is a program.
    TJson SetBreakpoints(const std::string& Path, const std::vector<int>& Lines);
    // The exception filters the client turned on; the program's stops follow them.
    void SetExceptionFilters(std::vector<std::string> Filters);

    // Lines as the client counts them.
    int ClientLine(int Line) const { return FLinesStartAt1 ? Line : Line - 1; }
    int EngineLine(long long Line) const {
        return static_cast<int>(FLinesStartAt1 ? Line : Line + 1);
    }
    bool ClientInvalidates() const { return FClientInvalidates; }

private:
    void Dispatch(const TRequest& Request);
    // A request that came while the program runs.
    void WhileRunning(TRequest Request);
    void Send(TJson Message);
    void ReportStop(const Debugger::TStopEvent& Stop, TExecution What);
    void SendOutput();
    void SendWindowChanges();
    // An editor's breakpoint: the engine's once it is placed, why not otherwise.
    struct TPlaced {
        long long Id = 0;
        int Requested = 0;
        std::optional<Debugger::TBreakpoint> Where;
        std::string Message;
    };
    TJson Placed(const std::string& Path, const TPlaced& P) const;
    void Place(const std::string& Path, TPlaced& P);

    TAdapterOptions FOptions;
    std::function<void(const TJson&)> FSend;
    std::ostream& FErr;
    long long FSeq = 0;
    std::vector<std::function<void()>> FAfter;
    bool FFinished = false;
    bool FLinesStartAt1 = true;
    bool FClientInvalidates = false;
    std::optional<TLaunchArguments> FLaunch;
    std::unique_ptr<TIdeHost> FHost;
    bool FConfigured = false;
    bool FTerminated = false; // the terminated event has gone out
    int FSelectedFrame = 0;
    std::vector<TReference> FReferences;
    std::map<std::string, std::vector<TPlaced>> FBreakpoints;
    long long FNextBreakpointId = 1;
    std::vector<std::string> FExceptionFilters = {std::string(ExceptionsFilter)};
    bool FRunning = false;          // an execution command waits for the program
    bool FEnding = false;           // paused to end: its stop is no stop to report
    std::deque<TRequest> FDeferred; // what came meanwhile, answered after the stop
    int FIncomingFd = -1;
    std::function<void()> FIncoming;
};

} // namespace Dap
