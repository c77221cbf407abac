/*
 * Turns request arguments into calls on the adapter, its debug session and its IDE host, and
 * shapes what they give back into response bodies. A handler returns its body, null when there is
 * nothing to tell, or throws EArgumentError for a request it can't serve. Looking at a stopped
 * program is a chain: a stack frame carries an id, a scope turns that id into a reference, and a
 * reference yields variables that may carry references of their own. The selected frame is shared
 * state in the adapter, so it has to be set before values are read. The handlers keep no state
 * themselves and are found by command name in one table.
 */
#include "Handlers.h"
#include "Adapter.h"

#include <Debugger/DisplayModifiers.h>
#include <Ide/IdeVersions.h>
#include <Rtl/SysUtils.h>

#include <algorithm>

namespace Dap {

namespace {

// The protocol's JSON carries UTF-8 while the host and the engine's evaluation take UTF-16, so
// text is converted here on its way in and out.
std::string Utf8(std::u16string_view S) {
    return Rtl::Utf16ToUtf8(S);
}
std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

// The IDE's modifier appended as its menu appends it: to a trailing modifier group
// when there is one, after a comma otherwise.
bool HasModifier(const std::string& Expression) {
    std::u16string E = Wide(Expression);
    // A modifier is there when the split gives back an expression of another length. Both lengths
    // count UTF-16 units, which is why the text is widened first.
    return Debugger::SplitDisplayModifier(E).Expression.size() != E.size();
}

std::string WithModifier(const std::string& Expression, char Letter) {
    // With 'X', "N" becomes "N,X", and "N,D" becomes "N,DX" when the split takes ",D" for a
    // modifier group.
    return Expression + (HasModifier(Expression) ? "" : ",") + Letter;
}

// ---- Session -----------------------------------------------------------------------

TJson Initialize(TAdapter& A, const TArguments& Args) {
    A.Initialize(Args);
    // The filter's name is spelled as ExceptionsFilter is, and its default of true agrees with the
    // list the adapter starts with. Change these together, or the client would show a state the
    // adapter does not have.
    return {{"supportsConfigurationDoneRequest", true},
            {"supportsEvaluateForHovers", true},
            {"supportsTerminateRequest", true},
            {"supportsValueFormattingOptions", true},
            {"supportsExceptionInfoRequest", true},
            {"supportsClipboardContext", true},
            {"supportsVariablePaging", true},
            {"exceptionBreakpointFilters",
             {{{"filter", "exceptions"},
               {"label", "Program exceptions"},
               {"description", "Stop where the program raises an exception"},
               {"default", true}}}}};
}

// Every argument is read and checked before A.Launch, so a wrong one fails the request with
// nothing started. Without "ide" or "locale" the defaults of TLaunchArguments stand: d2007 and
// "en-US".
TJson Launch(TAdapter& A, const TArguments& Args) {
    TLaunchArguments L;
    L.Program = Args.String("program");
    L.Args = Args.Strings("args");
    L.Cwd = Args.OptionalString("cwd");
    L.StopOnEntry = Args.Bool("stopOnEntry", false);
    if (auto Version = Args.OptionalString("ide")) {
        const auto* Facts = Ide::FindIdeVersion(*Version);
        if (Facts == nullptr)
            throw EArgumentError("launch: the argument 'ide' must be one of " +
                                 Ide::IdeVersionNames(", ") + ", not '" + *Version + "'");
        L.Version = Facts->Version;
    }
    if (auto Locale = Args.OptionalString("locale"))
        L.Locale = Wide(*Locale);
    A.Launch(L);
    return nullptr;
}

TJson ConfigurationDone(TAdapter& A, const TArguments&) {
    A.Configure();
    return nullptr;
}

TJson Terminate(TAdapter& A, const TArguments&) {
    // Queued rather than called, so that the response to terminate goes out ahead of the
    // terminated event.
    A.After([&A] { A.Terminate(); });
    return nullptr;
}

TJson Disconnect(TAdapter& A, const TArguments&) {
    // We started the program: it ends with the session, whatever the client asks, and
    // before the answer, since a client may end us once it has it.
    A.Disconnect();
    return nullptr;
}

// ---- Breakpoints -------------------------------------------------------------------

TJson SetBreakpoints(TAdapter& A, const TArguments& Args) {
    std::string Path = Args.Object("source").String("path");
    std::vector<int> Lines;
    for (const auto& B : Args.Objects("breakpoints"))
        Lines.push_back(A.EngineLine(B.Integer("line")));
    return {{"breakpoints", A.SetBreakpoints(Path, Lines)}};
}

TJson SetExceptionBreakpoints(TAdapter& A, const TArguments& Args) {
    A.SetExceptionFilters(Args.Strings("filters"));
    return TJson::object();
}

// ---- Execution ---------------------------------------------------------------------

template <TExecution What> TJson Execute(TAdapter& A, const TArguments&) {
    // Proceed waits for the next stop and reports it, so it has to run after the response; called
    // here, the stop would reach the client before the answer to the request that caused it.
    A.After([&A] { A.Proceed(What); });
    if constexpr (What == TExecution::Continue)
        return {{"allThreadsContinued", true}};
    return nullptr;
}

TJson Pause(TAdapter&, const TArguments&) {
    // A pause that comes while the program runs is answered by the adapter's wait for
    // it (TAdapter::WhileRunning); here the program is stopped, or not started.
    throw EArgumentError("pause: the program is not running");
}

// ---- The stopped program -----------------------------------------------------------

TJson Threads(TAdapter& A, const TArguments&) {
    // This row needs no launch, so before there is a session the answer is an empty list and no
    // error. Afterwards the program is shown as one thread with id 1, named by its file without
    // directory and extension: "/src/Demo.dpr" gives "Demo".
    TJson List = TJson::array();
    if (const auto* L = A.Launched(); L != nullptr && A.Session() != nullptr)
        List.push_back({{"id", 1}, {"name", std::filesystem::path(L->Program).stem().string()}});
    return {{"threads", List}};
}

TJson StackTrace(TAdapter& A, const TArguments& Args) {
    // A negative start is raised to 0 because it becomes an unsigned index below, where -1 would
    // turn into a huge number.
    long long Start = std::max(0LL, Args.OptionalInteger("startFrame").value_or(0));
    long long Levels = Args.OptionalInteger("levels").value_or(0);
    auto Frames = A.Stopped().Frames(1000);
    TJson List = TJson::array();
    // Levels of 0 or less, or none given, means every frame from Start on. With startFrame 20 and
    // levels 20 the indexes 20 to 39 are sent; a start past the end gives an empty list.
    for (std::size_t I = static_cast<std::size_t>(Start);
         I < Frames.size() && (Levels <= 0 || static_cast<long long>(I) < Start + Levels); ++I) {
        const auto& F = Frames[I];
        TJson Frame = {{"id", F.Level + 1}, {"name", F.Routine}, {"column", 1}};
        if (!F.FullName.empty() && F.Line > 0) {
            Frame["source"] = {{"name", std::filesystem::path(F.File).filename().string()},
                               {"path", F.FullName}};
            Frame["line"] = A.ClientLine(F.Line);
        } else {
            // Written as it is and not through ClientLine, which would make it -1 for a client
            // that counts from 0.
            Frame["line"] = 0;
            Frame["presentationHint"] = "subtle";
        }
        List.push_back(std::move(Frame));
    }
    // The total counts the frames fetched, not those in the window, so that a client reading page
    // by page knows whether more follow.
    return {{"stackFrames", List}, {"totalFrames", Frames.size()}};
}

TJson Scopes(TAdapter& A, const TArguments& Args) {
    int Level = A.FrameLevel(Args.OptionalInteger("frameId"));
    using TScope = TAdapter::TScope;
    // No values are read yet: each reference only remembers the scope and the frame level, and the
    // variables request does the reading.
    return {{"scopes",
             {{{"name", "Locals"},
               {"presentationHint", "locals"},
               {"variablesReference", A.Reference(TScope::Locals, Level)},
               {"expensive", false}},
              {{"name", "Globals"},
               {"variablesReference", A.Reference(TScope::Globals, Level)},
               {"expensive", false}}}}};
}

// A value as the protocol shows it, with a reference when it has parts.
TJson VariableOf(TAdapter& A, const Debugger::TVariable& V, int Frame, bool Hex) {
    std::u16string Value = V.Display;
    // Evaluates in the frame selected at that moment, so the caller selects the variable's frame
    // first. A variable without an expression can't be evaluated again and keeps its display text
    // even when hex is asked for.
    if (Hex && !V.Expression.empty())
        Value = A.Stopped().Evaluate(Wide(WithModifier(V.Expression, 'X')));
    TJson R = {{"name", V.Name}, {"value", Utf8(Value)}, {"variablesReference", 0}};
    // The type as declared, whole ("set of TColor"); its first word when that is all.
    if (!V.TypeSpelling.empty())
        R["type"] = V.TypeSpelling;
    else if (!V.Type.empty())
        R["type"] = V.Type;
    if (!V.Expression.empty())
        R["evaluateName"] = V.Expression;
    // Children are fetched later by expression, so a value without one stays at reference 0, which
    // the protocol reads as not expandable.
    if (V.ChildCount > 0 && !V.Expression.empty()) {
        R["variablesReference"] = A.Reference(TAdapter::TScope::Children, Frame, V.Expression);
        R[V.Indexed ? "indexedVariables" : "namedVariables"] = V.ChildCount;
    }
    return R;
}

TJson Variables(TAdapter& A, const TArguments& Args) {
    // A copy on purpose: VariableOf asks for new references while the list is built, and a vector
    // that grows may move its elements, leaving a reference into it dangling.
    auto Ref = A.Referred(Args.Integer("variablesReference"));
    long long Start = std::max(0LL, Args.OptionalInteger("start").value_or(0));
    long long Count = std::max(0LL, Args.OptionalInteger("count").value_or(0));
    bool Hex = Args.Object("format").Bool("hex", false);
    auto& S = A.Stopped();
    // Locals, Globals and Children take no frame, so the one the reference was made for has to be
    // selected before them.
    A.SelectFrame(Ref.Frame);
    std::vector<Debugger::TVariable> Vars;
    switch (Ref.Scope) {
    case TAdapter::TScope::Locals:
        Vars = S.Locals();
        break;
    case TAdapter::TScope::Globals:
        Vars = S.Globals();
        break;
    case TAdapter::TScope::Children:
        // Children cuts the page itself, so the window is cleared for the loop below. With start
        // 100 and count 50 the vector holds at most the 50 wanted at indexes from 0; a Start still
        // at 100 would skip them all.
        Vars = S.Children(Ref.Expression, static_cast<int>(Start), static_cast<int>(Count));
        Start = 0;
        Count = 0;
        break;
    }
    TJson List = TJson::array();
    // Locals and globals come whole and are paged here; a count of 0 takes everything from Start
    // on.
    for (std::size_t I = static_cast<std::size_t>(Start);
         I < Vars.size() && (Count == 0 || static_cast<long long>(I) < Start + Count); ++I)
        List.push_back(VariableOf(A, Vars[I], Ref.Frame, Hex));
    return {{"variables", List}};
}

TJson Evaluate(TAdapter& A, const TArguments& Args) {
    std::string Expression = Args.String("expression");
    std::string Context = Args.OptionalString("context").value_or("repl");
    // Added before the context is looked at, so it holds for all of them. The expression then has
    // a modifier, and a hex result therefore gets no reference for its parts.
    if (Args.Object("format").Bool("hex", false))
        Expression = WithModifier(Expression, 'X');
    auto* S = A.Session();
    // The row only needs a launch, so there may be no session or no program yet. The watch and
    // repl contexts still answer through the host then; the others refuse.
    bool Live = S != nullptr && S->ProgramRunning();
    int Level = A.FrameLevel(Args.OptionalInteger("frameId"));
    if (Live)
        A.SelectFrame(Level);
    std::u16string Text;
    Debugger::TVariable Parts;
    if (Context == "watch") {
        // A row of the watch list: what it paints, through the plug-in's hook and the
        // row's visualizer.
        auto W = A.Host()->Watch(Wide(Expression));
        Text = W.Text;
        Parts.ChildCount = W.ChildCount;
        Parts.Indexed = W.Indexed;
    } else if (Context == "repl") {
        // The Evaluate/Modify dialog: every modifier, and the plug-in's rewrite of ,U ,T.
        Text = A.Host()->EvaluateInDialog(Wide(Expression));
        // Inspect is asked only for the parts here; the text stays what the dialog gave.
        if (Live && !HasModifier(Expression))
            Parts = S->Inspect(Expression, Expression);
    } else if (Context == "hover" || Context == "variables" || Context == "clipboard") {
        if (!Live)
            throw EArgumentError("evaluate: the program is not stopped");
        if (Context == "clipboard") {
            // A copy is the whole value, past the print limit the other contexts keep.
            Text = S->Evaluate(Wide(Expression), Debugger::TEvaluationPurpose::Watch,
                               Debugger::TDebugSession::TExtent::Whole);
        } else if (HasModifier(Expression)) {
            Text = S->Evaluate(Wide(Expression));
        } else {
            // One Inspect gives both the text and the number of parts, which a plain evaluation
            // does not.
            Parts = S->Inspect(Expression, Expression);
            Text = Parts.Display;
        }
    } else {
        throw EArgumentError("evaluate: unknown context '" + Context +
                             "' (watch, repl, hover, variables or clipboard)");
    }
    TJson R = {{"result", Utf8(Text)}, {"variablesReference", 0}};
    // Parts stays empty for a clipboard copy, so that never gets a reference. A modifier rules one
    // out even where the watch row counted children, since the reference would hand the expression
    // to Children with the modifier still on it.
    if (Live && Parts.ChildCount > 0 && !HasModifier(Expression)) {
        R["variablesReference"] = A.Reference(TAdapter::TScope::Children, Level, Expression);
        R[Parts.Indexed ? "indexedVariables" : "namedVariables"] = Parts.ChildCount;
    }
    return R;
}

TJson ExceptionInfo(TAdapter& A, const TArguments&) {
    const auto& Stop = A.Stopped().LastStop();
    // The id is empty without a stop and for a stop that is no exception, so past the check below
    // Stop holds a value and may be dereferenced.
    std::string Id = Stop ? ExceptionIdOf(*Stop) : std::string();
    if (Id.empty())
        throw EArgumentError("exceptionInfo: the program did not stop at an exception");
    using TReason = Debugger::TStopEvent::TReason;
    std::string Description = Debugger::StopDescription(*Stop);
    // A signal is told by its meaning and other stops by their description. An exception that
    // brought its own message then has that message replace both texts.
    std::string Message = Stop->Reason == TReason::Signal ? Stop->Meaning : Description;
    if (Stop->Reason == TReason::Exception && Stop->ExceptionMessage)
        Description = Message = *Stop->ExceptionMessage;
    // The program's exceptions stop at every raise while their filter is on; a run-time
    // error that is no exception ends the program, and stops it whatever the filters say.
    return {{"exceptionId", Id},
            {"description", Description},
            {"breakMode", Stop->Reason == TReason::RunError ? "unhandled" : "always"},
            {"details", {{"typeName", Id}, {"message", Message}}}};
}

// ---- The watch list's context menu -------------------------------------------------

TJson WatchMenu(TAdapter& A, const TArguments& Args) {
    std::string Expression = Args.String("expression");
    TJson Items = TJson::array();
    // The caption sent here is also what lumivex/watchCommand takes to name the entry to run.
    for (const auto& E : A.Host()->WatchMenu(Wide(Expression)))
        Items.push_back(
            {{"caption", Utf8(E.Caption)}, {"checked", E.Checked}, {"enabled", E.Enabled}});
    return {{"items", Items}};
}

TJson WatchCommand(TAdapter& A, const TArguments& Args) {
    std::u16string Expression = Wide(Args.String("expression"));
    std::u16string Caption = Wide(Args.String("caption"));
    auto* Host = A.Host();
    // The row's text is read before and after the command, so that only a command that changed
    // what is painted makes the client refresh.
    std::u16string Before = Host->Watch(Expression).Text;
    try {
        Host->WatchCommand(Expression, Caption);
    } catch (const std::invalid_argument& E) {
        // Only invalid_argument is reworded as an error in the request's arguments; other
        // exceptions pass through to the adapter.
        throw EArgumentError(std::string("lumivex/watchCommand: ") + E.what());
    }
    std::u16string Now = Host->Watch(Expression).Text;
    // The event is queued so that it follows the response, and goes only to a client that said it
    // understands it.
    if (Now != Before && A.ClientInvalidates())
        A.After([&A] { A.SendEvent("invalidated", {{"areas", {"variables"}}}); });
    return {{"value", Utf8(Now)}};
}

// ---- The table ---------------------------------------------------------------------

const THandlerRow Table[] = {
    {"initialize", NeedsNothing, Initialize},
    {"launch", NeedsNothing, Launch},
    {"setBreakpoints", NeedsNothing, SetBreakpoints},
    {"setExceptionBreakpoints", NeedsNothing, SetExceptionBreakpoints},
    {"configurationDone", NeedsLaunch, ConfigurationDone},
    {"threads", NeedsNothing, Threads},
    {"stackTrace", NeedsStopped, StackTrace},
    {"scopes", NeedsStopped, Scopes},
    {"variables", NeedsStopped, Variables},
    {"evaluate", NeedsLaunch, Evaluate},
    {"exceptionInfo", NeedsStopped, ExceptionInfo},
    {"continue", NeedsStopped, Execute<TExecution::Continue>},
    {"next", NeedsStopped, Execute<TExecution::Next>},
    {"stepIn", NeedsStopped, Execute<TExecution::StepIn>},
    {"stepOut", NeedsStopped, Execute<TExecution::StepOut>},
    {"pause", NeedsLaunch, Pause},
    {"terminate", NeedsNothing, Terminate},
    {"disconnect", NeedsNothing, Disconnect},
    {"lumivex/watchMenu", NeedsLaunch, WatchMenu},
    {"lumivex/watchCommand", NeedsLaunch, WatchCommand},
};

} // namespace

std::span<const THandlerRow> Handlers() {
    return Table;
}

// The match is exact, case included, and an unknown command gives null, which the caller has to
// check. The row belongs to a constant table that lasts as long as the program, so the pointer may
// be kept.
const THandlerRow* FindHandler(std::string_view Command) {
    for (const auto& Row : Table)
        if (Row.Command == Command)
            return &Row;
    return nullptr;
}

} // namespace Dap
