// A module whose link the chain removal walk leaves disabled stays mapped after it is
// unloaded: the link is still called by whoever chained in after it.

#include "SpineScene.h"

#include <dlfcn.h>

namespace {

// Handler classes here are named apart from those of the other files: GCC gives the
// event thunk of a member of a class in an unnamed namespace one symbol in every file,
// and the linker keeps only one of them.
class TCountingHandler : public Rtl::TObject {
public:
    void Notify(Rtl::TObject*) { ++Count; }
    int Count = 0;
};

// Another plug-in's handler: chained in by hand after ours, it counts and then calls
// the pair it replaced. It is no link, so the walk cannot see past it.
class TForeignCounter : public TCountingHandler {
public:
    void Notify(Rtl::TObject* Sender) {
        TCountingHandler::Notify(Sender);
        if (Prev.IsSet())
            Prev(Sender);
    }
    Rtl::TNotifyEvent Prev;
};

// Kept for the rest of the process, past the static destructors too: through it a
// disabled link stays reachable when the leak check runs at exit.
TForeignCounter& KeptForeign() {
    static auto& Kept = *new std::vector<std::unique_ptr<TForeignCounter>>;
    return *Kept.emplace_back(std::make_unique<TForeignCounter>());
}

// Chains a foreign handler in at the head of the screen's event.
TForeignCounter& ChainForeignIn() {
    auto& Foreign = KeptForeign();
    Foreign.Prev = Vcl::Screen->OnActiveFormChange;
    Vcl::Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TForeignCounter::Notify>(&Foreign);
    return Foreign;
}

// Whether the module at Path is mapped now, without mapping it.
bool Mapped(const std::string& Path) {
    void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Handle != nullptr)
        dlclose(Handle);
    return Handle != nullptr;
}

struct ResidueCase {
    const char* Name;
    bool HostHandler; // the screen's event held a handler before loading
    friend void PrintTo(const ResidueCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DisabledLink : public SpineScene, public testing::WithParamInterface<ResidueCase> {
protected:
    // The disabled link calls it until the fixture puts the screen's event back.
    TCountingHandler Host;
};

} // namespace

TEST_P(DisabledLink, StaysCallableAfterUnload) {
    if (GetParam().HostHandler)
        Vcl::Screen->OnActiveFormChange = Rtl::TNotifyEvent::Bind<&TCountingHandler::Notify>(&Host);
    Load();
    auto& Foreign = ChainForeignIn();

    Ide->UnloadPackage();
    EXPECT_TRUE(Mapped(PackagePath("Lumivex110")));
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange.Data, &Foreign);
    Foreign.Count = Host.Count = 0;
    auto& Dialog = Ide->ShowEvalDialog();
    EXPECT_EQ(Foreign.Count, 1);
    EXPECT_EQ(Host.Count, GetParam().HostHandler ? 1 : 0) << "the disabled link passes calls on";
    EXPECT_EQ(Dialog.FindComponent(Marker), nullptr) << "and calls nothing of the wizard";
}

INSTANTIATE_TEST_SUITE_P(Screen, DisabledLink,
                         testing::Values(ResidueCase{"OverTheHostsHandler", true},
                                         ResidueCase{"OverAnEmptyEvent", false}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(SpineScene, AModuleThatLeavesNoLinkBehindIsUnmapped) {
    if (Mapped(PackagePath("Lumivex110")))
        GTEST_SKIP() << "an earlier case in this process pinned the module";
    Load();
    Ide->LoadProjectDesktop();
    Ide->ShowEvalDialog();
    Ide->UnloadPackage();
    EXPECT_FALSE(Mapped(PackagePath("Lumivex110")));
}

TEST_F(SpineScene, APinnedModuleLoadsAgainFromItsStartingState) {
    // Pins the module, whatever ran before.
    Load();
    ChainForeignIn();
    Ide->UnloadPackage();
    Vcl::Screen->OnActiveFormChange = SavedScreenEvent;
    ASSERT_TRUE(Mapped(PackagePath("Lumivex110")));

    Load();
    Ide->LoadProjectDesktop();
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
    Ide->UnloadPackage();
    EXPECT_EQ(Ide->Services().RemoveNotifierCalls(), 2);
    EXPECT_TRUE(FormsWithMarker().empty());
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange, SavedScreenEvent);
}
