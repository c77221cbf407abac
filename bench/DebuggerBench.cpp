// A stop with 20 watches under the gdb-backed debugger: the IDE's own work (reading
// gdb's answers, making the displays, repainting the watch list) beside gdb's time to
// answer the same 20 evaluations. And a start: the example program debugged and run to
// its breakpoint, built or taken from the cache.

#include <Debugger/DisplayFormatter.h>
#include <Debugger/GdbMi.h>
#include <Debugger/PascalSource.h>
#include <Ide/EmulatedIde.h>

#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string Programs = LUMIVEX_DEBUGGER_PROGRAMS;
const std::string Examples = LUMIVEX_EXAMPLES;

// The 20 watches, and the answers gdb 13 gives for them at the stop of Types.pas.
const std::vector<std::pair<const char*, const char*>> Watches = {
    {"Greeting", "0x7ffff7fe70d8 'first line'#13#10'second line'"},
    {"Empty", "0x0"},
    {"Wide", "0x45a040 'tab'#9'stop'"},
    {"Uni", "0x45a068 'It''s'"},
    {"Short", "'short'"},
    {"Text", "0x45a018 'text'"},
    {"Letter", "90 'Z'"},
    {"When", "39448.75"},
    {"Ratio", "0.10000000000000001"},
    {"Precise", "1.5"},
    {"Small", "0.100000001"},
    {"Done", "true"},
    {"Color", "CLGREEN"},
    {"Point", "{X = 1, Y = 2, NAME = 0x45a0b8 'pt'}"},
    {"Numbers", "{1, 2, 255}"},
    {"Count", "-7"},
    {"Nothing", "0x0"},
    {"Somewhere", "0x1000"},
    {"Point.Name", "0x45a0b8 'pt'"},
    {"Numbers[2]", "255"},
};

int StopLine() {
    std::ifstream In(Programs + "/Types.pas");
    int N = 0;
    for (std::string L; std::getline(In, L);)
        if (++N, L.find("{ STOP }") != std::string::npos)
            return N;
    return 0;
}

struct TStopScene {
    TStopScene() {
        for (const auto& [Expr, Value] : Watches) {
            std::u16string E = Rtl::Utf8ToUtf16(Expr);
            Expressions.push_back(E);
            Ide.WatchWindow()->AddWatch(E);
            Answers.push_back(std::string("12^done,value=") + Debugger::QuoteMiCString(Value));
        }
        Ide.WatchWindow()->Show();
        Win::ProcessMessages();
    }
    ~TStopScene() { Win::ProcessMessages(); }
    Ide::TEmulatedIde Ide{Ide::TIdeVersion::d2007};
    std::vector<std::u16string> Expressions;
    std::vector<std::string> Answers;
};

// The IDE's share: every answer read as an MI record, its value made a display with the
// program's names and declarations, stored, and the watch list repainted.
void BM_StopIdeWork(benchmark::State& State) {
    TStopScene Scene;
    std::ifstream In(Programs + "/Types.pas");
    std::string Source((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    auto Names = Debugger::SourceIdentifiers(Source);
    auto Declarations = Debugger::SourceDeclarations(Source);
    Debugger::TDisplayContext Context;
    Context.Names = &Names;
    Context.TypeOf = [&](const std::string& E) {
        return Debugger::DeclaredValueType(Debugger::DeclaredTypeOf(Declarations, E));
    };
    auto* Tree = Scene.Ide.WatchWindow()->WatchTree();
    for (auto _ : State) {
        for (std::size_t I = 0; I < Watches.size(); ++I) {
            Debugger::TMiRecord R = Debugger::ParseMiRecord(Scene.Answers[I]);
            Scene.Ide.WatchTexts().SetText(
                Scene.Expressions[I],
                Debugger::GdbValueToDisplay(R.Results.Get("value"), Watches[I].first, Context));
        }
        Tree->Invalidate();
        Tree->Paint();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<long>(Watches.size()));
}
BENCHMARK(BM_StopIdeWork)->Unit(benchmark::kMicrosecond);

// gdb's share: the same 20 evaluations asked of gdb at the stop, each answer awaited
// (the pipe's round trip and the reading of the record included).
void BM_StopGdbAnswers(benchmark::State& State) {
    std::unique_ptr<Debugger::TBuildFolder> Folder;
    std::unique_ptr<Debugger::TProgramTerminal> Terminal;
    std::unique_ptr<Debugger::TGdbSession> Gdb;
    try {
        Folder = std::make_unique<Debugger::TBuildFolder>();
        auto Program = Debugger::BuildPascalProgram(Programs + "/Types.pas", Folder->Path());
        Terminal = std::make_unique<Debugger::TProgramTerminal>(10'000, 1 << 20);
        Gdb = std::make_unique<Debugger::TGdbSession>(Debugger::TGdbOptions(), Program.string(),
                                                      std::vector<std::string>(), *Terminal);
        Gdb->Command(std::string("-break-insert Types.pas:") + std::to_string(StopLine()));
        Gdb->RunToStop("-exec-run");
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    std::vector<std::string> Commands;
    for (const auto& [Expr, Value] : Watches)
        Commands.push_back(std::string("-data-evaluate-expression ") +
                           Debugger::QuoteMiCString(Expr));
    for (auto _ : State)
        for (const auto& C : Commands)
            benchmark::DoNotOptimize(Gdb->Command(C));
    State.SetItemsProcessed(State.iterations() * static_cast<long>(Watches.size()));
}
BENCHMARK(BM_StopGdbAnswers)->Unit(benchmark::kMicrosecond);

// The whole stop as the IDE does it: every watch evaluated through the session, the
// watch list repainted.
void BM_StopWhole(benchmark::State& State) {
    TStopScene Scene;
    try {
        auto& S = Scene.Ide.StartDebugging(Debugger::TDebugOptions(), Programs + "/Types.pas", {});
        S.Break(std::to_string(StopLine()));
        S.Run();
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    auto* Tree = Scene.Ide.WatchWindow()->WatchTree();
    for (auto _ : State) {
        Scene.Ide.RefreshWatches();
        Tree->Paint();
    }
    State.SetItemsProcessed(State.iterations() * static_cast<long>(Watches.size()));
}
BENCHMARK(BM_StopWhole)->Unit(benchmark::kMicrosecond);

// A `next` in a loop with N watches (I + 0, I + 1, ...), 20 rows on screen, as the IDE
// does it: the step, RefreshWatches, the repaint. Only what is seen is evaluated, so a
// thousand watches should cost about what twenty do.
void BM_StepWatches(benchmark::State& State) {
    Ide::TEmulatedIde Ide{Ide::TIdeVersion::d2007};
    for (long K = 0; K < State.range(0); ++K)
        Ide.AddWatch(u"I + " + Rtl::AsciiToUtf16(std::to_string(K)));
    Ide.WatchWindow()->Show();
    Win::ProcessMessages();
    Debugger::TDebugSession* S = nullptr;
    try {
        S = &Ide.StartDebugging(Debugger::TDebugOptions(), Programs + "/Forever.pas", {});
        S->Break("10");
        S->Run();
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    for (auto _ : State) {
        S->Next();
        Ide.RefreshWatches();
        Win::ProcessMessages();
    }
}
BENCHMARK(BM_StepWatches)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// `debug` and `run` of examples/Greeting.pas to its breakpoint on line 24 (as
// examples/debug.ide has them), then the session ended, untimed. /0: no cache, the
// compiler runs every time (while gdb starts); /1: the build comes from a cache that
// holds it.
void BM_DebugStart(benchmark::State& State) {
    Ide::TEmulatedIde Ide{Ide::TIdeVersion::d2007};
    Debugger::TBuildFolder Cache;
    Debugger::TDebugOptions Options;
    if (State.range(0) == 1)
        Options.BuildCache.Folder = Cache.Path() / "builds";
    auto Start = [&] {
        auto& S = Ide.StartDebugging(Options, Examples + "/Greeting.pas", {});
        S.Break("24");
        return S.Run().Line == 24;
    };
    try {
        if (!Start() || (State.range(0) == 1 && !Ide.Session()->ProgramFromCache() && !Start()))
            throw std::runtime_error("the example did not stop at its breakpoint");
        if (State.range(0) == 1 && !Ide.Session()->ProgramFromCache())
            throw std::runtime_error("the cache did not keep the example's build");
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        Ide.StopDebugging();
        State.ResumeTiming();
        benchmark::DoNotOptimize(Start());
    }
    Ide.StopDebugging();
}
BENCHMARK(BM_DebugStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
