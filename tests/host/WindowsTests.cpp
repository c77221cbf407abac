/*
 * Pins down how windows, controls, posted work and timers behave in the Win layer. The first tests
 * use bare window handles: text is counted in UTF-16 units and ends at its first zero, and a dead
 * or null handle yields zero or false. The ControlText tests show a control keeping its own text
 * until Handle() makes the window, after which both show one text. The MessageLoop tests queue
 * work that runs in ProcessMessages or between timer ticks, on a clock moved by AdvanceClock.
 */
#include "HostScene.h"

#include <Vcl/StdCtrls.h>
#include <Win/Windows.h>

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string>

using namespace HostTests;

namespace {

// Returned leaves out the terminating zero: it is the text's length when everything fits and
// MaxCount - 1 when the text is cut. Copied is not compared when MaxCount is zero or less.
struct TTextCopyCase {
    const char* Name;
    const char16_t* Text;
    int MaxCount;
    int Returned;
    std::u16string Copied; // the buffer up to its terminator
    // Failures name the row instead of dumping its bytes.
    friend void PrintTo(const TTextCopyCase& C, std::ostream* Os) { *Os << C.Name; }
};

class WindowTextCopy : public ::testing::TestWithParam<TTextCopyCase> {};

} // namespace

// The buffer size counts the terminating zero: a caller that passes the length
// alone loses the last unit, which is the mistake these rows guard against.
TEST_P(WindowTextCopy, CopiesAtMostSizeMinusOneAndTerminates) {
    const auto& C = GetParam();
    Win::HWND Wnd = Win::CreateWindowW(C.Text);
    std::array<Win::WCHAR, 16> Buffer;
    // The filler tells untouched units from written ones, so a write too far shows up.
    Buffer.fill(u'#');
    EXPECT_EQ(Win::GetWindowTextW(Wnd, Buffer.data(), C.MaxCount), C.Returned);
    // A negative MaxCount must not reach the cast below, where -1 would become a huge index.
    // MaxCount must also stay below 16, as the unit just past the given size is read: for size 5,
    // units 0 to 4 hold Hell and the zero, and unit 5 must still be the filler.
    if (C.MaxCount > 0) {
        EXPECT_EQ(std::u16string(Buffer.data()), C.Copied);
        EXPECT_EQ(Buffer[static_cast<std::size_t>(C.MaxCount)], u'#')
            << "nothing is written past the buffer size";
    } else {
        EXPECT_EQ(Buffer[0], u'#') << "a buffer of no size is not touched";
    }
    Win::DestroyWindow(Wnd);
}

INSTANTIATE_TEST_SUITE_P(
    WindowText, WindowTextCopy,
    ::testing::Values(TTextCopyCase{"RoomForTextAndZero", u"Hello", 6, 5, u"Hello"},
                      TTextCopyCase{"SizeOfLengthLosesLastUnit", u"Hello", 5, 4, u"Hell"},
                      TTextCopyCase{"SizeOneGivesEmptyString", u"Hello", 1, 0, u""},
                      TTextCopyCase{"SizeZeroCopiesNothing", u"Hello", 0, 0, u""},
                      TTextCopyCase{"NegativeSizeCopiesNothing", u"Hello", -1, 0, u""},
                      TTextCopyCase{"LargeBufferCopiesAll", u"Hi", 12, 2, u"Hi"},
                      TTextCopyCase{"EmptyText", u"", 8, 0, u""},
                      TTextCopyCase{"SurrogatePairCountsTwoUnits", u"a\U0001F600", 4, 3,
                                    u"a\U0001F600"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(WindowText, LengthIsInUnitsWithoutTheZero) {
    Win::HWND Wnd = Win::CreateWindowW(u"x\U0001F600");
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 3);
    ASSERT_TRUE(Win::SetWindowTextW(Wnd, u"longer text"));
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 11);
    ASSERT_TRUE(Win::SetWindowTextW(Wnd, nullptr)) << "a null text clears the window's text";
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 0);
    Win::DestroyWindow(Wnd);
}

TEST(WindowText, InvalidAndDestroyedHandlesGiveNothing) {
    Win::HWND Wnd = Win::CreateWindowW(u"gone");
    ASSERT_TRUE(Win::IsWindow(Wnd));
    ASSERT_TRUE(Win::DestroyWindow(Wnd));
    EXPECT_FALSE(Win::DestroyWindow(Wnd)) << "a handle is destroyed once";
    for (Win::HWND Bad : {Wnd, static_cast<Win::HWND>(nullptr)}) {
        SCOPED_TRACE(Bad == nullptr ? "null handle" : "destroyed handle");
        EXPECT_FALSE(Win::IsWindow(Bad));
        EXPECT_EQ(Win::GetWindowTextLengthW(Bad), 0);
        std::array<Win::WCHAR, 8> Buffer;
        Buffer.fill(u'#');
        EXPECT_EQ(Win::GetWindowTextW(Bad, Buffer.data(), 8), 0);
        EXPECT_FALSE(Win::SetWindowTextW(Bad, u"new"));
    }
    // A later window never takes over the dead handle.
    Win::HWND Next = Win::CreateWindowW(u"next");
    EXPECT_NE(Next, Wnd);
    EXPECT_FALSE(Win::IsWindow(Wnd));
    Win::DestroyWindow(Next);
}

TEST(WindowText, TextStopsAtTheTerminatingZero) {
    // The array holds ab, a zero, cd and the closing zero, but it is passed as a bare pointer, so
    // the callee can't learn its length and has to stop at the first zero.
    const char16_t Text[] = u"ab\0cd";
    Win::HWND Wnd = Win::CreateWindowW(Text);
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 2);
    Win::SetWindowTextW(Wnd, Text);
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 2);
    Win::DestroyWindow(Wnd);
}

class ControlText : public THostScene {};

TEST_F(ControlText, WindowIsMadeOnFirstDemandWithTheTextSoFar) {
    Vcl::TEdit Edit(nullptr);
    Edit.SetText(u"before");
    EXPECT_FALSE(Edit.HandleAllocated()) << "setting text needs no window";
    EXPECT_EQ(Edit.GetText(), u"before");

    Win::HWND Wnd = Edit.Handle();
    EXPECT_TRUE(Edit.HandleAllocated());
    EXPECT_EQ(Edit.Handle(), Wnd) << "one window per control";
    std::array<Win::WCHAR, 16> Buffer{};
    EXPECT_EQ(Win::GetWindowTextW(Wnd, Buffer.data(), 16), 6);
    EXPECT_EQ(std::u16string(Buffer.data()), u"before");

    // From now on the window holds the text, whoever writes it.
    Edit.SetText(u"after");
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 5);
    Win::SetWindowTextW(Wnd, u"from outside");
    EXPECT_EQ(Edit.GetText(), u"from outside");
    EXPECT_EQ(Edit.Caption(), u"from outside");
}

TEST_F(ControlText, EmbeddedZeroEndsTheTextWithOrWithoutWindow) {
    // The length has to be given: built from the literal alone, the string would end at ab and the
    // test would prove nothing.
    const std::u16string Text(u"ab\0cd", 5);
    Vcl::TEdit Early(nullptr);
    Early.SetText(Text);
    EXPECT_EQ(Early.GetText(), u"ab") << "the text is a zero-terminated string before the window";
    Vcl::TEdit Late(nullptr);
    // Called for its effect: the window has to exist before SetText, or this would repeat the case
    // of Early.
    Late.Handle();
    Late.SetText(Text);
    EXPECT_EQ(Late.GetText(), u"ab");
}

TEST_F(ControlText, DestroyedControlsWindowIsGone) {
    auto* Edit = new Vcl::TEdit(nullptr);
    Edit->SetText(u"text");
    Win::HWND Wnd = Edit->Handle();
    delete Edit;
    EXPECT_FALSE(Win::IsWindow(Wnd));
    EXPECT_EQ(Win::GetWindowTextLengthW(Wnd), 0);
    std::array<Win::WCHAR, 8> Buffer{};
    EXPECT_EQ(Win::GetWindowTextW(Wnd, Buffer.data(), 8), 0);
    EXPECT_FALSE(Win::SetWindowTextW(Wnd, u"late"));
}

TEST_F(ControlText, ChildWindowsDieWithTheirParent) {
    auto* Form = new Vcl::TForm(nullptr);
    // Form owns Edit, so deleting Form frees it too, and a delete of Edit here would be a second
    // one. Both handles are read before that, as nothing else is left to test afterwards.
    auto* Edit = new Vcl::TEdit(Form);
    Edit->SetParent(Form);
    Win::HWND FormWnd = Form->Handle();
    Win::HWND EditWnd = Edit->Handle();
    delete Form;
    EXPECT_FALSE(Win::IsWindow(FormWnd));
    EXPECT_FALSE(Win::IsWindow(EditWnd));
}

class MessageLoop : public THostScene {};

TEST_F(MessageLoop, PostedWorkRunsInProcessMessagesWithoutTime) {
    TLog Log;
    // Posts under a null key are not merged: two are pending at once here and both run.
    Win::PostMessageW(nullptr, [&] { Log.push_back("first"); });
    Win::PostMessageW(nullptr, [&] {
        Log.push_back("second");
        // Work posted by work runs in the same pass.
        Win::PostMessageW(nullptr, [&] { Log.push_back("third"); });
    });
    EXPECT_TRUE(Log.empty()) << "posting only queues";
    Win::ProcessMessages();
    EXPECT_EQ(Log, (TLog{"first", "second", "third"}));
    EXPECT_EQ(Elapsed(), 0u);
}

TEST_F(MessageLoop, PostsUnderOneKeyAreCoalescedWhilePending) {
    // The address of Key is what identifies the posts; its value plays no part. The first two
    // posts raise the same counter, so Runs shows that one of them ran but not which.
    int Key = 0;
    int Runs = 0;
    Win::PostMessageW(&Key, [&] { ++Runs; });
    EXPECT_TRUE(Win::HasPendingMessage(&Key));
    EXPECT_FALSE(Win::HasPendingMessage(&Runs)) << "nothing under another key";
    Win::PostMessageW(&Key, [&] { ++Runs; });
    Win::ProcessMessages();
    EXPECT_EQ(Runs, 1);
    EXPECT_FALSE(Win::HasPendingMessage(&Key));
    Win::PostMessageW(&Key, [&] {
        ++Runs;
        EXPECT_FALSE(Win::HasPendingMessage(&Key)) << "the work being handled is not pending";
    });
    Win::ProcessMessages();
    EXPECT_EQ(Runs, 2) << "once handled, the key can be posted again";
    Win::PostMessageW(&Key, [&] { ++Runs; });
    Win::RemovePendingMessages(&Key);
    EXPECT_FALSE(Win::HasPendingMessage(&Key));
    Win::ProcessMessages();
    EXPECT_EQ(Runs, 2);
}

TEST_F(MessageLoop, RawTimerFiresAtItsDueTimesAndWorkOfEachTickRunsInBetween) {
    int Owner = 0;
    TLog Log;
    Win::SetTimer(&Owner, 7, 30, [&] {
        Log.push_back("tick " + std::to_string(Elapsed()));
        Win::PostMessageW(nullptr, [&] { Log.push_back("work " + std::to_string(Elapsed())); });
    });
    EXPECT_EQ(Win::NextTimerDue(), Win::GetTickCount64() + 30);
    Win::AdvanceClock(29);
    EXPECT_TRUE(Log.empty());
    // 29 + 61 = 90 passes three due times in one call. The clock has to stop at 30, 60 and 90 on
    // the way and run the posted work there; a jump straight to 90 would log 90 in each entry.
    Win::AdvanceClock(61);
    EXPECT_EQ(Win::NextTimerDue(), Win::GetTickCount64() + 30) << "the next tick";
    EXPECT_EQ(Log, (TLog{"tick 30", "work 30", "tick 60", "work 60", "tick 90", "work 90"}));
    EXPECT_EQ(Elapsed(), 90u);
    // Owner and 7 together name the timer. Its callback refers to locals, so it has to be gone
    // before the test returns.
    EXPECT_TRUE(Win::KillTimer(&Owner, 7));
    EXPECT_FALSE(Win::KillTimer(&Owner, 7));
    EXPECT_EQ(Win::NextTimerDue(), std::nullopt) << "no timer set";
    Win::AdvanceClock(100);
    EXPECT_EQ(Log.size(), 6u);
}

TEST_F(MessageLoop, ShortTimerIntervalsAreRaisedToTheSystemMinimum) {
    int Owner = 0;
    std::vector<std::uint64_t> Ticks;
    // The interval of 1 becomes 10, so advancing by 30 gives three ticks and not thirty.
    Win::SetTimer(&Owner, 1, 1, [&] { Ticks.push_back(Elapsed()); });
    Win::AdvanceClock(30);
    Win::KillTimer(&Owner, 1);
    EXPECT_EQ(Ticks, (std::vector<std::uint64_t>{10, 20, 30}));
}
