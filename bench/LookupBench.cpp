// Looking a watch row's visualizer up, as every value cell of the watch tree does on
// each repaint: the time per look-up must not grow with the number of visualizers.
// Beside it the plain walk of the list from its first entry, to show where the
// index starts to pay.

#include <u_LumivexHandler.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Lumivex::TVisualizerHandler;

// Count visualizers on rows that are only keys (distinct addresses, spaced as tree
// nodes are), and 1024 rows to look up: rows of the page in an order that defeats
// prediction, half of them without a visualizer (looked up all the same).
struct TLookupScene {
    explicit TLookupScene(std::size_t Count) : Rows((Count + 1) * 8) {
        for (std::size_t I = 0; I < Count; ++I)
            Handlers.push_back(std::make_unique<TVisualizerHandler>(&Rows[I * 8], nullptr));
        std::uint32_t Seed = 12345;
        for (int I = 0; I < 1024; ++I) {
            Seed = Seed * 1664525u + 1013904223u;
            const std::size_t Row = Count == 0 ? 0 : (Seed >> 8) % Count;
            Probes.push_back(&Rows[Row * 8 + ((Seed & 1) != 0 && Count != 0 ? 0 : 1)]);
        }
    }
    std::vector<std::uint64_t> Rows;
    std::vector<std::unique_ptr<TVisualizerHandler>> Handlers;
    std::vector<void*> Probes;
};

void BM_Lookup(benchmark::State& State) {
    TLookupScene Scene(static_cast<std::size_t>(State.range(0)));
    Lumivex::TVisualizerHandlerList List;
    for (auto& Handler : Scene.Handlers)
        List.Add(std::move(Handler));
    std::size_t P = 0;
    for (auto _ : State) {
        TVisualizerHandler* Handler = nullptr;
        bool Found = List.TryGetHandler(Scene.Probes[P], Handler);
        benchmark::DoNotOptimize(Found);
        benchmark::DoNotOptimize(Handler);
        P = (P + 1) & 1023;
    }
}

// The owning list walked from index 0 to the first entry of the node.
void BM_Lookup_Linear(benchmark::State& State) {
    TLookupScene Scene(static_cast<std::size_t>(State.range(0)));
    const std::vector<std::unique_ptr<TVisualizerHandler>>& List = Scene.Handlers;
    std::size_t P = 0;
    for (auto _ : State) {
        TVisualizerHandler* Handler = nullptr;
        bool Found = false;
        for (const auto& Entry : List) {
            if (Entry->Node() == Scene.Probes[P]) {
                Handler = Entry.get();
                Found = true;
                break;
            }
        }
        benchmark::DoNotOptimize(Found);
        benchmark::DoNotOptimize(Handler);
        P = (P + 1) & 1023;
    }
}

} // namespace

BENCHMARK(BM_Lookup)->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(100)->Arg(10000);
BENCHMARK(BM_Lookup_Linear)->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(100)->Arg(10000);
