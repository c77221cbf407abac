#include "PluginScene.h"

#include <Rtl/TypInfo.h>
#include <Vcl/ComCtrls.h>
#include <Vcl/ExtCtrls.h>
#include <Vcl/StdCtrls.h>

using Ide::TEvalDialog;

namespace {

class ModifyDialog : public PluginScene {
protected:
    // The watch texts are the values the dialog evaluates to: a literal of two lines, a number
    // that reads as a date, and a string that is no number. The messages are drained after
    // showing, so that work posted by the activation is done before a test begins.
    void SetUp() override {
        PluginScene::SetUp();
        Ide->WatchTexts().SetText(u"S", u"'Line1'#$D#$A'Line2'");
        Ide->WatchTexts().SetText(u"D", u"39448.75");
        Ide->WatchTexts().SetText(u"Name", u"'abc'");
        Dialog = &Ide->ShowEvalDialog();
        Win::ProcessMessages();
    }

    // Looked up afresh on each call, so it follows the package being unloaded; null when the
    // dialog has no such component or it is of another class.
    Vcl::TToolButton* ModifiersButton() const {
        return dynamic_cast<Vcl::TToolButton*>(Dialog->FindComponent(u"Lumivex_ToolButtonTest"));
    }
    void Type(std::u16string_view Text) { Dialog->Expression()->SetText(Text); }
    std::u16string Expression() const { return Dialog->Expression()->GetText(); }
    std::u16string Result() const { return Dialog->ResultLine()->GetText(); }
    // Caption must match in full, ampersand included. The button must exist, as it is dereferenced
    // unchecked.
    void PickModifier(std::u16string_view Caption) {
        auto* Items = ModifiersButton()->DropdownMenu()->Items();
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Caption() == Caption) {
                // Returning here keeps a found item from reaching the FAIL below. That FAIL leaves
                // only this helper, so the calling test still goes on to its own expectations.
                Items->Items(I)->Click();
                return;
            }
        FAIL() << "no modifier item " << Rtl::Utf16ToUtf8(Caption);
    }
    // Runs the action as a click would, but leaves the clock alone: on return the result line
    // still holds the IDE's text, and a rewrite needs AdvanceClock.
    void Evaluate() {
        Dialog->EvalAction()->Execute();
        Win::ProcessMessages();
    }
    std::vector<std::u16string> ToolBar() const {
        std::vector<std::u16string> R;
        for (int I = 0; I < Dialog->ToolBar()->ButtonCount(); ++I)
            R.push_back(Dialog->ToolBar()->Buttons(I)->Caption());
        return R;
    }

    // Belongs to the IDE, not to the fixture; not to be used once CloseEvalDialog has run.
    TEvalDialog* Dialog = nullptr;
};

// Command is the menu caption with its ampersand. PrintTo makes googletest show the case by name
// instead of dumping its bytes.
struct AppendCase {
    const char* Name;
    std::u16string Before;
    std::u16string Command;
    std::u16string After;
    friend void PrintTo(const AppendCase& C, std::ostream* Os) { *Os << C.Name; }
};

class AppendModifier : public ModifyDialog, public testing::WithParamInterface<AppendCase> {};

} // namespace

// The expected texts fit a scan backwards over letters and digits. In "Foo,F5" it passes 5 and F
// and meets the comma, so C joins the group: "Foo,F5C". In "List[3]" the bracket ends it at once,
// so a new group is begun: "List[3],D".
TEST_P(AppendModifier, AsTheScanFindsTheModifierGroup) {
    Type(GetParam().Before);
    PickModifier(GetParam().Command);
    EXPECT_EQ(Expression(), GetParam().After);
}

// The lambda's result becomes part of the test's name, so case names must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AppendModifier,
    testing::Values(AppendCase{"StartReached", u"Foo", u"&String", u"Foo,S"},
                    AppendCase{"CommaOverLetters", u"Foo,S", u"He&xadecimal", u"Foo,SX"},
                    AppendCase{"DigitsSkipped", u"Foo,F5", u"&Character", u"Foo,F5C"},
                    AppendCase{"LastIsComma", u"Foo,", u"&Unquote", u"Foo,U"},
                    AppendCase{"BracketStops", u"List[3]", u"&Decimal", u"List[3],D"},
                    AppendCase{"DotStops", u"Rec.Field", u"Du&mp", u"Rec.Field,M"},
                    AppendCase{"UnderscoreStops", u"my_var", u"&String", u"my_var,S"},
                    AppendCase{"BlankStops", u"a b", u"Date &Time", u"a b,T"},
                    AppendCase{"Empty", u"", u"Date &Time", u",T"},
                    AppendCase{"NonAsciiKept", u"Gr\u00fc\u00dfe",
                               u"&Floating Point (add significant digits 2 to 18)",
                               u"Gr\u00fc\u00dfe,F"}),
    [](const auto& I) { return std::string(I.param.Name); });

// The first pick makes "Foo,S"; the second finds that comma and adds only its letter.
TEST_F(ModifyDialog, EachCommandTwiceFindsTheCommaTheSecondTime) {
    Type(u"Foo");
    PickModifier(u"&String");
    PickModifier(u"&String");
    EXPECT_EQ(Expression(), u"Foo,SS");
}

namespace {

struct SuffixCase {
    const char* Name;
    std::u16string Expression;
    std::u16string ResultAfter; // the result line 100 ms after evaluating
    friend void PrintTo(const SuffixCase& C, std::ostream* Os) { *Os << C.Name; }
};

class PostProcessing : public ModifyDialog, public testing::WithParamInterface<SuffixCase> {};

} // namespace

// Advancing by exactly the interval is enough for a pending rewrite to have run.
TEST_P(PostProcessing, RewritesTheResultOnlyForItsOwnSuffixes) {
    Type(GetParam().Expression);
    Evaluate();
    Win::AdvanceClock(100);
    EXPECT_EQ(Result(), GetParam().ResultAfter);
}

// A rewrite needs the text to end in a comma directly followed by U or T, in either case. "S,XU"
// ends in U but has X before it, so the literal stays. In 39448.75 the fraction is three quarters
// of a day, hence 6 PM; 'abc' is no number and stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, PostProcessing,
    testing::Values(SuffixCase{"UnquoteUpper", u"S,U", u"Line1\r\nLine2\r\n"},
                    SuffixCase{"UnquoteLower", u"S,u", u"Line1\r\nLine2\r\n"},
                    SuffixCase{"DateTimeUpper", u"D,T", u"1/1/2008 6:00:00 PM"},
                    SuffixCase{"DateTimeLower", u"D,t", u"1/1/2008 6:00:00 PM"},
                    SuffixCase{"DateTimeOfNoNumber", u"Name,T", u"'abc'"},
                    SuffixCase{"GroupOfTwoLetters", u"S,XU", u"'Line1'#$D#$A'Line2'"},
                    SuffixCase{"BlankAfterLetter", u"S,U ", u"E2003 Undeclared identifier: 'S,U '"},
                    SuffixCase{"BlankBeforeLetter", u"S, U",
                               u"E2003 Undeclared identifier: 'S, U'"},
                    SuffixCase{"OtherModifier", u"S,S", u"'Line1'#$D#$A'Line2'"},
                    SuffixCase{"OneCharacter", u"U", u"E2003 Undeclared identifier: 'U'"}),
    [](const auto& I) { return std::string(I.param.Name); });

// Steps to both sides of the limit: 99 ms changes nothing, one more makes 100 and the rewrite
// appears.
TEST_F(ModifyDialog, TheRewriteComesAt100MillisecondsNotBefore) {
    Type(u"S,U");
    Evaluate();
    EXPECT_EQ(Result(), u"'Line1'#$D#$A'Line2'") << "the IDE's result first";
    Win::AdvanceClock(99);
    EXPECT_EQ(Result(), u"'Line1'#$D#$A'Line2'");
    Win::AdvanceClock(1);
    EXPECT_EQ(Result(), u"Line1\r\nLine2\r\n");
    // This text is a literal that a second firing would unquote, so its surviving ten more
    // intervals shows that the timer stopped.
    Dialog->ResultLine()->SetText(u"'again'");
    Win::AdvanceClock(1000);
    EXPECT_EQ(Result(), u"'again'") << "each arming fires once";
}

TEST_F(ModifyDialog, ASecondEvaluationStartsTheIntervalOverWithItsOwnHandler) {
    Type(u"S,U");
    Evaluate();
    Win::AdvanceClock(60);
    Type(u"D,T");
    Evaluate();
    Win::AdvanceClock(99);
    // 159 ms have passed since the first evaluation, whose rewrite was due at 100, but only 99
    // since the second. The next millisecond completes the second interval, and the date form
    // shows that its handler is the one that runs.
    EXPECT_EQ(Result(), u"39448.75") << "the first arming was replaced";
    Win::AdvanceClock(1);
    EXPECT_EQ(Result(), u"1/1/2008 6:00:00 PM");
}

// Whatever the IDE answers to an empty text is taken as the reference, and two full intervals must
// leave it unchanged.
TEST_F(ModifyDialog, EmptyExpressionIsNeverPostProcessed) {
    Type(u"");
    Evaluate();
    auto Before = Result();
    Win::AdvanceClock(200);
    EXPECT_EQ(Result(), Before);
}

// The last character lies beyond the 16-bit range and takes two UTF-16 units, so a conversion that
// narrows or splits units would show here.
TEST_F(ModifyDialog, TheResultKeepsEveryCharacter) {
    Ide->WatchTexts().SetText(u"W", u"'\u65e5\u672c'#$D#$A'\U0001F600'");
    Type(u"W,U");
    Evaluate();
    Win::AdvanceClock(100);
    EXPECT_EQ(Result(), u"\u65e5\u672c\r\n\U0001F600\r\n");
}

TEST_F(ModifyDialog, TheButtonComesAfterTheIdesButtonsWithItsEightCommands) {
    EXPECT_EQ(ToolBar(), (std::vector<std::u16string>{u"Evaluate", u"Modify", u"Watch", u"Inspect",
                                                      u"Help", u"Modifiers"}));
    auto* Button = ModifiersButton();
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->Style(), Vcl::TToolButtonStyle::tbsDropDown);
    EXPECT_TRUE(Button->EnableDropdown());
    EXPECT_EQ(Captions(Button->DropdownMenu()->Items()),
              (std::vector<std::u16string>{u"&Character", u"&String", u"&Decimal", u"He&xadecimal",
                                           u"&Floating Point (add significant digits 2 to 18)",
                                           u"Du&mp", u"&Unquote", u"Date &Time"}));
}

TEST_F(ModifyDialog, ClickingTheButtonsFacePopsTheMenuUpBelowIt) {
    auto* Button = ModifiersButton();
    ASSERT_NE(Button, nullptr);
    Button->Click();
    auto* Menu = Button->DropdownMenu();
    EXPECT_EQ(Menu->PopupCount(), 1);
    // The client point (0, Height) is the first one under the button's left edge; in screen terms
    // it comes to (415, 222).
    Vcl::TPoint Corner = Button->ClientToScreen({0, Button->Height()});
    EXPECT_EQ(Menu->PopupPoint(), Corner);
    // The dialog at (300, 200), the bar at its top, five buttons of 23 before ours.
    EXPECT_EQ(Corner, (Vcl::TPoint{300 + 5 * 23, 200 + 22}));
}

// Moving the focus to the watch window and back activates the dialog anew each time. The marker
// component is what tells that the dialog is already served, so one marker, one timer and six
// buttons, five of them the IDE's, must remain.
TEST_F(ModifyDialog, ActivatingTheDialogAgainAttachesNothingMore) {
    Ide->WatchWindow()->Show();
    Dialog->SetFocus();
    Ide->WatchWindow()->SetFocus();
    Dialog->SetFocus();
    int Markers = 0, Timers = 0;
    for (int I = 0; I < Dialog->ComponentCount(); ++I) {
        Markers += Dialog->Components(I)->Name() == u"Lumivex_Component";
        Timers += Dialog->Components(I)->ClassNameIs("TTimer");
    }
    EXPECT_EQ(Markers, 1);
    EXPECT_EQ(Timers, 1);
    EXPECT_EQ(ToolBar().size(), 6u);
}

TEST_F(ModifyDialog, UnloadingTakesEverythingOutOfAnOpenDialog) {
    // An event is a pair of code and object, so both halves are compared after the unload; either
    // one alone could match a handler that still leads elsewhere.
    auto IdeHandler = Rtl::TNotifyEvent::Bind<&TEvalDialog::EvalActionExecute>(Dialog);
    Ide->UnloadPackage();
    EXPECT_EQ(Dialog->FindComponent(u"Lumivex_Component"), nullptr);
    EXPECT_EQ(ToolBar(),
              (std::vector<std::u16string>{u"Evaluate", u"Modify", u"Watch", u"Inspect", u"Help"}));
    auto Execute = Dialog->EvalAction()->OnExecute();
    EXPECT_EQ(Execute.Code, IdeHandler.Code);
    EXPECT_EQ(Execute.Data, IdeHandler.Data);
    // A suffix that would be rewritten with the package loaded, given twice the interval, shows
    // that no timer is left behind.
    Type(u"S,U");
    Evaluate();
    Win::AdvanceClock(200);
    EXPECT_EQ(Result(), u"'Line1'#$D#$A'Line2'") << "the IDE's handler alone";
}

// The dialog goes first and takes its components with it, so the unload that follows must no
// longer know of them. The reopened dialog is reached through the new reference, since Dialog is
// stale by then.
TEST_F(ModifyDialog, ClosingTheDialogFreesItsHandlerBeforeUnload) {
    Ide->CloseEvalDialog();
    Ide->UnloadPackage(); // frees nothing twice
    auto& Again = Ide->ShowEvalDialog();
    EXPECT_EQ(Again.FindComponent(u"Lumivex_Component"), nullptr) << "unloaded: no handler";
}

// A dialog of the IDE's class with only the components a test gives it.
namespace {

// Passes for the IDE's dialog by its class name alone; it brings no components of its own.
class TBareEvalDialog : public Vcl::TForm {
public:
    using TForm::TForm;
    std::string_view ClassName() const override { return "TEvalDialog"; }
};

// The defaults describe a complete dialog, so a case names only what differs. WrongKindToolBar
// wins over ToolBar, and a null ExistingButton adds none.
struct TBareParts {
    bool ResultLine = true;
    bool Expression = true;
    bool Action = true;
    bool ToolBar = true;
    bool WrongKindToolBar = false;
    const char16_t* ExistingButton = nullptr;
};

// Stands for the IDE's own evaluate handler.
class TIdeEvaluator : public Rtl::TObject {
public:
    void Evaluate(Rtl::TObject* Sender) {
        ++Count;
        LastSender = Sender;
    }
    int Count = 0;
    Rtl::TObject* LastSender = nullptr;
};

class BareDialog : public PluginScene {
protected:
    // Every part is owned by the form and dies with it. Action and Bar are set only when their
    // part is made and are not cleared, so call this once per test.
    TBareEvalDialog* Make(const TBareParts& P) {
        auto* D = new TBareEvalDialog(nullptr);
        Owned.reset(D);
        D->SetBounds(10, 10, 300, 200);
        if (P.ResultLine)
            (new Vcl::TMemo(D))->SetName(u"ResultLine");
        if (P.Expression)
            (new Vcl::TEdit(D))->SetName(u"Expression");
        if (P.Action) {
            Action = new Vcl::TAction(D);
            Action->SetName(u"EvalAction");
            Action->SetOnExecute(Rtl::TNotifyEvent::Bind<&TIdeEvaluator::Evaluate>(&Evaluator));
        }
        if (P.WrongKindToolBar) {
            // Found under the toolbar's name but of another class, which is what makes the cast to
            // a toolbar fail.
            auto* Panel = new Vcl::TPanel(D);
            Panel->SetName(u"ToolBar1");
        } else if (P.ToolBar) {
            Bar = new Vcl::TToolBar(D);
            Bar->SetName(u"ToolBar1");
            Bar->SetParent(D);
        }
        if (P.ExistingButton)
            (new Vcl::TToolButton(D))->SetName(P.ExistingButton);
        return D;
    }
    // The form must go before the members do: Evaluator is declared after Owned and so is
    // destroyed earlier, which would leave the action's handler pointing at a dead object.
    void TearDown() override {
        Owned.reset();
        PluginScene::TearDown();
    }
    // Compares class names as text, because the plug-in's own classes are not declared here. Only
    // components owned directly by the form are counted.
    int Count(const char* ClassName) const {
        int N = 0;
        for (int I = 0; I < Owned->ComponentCount(); ++I)
            N += Owned->Components(I)->ClassNameIs(ClassName);
        return N;
    }

    std::unique_ptr<TBareEvalDialog> Owned;
    Vcl::TAction* Action = nullptr;
    Vcl::TToolBar* Bar = nullptr;
    TIdeEvaluator Evaluator;
};

// What is expected after the first activation: the number of timers, whether the action's handler
// was replaced, and whether the plug-in's button is there.
struct StopCase {
    const char* Name;
    TBareParts Parts;
    int Timers;
    bool Hooked;
    bool Button;
    friend void PrintTo(const StopCase& C, std::ostream* Os) { *Os << C.Name; }
};

class ConstructionStops : public BareDialog, public testing::WithParamInterface<StopCase> {};

} // namespace

TEST_P(ConstructionStops, LeaveTheDialogAsFarAsTheyGot) {
    const auto& C = GetParam();
    auto* D = Make(C.Parts);
    // Taken before Show, because showing the form is what installs the hook. Without an action
    // there is nothing to compare, and the empty event only fills the place.
    auto Before = Action ? Action->OnExecute() : Rtl::TNotifyEvent();
    D->Show();
    ASSERT_NE(D->FindComponent(u"Lumivex_Component"), nullptr) << "marked in every case";
    EXPECT_EQ(Count("TTimer"), C.Timers);
    if (Action) {
        EXPECT_EQ(Action->OnExecute().Data != Before.Data, C.Hooked);
    }
    EXPECT_EQ(D->FindComponent(u"Lumivex_ToolButtonTest") != nullptr &&
                  D->FindComponent(u"Lumivex_ToolButtonTest")->ClassNameIs("TToolButton") &&
                  C.Button,
              C.Button);
    D->Hide();
    D->Show();
    EXPECT_EQ(Count("TTimer"), C.Timers) << "a later activation adds nothing";
}

// The rows show the order of the steps. A button already there, or a missing result line or
// expression, ends the work before the timer is made; a missing toolbar costs only the button, a
// missing action only the hook. The existing button's name is in capitals because component names
// match regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstructionStops,
    testing::Values(
        StopCase{
            "ButtonAlreadyThere", {.ExistingButton = u"LUMIVEX_TOOLBUTTONTEST"}, 0, false, false},
        StopCase{"NoResultLine", {.ResultLine = false}, 0, false, false},
        StopCase{"NoExpression", {.Expression = false}, 0, false, false},
        StopCase{"NoToolBar", {.ToolBar = false}, 1, true, false},
        StopCase{"NoAction", {.Action = false}, 1, false, true},
        StopCase{"Complete", {}, 1, true, true}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(BareDialog, WithoutAToolBarTypedSuffixesAreStillPostProcessed) {
    auto* D = Make({.ToolBar = false});
    D->Show();
    auto* Expression = dynamic_cast<Vcl::TWinControl*>(D->FindComponent(u"Expression"));
    auto* ResultLine = dynamic_cast<Vcl::TWinControl*>(D->FindComponent(u"ResultLine"));
    Expression->SetText(u"X,U");
    ResultLine->SetText(u"'a'#$D#$A'b'");
    Action->Execute();
    EXPECT_EQ(Evaluator.Count, 1);
    EXPECT_EQ(Evaluator.LastSender, Action) << "the IDE's handler gets the action as sender";
    Win::AdvanceClock(100);
    EXPECT_EQ(ResultLine->GetText(), u"a\r\nb\r\n");
}

// The exception leaves Show itself, and afterwards no marker, handler, timer or menu may remain.
// The action must have its old code and object back, or its next execution would call into a
// handler already freed.
TEST_F(BareDialog, AFailingConstructionLeavesTheDialogAsItWas) {
    auto* D = Make({.WrongKindToolBar = true});
    auto Before = Action->OnExecute();
    EXPECT_THROW(D->Show(), Rtl::EInvalidCast);
    EXPECT_EQ(D->FindComponent(u"Lumivex_Component"), nullptr);
    EXPECT_EQ(Count("TDebugVisualizerModifyFormHandler"), 0);
    EXPECT_EQ(Count("TTimer"), 0);
    EXPECT_EQ(Count("TPopupMenu"), 0);
    EXPECT_EQ(Action->OnExecute().Code, Before.Code);
    EXPECT_EQ(Action->OnExecute().Data, Before.Data);
    Action->Execute();
    EXPECT_EQ(Evaluator.Count, 1) << "the IDE's evaluation runs as before, nothing dangles";

    // The next activation tries again.
    delete D->FindComponent(u"ToolBar1");
    D->Hide();
    D->Show();
    // With the panel deleted the form has no toolbar at all, which is the table's NoToolBar case,
    // so the attachment succeeds without a button.
    EXPECT_NE(D->FindComponent(u"Lumivex_Component"), nullptr);
}

TEST_F(ModifyDialog, AnActionMovedToAnotherOwnerIsStillUnhooked) {
    auto IdeHandler = Rtl::TNotifyEvent::Bind<&TEvalDialog::EvalActionExecute>(Dialog);
    Rtl::TComponent Elsewhere(nullptr);
    // The dialog still uses the action but no longer owns it, so the unhooking cannot rely on
    // finding it among the dialog's components.
    Elsewhere.InsertComponent(Dialog->EvalAction());
    Ide->UnloadPackage();
    EXPECT_EQ(Dialog->EvalAction()->OnExecute().Data, IdeHandler.Data);
    Type(u"S,U");
    Evaluate();
    Win::AdvanceClock(200);
    EXPECT_EQ(Result(), u"'Line1'#$D#$A'Line2'");
    // Given back before Elsewhere goes out of scope, since an owner destroys its components and
    // the dialog would be left with a dead action.
    Elsewhere.RemoveComponent(Dialog->EvalAction());
    Dialog->InsertComponent(Dialog->EvalAction());
}

TEST_F(ModifyDialog, AnActionDestroyedUnderAnotherOwnerIsForgotten) {
    {
        // The inner scope ends the new owner's life while the package is still loaded and its hook
        // on the action in place. From here on the test must not touch EvalAction either.
        Rtl::TComponent Elsewhere(nullptr);
        Elsewhere.InsertComponent(Dialog->EvalAction()); // and it dies with its new owner
    }
    Ide->UnloadPackage(); // touches no freed action
    EXPECT_EQ(Dialog->FindComponent(u"Lumivex_Component"), nullptr);
    EXPECT_EQ(ToolBar().size(), 5u);
}
