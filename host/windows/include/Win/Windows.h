#pragma once
// The window manager's part of the host: window handles with their text, and the
// application message loop with its timers, on a clock that only the host (or a
// test) advances.

#include <cstdint>
#include <functional>
#include <optional>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Win {

struct HWND__;
using HWND = HWND__*;
using BOOL = int;
using UINT = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using WCHAR = char16_t;

// Creates a window whose text starts as Text; never returns null.
HWND CreateWindowW(const WCHAR* Text);
BOOL DestroyWindow(HWND Wnd);
BOOL IsWindow(HWND Wnd);

// The window-text calls. The buffer size counts the terminating zero: at most
// MaxCount - 1 units are copied, the copy is always terminated when MaxCount > 0,
// and the count copied is returned. An invalid handle gives 0.
int GetWindowTextLengthW(HWND Wnd);
int GetWindowTextW(HWND Wnd, WCHAR* String, int MaxCount);
BOOL SetWindowTextW(HWND Wnd, const WCHAR* String);

// The message loop. Milliseconds since the loop started; only Advance moves it.
std::uint64_t GetTickCount64();

// A timer fires every Elapse ms (at least 10, as the system's minimum) while it is
// set; setting an existing (Owner, Id) pair again replaces its callback and starts
// its interval over.
UINT_PTR SetTimer(const void* Owner, UINT_PTR Id, UINT Elapse, std::function<void()> OnTimer);
BOOL KillTimer(const void* Owner, UINT_PTR Id);
// When the earliest timer is due, on GetTickCount64's clock (now or earlier when it is
// overdue); none while no timer is set.
std::optional<std::uint64_t> NextTimerDue();

// Work that runs the next time the loop is idle-processed (a repaint, a release).
// Posts with the same non-null Key are coalesced while pending, as paint messages are.
void PostMessageW(const void* Key, std::function<void()> Work);
// Drops the pending work posted under Key.
void RemovePendingMessages(const void* Key);
// Whether work posted under Key is pending (work being handled no longer is).
bool HasPendingMessage(const void* Key);

// Runs posted work and due timers until nothing is left to do at the current time.
void ProcessMessages();
// Lets Ms milliseconds pass: every timer fires at its due time, in order, with the
// posted work it causes handled in between; ends idle at the new time.
void AdvanceClock(std::uint64_t Ms);

} // namespace Win

#pragma GCC visibility pop
