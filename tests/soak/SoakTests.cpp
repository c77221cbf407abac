// Load and unload the real module a thousand times, with the IDE's windows used in
// between in random orders; nothing may crash, leak or grow.

#include <Ide/EmulatedIde.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <PackagePath.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEX_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEX_SOAK_ASAN 1
#endif

#ifdef LUMIVEX_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Ide::TEmulatedIde;

unsigned SeedFromEnvironment() {
    if (const char* S = std::getenv("LUMIVEX_SOAK_SEED"))
        return static_cast<unsigned>(std::strtoul(S, nullptr, 10));
    return 20261222u;
}

int CyclesFromEnvironment() {
    if (const char* S = std::getenv("LUMIVEX_SOAK_CYCLES"))
        return std::atoi(S);
    return 1000;
}

#ifdef LUMIVEX_SOAK_ASAN
// What the sanitizer build keeps per load by design: its coverage runtime registers
// two exit functions at every load of an instrumented module, and the C library's
// exit list keeps their slots (about 65 bytes a cycle). A leak of the plug-in's own,
// a handler or a link with what they hold, is far more.
constexpr std::size_t RuntimeBytesPerCycle = 128;
#else
constexpr std::size_t RuntimeBytesPerCycle = 0;
#endif

// The bytes the program holds on the heap. Under AddressSanitizer its own allocator
// serves every allocation and the C library's statistics stay at zero, so its
// statistics are asked instead: the growth check then holds in both builds.
std::size_t HeapInUse() {
#ifdef LUMIVEX_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class TSoak {
public:
    explicit TSoak(unsigned Seed) : FRandom(Seed) {
        FIde.WatchTexts().SetText(u"S", u"'Line1'#$D#$A'Line2'");
        FIde.WatchTexts().SetText(u"D", u"39448.75");
        FIde.WatchTexts().SetText(u"N", u"42");
        for (auto* E : {u"S", u"D", u"N"})
            FIde.WatchWindow()->AddWatch(E);
        FIde.WatchWindow()->Show();
    }

    void Cycle() {
        FIde.LoadPackage(PackagePath("Lumivex110"));
        int Steps = Pick(5, 25);
        for (int I = 0; I < Steps; ++I) {
            Step();
            Win::ProcessMessages();
        }
        FIde.UnloadPackage();
        Win::ProcessMessages();
    }

    // Every event the plug-in ever hooked, once more, with nothing of it loaded.
    void FireEverything() {
        auto& Dialog = FIde.ShowEvalDialog();
        Dialog.Expression()->SetText(u"S,U");
        Dialog.EvalAction()->Execute();
        Win::AdvanceClock(200);
        auto& Watches = FIde.WatchWindow() ? *FIde.WatchWindow() : FIde.OpenWatchWindow();
        Watches.Show();
        Watches.WatchTree()->SetFocusedNode(Watches.WatchTree()->Nodes(0));
        Watches.WatchTree()->Paint();
        Dialog.SetFocus();
        Win::ProcessMessages();
    }

private:
    int Pick(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }

    Ide::TWatchWindow& Watches() {
        if (FIde.WatchWindow() == nullptr)
            FIde.OpenWatchWindow();
        return *FIde.WatchWindow();
    }

    void ClickTopLevel(Vcl::TPopupMenu* Menu, std::u16string_view Caption) {
        auto* Items = Menu->Items();
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Caption() == Caption) {
                Items->Items(I)->Click();
                return;
            }
    }

    void Step() {
        switch (Pick(0, 11)) {
        case 0:
            FIde.LoadProjectDesktop();
            break;
        case 1:
            FIde.LoadDefaultDesktop();
            break;
        case 2: {
            auto& Dialog = FIde.ShowEvalDialog();
            if (auto* Button = Dialog.FindComponent(u"Lumivex_ToolButtonTest")) {
                auto* Menu = dynamic_cast<Vcl::TToolButton*>(Button)->DropdownMenu();
                Menu->Items()->Items(Pick(0, Menu->Items()->Count() - 1))->Click();
            }
            break;
        }
        case 3: {
            auto& Dialog = FIde.ShowEvalDialog();
            static const char16_t* Expressions[] = {u"S,U", u"D,T", u"N", u"S,XU", u""};
            Dialog.Expression()->SetText(Expressions[Pick(0, 4)]);
            Dialog.EvalAction()->Execute();
            break;
        }
        case 4:
            Win::AdvanceClock(static_cast<std::uint64_t>(Pick(1, 150)));
            break;
        case 5:
            FIde.CloseEvalDialog();
            break;
        case 6: {
            auto* Tree = Watches().WatchTree();
            Tree->SetFocusedNode(Tree->Nodes(Pick(0, Tree->NodeCount() - 1)));
            break;
        }
        case 7:
            ClickTopLevel(Watches().WatchMenu(),
                          Pick(0, 1) ? u"Show as TDateTime" : u"Show Multiline String");
            break;
        case 8:
            Watches().WatchTree()->Paint();
            break;
        case 9:
            if (Pick(0, 1))
                FIde.CloseWatchWindow();
            else
                FIde.OpenWatchWindow();
            break;
        case 10:
            for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
                if (Vcl::Screen->Forms(I)->ClassNameIs("Tf_LumivexMultilineString")) {
                    Vcl::Screen->Forms(I)->Close();
                    break;
                }
            break;
        case 11:
            Watches().Show();
            break;
        }
    }

    std::mt19937 FRandom;
    TEmulatedIde FIde{Ide::TIdeVersion::d2007};
};

} // namespace

TEST(Soak, AThousandLoadsAndUnloadsLeaveNothingBehind) {
    Rtl::TFormatSettings Us;
    ASSERT_TRUE(Rtl::TryGetLocaleFormatSettings(u"en-US", Us));
    Rtl::SetFormatSettings(Us);
    const unsigned Seed = SeedFromEnvironment();
    const int Cycles = CyclesFromEnvironment();
    SCOPED_TRACE("seed " + std::to_string(Seed) + " (LUMIVEX_SOAK_SEED)");
    std::size_t AfterFirst = 0;
    std::size_t AfterLast = 0;
    {
        TSoak Soak(Seed);
        for (int C = 0; C < Cycles; ++C) {
            Soak.Cycle();
            if (C == 0)
                AfterFirst = HeapInUse();
        }
        AfterLast = HeapInUse();
        Soak.FireEverything();
    }
    Win::ProcessMessages();
    EXPECT_EQ(Vcl::Screen->FormCount(), 0);
    std::printf("soak: %d cycles, heap in use after the first %zu bytes, after the last %zu\n",
                Cycles, AfterFirst, AfterLast);
    // A small margin for what the allocator itself keeps; growth per cycle would
    // show as tens of kilobytes at least.
    EXPECT_GT(AfterFirst, 0u) << "the heap statistics read nothing";
    EXPECT_LE(AfterLast,
              AfterFirst + 16 * 1024 + RuntimeBytesPerCycle * static_cast<std::size_t>(Cycles));
}
