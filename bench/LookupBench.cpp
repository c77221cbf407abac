// Looking a watch row's visualizer up, as every value cell of the watch tree does on
// each repaint: the time per look-up must not grow with the number of visualizers.

#include <u_LumivexHandler.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void BM_Lookup(benchmark::State& State) {
    const auto Count = static_cast<std::size_t>(State.range(0));
    // Rows are only keys: distinct addresses, spaced as tree nodes are.
    std::vector<std::uint64_t> Rows(Count * 8);
    Lumivex::TVisualizerHandlerList List;
    std::vector<void*> Nodes;
    for (std::size_t I = 0; I < Count; ++I) {
        Nodes.push_back(&Rows[I * 8]);
        List.Add(std::make_unique<Lumivex::TVisualizerHandler>(Nodes.back(), nullptr));
    }
    // Rows of the visible page in an order that defeats prediction, half of them
    // without a visualizer (looked up all the same).
    std::vector<void*> Probes;
    std::uint32_t Seed = 12345;
    for (int I = 0; I < 1024; ++I) {
        Seed = Seed * 1664525u + 1013904223u;
        std::size_t Row = (Seed >> 8) % Count;
        Probes.push_back((Seed & 1) != 0 ? Nodes[Row] : static_cast<void*>(&Rows[Row * 8 + 1]));
    }
    std::size_t P = 0;
    for (auto _ : State) {
        Lumivex::TVisualizerHandler* Handler = nullptr;
        bool Found = List.TryGetHandler(Probes[P], Handler);
        benchmark::DoNotOptimize(Found);
        benchmark::DoNotOptimize(Handler);
        P = (P + 1) & 1023;
    }
}
BENCHMARK(BM_Lookup)->Arg(10)->Arg(10000);

} // namespace
