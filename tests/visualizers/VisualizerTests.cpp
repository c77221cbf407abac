// The visualizers and the list that owns them, on rows of a stand-in watch tree
// (nodes are only keys, so any distinct addresses serve).

#include "Scene.h"

#include "u_LumivexHandler.h"

#include <Rtl/FormatSettings.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace VisualizerTests {
namespace {

using Lumivex::TGetAsDateTimeHandler;
using Lumivex::TShowMultlineHandler;
using Lumivex::TVisualizerHandler;
using Lumivex::TVisualizerHandlerList;

// Watch rows: only their addresses matter.
std::array<int, 4> Rows;
// These pointers serve as node keys and are compared, not read through. The constant is the
// pointer, while the pointee stays void so that it fits the handler's constructor.
void* const NodeA = &Rows[0];
void* const NodeB = &Rows[1];
void* const NodeC = &Rows[2];

// A visualizer that says when it is destroyed.
class TProbe : public TVisualizerHandler {
public:
    // The probe has no menu item. It keeps a reference to the caller's counter, so the counter
    // must outlive the probe.
    TProbe(void* ANode, int& ADestroyed)
        : TVisualizerHandler(ANode, nullptr), FDestroyed(ADestroyed) {}
    ~TProbe() override { ++FDestroyed; }

private:
    int& FDestroyed;
};

class VisualizerList : public TScene {
protected:
    // Hands a new probe to the list, which owns it from then on, and returns the index it was
    // given.
    int Add(void* Node) { return List.Add(std::make_unique<TProbe>(Node, Destroyed)); }
    // Declared before List on purpose of lifetime: members are destroyed in reverse order, so
    // probes still in the list at the end count into a variable that exists.
    int Destroyed = 0;
    TVisualizerHandlerList List;
};

TEST_F(VisualizerList, EmptyListFindsAndDeletesNothing) {
    int Index = -1;
    TVisualizerHandler* Handler = nullptr;
    // The type of the second argument picks the overload: an int receives the index, a pointer
    // receives the visualizer itself. Both must report a missing node.
    EXPECT_FALSE(List.TryGetHandler(NodeA, Index));
    EXPECT_FALSE(List.TryGetHandler(NodeA, Handler));
    EXPECT_FALSE(List.Delete(NodeA));
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(VisualizerList, KeepsInsertionOrderAndFindsByNode) {
    EXPECT_EQ(Add(NodeA), 0);
    EXPECT_EQ(Add(NodeB), 1);
    EXPECT_EQ(List.Count(), 2);
    int Index = -1;
    ASSERT_TRUE(List.TryGetHandler(NodeB, Index));
    EXPECT_EQ(Index, 1);
    TVisualizerHandler* Handler = nullptr;
    ASSERT_TRUE(List.TryGetHandler(NodeA, Handler));
    // The two ways to an entry, by node and by index, must lead to the same object.
    EXPECT_EQ(Handler, List.Items(0));
    EXPECT_EQ(Handler->Node(), NodeA);
    EXPECT_FALSE(List.TryGetHandler(NodeC, Index));
}

TEST_F(VisualizerList, DeleteByNodeDestroysOnceThenFindsNothing) {
    Add(NodeA);
    Add(NodeB);
    EXPECT_TRUE(List.Delete(NodeA));
    EXPECT_EQ(Destroyed, 1);
    EXPECT_FALSE(List.Delete(NodeA));
    // The counter stays at 1: a delete that finds nothing must not destroy anything, in particular
    // not the probe of NodeB.
    EXPECT_EQ(Destroyed, 1);
    // The later entry moved down, and the index followed it.
    int Index = -1;
    ASSERT_TRUE(List.TryGetHandler(NodeB, Index));
    EXPECT_EQ(Index, 0);
}

TEST_F(VisualizerList, FirstAddedOfANodeIsFoundAlsoAfterDeletes) {
    Add(NodeA);
    Add(NodeB);
    Add(NodeA); // shadowed by entry 0
    // The object is remembered, not its index, because the index changes when an earlier entry
    // goes.
    TVisualizerHandler* Second = List.Items(2);
    int Index = -1;
    ASSERT_TRUE(List.TryGetHandler(NodeA, Index));
    EXPECT_EQ(Index, 0);

    // Removing entry 0 moves NodeB to 0 and the second NodeA to 1. The look-up must now uncover
    // that second entry rather than report NodeA as gone.
    List.Delete(0);
    ASSERT_TRUE(List.TryGetHandler(NodeA, Index));
    EXPECT_EQ(Index, 1);
    TVisualizerHandler* Found = nullptr;
    ASSERT_TRUE(List.TryGetHandler(NodeA, Found));
    EXPECT_EQ(Found, Second);
}

// The first entry of Node by walking the list from index 0, or -1.
int WalkFromFirst(const TVisualizerHandlerList& List, const void* Node) {
    // This plain walk is the reference for the look-up. It returns at the first match, which gives
    // the rule for repeated nodes: the lowest index wins.
    for (int I = 0; I < List.Count(); ++I)
        if (List.Items(I)->Node() == Node)
            return I;
    return -1;
}

// Adds and deletes at random, through the sizes where the look-up grows, and after
// every step compares each row's look-up with the walk: keys spaced as tree nodes
// are, neighbouring addresses that are no key, the null node, repeated nodes.
TEST_F(VisualizerList, FindsWhatTheWalkFromTheFirstEntryFinds) {
    // 200 blocks of eight 64-bit words, so the blocks start 64 bytes apart. From each block come
    // its first address and the one 8 bytes further on; with the null node that makes 401 keys.
    std::vector<std::uint64_t> Memory(200 * 8);
    std::vector<void*> Keys{nullptr};
    for (std::size_t I = 0; I < 200; ++I) {
        Keys.push_back(&Memory[I * 8]);
        Keys.push_back(&Memory[I * 8 + 1]);
    }
    // The fixed seed makes each run repeat the same steps, so a step number in a failure message
    // can be reached again.
    std::uint32_t Seed = 2024;
    auto Next = [&](std::uint32_t Bound) {
        // The unsigned arithmetic wraps at 32 bits by definition. The low eight bits are shifted
        // out because they repeat after short periods in such a generator. Bound must not be zero,
        // as it is a divisor.
        Seed = Seed * 1664525u + 1013904223u;
        return (Seed >> 8) % Bound;
    };
    for (int Step = 0; Step < 2000; ++Step) {
        void* Key = Keys[Next(static_cast<std::uint32_t>(Keys.size()))];
        // Grows to a few hundred entries, then shrinks to none, then grows again.
        const bool Growing = Step % 1000 < 600;
        // An empty list has to take the adding branch, since a random index below Count() would
        // otherwise divide by zero. While growing, 7 steps in 10 add and 3 try to delete, so 600
        // steps leave about 240 entries or more; deletes of an unlisted key remove nothing.
        if (List.Count() == 0 || Next(10) < (Growing ? 7u : 2u))
            Add(Key);
        else if (Next(2) == 0)
            List.Delete(static_cast<int>(Next(static_cast<std::uint32_t>(List.Count()))));
        else {
            // The walk must come before the delete, which changes its answer.
            const bool Listed = WalkFromFirst(List, Key) >= 0;
            EXPECT_EQ(List.Delete(Key), Listed);
        }
        // The full comparison walks the list for all 401 keys, so it runs on steps 0, 7, 14 and so
        // on, 286 times in all. The steps between still check what Delete returns.
        if (Step % 7 != 0)
            continue;
        for (void* Probe : Keys) {
            // Keys that are not in the list are probed as well, with -1 expected, so a look-up
            // that finds too much fails just like one that misses an entry.
            const int Expected = WalkFromFirst(List, Probe);
            int Index = -1;
            TVisualizerHandler* Handler = nullptr;
            ASSERT_EQ(List.TryGetHandler(Probe, Index), Expected >= 0) << "step " << Step;
            ASSERT_EQ(List.TryGetHandler(Probe, Handler), Expected >= 0) << "step " << Step;
            if (Expected >= 0) {
                ASSERT_EQ(Index, Expected) << "step " << Step;
                ASSERT_EQ(Handler, List.Items(Expected)) << "step " << Step;
            }
        }
    }
}

TEST_F(VisualizerList, BadIndexOrNullVisualizerIsAnError) {
    Add(NodeA);
    // With one entry the valid index is 0, so 1 is the first index past the end and -1 the last
    // one before the start.
    EXPECT_THROW(List.Delete(1), Rtl::EListError);
    EXPECT_THROW(List.Delete(-1), Rtl::EListError);
    EXPECT_THROW(List.Items(1), Rtl::EListError);
    EXPECT_THROW(List.Add(nullptr), Rtl::EListError);
    // A refused call must leave the list as it was: the same entry, not destroyed.
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(Destroyed, 0);
}

TEST_F(VisualizerList, DestroyingTheListDestroysEveryVisualizer) {
    // The counter lives outside the block because the probes write to it while the list is being
    // destroyed.
    int Gone = 0;
    {
        TVisualizerHandlerList Local;
        Local.Add(std::make_unique<TProbe>(NodeA, Gone));
        Local.Add(std::make_unique<TProbe>(NodeB, Gone));
    }
    EXPECT_EQ(Gone, 2);
}

// --- The date-and-time visualizer -----------------------------------------------------

class DateVisualizer : public TScene {
protected:
    // The expected texts depend on date and time formats, so the test sets known ones instead of
    // relying on the settings of the machine.
    void SetUp() override {
        TScene::SetUp();
        Rtl::SetFormatSettings(Rtl::TFormatSettings{}); // United States English
    }
    void TearDown() override {
        // The format settings belong to the process, so they are put back for the tests that
        // follow.
        Rtl::SetFormatSettings(FSaved);
        TScene::TearDown();
    }
    // Initialised when the fixture is constructed, which GoogleTest does before SetUp, so it holds
    // the settings from before the change.
    Rtl::TFormatSettings FSaved = Rtl::FormatSettings();
};

// The views point at string literals, which live as long as the program, so the rows can be copied
// freely.
struct TDateRow {
    const char* Name;
    std::u16string_view Display;
    std::u16string_view Shown;
};

void PrintTo(const TDateRow& R, std::ostream* Os) {
    *Os << R.Name;
}

class DateVisualizerShows : public DateVisualizer, public testing::WithParamInterface<TDateRow> {};

TEST_P(DateVisualizerShows, TheTreeText) {
    TGetAsDateTimeHandler Handler(NodeA, nullptr);
    // ConvertValue rewrites its argument in place, so it needs a string of its own rather than the
    // parameter's view.
    std::u16string Value(GetParam().Display);
    Handler.ConvertValue(Value);
    EXPECT_EQ(Utf8(Value), Utf8(GetParam().Shown));
}

// A TDateTime counts days from 30 December 1899: 39448 is 1 January 2008, and the fraction .75 is
// 18 hours, hence 6:00:00 PM. With no fraction the time is left out. Text that is no number passes
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, DateVisualizerShows,
    testing::Values(TDateRow{"NumberWithTime", u"39448.75", u"1/1/2008 6:00:00 PM"},
                    TDateRow{"WholeNumberNoTime", u"39448", u"1/1/2008"},
                    TDateRow{"StringUnchanged", u"'abc'", u"'abc'"},
                    // Text is never pushed through an 8-bit code page.
                    TDateRow{"NonAnsiStringUnchanged", u"'\u041F\u0440\u0438 \u2713 \U0001F600'",
                             u"'\u041F\u0440\u0438 \u2713 \U0001F600'"},
                    TDateRow{"EmptyUnchanged", u"", u""}),
    [](const testing::TestParamInfo<TDateRow>& I) { return std::string(I.param.Name); });

TEST_F(DateVisualizer, ChecksItsMenuItemWhenItsRowIsFocused) {
    Vcl::TMenuItem Item(nullptr);
    TGetAsDateTimeHandler Handler(NodeA, &Item);
    Handler.CheckMenuIfActive();
    EXPECT_TRUE(Item.Checked());
    TGetAsDateTimeHandler WithoutItem(NodeB, nullptr);
    WithoutItem.CheckMenuIfActive(); // nothing to mark, and no fault
}

// --- The multiline visualizer ------------------------------------------------------------

class MultilineVisualizer : public TScene {
protected:
    // As a fixture member the item outlives the handlers that a test body creates with its
    // address.
    Vcl::TMenuItem Item{nullptr};
};

TEST_F(MultilineVisualizer, ShowsThePiecesAsLinesAndLeavesTheTreeText) {
    TShowMultlineHandler Handler(NodeA, &Item, u"S \u2192 \u00FC");
    ASSERT_NE(Handler.Form(), nullptr);
    EXPECT_EQ(Handler.Form()->Caption(), u"S \u2192 \u00FC");
    EXPECT_TRUE(Handler.Form()->Visible());
    EXPECT_EQ(Handler.Form()->m_Output->Lines().Count(), 0); // empty until the first redraw

    std::u16string Value = u"'Line1'#$D#$A'Line2 \u2713'";
    Handler.ConvertValue(Value);
    // The visualizer shows the text in its window, so the value for the tree must come back
    // exactly as it went in, markers and quotes included.
    EXPECT_EQ(Value, u"'Line1'#$D#$A'Line2 \u2713'");
    Vcl::TMemo& M = *Handler.Form()->m_Output;
    // The marker #$D#$A becomes a line break and each piece loses its own quotes, so this value
    // gives two lines. A wrong count stops the test before the lines are indexed.
    ASSERT_EQ(M.Lines().Count(), 2);
    EXPECT_EQ(M.Lines()[0], u"Line1");
    EXPECT_EQ(M.Lines()[1], u"Line2 \u2713");

    // Each redraw replaces the whole text.
    Value = u"'only'";
    Handler.ConvertValue(Value);
    ASSERT_EQ(M.Lines().Count(), 1);
    EXPECT_EQ(M.Lines()[0], u"only");
}

TEST_F(MultilineVisualizer, AfterTheUserClosedTheWindow) {
    TShowMultlineHandler Handler(NodeA, &Item, u"S");
    Handler.CheckMenuIfActive();
    EXPECT_TRUE(Item.Checked());

    Handler.Form()->Close();
    Win::ProcessMessages();
    ASSERT_TRUE(IsAlive(Handler.Form()));
    Handler.CheckMenuIfActive();
    // The mark follows the window's visibility: set above while the window was open, it must be
    // gone now that the window is hidden, though the visualizer still exists.
    EXPECT_FALSE(Item.Checked());
    std::u16string Value = u"'a'#$D#$A'b'";
    Handler.ConvertValue(Value);
    // A redraw still writes to the hidden window, so its memo has to stay in place after the
    // close.
    EXPECT_EQ(Handler.Form()->m_Output->Lines().Count(), 2);
}

TEST_F(MultilineVisualizer, DestroyingTheListDestroysAnOpenWindow) {
    Lumivex::Tf_LumivexMultilineString* Window = nullptr;
    {
        TVisualizerHandlerList List;
        auto Handler = std::make_unique<TShowMultlineHandler>(NodeA, &Item, u"S");
        // The pointer is fetched before the move, which leaves Handler empty.
        Window = Handler->Form();
        List.Add(std::move(Handler));
        ASSERT_TRUE(Window->Visible());
    }
    EXPECT_FALSE(IsAlive(Window));
}

TEST_F(MultilineVisualizer, DeletingTheRowsVisualizerDestroysItsWindow) {
    TVisualizerHandlerList List;
    List.Add(std::make_unique<TShowMultlineHandler>(NodeA, &Item, u"S"));
    TVisualizerHandler* Handler = nullptr;
    ASSERT_TRUE(List.TryGetHandler(NodeA, Handler));
    // The list hands back the base type. The cast holds because the single entry was created as a
    // TShowMultlineHandler just above.
    auto* Window = static_cast<TShowMultlineHandler*>(Handler)->Form();
    EXPECT_TRUE(List.Delete(NodeA));
    EXPECT_FALSE(IsAlive(Window));
}

TEST_F(MultilineVisualizer, TwoRowsGiveTwoIndependentWindows) {
    Vcl::TMenuItem OtherItem(nullptr);
    TShowMultlineHandler First(NodeA, &Item, u"first");
    TShowMultlineHandler Second(NodeB, &OtherItem, u"second");
    ASSERT_NE(First.Form(), Second.Form());

    std::u16string Value = u"'one'";
    First.ConvertValue(Value);
    EXPECT_EQ(First.Form()->m_Output->Lines().Count(), 1);
    // The second memo is still empty: text converted for one row must not reach the window of
    // another.
    EXPECT_EQ(Second.Form()->m_Output->Lines().Count(), 0);

    Second.Form()->Close();
    First.CheckMenuIfActive();
    Second.CheckMenuIfActive();
    // Each visualizer marks its own item by the state of its own window, so closing the second
    // window leaves the first item checked.
    EXPECT_TRUE(Item.Checked());
    EXPECT_FALSE(OtherItem.Checked());
    EXPECT_TRUE(First.Form()->Visible());
}

TEST_F(MultilineVisualizer, MenuItemFreedFirstIsNotTouchedOnDestruction) {
    auto Owned = std::make_unique<Vcl::TMenuItem>(nullptr);
    auto Handler = std::make_unique<TShowMultlineHandler>(NodeA, Owned.get(), u"S");
    Owned.reset(); // the watch window handler frees its items before its list
    // The handler still holds the address of the freed item here. There is nothing to compare
    // afterwards: the test is that destruction gets by without that item.
    Handler.reset();
}

} // namespace
} // namespace VisualizerTests
