// The watch tree's value cells: through the plug-in's get-text link, and with the
// IDE's handler alone. The tree asks for every cell it draws on every repaint, so
// the link must add little to what the IDE's handler costs.

#include "u_LumivexWatchFormHandler.h"

#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <VirtualTrees/VirtualTrees.h>
#include <Win/Windows.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace VirtualTrees;

// Stands for the IDE's handler: the expression, or a typical value display.
class TIdeGetText : public Rtl::TObject {
public:
    void GetText(Vcl::TCustomControl*, PVirtualNode, TColumnIndex Column, TVSTTextType,
                 std::u16string& CellText) {
        CellText = Column == 0 ? u"Customer.Name" : u"'Smith'";
    }
};

// A watch window of 20 rows, with the plug-in attached when Hooked.
struct TWatchScene {
    TWatchScene(bool Hooked, int Visualized) {
        Form = std::make_unique<Vcl::TForm>(nullptr);
        Form->SetName(u"WatchWindow");
        Tree = new TVirtualStringTree(Form.get()); // owned by the form
        Tree->SetName(u"WatchTree");
        Tree->SetParent(Form.get());
        Tree->SetColumnCount(2);
        Tree->OnGetText = TVSTGetTextEvent::Bind<&TIdeGetText::GetText>(&Ide);
        for (int I = 0; I < 20; ++I)
            Nodes.push_back(Tree->AddChild());
        if (!Hooked)
            return;
        auto* Handler = new Lumivex::TDebugVisualizerWatchFormHandler(Form.get()); // the form's
        // Visualizers as the user makes them, on rows spread over the page. The
        // date-and-time one passes a string display on unchanged, so the figure is the
        // look-up's and the dispatch's, not a conversion's (BM_DateTime has that).
        for (int I = 0; I < Visualized; ++I) {
            Tree->SetFocusedNode(Nodes[static_cast<std::size_t>((I * 4 + 1 + I / 5) % 20)]);
            Handler->mi_ShowAsDateTimeClick(nullptr);
        }
        Win::ProcessMessages(); // the repaints that the commands asked for
    }
    TIdeGetText Ide;
    std::unique_ptr<Vcl::TForm> Form;
    TVirtualStringTree* Tree;
    std::vector<PVirtualNode> Nodes;
};

// Every row's value cell in turn, as a repaint asks for them.
void RunGetText(benchmark::State& State, bool Hooked, int Visualized) {
    TWatchScene Scene(Hooked, Visualized);
    std::size_t I = 0;
    for (auto _ : State) {
        std::u16string Text = Scene.Tree->GetText(Scene.Nodes[I], 1);
        benchmark::DoNotOptimize(Text);
        I = I + 1 == Scene.Nodes.size() ? 0 : I + 1;
    }
}

// The argument is the number of rows with a visualizer.
void BM_GetText_Hooked(benchmark::State& State) {
    RunGetText(State, true, static_cast<int>(State.range(0)));
}
void BM_GetText_Unhooked(benchmark::State& State) {
    RunGetText(State, false, 0);
}

} // namespace

BENCHMARK(BM_GetText_Hooked)->Arg(0)->Arg(5)->Arg(20);
BENCHMARK(BM_GetText_Unhooked);
