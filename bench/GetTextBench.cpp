// The watch tree's value cell of a row without a visualizer: through the plug-in's
// get-text link, and with the IDE's handler alone.

#include "u_LumivexWatchFormHandler.h"

#include <Vcl/Forms.h>
#include <Vcl/Menus.h>
#include <VirtualTrees/VirtualTrees.h>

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

struct TWatchScene {
    explicit TWatchScene(bool Hooked) {
        Form = std::make_unique<Vcl::TForm>(nullptr);
        Form->SetName(u"WatchWindow");
        Tree = new TVirtualStringTree(Form.get()); // owned by the form
        Tree->SetName(u"WatchTree");
        Tree->SetParent(Form.get());
        Tree->SetColumnCount(2);
        Tree->OnGetText = TVSTGetTextEvent::Bind<&TIdeGetText::GetText>(&Ide);
        for (int I = 0; I < 20; ++I)
            Nodes.push_back(Tree->AddChild());
        if (Hooked)
            new Lumivex::TDebugVisualizerWatchFormHandler(Form.get()); // owned by the form
    }
    TIdeGetText Ide;
    std::unique_ptr<Vcl::TForm> Form;
    TVirtualStringTree* Tree;
    std::vector<PVirtualNode> Nodes;
};

void RunGetText(benchmark::State& State, bool Hooked) {
    TWatchScene Scene(Hooked);
    std::size_t I = 0;
    for (auto _ : State) {
        std::u16string Text = Scene.Tree->GetText(Scene.Nodes[I++ % Scene.Nodes.size()], 1);
        benchmark::DoNotOptimize(Text);
    }
}

void BM_GetText_Hooked(benchmark::State& State) {
    RunGetText(State, true);
}
void BM_GetText_Unhooked(benchmark::State& State) {
    RunGetText(State, false);
}

} // namespace

BENCHMARK(BM_GetText_Hooked);
BENCHMARK(BM_GetText_Unhooked);
