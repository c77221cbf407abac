// The wizard through the real package loading: when and where it attaches its two
// handlers, what unloading leaves behind, and its constant answers.

#include "SpineScene.h"

#include <IdeWatchMenu.h>
#include <ToolsApi/ToolsAPI.h>

using ToolsApi::TOTAFileNotification;

namespace {

// Drives an emulated IDE through package load, desktop notifications and form activation, then
// inspects what hangs on its forms, its notifier list and the Screen's active-form event. A
// handler is recognised by a component named Marker on the form it serves. The watch handler
// arrives with a project desktop load, the dialog handler when the evaluate dialog becomes active,
// so the position of Load() among these steps is often the very thing under test. Parameterised
// fixtures vary one input each, while plain tests follow one longer sequence. The last test needs
// no IDE and looks at the notifier base class alone.
class Wizard : public SpineScene {};

// Reduces the menu to a list of captions, so that one comparison with IdeWatchMenu() catches a
// command left behind as well as an IDE item lost or moved.
std::vector<std::u16string> MenuCaptions(const Ide::TWatchWindow& Window) {
    return Captions(Window.WatchMenu()->Items());
}

// --- Desktop loads -------------------------------------------------------------------

struct NotificationCase {
    const char* Name;
    TOTAFileNotification Code;
    bool Attaches;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case by its name in
    // failure messages, instead of dumping the bytes of the struct.
    friend void PrintTo(const NotificationCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FileNotifications : public Wizard, public testing::WithParamInterface<NotificationCase> {};

} // namespace

TEST_P(FileNotifications, OnlyAProjectDesktopLoadAttachesTheWatchHandler) {
    Load();
    // The code is sent straight to the notifiers with the same file name in every case, so the
    // notification code is the only thing that can make the results differ.
    Ide->Services().NotifyFile(GetParam().Code, u"Project1.dsk");
    auto* Window = Ide->WatchWindow();
    EXPECT_EQ(WatchHandlers(Window), GetParam().Attaches ? 1 : 0);
    // The count and the marker must agree: a handler without the marker, or a marker without a
    // handler, fails one of the two checks.
    EXPECT_EQ(Window->FindComponent(Marker) != nullptr, GetParam().Attaches);
}

// The closing lambda turns Name into the test's suffix. GoogleTest accepts only letters, digits
// and underscores there and wants each name once, which new cases must respect.
INSTANTIATE_TEST_SUITE_P(
    Codes, FileNotifications,
    testing::Values(
        NotificationCase{"FileOpened", TOTAFileNotification::ofnFileOpened, false},
        NotificationCase{"FileClosing", TOTAFileNotification::ofnFileClosing, false},
        NotificationCase{"DefaultDesktopLoad", TOTAFileNotification::ofnDefaultDesktopLoad, false},
        NotificationCase{"DefaultDesktopSave", TOTAFileNotification::ofnDefaultDesktopSave, false},
        NotificationCase{"ProjectDesktopLoad", TOTAFileNotification::ofnProjectDesktopLoad, true},
        NotificationCase{"ProjectDesktopSave", TOTAFileNotification::ofnProjectDesktopSave, false},
        NotificationCase{"PackageInstalled", TOTAFileNotification::ofnPackageInstalled, false},
        NotificationCase{"PackageUninstalled", TOTAFileNotification::ofnPackageUninstalled, false},
        NotificationCase{"ActiveProjectChanged", TOTAFileNotification::ofnActiveProjectChanged,
                         false}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Wizard, TheIdesDefaultDesktopLoadAttachesNothingItsProjectDesktopLoadDoes) {
    Load();
    Ide->LoadDefaultDesktop();
    EXPECT_TRUE(FormsWithMarker().empty());
    Ide->LoadProjectDesktop();
    // Compares the whole list, so a marker on a second form would fail here even though the watch
    // window has its own.
    EXPECT_EQ(FormsWithMarker(), std::vector<Vcl::TCustomForm*>{Ide->WatchWindow()});
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
}

TEST_F(Wizard, ASecondProjectDesktopLoadAddsNoSecondHandler) {
    Load();
    Ide->LoadProjectDesktop();
    auto* First = Ide->WatchWindow()->FindComponent(Marker);
    ASSERT_NE(First, nullptr);
    Ide->LoadProjectDesktop(u"Other.dsk");
    // Comparing the pointer as well as the count matters: a handler that was replaced by a new one
    // would still give a count of 1.
    EXPECT_EQ(Ide->WatchWindow()->FindComponent(Marker), First);
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
    // The wizard still holds the first: unloading takes it off.
    Ide->UnloadPackage();
    EXPECT_TRUE(FormsWithMarker().empty());
}

TEST_F(Wizard, AForeignComponentOfTheMarkerNameKeepsTheHandlerOffAndStays) {
    // Made before the load so that the name is already taken when the notification comes. The
    // later count of 0 relies on WatchHandlers judging by more than the name, since this component
    // carries the marker too.
    auto* Foreign = new Rtl::TComponent(Ide->WatchWindow()); // the window frees it
    Foreign->SetName(Marker);
    Load();
    Ide->LoadProjectDesktop();
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 0);
    Ide->UnloadPackage();
    EXPECT_EQ(Ide->WatchWindow()->FindComponent(Marker), Foreign) << "not the wizard's to free";
}

TEST_F(Wizard, RegisteredAfterAProjectDesktopLoadItWaitsForTheNextOne) {
    // This load passes while no wizard is registered, so nothing reacts to it. Two more steps,
    // registering and a default desktop load, must also attach nothing before the second project
    // load does.
    Ide->LoadProjectDesktop();
    Load();
    EXPECT_TRUE(FormsWithMarker().empty()) << "the constructor does not look for the window";
    Ide->LoadDefaultDesktop();
    EXPECT_TRUE(FormsWithMarker().empty());
    Ide->LoadProjectDesktop();
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
}

// --- Which form is the watch window ----------------------------------------------------

namespace {

struct FormNameCase {
    const char* Name;
    std::u16string FormName;
    bool Attaches;
    friend void PrintTo(const FormNameCase& C, std::ostream* Os) { *Os << C.Name; }
};

class WatchFormNames : public Wizard, public testing::WithParamInterface<FormNameCase> {};

} // namespace

TEST_P(WatchFormNames, AreComparedIgnoringLetterCaseOnly) {
    // Takes the IDE's own watch window away, so that the form named by the case is the one
    // candidate. Otherwise a mismatching name could go unnoticed while the real window was served.
    Ide->CloseWatchWindow();
    auto* Form = NewForm(GetParam().FormName);
    Load();
    Ide->LoadProjectDesktop();
    EXPECT_EQ(WatchHandlers(Form), GetParam().Attaches ? 1 : 0);
}

// Longer and Shorter differ from the real name by one character at the end, so a comparison by
// prefix in either direction would fail one of them.
INSTANTIATE_TEST_SUITE_P(Names, WatchFormNames,
                         testing::Values(FormNameCase{"Exact", u"WatchWindow", true},
                                         FormNameCase{"Lower", u"watchwindow", true},
                                         FormNameCase{"Upper", u"WATCHWINDOW", true},
                                         FormNameCase{"Longer", u"WatchWindow1", false},
                                         FormNameCase{"Shorter", u"WatchWindo", false},
                                         FormNameCase{"OtherForm", u"EvalDialog", false}),
                         [](const auto& I) { return std::string(I.param.Name); });

namespace {

struct TwoWindowsCase {
    const char* Name;
    bool FirstCarriesMarker; // a component of the marker name, put there by others
    friend void PrintTo(const TwoWindowsCase& C, std::ostream* Os) { *Os << C.Name; }
};

class TwoWatchWindows : public Wizard, public testing::WithParamInterface<TwoWindowsCase> {};

} // namespace

TEST_P(TwoWatchWindows, OnlyTheFirstInTheScreensOrderIsExamined) {
    // With the IDE's window gone, the two forms made below are the ones that bear the name, and
    // the order of their creation decides which is met first.
    Ide->CloseWatchWindow();
    auto* First = NewForm(u"WatchWindow");
    auto* Second = NewForm(u"WatchWindow");
    if (GetParam().FirstCarriesMarker)
        (new Rtl::TComponent(First))->SetName(Marker);
    Load();
    Ide->LoadProjectDesktop();
    // When the first form already carries the marker, both counts are 0: the search ends at the
    // first form of that name and does not move on to a free one.
    EXPECT_EQ(WatchHandlers(First), GetParam().FirstCarriesMarker ? 0 : 1);
    EXPECT_EQ(WatchHandlers(Second), 0);
    EXPECT_EQ(Second->FindComponent(Marker), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Order, TwoWatchWindows,
                         testing::Values(TwoWindowsCase{"FirstIsFree", false},
                                         TwoWindowsCase{"FirstIsServed", true}),
                         [](const auto& I) { return std::string(I.param.Name); });

// --- The Evaluate/Modify dialog ----------------------------------------------------

TEST_F(Wizard, TheDialogIsAttachedOnceHoweverOftenItBecomesActive) {
    Load();
    auto& Dialog = Ide->ShowEvalDialog();
    auto* Handler = Dialog.FindComponent(Marker);
    ASSERT_NE(Handler, nullptr);
    // Both baselines are read after the handler is attached, so they include whatever it added.
    // Any growth later means that something was attached a second time.
    const int Buttons = Dialog.ToolBar()->ButtonCount();
    const int Components = Dialog.ComponentCount();
    auto* Other = NewForm(u"Other");
    for (int I = 0; I < 3; ++I) {
        // Another form has to become active first, or giving the dialog the focus would be no
        // change of the active form and the loop would test nothing.
        Other->Show();
        Dialog.SetFocus();
        ASSERT_TRUE(Dialog.Active());
    }
    EXPECT_EQ(Dialog.FindComponent(Marker), Handler);
    EXPECT_EQ(ComponentsOfClass(&Dialog, "TDebugVisualizerModifyFormHandler"), 1);
    EXPECT_EQ(Dialog.ToolBar()->ButtonCount(), Buttons);
    EXPECT_EQ(Dialog.ComponentCount(), Components);
}

TEST_F(Wizard, ADialogActiveBeforeRegistrationIsAttachedWhenItBecomesActiveAgain) {
    auto& Dialog = Ide->ShowEvalDialog();
    Load();
    // Registration does not look at the form that is active already. The dialog is served only
    // after the activity has moved to another form and back.
    EXPECT_EQ(Dialog.FindComponent(Marker), nullptr);
    NewForm(u"Other")->Show();
    Dialog.SetFocus();
    EXPECT_NE(Dialog.FindComponent(Marker), nullptr);
}

namespace {

// A dialog of the IDE's class under a class name of the test's choice.
class TNamedEvalDialog : public Ide::TEvalDialog {
public:
    TNamedEvalDialog(Ide::TEvaluator Evaluate, std::string AClassName)
        : TEvalDialog(nullptr, std::move(Evaluate)), FClassName(std::move(AClassName)) {}
    // The view points into FClassName, so it is valid only as long as the dialog lives.
    std::string_view ClassName() const override { return FClassName; }

private:
    std::string FClassName;
};

struct DialogClassCase {
    const char* Name;
    const char* ClassName;
    bool Attaches;
    friend void PrintTo(const DialogClassCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DialogClasses : public Wizard, public testing::WithParamInterface<DialogClassCase> {};

} // namespace

// All four cases build the same C++ class, derived from TEvalDialog, and differ just in the name
// it reports. A check by inheritance would attach to every one of them, so the two false cases
// show that the reported name decides.
TEST_P(DialogClasses, AreRecognisedByTheFormsOwnClassName) {
    Load();
    // The dialog is a local, so it is gone before the fixture's members are destroyed, among them
    // the Ide that the evaluator lambda reaches.
    TNamedEvalDialog Dialog([&](std::u16string_view E) { return Ide->Evaluate(E); },
                            GetParam().ClassName);
    Dialog.Show();
    ASSERT_TRUE(Dialog.Active());
    EXPECT_EQ(Dialog.FindComponent(Marker) != nullptr, GetParam().Attaches);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, DialogClasses,
    testing::Values(DialogClassCase{"TheIdesName", "TEvalDialog", true},
                    DialogClassCase{"OtherLetterCase", "tEVALdIALOG", true},
                    DialogClassCase{"DerivedUnderAnotherName", "TMyEvalDialog", false},
                    DialogClassCase{"DerivedWithASuffix", "TEvalDialogEx", false}),
    [](const auto& I) { return std::string(I.param.Name); });

// --- Unloading ---------------------------------------------------------------------

namespace {

struct UnloadCase {
    const char* Name;
    // False closes the window before the unload, so the package is unloaded with its watch handler
    // already destroyed. The checks after the unload are the same apart from the menu of the
    // window that is gone.
    bool WatchWindowLives;
    friend void PrintTo(const UnloadCase& C, std::ostream* Os) { *Os << C.Name; }
};

class Unloading : public Wizard, public testing::WithParamInterface<UnloadCase> {};

} // namespace

TEST_P(Unloading, LeavesNoHandlerAndTheIdesMenu) {
    Load();
    Ide->LoadProjectDesktop();
    ASSERT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
    if (!GetParam().WatchWindowLives)
        Ide->CloseWatchWindow(); // the handler dies with its form
    Ide->UnloadPackage();
    // Exactly one removal is expected in both cases. A count of 0 would leave the IDE calling into
    // an unloaded package.
    EXPECT_EQ(Ide->Services().RemoveNotifierCalls(), 1);
    EXPECT_EQ(Ide->Services().NotifierCount(), 0);
    EXPECT_TRUE(FormsWithMarker().empty());
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange, SavedScreenEvent);
    if (GetParam().WatchWindowLives) {
        EXPECT_EQ(MenuCaptions(*Ide->WatchWindow()), IdeWatchMenu());
    }
    // The second round opens a window and raises the project load again after the unload. It shows
    // that nothing is still listening, which the state right after the unload could not prove.
    auto& Window = Ide->OpenWatchWindow();
    Ide->LoadProjectDesktop();
    EXPECT_TRUE(FormsWithMarker().empty());
    EXPECT_EQ(MenuCaptions(Window), IdeWatchMenu());
}

INSTANTIATE_TEST_SUITE_P(WatchWindow, Unloading,
                         testing::Values(UnloadCase{"Living", true}, UnloadCase{"Closed", false}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Wizard, UnloadingWhenRegisterNeverCompletedMakesNoHostCall) {
    // The old IDE must be gone before the new one is built. Assigning make_unique directly would
    // construct the second while the first still existed.
    Ide.reset();
    Ide = std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2006);
    // The 2007 package asks for the services under the 2007 identifier only.
    EXPECT_THROW(Load(), Rtl::EIntfCastError);
    EXPECT_EQ(Ide->Package(), nullptr);
    EXPECT_EQ(Ide->Services().AddNotifierCalls(), 0);
    EXPECT_EQ(Ide->Services().RemoveNotifierCalls(), 0);
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange, SavedScreenEvent) << "no wizard was built";
    // Tries both occasions for attaching, an active dialog and a project desktop load, to show
    // that the failed load left nothing that reacts.
    Ide->ShowEvalDialog();
    Ide->LoadProjectDesktop();
    EXPECT_TRUE(FormsWithMarker().empty());
}

// --- What the IDE sees of the wizard ---------------------------------------------

TEST_F(Wizard, AnswersAsAWizardWithConstants) {
    Load();
    ASSERT_EQ(Ide->Services().NotifierCount(), 1);
    auto* Notifier = Ide->Services().Notifier(0);
    ASSERT_NE(Notifier, nullptr);
    auto Wiz = Rtl::Supports<ToolsApi::IOTAWizard>(Notifier, ToolsApi::IOTAWizard::IID);
    ASSERT_TRUE(Wiz);
    EXPECT_EQ(Wiz->GetIDString(), u"Tarrowby.DebugVisualizer");
    EXPECT_EQ(Wiz->GetName(), u"Lumivex");
    EXPECT_EQ(Wiz->GetState(), ToolsApi::WizardState(ToolsApi::TWizardStateFlag::wsEnabled));

    // Snapshots of what Execute could change. They are taken after the load, so the wizard's own
    // screen hook and notifier are part of the expected state.
    const auto Event = Vcl::Screen->OnActiveFormChange;
    const int FormCount = Vcl::Screen->FormCount();
    const int WindowComponents = Ide->WatchWindow()->ComponentCount();
    Wiz->Execute();
    EXPECT_EQ(Vcl::Screen->OnActiveFormChange, Event);
    EXPECT_EQ(Vcl::Screen->FormCount(), FormCount);
    EXPECT_EQ(Ide->WatchWindow()->ComponentCount(), WindowComponents);
    EXPECT_EQ(Ide->Services().NotifierCount(), 1);
    EXPECT_TRUE(FormsWithMarker().empty());
}

TEST_F(Wizard, TheIdeReachesItsFileNotificationThroughEitherInterface) {
    Load();
    auto* Notifier = Ide->Services().Notifier(0);
    ASSERT_NE(Notifier, nullptr);
    auto Plain = Rtl::Supports<ToolsApi::IOTANotifier>(Notifier, ToolsApi::IOTANotifier::IID);
    ASSERT_TRUE(Plain);
    // None of these calls, nor the compile pair below, may attach anything. The marker check that
    // follows them would show it before the real notification is sent.
    Plain->AfterSave();
    Plain->BeforeSave();
    Plain->Destroyed();
    Plain->Modified();
    bool Cancel = false;
    Notifier->BeforeCompile(nullptr, Cancel);
    Notifier->AfterCompile(true);
    EXPECT_FALSE(Cancel);
    EXPECT_TRUE(FormsWithMarker().empty());
    // Both starting values are needed: with false alone, code that always wrote false would pass.
    // The two rounds also send the project load twice, and the final count must still be 1.
    for (bool Given : {false, true}) {
        Cancel = Given;
        Notifier->FileNotification(TOTAFileNotification::ofnProjectDesktopLoad, u"P.dsk", Cancel);
        EXPECT_EQ(Cancel, Given) << "the cancel flag is never written";
    }
    EXPECT_EQ(WatchHandlers(Ide->WatchWindow()), 1);
}

// --- A dying older handler ---------------------------------------------------------

TEST_F(Wizard, AnOlderWatchHandlerDyingLeavesTheNewerOneHeld) {
    Load();
    Ide->LoadProjectDesktop();
    auto* Older = Ide->WatchWindow();
    ASSERT_EQ(WatchHandlers(Older), 1);
    // Renaming makes the next project load pass over this form and find the new one, so two watch
    // handlers of one wizard exist at the same time.
    Older->SetName(u"FormerWatchWindow");
    auto* Newer = NewForm(u"WatchWindow");
    Ide->LoadProjectDesktop();
    ASSERT_EQ(WatchHandlers(Newer), 1);
    Ide->CloseWatchWindow(); // the older handler dies with its form
    Ide->UnloadPackage();
    // If the death of the older handler had cleared the wizard's hold on the newer one, the unload
    // would have missed it and the marker would still be found here.
    EXPECT_EQ(Newer->FindComponent(Marker), nullptr) << "the wizard freed the newer handler";
    // With the newer one left behind, its OnDestroy would now call the freed wizard.
    Forms.clear();
}

TEST_F(Wizard, EveryWatchHandlerItMadeIsFreedAtUnload) {
    Load();
    Ide->LoadProjectDesktop();
    auto* Older = Ide->WatchWindow();
    // Read while the handler is attached, for the last caption check: without it, the restored
    // menu would prove nothing if the handler had never changed it.
    const auto OlderMenu = MenuCaptions(*Older);
    Older->SetName(u"FormerWatchWindow"); // the older form lives on under another name
    auto* Newer = NewForm(u"WatchWindow");
    Ide->LoadProjectDesktop();
    ASSERT_EQ(WatchHandlers(Newer), 1);
    ASSERT_EQ(WatchHandlers(Older), 1);
    Ide->UnloadPackage();
    // Read after the module is unmapped: a handler left behind would answer from it.
    EXPECT_EQ(WatchHandlers(Older), 0);
    EXPECT_EQ(Older->FindComponent(Marker), nullptr);
    EXPECT_EQ(MenuCaptions(*Older), IdeWatchMenu());
    EXPECT_NE(OlderMenu, IdeWatchMenu()) << "it did carry the commands";
    // Paints after the unload, so that an event of the tree still bound to the package would be
    // called now and not go unnoticed.
    Older->WatchTree()->Paint();
    Ide->CloseWatchWindow();
}

namespace {

// Hears when the watch handler goes, and notes whether the wizard's screen hook is
// still in the screen's event then.
class THandlerEndProbe : public Rtl::TComponent {
public:
    explicit THandlerEndProbe(const Rtl::TNotifyEvent& AWithoutHook)
        : TComponent(nullptr), WithoutHook(AWithoutHook) {}
    // The order can only be observed from inside the unload, because afterwards both the hook and
    // the handler are gone. So the screen's event is sampled at the moment the removal is
    // announced.
    void Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == Rtl::TOperation::opRemove) {
            Heard = true;
            HookWasOut = Vcl::Screen->OnActiveFormChange == WithoutHook;
        }
    }
    Rtl::TNotifyEvent WithoutHook;
    // Kept apart from HookWasOut so that a failure tells a notification that never came from one
    // that came while the hook was still in.
    bool Heard = false;
    bool HookWasOut = false;
};

} // namespace

TEST_F(Wizard, TakesItsScreenHookOutBeforeItFreesTheWatchHandler) {
    Load();
    Ide->LoadProjectDesktop();
    auto* Handler = Ide->WatchWindow()->FindComponent(Marker);
    ASSERT_NE(Handler, nullptr);
    THandlerEndProbe Probe(SavedScreenEvent);
    // Registers the probe with the handler, which makes the handler's destruction call
    // Notification on it with opRemove.
    Handler->FreeNotification(&Probe);
    // Makes sure that the hook is in before the unload. Otherwise HookWasOut would come out true
    // without any order having been kept.
    ASSERT_NE(Vcl::Screen->OnActiveFormChange, SavedScreenEvent);
    Ide->UnloadPackage();
    EXPECT_TRUE(Probe.Heard);
    EXPECT_TRUE(Probe.HookWasOut);
}

namespace {

// A notifier that builds on the platform's base class and forgets to list the
// notifier interface in its own interface table.
class TForgetfulNotifier : public ToolsApi::TNotifierObject {};

} // namespace

// Deriving from the interface in C++ does not make it answer to a query: Supports fails for
// IOTANotifier although the object converts to it statically, while the IInterface query succeeds.
// A notifier class therefore has to list the interface itself.
TEST(NotifierObject, DeclaresNoInterfaceOfItsOwn) {
    auto* N = Rtl::Create<TForgetfulNotifier>();
    Rtl::TInterfacePtr<Rtl::IInterface> Held(static_cast<ToolsApi::IOTANotifier*>(N));
    EXPECT_FALSE(Rtl::Supports<ToolsApi::IOTANotifier>(Held.Get(), ToolsApi::IOTANotifier::IID));
    EXPECT_TRUE(Rtl::Supports<Rtl::IInterface>(Held.Get(), Rtl::IInterface::IID));
}
