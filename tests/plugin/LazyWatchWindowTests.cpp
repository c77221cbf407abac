// The plug-in's visualizers over watches evaluated as they are seen: the same walk
// through stops, scrolls and commands, once with every watch evaluated at every stop
// and once lazily, draws the same cells and fills the same multiline windows.
#include "PluginScene.h"

#include <Vcl/StdCtrls.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class TEvaluation { Eager, Lazy };

struct TWindowShown {
    std::u16string Caption, Text;
    bool Visible;
    bool operator==(const TWindowShown&) const = default;
};
struct TScreen {
    std::vector<std::vector<std::u16string>> Cells;
    std::vector<TWindowShown> Windows;
    bool operator==(const TScreen&) const = default;
    std::u16string WindowText(std::u16string_view Caption) const {
        for (const auto& W : Windows)
            if (W.Caption == Caption)
                return W.Text;
        return u"(no window)";
    }
};

class LazyWatchWindow : public PluginScene {
protected:
    static constexpr int WatchCount = 40;

    static std::u16string Name(int I) { return u"W" + Rtl::AsciiToUtf16(std::to_string(I)); }
    // A string of two lines, a number on every third watch: both visualizers have work.
    static std::u16string ValueAt(std::u16string_view E, int Stop) {
        std::u16string S = Rtl::AsciiToUtf16(std::to_string(Stop));
        if (std::stoi(Rtl::Utf16ToUtf8(E.substr(1))) % 3 == 0)
            return u"39448." + S;
        return u"'" + std::u16string(E) + u"'#$D#$A'at " + S + u"'";
    }

    auto& Tree() { return *Ide->WatchWindow()->WatchTree(); }
    void Idle() { Win::ProcessMessages(); }
    void Focus(int I) {
        Tree().SetFocusedNode(Ide->WatchWindow()->FindWatch(Name(I)));
        Idle();
    }
    void Pick(std::u16string_view Caption) {
        auto* Items = Ide->WatchWindow()->WatchMenu()->Items();
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Caption() == Caption)
                Items->Items(I)->Click();
        Idle();
    }
    void NextStop() {
        ++Stop;
        if (Mode == TEvaluation::Lazy) {
            Ide->WatchTexts().NewStop();
        } else {
            for (int I = 0; I < WatchCount; ++I)
                Ide->WatchTexts().SetText(Name(I), ValueAt(Name(I), Stop));
        }
        Tree().Invalidate();
        Idle();
    }
    TScreen Shown() {
        TScreen S{Tree().PaintedCells(), {}};
        for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
            if (auto* F = Vcl::Screen->Forms(I); F->ClassNameIs("Tf_LumivexMultilineString"))
                S.Windows.push_back(
                    {F->Caption(),
                     dynamic_cast<Vcl::TMemo*>(F->FindComponent(u"m_Output"))->GetText(),
                     F->Visible()});
        return S;
    }

    // The walk, in a fresh IDE evaluating as Mode says: the screen after each step.
    std::vector<TScreen> Walk(TEvaluation How) {
        Ide.reset();
        Idle();
        Ide = std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2007);
        Ide->LoadPackage(PackagePath("Lumivex110"));
        Mode = How;
        Stop = 0;
        Evaluated = 0;
        if (How == TEvaluation::Lazy)
            Ide->WatchTexts().SetEvaluator([this](std::span<const std::u16string> Expressions) {
                for (const auto& E : Expressions)
                    Ide->WatchTexts().SetText(E, ValueAt(E, Stop));
                Evaluated += static_cast<int>(Expressions.size());
            });
        for (int I = 0; I < WatchCount; ++I)
            Ide->WatchWindow()->AddWatch(Name(I));
        Ide->WatchWindow()->Show();
        Tree().SetViewportRows(8);
        Ide->LoadProjectDesktop();
        NextStop();
        std::vector<TScreen> R;
        const std::vector<std::function<void()>> Steps = {
            // A window for a row on screen, and one for a row below it: focusing does not
            // scroll, so that one waits for its row to be drawn.
            [&] { Focus(2), Pick(u"Show Multiline String"); },
            [&] { Focus(20), Pick(u"Show Multiline String"); },
            [&] { Focus(21), Pick(u"Show as TDateTime"); },
            [&] { NextStop(); },
            [&] { Tree().ScrollBy(15); },
            [&] { NextStop(); },
            [&] { Tree().ScrollIntoView(Ide->WatchWindow()->FindWatch(Name(30))); },
            [&] { NextStop(), NextStop(); },
            [&] { Tree().SetTopRow(0); },
            [&] { Focus(3), Pick(u"Show as TDateTime"); },
            [&] { Tree().ScrollBy(100); },
            [&] { NextStop(), Tree().ScrollBy(-20); },
            [&] { Tree().SetViewportRows(30); },
        };
        for (const auto& Step : Steps) {
            Step();
            Idle();
            R.push_back(Shown());
        }
        return R;
    }

    TEvaluation Mode = TEvaluation::Eager;
    int Stop = 0;
    int Evaluated = 0;
};

} // namespace

TEST_F(LazyWatchWindow, DrawsTheCellsAndFillsTheWindowsThatEagerEvaluationDoes) {
    auto Eager = Walk(TEvaluation::Eager);
    auto Lazy = Walk(TEvaluation::Lazy);
    ASSERT_EQ(Eager.size(), Lazy.size());
    for (std::size_t I = 0; I < Eager.size(); ++I)
        EXPECT_TRUE(Eager[I] == Lazy[I]) << "after step " << I + 1;
    // Six stops, eight rows on screen, and the rows scrolled into view: far fewer than
    // every watch at every stop.
    EXPECT_LT(Evaluated, 6 * WatchCount / 2);
    // The window of the row off screen filled as its row came into view.
    EXPECT_EQ(Lazy[1].WindowText(u"W20"), u"");
    EXPECT_EQ(Lazy[4].WindowText(u"W20"), u"W20\r\nat 2\r\n");
    EXPECT_EQ(Lazy[4].WindowText(u"W2"), u"W2\r\nat 2\r\n") << "as it was drawn before the scroll";
}
