/*
 * Runs Vcl::TTimer on a simulated clock that moves when a test calls Win::AdvanceClock, so fire
 * times can be compared exactly. A TTicker logs each call in ms since its own creation; it is made
 * just before the timer, which puts both on the same zero. Make builds a timer owned by the
 * fixture's Owner. Such a timer outlives the test's local ticker, so the clock must not move once
 * the test body has ended.
 */
#include "HostScene.h"

#include <Rtl/TypInfo.h>
#include <Vcl/ExtCtrls.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <vector>

using namespace HostTests;

namespace {

using TTimes = std::vector<std::uint64_t>;

// Records when its handler runs, in ms since it was made.
class TTicker : public Rtl::TObject {
public:
    // The time is logged before OnTick runs, and Sender is not used after it, so OnTick may delete
    // the timer.
    void Tick(Rtl::TObject* Sender) {
        Times.push_back(Win::GetTickCount64() - Start);
        LastSender = Sender;
        if (OnTick)
            OnTick();
    }
    // Logs into the same list as Tick but has another code address, which lets a test swap
    // handlers on one object.
    void Tock(Rtl::TObject*) { Times.push_back(Win::GetTickCount64() - Start); }
    Rtl::TNotifyEvent Event() { return Rtl::TNotifyEvent::Bind<&TTicker::Tick>(this); }

    std::uint64_t Start = Win::GetTickCount64();
    TTimes Times;
    Rtl::TObject* LastSender = nullptr;
    std::function<void()> OnTick;
};

class Timer : public THostScene {
protected:
    // A running timer of 100 ms, started now.
    Vcl::TTimer* Make(TTicker& Ticker, unsigned Interval = 100) {
        auto* T = new Vcl::TTimer(&Owner);
        T->SetInterval(Interval);
        // Set last: a timer without a handler does not run, so the interval starts counting here.
        T->SetOnTimer(Ticker.Event());
        return T;
    }
    Rtl::TComponent Owner{nullptr};
};

} // namespace

TEST_F(Timer, FiresWhenItsIntervalHasPassedAndAgainEveryInterval) {
    TTicker Ticker;
    auto* T = Make(Ticker);
    EXPECT_TRUE(T->Enabled()) << "a new timer is enabled";
    EXPECT_TRUE(T->Running());
    Win::AdvanceClock(99);
    EXPECT_TRUE(Ticker.Times.empty()) << "not a millisecond early";
    Win::AdvanceClock(1);
    EXPECT_EQ(Ticker.Times, (TTimes{100}));
    EXPECT_EQ(Ticker.LastSender, T) << "the timer is the sender";
    // From 100 to 350, which covers the fires at 200 and 300 in a single advance.
    Win::AdvanceClock(250);
    EXPECT_EQ(Ticker.Times, (TTimes{100, 200, 300}));
}

TEST_F(Timer, ProcessingMessagesAloneNeverFiresIt) {
    TTicker Ticker;
    Make(Ticker);
    for (int I = 0; I < 3; ++I)
        Win::ProcessMessages();
    EXPECT_TRUE(Ticker.Times.empty());
    EXPECT_EQ(Elapsed(), 0u);
}

namespace {

struct TRestartCase {
    const char* Name;
    // Applied 60 ms after the timer started.
    std::function<void(Vcl::TTimer&, TTicker&)> Change;
    TTimes Expected; // fire times within the first 250 ms
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TRestartCase& C, std::ostream* Os) { *Os << C.Name; }
};

class TimerChange : public Timer, public ::testing::WithParamInterface<TRestartCase> {};

} // namespace

// Changing the event, or the interval or the enabled state to another value, starts
// the interval over; writing the value it already has changes nothing.
TEST_P(TimerChange, RestartsOnlyOnARealChange) {
    TTicker Ticker;
    auto* T = Make(Ticker);
    Win::AdvanceClock(60);
    GetParam().Change(*T, Ticker);
    // 60 + 190 makes 250 ms in all. A timer that kept its pace has fired at 100 and 200; one
    // started over at 60 has fired at 160, and its next fire at 260 is out of reach.
    Win::AdvanceClock(190);
    EXPECT_EQ(Ticker.Times, GetParam().Expected);
}

// An interval of 80 set at 60 fires at 140 and 220. Writing the handler counts as a change even
// when it is the same one, unlike interval and enabled state. The row that deletes the timer
// relies on a component leaving its owner when destroyed.
INSTANTIATE_TEST_SUITE_P(
    Timer, TimerChange,
    ::testing::Values(
        TRestartCase{"SameIntervalKeepsItsPace",
                     [](Vcl::TTimer& T, TTicker&) { T.SetInterval(100); }, TTimes{100, 200}},
        TRestartCase{"OtherIntervalStartsOver", [](Vcl::TTimer& T, TTicker&) { T.SetInterval(80); },
                     TTimes{140, 220}},
        TRestartCase{"EnabledAgainKeepsItsPace",
                     [](Vcl::TTimer& T, TTicker&) { T.SetEnabled(true); }, TTimes{100, 200}},
        TRestartCase{"DisabledAndEnabledStartsOver",
                     [](Vcl::TTimer& T, TTicker&) {
                         // Each of the two writes is a real change, so the interval starts over
                         // although the state ends as it began.
                         T.SetEnabled(false);
                         T.SetEnabled(true);
                     },
                     TTimes{160}},
        TRestartCase{"SameHandlerAgainStartsOver",
                     [](Vcl::TTimer& T, TTicker& K) { T.SetOnTimer(K.Event()); }, TTimes{160}},
        TRestartCase{"OtherHandlerStartsOver",
                     [](Vcl::TTimer& T, TTicker& K) {
                         // Bound to the same object, so this event compares equal to the old one,
                         // yet the timer still starts over.
                         T.SetOnTimer(Rtl::TNotifyEvent::Bind<&TTicker::Tock>(&K));
                     },
                     TTimes{160}},
        TRestartCase{
            "HandlerWrittenByNameStartsOver",
            [](Vcl::TTimer& T, TTicker& K) { Rtl::SetEventProp(&T, "OnTimer", K.Event()); },
            TTimes{160}},
        TRestartCase{"HandlerClearedStops", [](Vcl::TTimer& T, TTicker&) { T.SetOnTimer({}); },
                     TTimes{}},
        TRestartCase{"IntervalZeroStops", [](Vcl::TTimer& T, TTicker&) { T.SetInterval(0); },
                     TTimes{}},
        TRestartCase{"DisabledStops", [](Vcl::TTimer& T, TTicker&) { T.SetEnabled(false); },
                     TTimes{}},
        TRestartCase{"DestroyedStops", [](Vcl::TTimer& T, TTicker&) { delete &T; }, TTimes{}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Timer, NeverFiresWhileDisabledOrWithoutHandler) {
    TTicker Ticker;
    auto* Disabled = new Vcl::TTimer(&Owner);
    // Disabled before it gets its interval and handler, so that it never runs in between.
    Disabled->SetEnabled(false);
    Disabled->SetInterval(100);
    Disabled->SetOnTimer(Ticker.Event());
    auto* NoHandler = new Vcl::TTimer(&Owner);
    NoHandler->SetInterval(100);
    EXPECT_FALSE(Disabled->Running());
    EXPECT_FALSE(NoHandler->Running());
    Win::AdvanceClock(1000);
    EXPECT_TRUE(Ticker.Times.empty());

    // Enabling starts a whole interval from then.
    Disabled->SetEnabled(true);
    Win::AdvanceClock(100);
    // Enabled at 1000, so the first fire comes at 1000 + 100; the time spent disabled does not
    // count.
    EXPECT_EQ(Ticker.Times, (TTimes{1100}));
}

TEST_F(Timer, HandlerThatDisablesItsTimerFiresOnce) {
    TTicker Ticker;
    auto* T = Make(Ticker);
    // Hooked in after Make because the lambda needs the timer; no time has passed yet, so no fire
    // is missed.
    Ticker.OnTick = [T] { T->SetEnabled(false); };
    Win::AdvanceClock(1000);
    EXPECT_EQ(Ticker.Times, (TTimes{100}));
    EXPECT_FALSE(T->Running());
}

TEST_F(Timer, HandlerMayDestroyItsTimer) {
    TTicker Ticker;
    auto* T = Make(Ticker);
    // The timer is deleted while it is still calling its handler, and must not be touched when the
    // handler returns. The zero component count below shows that Owner will not delete it again.
    Ticker.OnTick = [T] { delete T; };
    Win::AdvanceClock(1000);
    EXPECT_EQ(Ticker.Times, (TTimes{100}));
    EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(Timer, OwnerDestroysItsTimer) {
    TTicker Ticker;
    auto* Form = new Vcl::TForm(nullptr);
    auto* T = new Vcl::TTimer(Form);
    T->SetInterval(100);
    T->SetOnTimer(Ticker.Event());
    Win::AdvanceClock(150);
    // Deleted halfway between the fires at 100 and 200; the second must not come.
    delete Form;
    Win::AdvanceClock(1000);
    EXPECT_EQ(Ticker.Times, (TTimes{100}));
}
