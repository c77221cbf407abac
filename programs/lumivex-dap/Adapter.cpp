/*
 * Answers a debugging client's requests by driving the debug session of an IDE host, and sends
 * responses and events back through one function. Receive parses a message and Dispatch runs its
 * handler, sends the response and then does the work queued with After, so that work's events
 * follow the response. Launch creates the host, Configure queues the start, and Proceed runs the
 * program until the engine returns a stop for ReportStop to announce. Requests that arrive
 * meanwhile re-enter Receive; FRunning diverts them to WhileRunning, which defers all but pause
 * until the outer Receive takes them up again.
 */
#include "Adapter.h"
#include "Handlers.h"

#include <Debugger/PascalBuild.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <unistd.h>

namespace Dap {

namespace {

std::string Utf8(std::u16string_view S) {
    return Rtl::Utf16ToUtf8(S);
}

} // namespace

// Err is kept by reference, so the stream must outlive the adapter.
TAdapter::TAdapter(TAdapterOptions Options, std::function<void(const TJson&)> Send,
                   std::ostream& Err)
    : FOptions(std::move(Options)), FSend(std::move(Send)), FErr(Err) {}

TAdapter::~TAdapter() {
    // gdb and the program end before the IDE that shows them.
    if (FHost)
        FHost->Ide().StopDebugging();
    FHost.reset();
}

// Responses and events alike get their number here; a message handed to FSend directly would leave
// without one.
void TAdapter::Send(TJson Message) {
    Message["seq"] = ++FSeq;
    FSend(Message);
}

void TAdapter::SendEvent(const std::string& Name, TJson Body) {
    Send(Event(Name, std::move(Body)));
}

void TAdapter::Console(const std::string& Text) {
    SendEvent("output",
              {{"category", "console"}, {"output", Text.ends_with('\n') ? Text : Text + "\n"}});
}

// Goes to the error stream alone: with no request read, there is nothing to answer.
void TAdapter::Broken(const std::string& Why) {
    FErr << "lumivex-dap: skipped " << Why << "\n";
    FErr.flush();
}

void TAdapter::Receive(std::string_view Body) {
    TRequest Request;
    try {
        Request = ReadRequest(Body);
    } catch (const EBadRequest& E) {
        FErr << "lumivex-dap: " << E.what() << "\n";
        FErr.flush();
        // Without a sequence number the client could not match an answer to its request, so the
        // mistake is then just logged.
        if (E.Seq)
            Send(ErrorResponse(*E.Seq, E.Command, E.what()));
        return;
    }
    if (FRunning) {
        WhileRunning(std::move(Request));
        return;
    }
    Dispatch(Request);
    // What came while the program ran, in the order it came.
    while (!FDeferred.empty() && !FFinished && !FRunning) {
        // The request leaves the queue before it is dispatched, because it may set the program
        // running again, and requests heard during that run are appended to the same queue.
        TRequest Next = std::move(FDeferred.front());
        FDeferred.pop_front();
        Dispatch(Next);
    }
}

// Only stores the descriptor and the callback; Proceed hands them to the engine for the length of
// a run.
void TAdapter::ReadWhileRunning(int Fd, std::function<void()> Ready) {
    FIncomingFd = Fd;
    FIncoming = std::move(Ready);
}

void TAdapter::WhileRunning(TRequest Request) {
    auto* S = Session();
    // Pause is answered at once, out of turn, since it is what makes the awaited stop happen. The
    // stop itself is announced later by ReportStop.
    if (Request.Command == "pause") {
        if (S != nullptr)
            S->Pause();
        Send(Response(Request, nullptr));
        return;
    }
    // The rest waits for the stop; one that ends the session stops the program first.
    if ((Request.Command == "disconnect" || Request.Command == "terminate") && S != nullptr) {
        // FEnding makes Proceed return without announcing the stop; the deferred request is then
        // dispatched by Receive's loop and ends the session.
        FEnding = true;
        S->Pause();
    }
    FDeferred.push_back(std::move(Request));
}

void TAdapter::Dispatch(const TRequest& Request) {
    FAfter.clear();
    TJson Answer;
    try {
        const THandlerRow* Row = FindHandler(Request.Command);
        if (Row == nullptr)
            throw EArgumentError("unknown request '" + Request.Command + "'");
        if ((Row->Needs & NeedsLaunch) != 0 && Session() == nullptr)
            throw EArgumentError(Request.Command + ": no program is being debugged (launch one)");
        if ((Row->Needs & NeedsStopped) != 0) {
            // The inner catch exists to put the request's name before the message, which Stopped
            // does not know.
            try {
                Stopped();
            } catch (const EArgumentError& E) {
                throw EArgumentError(Request.Command + ": " + E.what());
            }
        }
        TArguments Arguments(Request);
        // The handler runs before anything is sent, so an exception from it can still become the
        // error response. Work it had queued is dropped in that case.
        Answer = Response(Request, Row->Run(*this, Arguments));
    } catch (const std::exception& E) {
        // Whatever went wrong is this request's answer; the adapter goes on.
        FAfter.clear();
        if (dynamic_cast<const EMalformedArgument*>(&E) != nullptr)
            FErr << "lumivex-dap: " << E.what() << std::endl;
        Answer = ErrorResponse(Request.Seq, Request.Command, E.what());
    }
    Send(std::move(Answer));
    // The list is moved to a local first, so work that queues more does not change the list being
    // walked. The response is already out by now, which is why a failure below goes to the console
    // instead.
    auto Work = std::move(FAfter);
    FAfter.clear();
    for (auto& W : Work) {
        try {
            W();
        } catch (const std::exception& E) {
            Console(std::string("lumivex-dap: ") + E.what());
        }
    }
    if (FHost)
        SendWindowChanges();
}

// While the program runs this merely asks for a pause, because the engine is still in the middle
// of a call further up the stack and the host must not be destroyed under it.
void TAdapter::InputEnded() {
    if (FRunning) {
        // Ended once the pause has stopped it, by the loop that reads the input.
        FEnding = true;
        if (auto* S = Session())
            S->Pause();
        return;
    }
    if (FHost)
        FHost->Ide().StopDebugging();
    FHost.reset();
    FFinished = true;
}

void TAdapter::Initialize(const TArguments& Client) {
    FLinesStartAt1 = Client.Bool("linesStartAt1", true);
    FClientInvalidates = Client.Bool("supportsInvalidatedEvent", false);
}

// Null before a launch and after the host is gone; callers check for it or go through Stopped.
Debugger::TDebugSession* TAdapter::Session() const {
    return FHost ? FHost->Ide().Session() : nullptr;
}

Debugger::TDebugSession& TAdapter::Stopped() {
    auto* S = Session();
    if (S == nullptr)
        throw EArgumentError("no program is being debugged (launch one)");
    if (S->Ended())
        throw EArgumentError("the debugger has ended");
    // FConfigured tells the two cases apart: before configurationDone the program cannot have run,
    // after it a program that is not running has ended.
    if (!S->ProgramRunning())
        throw EArgumentError(FConfigured ? "the program has ended"
                                         : "the program has not started yet");
    return *S;
}

// FHost and FLaunch are set only once debugging has started, so a launch that fails before that
// can be tried again.
void TAdapter::Launch(const TLaunchArguments& L) {
    if (FLaunch)
        throw EArgumentError("launch: a program is being debugged already");
    Rtl::TFormatSettings Settings;
    if (!Rtl::TryGetLocaleFormatSettings(L.Locale, Settings)) {
        std::string Known;
        for (const auto& N : Rtl::LocaleNames())
            Known += (Known.empty() ? "" : ", ") + Utf8(N);
        throw EArgumentError("launch: unknown locale '" + Utf8(L.Locale) + "' (known: " + Known +
                             ")");
    }
    // The program runs where the editor says; gdb, its child, starts it there.
    if (L.Cwd && ::chdir(L.Cwd->c_str()) != 0)
        throw EArgumentError("launch: cannot change to the folder " + *L.Cwd + ": " +
                             std::strerror(errno));
    // This check follows the change of folder, so a relative program name is looked up there:
    // a.out with the folder /work means /work/a.out.
    std::error_code Ec;
    if (!std::filesystem::exists(L.Program, Ec))
        throw EArgumentError("launch: no program " + L.Program + ": " +
                             (Ec ? Ec.message() : std::string("No such file or directory")));
    Rtl::SetFormatSettings(Settings);
    // The host stays local until StartDebugging succeeds; if that throws, it is destroyed here and
    // Session still gives null.
    auto Host = std::make_unique<TIdeHost>(L.Version, FOptions.PackageDir);
    if (Debugger::IsPascalSource(L.Program))
        Console("Building " + L.Program + " with Free Pascal");
    try {
        Host->Ide().StartDebugging(FOptions.Debug, L.Program, L.Args);
    } catch (const Debugger::ECompileError& E) {
        // The compiler's report goes to the console, and rethrowing makes Dispatch answer the
        // launch as failed.
        Console(E.what());
        throw;
    }
    FHost = std::move(Host);
    FLaunch = L;
    // A build's warnings and notes, as the IDE's message view shows them after a build.
    if (const auto* S = Session(); S != nullptr && !S->BuildMessages().empty())
        Console(S->BuildMessages());
    // Filters and breakpoints may have been set before there was a session. They are applied now,
    // and the client is told how each breakpoint, reported as unverified earlier, turned out.
    SetExceptionFilters(FExceptionFilters);
    for (auto& [Path, List] : FBreakpoints)
        for (auto& P : List) {
            Place(Path, P);
            SendEvent("breakpoint", {{"reason", "changed"}, {"breakpoint", Placed(Path, P)}});
        }
    After([this] { SendEvent("initialized"); });
}

void TAdapter::Configure() {
    if (FConfigured)
        throw EArgumentError("configurationDone: the program has started already");
    FConfigured = true;
    // Queued so that configurationDone is answered before the run, which does not return until the
    // program stops. FLaunch must be set by then.
    After([this] { Proceed(FLaunch->StopOnEntry ? TExecution::Start : TExecution::Run); });
}

// Frame ids are levels plus 1, so id 1 is level 0 and id 3 is level 2; no id means the selected
// frame. The upper limit also keeps the value within an int.
int TAdapter::FrameLevel(const std::optional<long long>& FrameId) {
    if (!FrameId)
        return FSelectedFrame;
    if (*FrameId < 1 || *FrameId > 100000)
        throw EArgumentError("there is no frame " + std::to_string(*FrameId));
    return static_cast<int>(*FrameId - 1);
}

// Watch values belong to the frame they were evaluated in, so they are forgotten when the frame
// changes. If the engine throws, FSelectedFrame keeps the old level.
void TAdapter::SelectFrame(int Level) {
    if (Level == FSelectedFrame)
        return;
    Stopped().SelectFrame(Level);
    FSelectedFrame = Level;
    FHost->ForgetWatches();
}

// The number is the entry's index plus 1, because the debug adapter protocol uses 0 for a value
// without children. Referred takes the 1 off again.
int TAdapter::Reference(TScope Scope, int Frame, std::string Expression) {
    FReferences.push_back({Scope, Frame, std::move(Expression)});
    return static_cast<int>(FReferences.size());
}

const TAdapter::TReference& TAdapter::Referred(long long Number) const {
    if (Number < 1 || Number > static_cast<long long>(FReferences.size()))
        throw EArgumentError("variables: no value is referred to by " + std::to_string(Number) +
                             " (references last until the program runs on)");
    return FReferences[static_cast<std::size_t>(Number - 1)];
}

void TAdapter::Proceed(TExecution What) {
    // A run starts a program that is not there yet; every other command needs it stopped.
    auto* Session =
        What == TExecution::Run || What == TExecution::Start ? this->Session() : &Stopped();
    if (Session == nullptr)
        throw EArgumentError("no program is being debugged (launch one)");
    const Debugger::TStopEvent* Stop = nullptr;
    // While it runs: its output goes out as it comes, and the client is heard.
    struct TRunning {
        TAdapter& A;
        Debugger::TDebugSession& S;
        TRunning(TAdapter& A, Debugger::TDebugSession& S) : A(A), S(S) {
            A.FRunning = true;
            S.OnOutput([&A] { A.SendOutput(); });
            S.WhileRunning(A.FIncomingFd, A.FIncoming);
        }
        // Undone by a destructor so that an exception resets FRunning too. The object goes before
        // the catch block or ReportStop runs, so both see the adapter as not running.
        ~TRunning() {
            S.OnOutput(nullptr);
            S.WhileRunning(-1, nullptr);
            A.FRunning = false;
        }
    };
    try {
        TRunning Running(*this, *Session);
        // gdb steps relative to the selected frame; the editor means the stop's place.
        if (Session->ProgramRunning() && Session->LastStop())
            SelectFrame(std::max(0, Session->LastStop()->Frame));
        switch (What) {
        case TExecution::Run:
            Stop = &Session->Run();
            break;
        case TExecution::Start:
            Stop = &Session->Start();
            break;
        case TExecution::Continue:
            Stop = &Session->Continue();
            break;
        case TExecution::Next:
            Stop = &Session->Next();
            break;
        case TExecution::StepIn:
            Stop = &Session->Step();
            break;
        case TExecution::StepOut:
            Stop = &Session->Finish();
            break;
        }
    } catch (const std::exception& E) {
        // Output comes first, so what the program wrote stands before the error.
        SendOutput();
        Console(std::string("lumivex-dap: ") + E.what());
        if (Session->Ended() || !Session->ProgramRunning()) {
            Terminate();
            return;
        }
        // gdb refused (finish in the outermost frame): the program stays where it was.
        FReferences.clear();
        // Nothing moved, but a client that already shows the program as running needs a stop to
        // return to its stopped view.
        SendEvent("stopped", {{"reason", "step"}, {"threadId", 1}, {"allThreadsStopped", true}});
        return;
    }
    // Paused for a disconnect, which comes next.
    if (FEnding)
        return;
    ReportStop(*Stop, What);
}

void TAdapter::ReportStop(const Debugger::TStopEvent& Stop, TExecution What) {
    using TReason = Debugger::TStopEvent::TReason;
    FReferences.clear();
    // The engine looks at the stop's place: the program's line, under the library's
    // frames at an exception.
    FSelectedFrame = std::max(0, Stop.Frame);
    SendOutput();
    // A failure while refreshing is held back until the window changes are out, and then ends the
    // session.
    std::string Lost;
    try {
        FHost->RefreshWatches();
    } catch (const std::exception& E) {
        Lost = E.what();
    }
    SendWindowChanges();
    if (!Lost.empty()) {
        Console("lumivex-dap: " + Lost);
        Terminate();
        return;
    }
    if (Stop.Reason == TReason::Exited) {
        SendEvent("exited", {{"exitCode", Stop.ExitCode}});
        Terminate();
        return;
    }
    TJson Body = {{"threadId", 1}, {"allThreadsStopped", true}};
    switch (Stop.Reason) {
    case TReason::Breakpoint:
        // A stop at a breakpoint after Start is the one asked for by StopOnEntry, so it is called
        // an entry.
        Body["reason"] = What == TExecution::Start ? "entry" : "breakpoint";
        break;
    case TReason::Signal:
    case TReason::Exception:
    case TReason::RunError:
        // Every stop the program did not ask for is the editor's exception stop: its
        // name short, as the editor titles it, and the whole report beside it.
        Body["reason"] = "exception";
        Body["text"] = ExceptionIdOf(Stop);
        Body["description"] = Debugger::StopDescription(Stop);
        break;
    case TReason::Paused:
        Body["reason"] = "pause";
        break;
    case TReason::Step:
        Body["reason"] = "step";
        break;
    case TReason::Exited:
    case TReason::Other:
        // Exited has returned above, so this serves Other: a stop after Run or Continue reads as a
        // pause, one after a stepping command as a step.
        Body["reason"] = What == TExecution::Run || What == TExecution::Continue ? "pause" : "step";
        break;
    }
    SendEvent("stopped", std::move(Body));
}

// May be called more than once; FTerminated keeps the event to a single one. The host is kept, so
// its windows' last changes can still be sent.
void TAdapter::Terminate() {
    if (FHost) {
        FHost->Ide().StopDebugging();
        SendWindowChanges();
    }
    if (!FTerminated)
        SendEvent("terminated");
    FTerminated = true;
}

void TAdapter::Disconnect() {
    if (FHost)
        FHost->Ide().StopDebugging();
    FFinished = true;
}

void TAdapter::SendOutput() {
    // What the program wrote since the last look goes out as its output.
    auto* S = Session();
    if (S == nullptr)
        return;
    std::string Text = S->TakeOutput();
    if (Text.empty())
        return;
    SendEvent("output", {{"category", "stdout"}, {"output", Text}});
}

// Needs a host; callers make sure there is one.
void TAdapter::SendWindowChanges() {
    for (const auto& W : FHost->WindowChanges())
        SendEvent("lumivex/window",
                  {{"caption", Utf8(W.Caption)}, {"text", Utf8(W.Text)}, {"visible", W.Visible}});
}

TJson TAdapter::Placed(const std::string& Path, const TPlaced& P) const {
    TJson B = {
        {"id", P.Id},
        {"verified", P.Where.has_value()},
        {"line", ClientLine(P.Where ? P.Where->Line : P.Requested)},
        {"source", {{"name", std::filesystem::path(Path).filename().string()}, {"path", Path}}}};
    if (!P.Message.empty())
        B["message"] = P.Message;
    return B;
}

void TAdapter::Place(const std::string& Path, TPlaced& P) {
    auto* S = Session();
    // Cleared first, so a failed attempt leaves the breakpoint unverified and not at an old place.
    P.Where.reset();
    if (S == nullptr) {
        P.Message = "placed when the program is launched";
        return;
    }
    try {
        P.Where = S->Break(Path + ":" + std::to_string(P.Requested));
        P.Message.clear();
    } catch (const std::exception& E) {
        P.Message = E.what();
    }
}

// The answer holds one entry per requested line in the same order, as the client pairs them by
// position. An empty list just removes the file's breakpoints. Ids are new at each call, even for
// a line that was there before.
TJson TAdapter::SetBreakpoints(const std::string& Path, const std::vector<int>& Lines) {
    auto& List = FBreakpoints[Path];
    // The editor's list for the file is the whole truth: what was there goes first.
    if (auto* S = Session())
        S->ClearFile(Path);
    List.clear();
    TJson R = TJson::array();
    for (int Line : Lines) {
        TPlaced P;
        P.Id = FNextBreakpointId++;
        P.Requested = Line;
        Place(Path, P);
        R.push_back(Placed(Path, P));
        List.push_back(std::move(P));
    }
    return R;
}

// All names are checked before anything changes, so an unknown one leaves the earlier filters in
// force. Filters is a copy, which lets Launch pass FExceptionFilters itself to apply it to a new
// session.
void TAdapter::SetExceptionFilters(std::vector<std::string> Filters) {
    for (const auto& F : Filters)
        if (F != ExceptionsFilter)
            throw EArgumentError("setExceptionBreakpoints: no exception filter '" + F +
                                 "' (there is '" + std::string(ExceptionsFilter) + "')");
    FExceptionFilters = std::move(Filters);
    bool On = std::find(FExceptionFilters.begin(), FExceptionFilters.end(), ExceptionsFilter) !=
              FExceptionFilters.end();
    if (auto* S = Session(); S != nullptr && !S->Ended())
        S->StopAtExceptions(On);
}

// Gives the short name ReportStop uses as the event's text: the exception's class, the run-time
// error or the signal. Stops of other kinds give an empty string.
std::string ExceptionIdOf(const Debugger::TStopEvent& Stop) {
    using TReason = Debugger::TStopEvent::TReason;
    switch (Stop.Reason) {
    case TReason::Exception:
        return Stop.ExceptionClass.empty() ? std::string("exception") : Stop.ExceptionClass;
    case TReason::RunError:
        return Debugger::StopDescription(Stop); // "run-time error 201"
    case TReason::Signal:
        return Stop.Signal;
    default:
        return {};
    }
}

} // namespace Dap
