#include <Win/Windows.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Win {

namespace {

// Shorter timer intervals are raised to this, as the system does.
constexpr UINT USER_TIMER_MINIMUM = 10;

struct TWindow {
    std::u16string Text;
};

struct TTimerEntry {
    const void* Owner;
    UINT_PTR Id;
    UINT Elapse;
    std::uint64_t Due;
    std::uint64_t Serial; // orders timers due at the same time by when they were set
    std::function<void()> OnTimer;
};

struct TPosted {
    const void* Key;
    std::function<void()> Work;
};

struct TState {
    std::map<std::uintptr_t, TWindow> Windows;
    std::uintptr_t NextHandle = 0x10000;
    std::uint64_t Now = 0;
    std::uint64_t NextSerial = 0;
    std::vector<TTimerEntry> Timers;
    std::deque<TPosted> Posted;
};

// Never destroyed: forms that the application (a static of the libraries above)
// still owns at exit use their windows and timers while the statics go.
TState& State() {
    static TState* S = new TState;
    return *S;
}

TWindow* Find(HWND Wnd) {
    auto& W = State().Windows;
    auto It = W.find(reinterpret_cast<std::uintptr_t>(Wnd));
    return It == W.end() ? nullptr : &It->second;
}

// Runs the posted work; returns whether there was any.
bool RunPosted() {
    auto& S = State();
    bool Any = false;
    while (!S.Posted.empty()) {
        TPosted P = std::move(S.Posted.front());
        S.Posted.pop_front();
        Any = true;
        P.Work();
    }
    return Any;
}

// Fires the earliest timer due at or before Limit; returns whether one fired.
bool FireNextTimer(std::uint64_t Limit) {
    auto& S = State();
    auto It = std::min_element(S.Timers.begin(), S.Timers.end(), [](const auto& A, const auto& B) {
        return A.Due != B.Due ? A.Due < B.Due : A.Serial < B.Serial;
    });
    if (It == S.Timers.end() || It->Due > Limit)
        return false;
    S.Now = std::max(S.Now, It->Due);
    It->Due = S.Now + It->Elapse;
    auto Callback = It->OnTimer; // the callback may kill or reset its own timer
    Callback();
    return true;
}

} // namespace

HWND CreateWindowW(const WCHAR* Text) {
    auto& S = State();
    auto H = S.NextHandle;
    S.NextHandle += 4;
    S.Windows[H].Text = Text ? std::u16string(Text) : std::u16string();
    return reinterpret_cast<HWND>(H);
}

BOOL DestroyWindow(HWND Wnd) {
    return State().Windows.erase(reinterpret_cast<std::uintptr_t>(Wnd)) > 0;
}

BOOL IsWindow(HWND Wnd) {
    return Find(Wnd) != nullptr;
}

int GetWindowTextLengthW(HWND Wnd) {
    auto* W = Find(Wnd);
    return W ? static_cast<int>(W->Text.size()) : 0;
}

int GetWindowTextW(HWND Wnd, WCHAR* String, int MaxCount) {
    auto* W = Find(Wnd);
    if (W == nullptr || String == nullptr || MaxCount <= 0)
        return 0;
    auto N = std::min<std::size_t>(W->Text.size(), static_cast<std::size_t>(MaxCount - 1));
    std::copy_n(W->Text.data(), N, String);
    String[N] = 0;
    return static_cast<int>(N);
}

BOOL SetWindowTextW(HWND Wnd, const WCHAR* String) {
    auto* W = Find(Wnd);
    if (W == nullptr)
        return 0;
    W->Text = String ? std::u16string(String) : std::u16string();
    return 1;
}

std::uint64_t GetTickCount64() {
    return State().Now;
}

UINT_PTR SetTimer(const void* Owner, UINT_PTR Id, UINT Elapse, std::function<void()> OnTimer) {
    auto& S = State();
    KillTimer(Owner, Id);
    Elapse = std::max(Elapse, USER_TIMER_MINIMUM);
    S.Timers.push_back({Owner, Id, Elapse, S.Now + Elapse, S.NextSerial++, std::move(OnTimer)});
    return Id;
}

std::optional<std::uint64_t> NextTimerDue() {
    const auto& Timers = State().Timers;
    auto It = std::min_element(Timers.begin(), Timers.end(),
                               [](const auto& A, const auto& B) { return A.Due < B.Due; });
    if (It == Timers.end())
        return std::nullopt;
    return It->Due;
}

BOOL KillTimer(const void* Owner, UINT_PTR Id) {
    return std::erase_if(State().Timers,
                         [&](const auto& T) { return T.Owner == Owner && T.Id == Id; }) > 0;
}

void PostMessageW(const void* Key, std::function<void()> Work) {
    if (Key != nullptr && HasPendingMessage(Key))
        return;
    State().Posted.push_back({Key, std::move(Work)});
}

void RemovePendingMessages(const void* Key) {
    std::erase_if(State().Posted, [&](const TPosted& M) { return M.Key == Key; });
}

bool HasPendingMessage(const void* Key) {
    const auto& P = State().Posted;
    return std::any_of(P.begin(), P.end(), [&](const TPosted& M) { return M.Key == Key; });
}

void ProcessMessages() {
    // Timers only come when the queue is empty, as WM_TIMER does.
    while (RunPosted() || FireNextTimer(State().Now)) {
    }
}

void AdvanceClock(std::uint64_t Ms) {
    auto& S = State();
    std::uint64_t Target = S.Now + Ms;
    ProcessMessages();
    while (FireNextTimer(Target))
        ProcessMessages();
    S.Now = Target;
    ProcessMessages();
}

} // namespace Win
