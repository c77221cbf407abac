// Watches evaluated as they are seen, against a scripted debugger whose values carry
// the stop they were asked at: only the rows drawn are evaluated, together, each at
// the stop that is current when it is drawn, and they show what evaluating every watch
// at every stop would.
#include <Ide/WatchTexts.h>
#include <Ide/WatchWindow.h>

#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <HostScene.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Ide::TWatchWindow;

namespace {

using TExpressions = std::vector<std::u16string>;

class LazyWatches : public THostScene {
protected:
    static constexpr int WatchCount = 50;
    static constexpr int Rows = 10;

    void SetUp() override {
        THostScene::SetUp();
        for (int I = 0; I < WatchCount; ++I)
            List.Add(Name(I));
        Window = std::make_unique<TWatchWindow>(nullptr, List, Texts);
        Tree().SetViewportRows(Rows);
        Texts.SetEvaluator([this](std::span<const std::u16string> Expressions) {
            Asked.emplace_back(Expressions.begin(), Expressions.end());
            for (const auto& E : Expressions)
                Texts.SetText(E, ValueAt(E, Stop));
        });
        NextStop();
    }
    void TearDown() override {
        Window.reset();
        THostScene::TearDown();
    }

    static std::u16string Name(int I) { return u"W" + Rtl::AsciiToUtf16(std::to_string(I)); }
    static std::u16string ValueAt(std::u16string_view E, int Stop) {
        return std::u16string(E) + u" at " + Rtl::AsciiToUtf16(std::to_string(Stop));
    }
    VirtualTrees::TVirtualStringTree& Tree() { return *Window->WatchTree(); }
    // The debugger stops again, as the IDE's RefreshWatches tells its texts.
    void NextStop() {
        ++Stop;
        Texts.NewStop();
        Tree().Invalidate();
        Win::ProcessMessages();
    }
    // What every row on screen shows is what an evaluation at this stop gives.
    void ExpectScreenIsOfThisStop() {
        const auto& Cells = Tree().PaintedCells();
        ASSERT_EQ(Cells.size(), static_cast<std::size_t>(Rows));
        for (std::size_t R = 0; R < Cells.size(); ++R)
            EXPECT_EQ(Cells[R].at(1), ValueAt(Cells[R].at(0), Stop)) << "row " << R;
    }
    static TExpressions Range(int From, int To) {
        TExpressions R;
        for (int I = From; I < To; ++I)
            R.push_back(Name(I));
        return R;
    }

    Ide::TWatchList List;
    Ide::TWatchTexts Texts;
    std::unique_ptr<TWatchWindow> Window;
    int Stop = 0;
    std::vector<TExpressions> Asked; // each evaluation, with its expressions
};

} // namespace

TEST_F(LazyWatches, AStopEvaluatesTheRowsOnScreenTogether) {
    EXPECT_EQ(Asked, (std::vector<TExpressions>{Range(0, 10)}));
    ExpectScreenIsOfThisStop();
    NextStop();
    EXPECT_EQ(Asked.size(), 2U);
    EXPECT_EQ(Asked.back(), Range(0, 10));
    ExpectScreenIsOfThisStop();
}

TEST_F(LazyWatches, RowsScrolledIntoViewAreEvaluatedTogetherBeforeTheyAreDrawn) {
    Tree().ScrollBy(4);
    Win::ProcessMessages();
    EXPECT_EQ(Asked.back(), Range(10, 14));
    ExpectScreenIsOfThisStop();
    // Back up: what this stop evaluated already is not asked again.
    Tree().ScrollBy(-4);
    Win::ProcessMessages();
    EXPECT_EQ(Asked.size(), 2U);
    ExpectScreenIsOfThisStop();
    Tree().SetTopRow(30);
    Win::ProcessMessages();
    EXPECT_EQ(Asked.back(), Range(30, 40));
    ExpectScreenIsOfThisStop();
}

// A text belongs to the stop it was evaluated at: scrolled back after a stop, a row
// evaluated at the one before is evaluated again.
TEST_F(LazyWatches, ATextOfAnEarlierStopIsEvaluatedAgainWhenItIsSeen) {
    Tree().SetTopRow(20);
    Win::ProcessMessages();
    NextStop();
    NextStop();
    Tree().SetTopRow(15);
    Win::ProcessMessages();
    EXPECT_EQ(Asked.back(), Range(15, 20)) << "rows 20 to 24 were evaluated at this stop";
    ExpectScreenIsOfThisStop();
    Tree().SetTopRow(0);
    Win::ProcessMessages();
    EXPECT_EQ(Asked.back(), Range(0, 10));
    ExpectScreenIsOfThisStop();
}

// A cell asked for outside a paint, on screen or not, is of this stop too; the row asked
// for comes first, the stale rows of the screen with it.
TEST_F(LazyWatches, ACellAskedForOffScreenIsOfThisStop) {
    NextStop();
    auto* Node = Window->FindWatch(Name(42));
    EXPECT_EQ(Tree().GetText(Node, 1), ValueAt(Name(42), Stop));
    EXPECT_EQ(Asked.back(), (TExpressions{Name(42)})) << "the screen is evaluated already";
    Texts.NewStop();
    ++Stop;
    EXPECT_EQ(Tree().GetText(Node, 1), ValueAt(Name(42), Stop));
    TExpressions Expected{Name(42)};
    for (const auto& E : Range(0, 10))
        Expected.push_back(E);
    EXPECT_EQ(Asked.back(), Expected);
}

TEST_F(LazyWatches, TwoRowsOfOneExpressionAreEvaluatedOnce) {
    Window->AddWatch(Name(WatchCount - 1));
    Tree().SetTopRow(WatchCount + 1 - Rows);
    Win::ProcessMessages();
    NextStop();
    EXPECT_EQ(Asked.back(), Range(WatchCount + 1 - Rows, WatchCount));
    ExpectScreenIsOfThisStop();
}

// Without a session nothing is evaluated: the texts are what was set, whatever the stop.
TEST_F(LazyWatches, WithoutAnEvaluatorTextsAreWhatWasSet) {
    Texts.SetEvaluator({});
    Texts.NewStop();
    Texts.SetText(Name(5), u"scripted");
    Tree().Invalidate();
    Win::ProcessMessages();
    EXPECT_EQ(Asked.size(), 1U);
    EXPECT_FALSE(Texts.Stale(Name(6)));
    EXPECT_EQ(Tree().PaintedCells().at(5).at(1), u"scripted");
    EXPECT_EQ(Tree().PaintedCells().at(6).at(1), ValueAt(Name(6), 1));
}
