// The hook chains against a plain model of their rules. Random sequences of installs
// and removals by links of three modules (this program's own copy of the hooking
// unit and two modules that build theirs), of foreign handlers written over the
// event, and of the event cleared, on the screen's active-form-change event and on a
// real tree's "OnGetText". After every step the event is fired: who was called, in
// what order, with which arguments and which cell text, and the chain as the links
// and handlers hold it, must be what the model says.
//
// LUMIVEX_MODEL_SEED replaces the fixed seed; LUMIVEX_MODEL_SEQUENCES the number of
// sequences per event (for longer runs by hand).

#include "u_LumivexEventHooking.h"

#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <VirtualTrees/VirtualTrees.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEX_MODEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEX_MODEL_ASAN 1
#endif
#endif
#ifdef LUMIVEX_MODEL_ASAN
#include <sanitizer/asan_interface.h>
#endif

// The calls of tests/model/modules/ModelModule.cpp, also compiled into this program,
// where they reach the plug-in's own hooking unit.
extern "C" {
Rtl::TObject* ModelInstallScreenLink(Rtl::TNotifyEvent::TCode Code, Rtl::TObject* Data);
Rtl::TObject* ModelInstallTreeLink(Rtl::TObject* Tree, VirtualTrees::TVSTGetTextEvent::TCode Code,
                                   Rtl::TObject* Data);
void ModelRemoveScreenLink(Rtl::TObject* Link);
void ModelRemoveTreeLink(Rtl::TObject* Tree, Rtl::TObject* Link);
}

namespace {

using namespace Lumivex;

constexpr std::uint64_t DefaultSeed = 0x4C756D6976657809;
constexpr int DefaultSequences = 10000;
constexpr int RandomSteps = 24; // per sequence, before the remaining links are removed

std::uint64_t EnvNumber(const char* Name, std::uint64_t Default) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0' ? std::strtoull(Value, nullptr, 0) : Default;
}

// --- The three modules -----------------------------------------------------------------

struct TModule {
    std::string Name;
    std::string Path; // empty for this program
    decltype(&ModelInstallScreenLink) InstallScreenLink;
    decltype(&ModelInstallTreeLink) InstallTreeLink;
    decltype(&ModelRemoveScreenLink) RemoveScreenLink;
    decltype(&ModelRemoveTreeLink) RemoveTreeLink;
};

template <class F> F Entry(void* Handle, const char* Name) {
    void* Address = dlsym(Handle, Name);
    if (Address == nullptr)
        throw std::runtime_error(std::string("missing entry point ") + Name);
    return reinterpret_cast<F>(Address);
}

TModule LoadModule(const std::string& Name, const std::string& Path) {
    // Never closed: a disabled link keeps its module mapped anyway.
    void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr)
        throw std::runtime_error(std::string("cannot load ") + Path + ": " + dlerror());
    return {Name,
            Path,
            Entry<decltype(&ModelInstallScreenLink)>(Handle, "ModelInstallScreenLink"),
            Entry<decltype(&ModelInstallTreeLink)>(Handle, "ModelInstallTreeLink"),
            Entry<decltype(&ModelRemoveScreenLink)>(Handle, "ModelRemoveScreenLink"),
            Entry<decltype(&ModelRemoveTreeLink)>(Handle, "ModelRemoveTreeLink")};
}

const std::vector<TModule>& Modules() {
    static const std::vector<TModule> Result = {
        {"program", "", &ModelInstallScreenLink, &ModelInstallTreeLink, &ModelRemoveScreenLink,
         &ModelRemoveTreeLink},
        LoadModule("module-a", LUMIVEX_MODEL_MODULE_A),
        LoadModule("module-b", LUMIVEX_MODEL_MODULE_B),
    };
    return Result;
}

// Whether a link's memory has been freed, where the build can tell: AddressSanitizer
// keeps freed memory poisoned for a while after the free.
std::optional<bool> IsFreed(const void* Object) {
#ifdef LUMIVEX_MODEL_ASAN
    return __asan_address_is_poisoned(Object) != 0;
#else
    (void)Object;
    return std::nullopt;
#endif
}

// --- Handlers ------------------------------------------------------------------------------

// What one firing reached: handler ids in call order, and the arguments they expect.
struct TFiring {
    std::vector<int> Called;
    int BadArguments = 0;
    Rtl::TObject* Sender = nullptr;
    PVirtualNode Node = nullptr;
};

constexpr TColumnIndex FiredColumn = 1;

// A link's added handler, or another plug-in's handler written over the event. The
// latter may remember the pair it replaced and pass calls on, in the order of the
// event's kind, as a well-behaved plug-in does; or not.
class THandler : public Rtl::TObject {
public:
    THandler(int AId, bool APassesOn, TFiring& AFiring)
        : Id(AId), PassesOn(APassesOn), Firing(AFiring) {}

    void Notify(Rtl::TObject* Sender) {
        Record(Sender == Firing.Sender);
        if (PassesOn && PrevNotify.IsSet())
            PrevNotify(Sender);
    }
    void GetText(Vcl::TCustomControl* Sender, PVirtualNode Node, TColumnIndex Column,
                 TVSTTextType TextType, std::u16string& CellText) {
        if (PassesOn && PrevGetText.IsSet())
            PrevGetText(Sender, Node, Column, TextType, CellText);
        Record(Sender == Firing.Sender && Node == Firing.Node && Column == FiredColumn &&
               TextType == TVSTTextType::ttNormal);
        CellText += Mark(Id);
    }

    // The handler's mark in the cell text.
    static std::u16string Mark(int Id) {
        std::u16string R = u"<";
        for (char C : std::to_string(Id))
            R += static_cast<char16_t>(C);
        return R + u">";
    }

    const int Id;
    const bool PassesOn;
    TNotifyEvent PrevNotify;
    TVSTGetTextEvent PrevGetText;

private:
    void Record(bool ArgumentsRight) {
        Firing.Called.push_back(Id);
        if (!ArgumentsRight)
            ++Firing.BadArguments;
    }
    TFiring& Firing;
};

// --- The two events ----------------------------------------------------------------------

// The screen's active-form-change event; the screen's own pair is put back afterwards.
class TScreenEvent {
public:
    using TLink = TNotifyEventHook;
    using TPair = TNotifyEvent;
    static constexpr bool PreviousFirst = false;

    explicit TScreenEvent(TFiring& Firing) : FSaved(Vcl::Screen->OnActiveFormChange) {
        Vcl::Screen->OnActiveFormChange = {};
        Firing.Sender = Vcl::Screen;
    }
    ~TScreenEvent() { Vcl::Screen->OnActiveFormChange = FSaved; }
    TScreenEvent(const TScreenEvent&) = delete;
    TScreenEvent& operator=(const TScreenEvent&) = delete;

    TPair GetEvent() const { return Vcl::Screen->OnActiveFormChange; }
    void SetEvent(const TPair& Value) const { Vcl::Screen->OnActiveFormChange = Value; }

    static TPair Handler(THandler& H) { return TPair::Bind<&THandler::Notify>(&H); }
    static TPair& Previous(THandler& H) { return H.PrevNotify; }

    Rtl::TObject* Install(const TModule& M, THandler& H) const {
        TPair E = Handler(H);
        return M.InstallScreenLink(E.Code, E.Data);
    }
    void Remove(const TModule& M, Rtl::TObject* Link) const { M.RemoveScreenLink(Link); }

    // As the screen fires it: when the code part is set, with the screen as sender.
    std::u16string Fire() const {
        if (TPair E = GetEvent(); E.IsAssigned())
            E(Vcl::Screen);
        return {};
    }

private:
    TNotifyEvent FSaved;
};

// A real tree's "OnGetText", fired by asking the tree for a value cell.
class TTreeEvent {
public:
    using TLink = TVSTGetTextEventHook;
    using TPair = TVSTGetTextEvent;
    static constexpr bool PreviousFirst = true;

    explicit TTreeEvent(TFiring& Firing) {
        FTree.SetColumnCount(2);
        FTree.SetDefaultText(u""); // the handlers append: the cell shows who ran, in order
        Firing.Sender = &FTree;
        Firing.Node = FNode;
    }

    TPair GetEvent() const { return FTree.OnGetText; }
    void SetEvent(const TPair& Value) { FTree.OnGetText = Value; }

    static TPair Handler(THandler& H) { return TPair::Bind<&THandler::GetText>(&H); }
    static TPair& Previous(THandler& H) { return H.PrevGetText; }

    Rtl::TObject* Install(const TModule& M, THandler& H) {
        TPair E = Handler(H);
        return M.InstallTreeLink(&FTree, E.Code, E.Data);
    }
    void Remove(const TModule& M, Rtl::TObject* Link) { M.RemoveTreeLink(&FTree, Link); }

    std::u16string Fire() { return FTree.GetText(FNode, FiredColumn); }

private:
    VirtualTrees::TVirtualStringTree FTree{nullptr};
    PVirtualNode FNode = FTree.AddChild();
};

// --- Steps ---------------------------------------------------------------------------------

enum class TStepKind { Install, Remove, Foreign, Clear };

struct TStep {
    TStepKind Kind;
    int Id = -1;           // Install, Foreign: the new entry's; Remove: the link to remove
    int Module = 0;        // Install: which module puts the link in
    bool PassesOn = false; // Foreign
};

std::string StepText(const TStep& S) {
    switch (S.Kind) {
    case TStepKind::Install:
        return "install L" + std::to_string(S.Id) + " by " + Modules()[S.Module].Name;
    case TStepKind::Remove:
        return "remove L" + std::to_string(S.Id);
    case TStepKind::Foreign:
        return "foreign F" + std::to_string(S.Id) + (S.PassesOn ? " passing on" : " cutting off");
    case TStepKind::Clear:
        return "clear the event";
    }
    return "?";
}

std::string StepsText(const std::vector<TStep>& Steps) {
    std::string R;
    for (std::size_t I = 0; I < Steps.size(); ++I)
        R += "  " + std::to_string(I + 1) + ". " + StepText(Steps[I]) + "\n";
    return R;
}

// --- The model ---------------------------------------------------------------------------

enum class TLinkState { Owned, Disabled, Destroyed };

// How a removal ended, by the rule that decided it.
enum class TOutcome { UnlinkedAtHead, UnlinkedBelow, EventEmpty, BehindForeign, NotFound };
constexpr int OutcomeCount = 5;
constexpr const char* OutcomeNames[OutcomeCount] = {
    "unlinked at the head", "unlinked below other links", "destroyed on an empty event",
    "disabled at a foreign handler", "disabled at the end of the chain"};

// The chain as the rules describe it: entries by id, each a link (with its module)
// or a foreign handler, each referring to the entry below it (-1: the empty pair).
class TModel {
public:
    struct TEntry {
        bool Present = false; // ids of steps dropped while shrinking stay absent
        bool IsLink = false;
        int Module = -1;
        int Below = -1;       // a link's FOrigEvent; a foreign handler's remembered pair
        bool PassesOn = true; // links always do
        bool Calls = true;    // a disabled link no longer calls its added handler
        TLinkState State = TLinkState::Owned;
    };

    void Install(int Id, int Module) { Put(Id, {true, true, Module, Head}); }
    void Foreign(int Id, bool PassesOn) { Put(Id, {true, false, -1, Head, PassesOn}); }
    void Clear() { Head = -1; }

    // The chain removal walk, in the words of the rules.
    TOutcome Remove(int Id) {
        TEntry& Link = Entries.at(Id);
        if (Head < 0) {
            Link.State = TLinkState::Destroyed;
            return TOutcome::EventEmpty;
        }
        int Pred = -1; // the event itself
        int Cur = Head;
        for (; Cur >= 0 && Entries.at(Cur).IsLink; Cur = Entries.at(Cur).Below) {
            if (Cur == Id) {
                (Pred < 0 ? Head : Entries.at(Pred).Below) = Link.Below;
                Link.State = TLinkState::Destroyed;
                return Pred < 0 ? TOutcome::UnlinkedAtHead : TOutcome::UnlinkedBelow;
            }
            Pred = Cur;
        }
        Link.Calls = false;
        Link.State = TLinkState::Disabled;
        return Cur >= 0 ? TOutcome::BehindForeign : TOutcome::NotFound;
    }

    // The ids one firing calls, in order.
    std::vector<int> Fire(bool PreviousFirst) const {
        std::vector<int> Out;
        FireFrom(Head, PreviousFirst, Out);
        return Out;
    }

    // What a firing can reach from the event: each entry, and whether it calls its
    // handler; a foreign handler that passes nothing on ends it.
    std::vector<std::pair<int, bool>> Chain() const {
        std::vector<std::pair<int, bool>> Out;
        for (int Cur = Head; Cur >= 0;) {
            const TEntry& E = Entries.at(Cur);
            Out.emplace_back(Cur, E.Calls);
            if (!E.PassesOn)
                break;
            Cur = E.Below;
        }
        return Out;
    }

    bool IsOwned(int Id) const {
        return Id >= 0 && Id < static_cast<int>(Entries.size()) && Entries[Id].Present &&
               Entries[Id].IsLink && Entries[Id].State == TLinkState::Owned;
    }
    std::vector<int> Owned() const {
        std::vector<int> Out;
        for (int Id = 0; Id < static_cast<int>(Entries.size()); ++Id)
            if (IsOwned(Id))
                Out.push_back(Id);
        return Out;
    }

    std::vector<TEntry> Entries;
    int Head = -1;

private:
    void Put(int Id, TEntry E) {
        if (Id >= static_cast<int>(Entries.size()))
            Entries.resize(Id + 1);
        Entries[Id] = E;
        Head = Id;
    }
    void FireFrom(int Cur, bool PreviousFirst, std::vector<int>& Out) const {
        if (Cur < 0)
            return;
        const TEntry& E = Entries.at(Cur);
        if (E.Calls && !PreviousFirst)
            Out.push_back(Cur);
        if (E.PassesOn)
            FireFrom(E.Below, PreviousFirst, Out);
        if (E.Calls && PreviousFirst)
            Out.push_back(Cur);
    }
};

// --- One sequence, run against the real chain and the model side by side -----------------

struct TTally {
    long long Sequences = 0;
    long long Steps = 0;
    long long Firings = 0;
    long long Outcomes[OutcomeCount] = {};
    long long CrossModuleWalks = 0; // removals whose walk passed another module's link
};

template <class TEvent> class TSequenceRun {
public:
    using TLink = typename TEvent::TLink;
    using TPair = typename TEvent::TPair;

    TSequenceRun() : FEvent(FFiring) {}

    // Frees what the sequence made once nothing can call it any more. After a
    // divergence the real chain is not known, so its links are left alone.
    ~TSequenceRun() {
        FEvent.SetEvent({});
        if (FDiverged)
            return;
        for (int Id = 0; Id < static_cast<int>(FReal.size()); ++Id)
            if (FReal[Id].Link != nullptr && FModel.Entries[Id].State != TLinkState::Destroyed)
                delete FReal[Id].Link;
    }
    TSequenceRun(const TSequenceRun&) = delete;
    TSequenceRun& operator=(const TSequenceRun&) = delete;

    // Applies one step to both, fires, and compares; returns the divergence, if any.
    std::optional<std::string> Apply(const TStep& S) {
        std::optional<std::string> D = Step(S);
        if (!D)
            D = Compare();
        if (D)
            FDiverged = true;
        return D;
    }

    const TModel& Model() const { return FModel; }
    TTally Tally;

private:
    std::optional<std::string> Step(const TStep& S) {
        switch (S.Kind) {
        case TStepKind::Install: {
            THandler& H = NewHandler(S.Id, false);
            const TPair Before = FEvent.GetEvent();
            Rtl::TObject* Link = FEvent.Install(Modules()[S.Module], H);
            Real(S.Id).Link = Link;
            FModel.Install(S.Id, S.Module);
            const TPair Head = FEvent.GetEvent();
            const TLink& L = *reinterpret_cast<const TLink*>(Link);
            if (Head.Data != Link || Head.Code == nullptr || !Same(L.FOrigEvent, Before) ||
                !Same(L.FHookEvent, TEvent::Handler(H)))
                return "the event or the new link does not hold the pairs of the install";
            Real(S.Id).Code = Head.Code;
            return std::nullopt;
        }
        case TStepKind::Remove: {
            if (!FModel.IsOwned(S.Id))
                return std::nullopt; // a step left dangling by shrinking
            Rtl::TObject* Link = FReal[S.Id].Link;
            const bool CrossModule = WalkPassesOtherModule(S.Id);
            const int Module = FModel.Entries[S.Id].Module;
            const TPair Orig = reinterpret_cast<const TLink*>(Link)->FOrigEvent;
            const TOutcome Outcome = FModel.Remove(S.Id);
            FEvent.Remove(Modules()[Module], Link);
            ++Tally.Outcomes[static_cast<int>(Outcome)];
            Tally.CrossModuleWalks += CrossModule;
            const bool Destroyed = FModel.Entries.at(S.Id).State == TLinkState::Destroyed;
            if (auto Freed = IsFreed(Link); Freed && *Freed != Destroyed)
                return std::string("the link was ") + (*Freed ? "destroyed" : "kept alive") +
                       "; the model says " + OutcomeNames[static_cast<int>(Outcome)];
            if (!Destroyed) {
                const TLink& L = *reinterpret_cast<const TLink*>(Link);
                if (!L.FHookEvent.IsEmpty() || !Same(L.FOrigEvent, Orig))
                    return std::string("the disabled link does not hold an empty added "
                                       "handler and its previous pair (") +
                           OutcomeNames[static_cast<int>(Outcome)] + ")";
            }
            return std::nullopt;
        }
        case TStepKind::Foreign: {
            THandler& H = NewHandler(S.Id, S.PassesOn);
            if (S.PassesOn)
                TEvent::Previous(H) = FEvent.GetEvent();
            FEvent.SetEvent(TEvent::Handler(H));
            FModel.Foreign(S.Id, S.PassesOn);
            return std::nullopt;
        }
        case TStepKind::Clear:
            FEvent.SetEvent({});
            FModel.Clear();
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::string> Compare() {
        ++Tally.Steps;
        const auto Expected = FModel.Chain();
        const auto Actual = RealChain();
        if (Actual != Expected)
            return "chain " + ChainText(Actual) + ", model " + ChainText(Expected);

        FFiring.Called.clear();
        FFiring.BadArguments = 0;
        const std::u16string Text = FEvent.Fire();
        ++Tally.Firings;
        const std::vector<int> Called = FModel.Fire(TEvent::PreviousFirst);
        if (FFiring.Called != Called)
            return "fired " + IdsText(FFiring.Called) + ", model " + IdsText(Called);
        if (FFiring.BadArguments != 0)
            return "a handler was called with other arguments than the event's";
        if (TEvent::PreviousFirst) {
            // One CellText variable went through every handler in call order.
            std::u16string Marks;
            for (int Id : Called)
                Marks += THandler::Mark(Id);
            if (Text != Marks)
                return "cell text " + Rtl::Utf16ToUtf8(Text) + ", model " + Rtl::Utf16ToUtf8(Marks);
        }
        return std::nullopt;
    }

    // The chain as the real links and handlers hold it, read only through objects
    // that the model says are alive.
    std::vector<std::pair<int, bool>> RealChain() const {
        std::vector<std::pair<int, bool>> Out;
        TPair P = FEvent.GetEvent();
        while (!P.IsEmpty() && Out.size() <= FModel.Entries.size()) {
            const int Id = LiveId(P.Data);
            if (Id < 0) {
                Out.emplace_back(-1, false); // an object the model does not know alive
                break;
            }
            if (!FModel.Entries.at(Id).IsLink) {
                THandler& H = *FReal[Id].Handler;
                if (!Same(P, TEvent::Handler(H)))
                    Out.emplace_back(-1, false);
                Out.emplace_back(Id, true);
                if (!H.PassesOn)
                    break;
                P = TEvent::Previous(H);
            } else {
                const TLink& L = *reinterpret_cast<const TLink*>(FReal[Id].Link);
                if (P.Code != FReal[Id].Code)
                    Out.emplace_back(-1, false);
                Out.emplace_back(Id, !L.FHookEvent.IsEmpty());
                P = L.FOrigEvent;
            }
        }
        return Out;
    }

    int LiveId(const Rtl::TObject* Data) const {
        for (int Id = 0; Id < static_cast<int>(FReal.size()); ++Id) {
            const auto& E = FModel.Entries[Id];
            if (!E.Present)
                continue;
            if (E.IsLink ? FReal[Id].Link == Data && E.State != TLinkState::Destroyed
                         : FReal[Id].Handler.get() == Data)
                return Id;
        }
        return -1;
    }

    // Whether the walk for Id goes through a link of another module first.
    bool WalkPassesOtherModule(int Id) const {
        const int Module = FModel.Entries.at(Id).Module;
        for (auto& [Cur, Calls] : FModel.Chain()) {
            const auto& E = FModel.Entries.at(Cur);
            if (Cur == Id || !E.IsLink)
                return false;
            if (E.Module != Module)
                return true;
        }
        return false;
    }

    THandler& NewHandler(int Id, bool PassesOn) {
        return *(Real(Id).Handler = std::make_unique<THandler>(Id, PassesOn, FFiring));
    }
    struct TReal {
        std::unique_ptr<THandler> Handler;    // a link's added handler, or a foreign handler
        Rtl::TObject* Link = nullptr;         // owned by the run until the walk destroys it
        typename TPair::TCode Code = nullptr; // what the event held for the link
    };
    TReal& Real(int Id) {
        if (Id >= static_cast<int>(FReal.size()))
            FReal.resize(Id + 1);
        return FReal[Id];
    }

    static bool Same(const TPair& L, const TPair& R) {
        return L.Code == R.Code && L.Data == R.Data;
    }

    std::string Name(int Id) const {
        if (Id < 0)
            return "?";
        return std::string(FModel.Entries.at(Id).IsLink ? "L" : "F").append(std::to_string(Id));
    }
    std::string IdsText(const std::vector<int>& Ids) const {
        std::string R = "[";
        for (int Id : Ids)
            R.append(R.size() > 1 ? " " : "").append(Name(Id));
        return R + "]";
    }
    std::string ChainText(const std::vector<std::pair<int, bool>>& Chain) const {
        std::string R = "[";
        for (auto& [Id, Calls] : Chain)
            R.append(R.size() > 1 ? " " : "")
                .append(Name(Id))
                .append(Calls || Id < 0 ? "" : "(disabled)");
        return R + "]";
    }

    TFiring FFiring;
    TEvent FEvent;
    TModel FModel;
    std::vector<TReal> FReal; // by id
    bool FDiverged = false;
};

// --- Sequences -----------------------------------------------------------------------------

// The random source of one sequence (SplitMix64): the same seed and index give the
// same steps with every compiler and standard library.
class TSequenceRandom {
public:
    TSequenceRandom(std::uint64_t Seed, std::uint64_t Index)
        : FState(Seed ^ (Index * 0xD1B54A32D192ED03u)) {}
    unsigned Below(unsigned N) { return static_cast<unsigned>(Next() % N); }

private:
    std::uint64_t Next() {
        std::uint64_t Z = (FState += 0x9E3779B97F4A7C15u);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
        return Z ^ (Z >> 31);
    }
    std::uint64_t FState;
};

TStep NextStep(TSequenceRandom& R, const std::vector<int>& Owned, int& NextId) {
    const unsigned Roll = R.Below(100);
    if (Roll < 38)
        return {TStepKind::Install, NextId++, static_cast<int>(R.Below(3))};
    if (Roll < 70 && !Owned.empty())
        return {TStepKind::Remove, Owned[R.Below(static_cast<unsigned>(Owned.size()))]};
    if (Roll < 93)
        return {TStepKind::Foreign, NextId++, 0, R.Below(4) != 0};
    return {TStepKind::Clear};
}

template <class TEvent> std::optional<std::string> Replay(const std::vector<TStep>& Steps) {
    TSequenceRun<TEvent> Run;
    for (std::size_t I = 0; I < Steps.size(); ++I)
        if (auto D = Run.Apply(Steps[I]))
            return "after step " + std::to_string(I + 1) + ": " + *D;
    return std::nullopt;
}

// Drops steps one at a time while the divergence stays.
template <class TEvent> std::vector<TStep> Shrink(std::vector<TStep> Steps) {
    for (bool Changed = true; Changed;) {
        Changed = false;
        for (std::size_t I = Steps.size(); I-- > 0;) {
            auto Fewer = Steps;
            Fewer.erase(Fewer.begin() + static_cast<std::ptrdiff_t>(I));
            if (Replay<TEvent>(Fewer)) {
                Steps = std::move(Fewer);
                Changed = true;
            }
        }
    }
    return Steps;
}

template <class TEvent> void RunSequences(const char* EventName) {
    const std::uint64_t Seed = EnvNumber("LUMIVEX_MODEL_SEED", DefaultSeed);
    const auto Count =
        static_cast<long long>(EnvNumber("LUMIVEX_MODEL_SEQUENCES", DefaultSequences));
    TTally Total;
    for (long long Index = 0; Index < Count; ++Index) {
        TSequenceRandom R(Seed, static_cast<std::uint64_t>(Index));
        std::vector<TStep> Steps;
        std::optional<std::string> D;
        TTally Tally;
        {
            TSequenceRun<TEvent> Run;
            int NextId = 0;
            // A few dozen random steps, then every link still owned is removed.
            for (int K = 0; K < RandomSteps && !D; ++K) {
                Steps.push_back(NextStep(R, Run.Model().Owned(), NextId));
                D = Run.Apply(Steps.back());
            }
            for (std::vector<int> Owned; !D && !(Owned = Run.Model().Owned()).empty();) {
                Steps.push_back(
                    {TStepKind::Remove, Owned[R.Below(static_cast<unsigned>(Owned.size()))]});
                D = Run.Apply(Steps.back());
            }
            Tally = Run.Tally;
        }
        if (D) {
            std::ostringstream Report;
            Report << EventName << " event, seed " << Seed << " (LUMIVEX_MODEL_SEED), sequence "
                   << Index << ", after step " << Steps.size() << ": " << *D << "\n"
                   << StepsText(Steps);
            // Printed at once: a sanitizer may end the process before the test reports.
            std::fprintf(stderr, "%s", Report.str().c_str());
            std::fflush(stderr);
            const auto Minimal = Shrink<TEvent>(Steps);
            ADD_FAILURE() << Report.str() << "minimal sequence, "
                          << Replay<TEvent>(Minimal).value_or("?") << ":\n"
                          << StepsText(Minimal);
            return;
        }
        ++Total.Sequences;
        Total.Steps += Tally.Steps;
        Total.Firings += Tally.Firings;
        Total.CrossModuleWalks += Tally.CrossModuleWalks;
        for (int I = 0; I < OutcomeCount; ++I)
            Total.Outcomes[I] += Tally.Outcomes[I];
    }

    std::ostringstream Summary;
    Summary << EventName << " event, seed " << Seed << ": " << Total.Sequences << " sequences, "
            << Total.Steps << " steps, " << Total.Firings << " firings; removals:";
    for (int I = 0; I < OutcomeCount; ++I)
        Summary << (I ? "," : "") << " " << Total.Outcomes[I] << " " << OutcomeNames[I];
    Summary << "; " << Total.CrossModuleWalks << " walks through another module's links";
    std::printf("%s\n", Summary.str().c_str());
    ::testing::Test::RecordProperty("summary", Summary.str());
    // Every rule of the walk was reached, so the run proves something about each.
    for (int I = 0; I < OutcomeCount; ++I)
        EXPECT_GT(Total.Outcomes[I], 0) << OutcomeNames[I];
    EXPECT_GT(Total.CrossModuleWalks, 0);
}

TEST(HookChainModel, ScreenActiveFormChange) {
    RunSequences<TScreenEvent>("screen active-form-change");
}

TEST(HookChainModel, TreeGetText) {
    RunSequences<TTreeEvent>("tree get-text");
}

// The premise of the runs: each module puts in links whose dispatch is its own code.
TEST(HookChainModel, EachModuleLinksWithItsOwnCopyOfTheUnit) {
    TFiring Firing;
    TScreenEvent Event(Firing);
    THandler H(0, false, Firing);
    std::vector<std::string> Files;
    for (const auto& M : Modules()) {
        Rtl::TObject* Link = Event.Install(M, H);
        EXPECT_TRUE(Link->ClassNameIs("TNotifyEventHook")) << M.Name;
        Dl_info Info{};
        ASSERT_NE(dladdr(reinterpret_cast<void*>(Event.GetEvent().Code), &Info), 0) << M.Name;
        Files.push_back(Info.dli_fname);
        if (!M.Path.empty()) {
            EXPECT_TRUE(std::filesystem::equivalent(Info.dli_fname, M.Path)) << M.Name;
        }
        Event.Remove(M, Link);
    }
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(std::unique(Files.begin(), Files.end()), Files.end());
    EXPECT_TRUE(Event.GetEvent().IsEmpty());
}

} // namespace
