// The emulated IDE as a script drives it: watches added one command at a time,
// with the message loop run after each, and a multiline window drawn for the
// terminal. Adding watches must grow linearly with their number; drawing the window
// only by finding its line breaks, as it draws the lines its height shows.

#include "Render.h"

#include "u_LumivexWatchFormHandler.h"

#include <Ide/EmulatedIde.h>
#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Vcl/StdCtrls.h>
#include <Win/Windows.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Numbered(const char16_t* Stem, int N) {
    std::vector<std::u16string> R;
    R.reserve(static_cast<std::size_t>(N));
    for (int I = 0; I < N; ++I)
        R.push_back(Stem + Rtl::AsciiToUtf16(std::to_string(I)));
    return R;
}

// Each watch as the runner's "watch" command adds it, with the plug-in's handler in
// the watch list, as after "desktop project".
void BM_AddWatches(benchmark::State& State) {
    const auto Expressions = Numbered(u"Customers[", static_cast<int>(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        auto Ide = std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2007);
        Ide->WatchWindow()->Show();
        new Lumivex::TDebugVisualizerWatchFormHandler(Ide->WatchWindow()); // owned by the form
        Win::ProcessMessages();
        State.ResumeTiming();
        for (const auto& E : Expressions) {
            Ide->WatchTexts().SetText(E, u"'Smith'");
            Ide->WatchWindow()->AddWatch(E);
            Win::ProcessMessages();
        }
        State.PauseTiming();
        benchmark::DoNotOptimize(LumivexIde::RenderWatches(*Ide, LumivexIde::DefaultColumns));
        Ide.reset();
        Win::ProcessMessages();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AddWatches)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// "show windows" with a multiline window of N lines beside the watch list, its memo
// as high as the plug-in's.
void BM_ShowMultilineWindow(benchmark::State& State) {
    Ide::TEmulatedIde Ide(Ide::TIdeVersion::d2007);
    auto Window = std::make_unique<Vcl::TForm>(nullptr);
    Window->SetCaption(u"Customers");
    auto* Memo = new Vcl::TMemo(Window.get()); // owned by the window
    Memo->SetParent(Window.get());
    Memo->SetBounds(0, 0, 379, 171);
    std::u16string Text;
    for (const auto& Line : Numbered(u"Customer number ", static_cast<int>(State.range(0))))
        Text += Line + u"\r\n";
    Memo->SetText(Text);
    Window->Show();
    Win::ProcessMessages();
    for (auto _ : State)
        benchmark::DoNotOptimize(LumivexIde::RenderWindows(Ide, LumivexIde::DefaultColumns));
    State.SetItemsProcessed(State.iterations() * State.range(0));
    Window.reset();
    Win::ProcessMessages();
}
BENCHMARK(BM_ShowMultilineWindow)
    ->Arg(1000)
    ->Arg(16000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
