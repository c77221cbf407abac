// A step of lumivex-dap as an editor makes it, in-process through the adapter's
// handlers: `next`, then the stack, the scopes, the locals and 20 watches, every
// message read from its JSON and answered in framed JSON. Beside it the same step's
// engine calls made straight on a debug session, which is the time the adapter waits
// on gdb and the engine; what the first takes beyond the second is the adapter's own.
// Both count the gdb commands a step sends, so that a difference in the engine's work
// shows instead of passing for the adapter's.

#include "Adapter.h"
#include "Framing.h"

#include <Debugger/DebugSession.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Stepping = std::string(LUMIVEX_BENCH_PROGRAMS) + "/Stepping.pas";

// The watches: globals of every kind, parts of structured ones, and the routine's own.
const std::vector<std::string> Watches = {
    "Greeting", "Wide", "Short", "Text",       "Letter",     "When",    "Ratio",
    "Small",    "Done", "Color", "Colors",     "Point",      "Numbers", "Count",
    "Total",    "I",    "Local", "Point.Name", "Numbers[2]", "Part",
};

int StepLine() {
    std::ifstream In(Stepping);
    int N = 0;
    for (std::string L; std::getline(In, L);)
        if (++N, L.find("{ STEP }") != std::string::npos)
            return N;
    return 0;
}

// The token of the last command sent to gdb: commands are numbered one by one.
long long LastToken(const std::string& Transcript) {
    std::istringstream In(Transcript);
    long long Last = 0;
    for (std::string L; std::getline(In, L);)
        if (L.starts_with("> "))
            Last = std::stoll(L.substr(2));
    return Last;
}

std::string RequestText(const std::string& Command, const Dap::TJson& Arguments) {
    return Dap::TJson{
        {"seq", 1}, {"type", "request"}, {"command", Command}, {"arguments", Arguments}}
        .dump();
}

// An adapter with the package module of the build, and a client's end of it: every
// message serialized and framed as the program writes it; what the benchmark needs of
// the answers is taken as they pass.
struct TDapScene {
    TDapScene()
        : Adapter(
              Dap::TAdapterOptions{LUMIVEX_PACKAGE_DIR, Debugger::TDebugOptions()},
              [this](const Dap::TJson& M) { Take(M); }, std::cerr) {}

    void Take(const Dap::TJson& M) {
        Wire = Dap::FrameMessage(Dap::Serialized(M));
        if (M["type"] == "event" && M["event"] == "stopped")
            ++Stops;
        if (M["type"] != "response")
            return;
        if (!M["success"].get<bool>() && Error.empty())
            Error = M["command"].get<std::string>() + ": " + M["message"].get<std::string>();
        else if (M["command"] == "scopes")
            Locals = M["body"]["scopes"][0]["variablesReference"].get<long long>();
    }
    void Request(const std::string& Text) {
        Adapter.Receive(Text);
        if (!Error.empty())
            throw std::runtime_error(Error);
    }
    void Request(const std::string& Command, const Dap::TJson& Arguments) {
        Request(RequestText(Command, Arguments));
    }

    std::string Wire;
    int Stops = 0;
    long long Locals = 0;
    std::string Error;
    Dap::TAdapter Adapter;
};

// The step an editor makes when its user steps over a line with the variables view
// and a watch view of 20 expressions open, as VS Code asks for them.
void BM_DapStep(benchmark::State& State) {
    std::unique_ptr<TDapScene> Scene;
    const std::string Next = RequestText("next", {{"threadId", 1}});
    const std::string Stack =
        RequestText("stackTrace", {{"threadId", 1}, {"startFrame", 0}, {"levels", 20}});
    const std::string Scopes = RequestText("scopes", {{"frameId", 1}});
    std::vector<std::string> Evaluates;
    for (const auto& W : Watches)
        Evaluates.push_back(
            RequestText("evaluate", {{"expression", W}, {"context", "watch"}, {"frameId", 1}}));
    try {
        Scene = std::make_unique<TDapScene>();
        Scene->Request("initialize", {{"adapterID", "lumivex"},
                                      {"linesStartAt1", true},
                                      {"supportsInvalidatedEvent", true}});
        Scene->Request("launch", {{"program", Stepping}});
        auto Source = Dap::TJson{{"path", Stepping}};
        Scene->Request("setBreakpoints",
                       {{"source", Source}, {"breakpoints", {{{"line", StepLine()}}}}});
        Scene->Request("configurationDone", Dap::TJson::object());
        Scene->Request("setBreakpoints",
                       {{"source", Source}, {"breakpoints", Dap::TJson::array()}});
        for (const auto& E : Evaluates)
            Scene->Request(E);
        if (Scene->Stops != 1)
            throw std::runtime_error("the program did not stop at its breakpoint");
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    long long Before = LastToken(Scene->Adapter.Session()->Transcript());
    int Stops = Scene->Stops;
    for (auto _ : State) {
        try {
            Scene->Request(Next);
            Scene->Request(Stack);
            Scene->Request(Scopes);
            Scene->Request("variables", {{"variablesReference", Scene->Locals}});
            for (const auto& E : Evaluates)
                Scene->Request(E);
        } catch (const std::exception& E) {
            State.SkipWithError(E.what());
            break;
        }
    }
    if (Scene->Stops - Stops != static_cast<int>(State.iterations()))
        State.SkipWithError("a step did not stop");
    State.counters["GdbCommands"] = benchmark::Counter(
        static_cast<double>(LastToken(Scene->Adapter.Session()->Transcript()) - Before),
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DapStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same step's engine calls, in the order the handlers make them: the step, the 20
// watches evaluated again at the stop, the frames, the locals. The watch requests
// themselves ask the engine nothing: the stop has refreshed their rows.
void BM_DapStepEngine(benchmark::State& State) {
    std::unique_ptr<Debugger::TDebugSession> S;
    try {
        S = std::make_unique<Debugger::TDebugSession>(Debugger::TDebugOptions(), Stepping,
                                                      std::vector<std::string>());
        std::string Line = "Stepping.pas:" + std::to_string(StepLine());
        S->Break(Line);
        if (S->Run().Line != StepLine())
            throw std::runtime_error("the program did not stop at its breakpoint");
        S->Clear(Line);
        for (const auto& W : Watches)
            S->Inspect(W, W);
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    long long Before = LastToken(S->Transcript());
    for (auto _ : State) {
        try {
            benchmark::DoNotOptimize(S->Next());
            for (const auto& W : Watches)
                benchmark::DoNotOptimize(S->Inspect(W, W));
            benchmark::DoNotOptimize(S->Frames(1000));
            benchmark::DoNotOptimize(S->Locals());
        } catch (const std::exception& E) {
            State.SkipWithError(E.what());
            break;
        }
    }
    State.counters["GdbCommands"] =
        benchmark::Counter(static_cast<double>(LastToken(S->Transcript()) - Before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DapStepEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
