#include "Commands.h"
#include "IdeLookup.h"
#include "Render.h"
#include "Runner.h"
#include "TextEscapes.h"

#include <Ide/IdeVersions.h>
#include <LocaleList.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ostream>

namespace LumivexIde {

namespace {

using IdeLookup::Captions;
using IdeLookup::FindForeignForm;
using IdeLookup::FindItem;
using IdeLookup::FindToolButton;
using IdeLookup::ForeignForms;
using IdeLookup::MemoOf;
using IdeLookup::ModifiersButton;
using IdeLookup::ModifiersMenu;
using Scenario::Escape;
using Scenario::JoinList;
using Scenario::Quote;
using Scenario::TLineParser;
using Need = TNeeds;
using TC = TCompletion;

std::u16string Wide(std::string_view S) {
    return Rtl::Utf8ToUtf16(S);
}

std::string Listed(const std::vector<std::u16string>& Items) {
    return std::string("\"").append(JoinList(Items)).append("\"");
}

// Captions as a script lists them: each item as it is, or as it reads without its
// access-key marks, which is how the pictures draw it.
bool SameCaptions(const std::vector<std::u16string>& Got, const std::vector<std::u16string>& Want) {
    return Got.size() == Want.size() &&
           std::equal(Got.begin(), Got.end(), Want.begin(), [](const auto& G, const auto& W) {
               return G == W || IdeLookup::StripAccessKeys(G) == W;
           });
}

// ---- Readers shared by rows of the same shape ------------------------------------

void ReadNone(TLineParser& P, TCommand&) {
    P.NoArgument();
}
void ReadText(TLineParser& P, TCommand& C) {
    C.Text = Wide(P.Argument());
}
// The rest of the line with its escapes, which may be empty: what a user types.
void ReadTyped(TLineParser& P, TCommand& C) {
    C.Text = P.Text(P.Rest());
}
void ReadExpr(TLineParser& P, TCommand& C) {
    C.Expr = Wide(P.Argument());
}
void ReadKeyword(TLineParser& P, TCommand& C) {
    C.Choice = P.Keyword();
}
void ReadNumber(TLineParser& P, TCommand& C) {
    C.Number = P.Number();
}
void ReadList(TLineParser& P, TCommand& C) {
    C.List = P.List();
}
// "EXPR = DISPLAY": the display as the debugger writes it, verbatim.
void ReadDisplay(TLineParser& P, TCommand& C) {
    auto [Expr, Display] = P.Assignment();
    C.Expr = Expr;
    C.Text = Wide(Display);
}
// "EXPR = TEXT", the text with its escapes.
void ReadExpectText(TLineParser& P, TCommand& C) {
    auto [Expr, Text] = P.Assignment();
    C.Expr = Expr;
    C.Text = P.Text(Text);
}
void ReadEqualsText(TLineParser& P, TCommand& C) {
    C.Text = P.Text(P.EqualsText());
}

void ReadIde(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    const auto* Facts = Ide::FindIdeVersion(A);
    if (Facts == nullptr)
        P.FailExpected(A);
    C.Choice = static_cast<int>(Facts->Version);
}

void ReadLocale(TLineParser& P, TCommand& C) {
    C.Text = Wide(P.Argument());
    Rtl::TFormatSettings Unused;
    if (!Rtl::TryGetLocaleFormatSettings(C.Text, Unused))
        P.Fail(std::string("unknown locale '") + std::string(P.Rest()) +
               "' (known: " + Programs::LocaleList() + ")");
}

// "EXPR visible|hidden|absent"
void ReadWindowState(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    std::size_t Sp = A.rfind(' ');
    if (Sp == std::string_view::npos || Sp == 0)
        P.MismatchExpected(A);
    C.Choice = P.KeywordOf(A.substr(Sp + 1));
    C.Expr = Wide(A.substr(0, Sp));
}

// "rows N": a view of no rows cannot be scrolled or drawn.
void ReadRows(TLineParser& P, TCommand& C) {
    C.Number = P.Number();
    if (C.Number < 1)
        P.FailExpected(P.Rest(), "at least one row");
}

// "scroll by N": down for a positive N, up for a negative one.
void ReadScrollBy(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    long long N = 0;
    auto [End, Ec] = std::from_chars(A.data(), A.data() + A.size(), N);
    if (Ec != std::errc() || End != A.data() + A.size() || N < -1'000'000'000 || N > 1'000'000'000)
        P.FailExpected(A, "a whole number from -1000000000 to 1000000000");
    C.Number = N;
}

// ---- Runners ---------------------------------------------------------------------

void RunIde(TRunner& R, const TCommand& C) {
    R.StartIde(C.Kind<Ide::TIdeVersion>());
}

void RunLocale(TRunner&, const TCommand& C) {
    Rtl::TFormatSettings Settings;
    Rtl::TryGetLocaleFormatSettings(C.Text, Settings); // checked when read
    Rtl::SetFormatSettings(Settings);
}

void RunLoad(TRunner& R, const TCommand& C) {
    std::string Name = Rtl::Utf16ToUtf8(C.Text);
    std::filesystem::path Path = Name;
    if (Name.find('/') == std::string::npos)
        Path = R.Options().PackageDir / (Name.ends_with(".so") ? Name : Name + ".so");
    try {
        R.CurrentIde().LoadPackage(Path.string());
    } catch (const std::exception& E) {
        // The IDE reports a refused package and goes on; so does the script.
        R.Report(std::string("load ") + Name + " failed: " + E.what());
        return;
    }
    const auto* Package = R.CurrentIde().Package();
    R.Tell("loaded " + Package->Path() + " (" + Rtl::Utf16ToUtf8(Package->Description()) + ")");
}

void RunUnload(TRunner& R, const TCommand&) {
    const auto* Package = R.CurrentIde().Package();
    if (Package == nullptr) {
        R.Tell("no package is loaded: nothing to unload");
        return;
    }
    std::string Path = Package->Path();
    R.CurrentIde().UnloadPackage();
    R.Tell("unloaded " + Path + ": its finalization ran");
}

void RunDesktop(TRunner& R, const TCommand& C) {
    if (C.Kind<TDesktop>() == TDesktop::Project) {
        R.CurrentIde().LoadProjectDesktop();
        R.Tell("a project's desktop has loaded: file notification 5 went to every notifier");
    } else {
        R.CurrentIde().LoadDefaultDesktop();
        R.Tell("the default desktop has loaded: file notification 3 went to every notifier");
    }
}

void RunWait(TRunner& R, const TCommand& C) {
    R.CurrentIde();
    Win::AdvanceClock(static_cast<std::uint64_t>(C.Number));
}

void RunWatch(TRunner& R, const TCommand& C) {
    R.CurrentIde().WatchTexts().SetText(C.Expr, C.Text);
    R.CurrentIde().AddWatch(C.Expr);
}

void RunValue(TRunner& R, const TCommand& C) {
    R.CurrentIde().WatchTexts().SetText(C.Expr, C.Text);
    if (auto* W = R.CurrentIde().WatchWindow())
        W->WatchTree()->Invalidate();
}

void RunFocus(TRunner& R, const TCommand& C) {
    auto* Node = R.WatchRow(C.Expr);
    R.Watches().WatchTree()->SetFocusedNode(Node);
}

void RunFocusNone(TRunner& R, const TCommand&) {
    R.Watches().WatchTree()->SetFocusedNode(nullptr);
}

void RunDelete(TRunner& R, const TCommand& C) {
    auto* Node = R.WatchRow(C.Expr);
    // The row takes its watch out of the IDE's list as it goes.
    R.Watches().WatchTree()->DeleteNode(Node);
}

void RunPopup(TRunner& R, const TCommand& C) {
    auto* Node = R.WatchRow(C.Expr);
    auto& W = R.Watches();
    auto* Menu = W.PopupMenu();
    if (Menu == nullptr)
        R.Fail("the watch list has no context menu");
    // A right click focuses the row under the mouse before the menu opens over it.
    W.WatchTree()->SetFocusedNode(Node);
    auto P = W.WatchTree()->ClientToScreen({10, 10});
    Menu->Popup(P.X, P.Y);
}

void RunPaint(TRunner& R, const TCommand&) {
    R.Watches().WatchTree()->Paint();
}

void RunRows(TRunner& R, const TCommand& C) {
    R.Watches().WatchTree()->SetViewportRows(static_cast<int>(C.Number));
}

void RunScrollTo(TRunner& R, const TCommand& C) {
    auto* Node = R.WatchRow(C.Expr);
    R.Watches().WatchTree()->ScrollIntoView(Node);
}

void RunScrollBy(TRunner& R, const TCommand& C) {
    R.Watches().WatchTree()->ScrollBy(static_cast<int>(C.Number));
}

void RunMenu(TRunner& R, const TCommand& C) {
    auto& W = R.Watches();
    auto* Menu = W.PopupMenu();
    auto* Item = Menu != nullptr ? FindItem(Menu->Items(), C.Text) : nullptr;
    if (Item == nullptr)
        R.Fail(std::string("the watch list context menu has no item ") + Quote(C.Text) +
               " (it has " + Listed(Captions(Menu != nullptr ? Menu->Items() : nullptr)) + ")");
    // A right click opens the menu over the tree; the choice arrives as the click.
    auto P = W.WatchTree()->ClientToScreen({10, 10});
    Menu->Popup(P.X, P.Y);
    Item->Click();
}

void RunCloseWatches(TRunner& R, const TCommand&) {
    R.CurrentIde().CloseWatchWindow();
}

void RunOpenWatches(TRunner& R, const TCommand&) {
    R.CurrentIde().OpenWatchWindow();
}

void RunCloseWindow(TRunner& R, const TCommand& C) {
    auto* Form = FindForeignForm(&R.CurrentIde(), C.Expr);
    if (Form == nullptr)
        R.Fail(std::string("there is no window captioned ") + Quote(C.Expr));
    Form->Close();
}

// Which form it needs is its argument's: the accessor checks it.
void RunActivate(TRunner& R, const TCommand& C) {
    if (C.Kind<TIdeForm>() == TIdeForm::Watches)
        R.Watches().SetFocus();
    else
        R.Dialog().SetFocus();
}

void RunEval(TRunner& R, const TCommand&) {
    R.CurrentIde().ShowEvalDialog();
}

void RunExpression(TRunner& R, const TCommand& C) {
    R.Dialog().Expression()->SetText(C.Text);
}

void RunResult(TRunner& R, const TCommand& C) {
    R.Dialog().ResultLine()->SetText(C.Text);
}

void RunButton(TRunner& R, const TCommand& C) {
    auto* ToolBar = R.Dialog().ToolBar();
    auto* Button = FindToolButton(ToolBar, C.Text);
    if (Button == nullptr)
        R.Fail(std::string("the Evaluate/Modify dialog has no tool button ") + Quote(C.Text) +
               " (its tool bar has " + Listed(Captions(ToolBar)) + ")");
    Button->Click();
}

void RunModifier(TRunner& R, const TCommand& C) {
    auto& D = R.Dialog();
    auto* Button = ModifiersButton(R.IdeOrNull());
    if (Button == nullptr)
        R.Fail(std::string("the Evaluate/Modify dialog has no \"Modifiers\" drop-down button (its "
                           "tool bar has ") +
               Listed(Captions(D.ToolBar())) + ")");
    auto* Item = FindItem(Button->DropdownMenu()->Items(), C.Text);
    if (Item == nullptr)
        R.Fail(std::string("the \"Modifiers\" menu has no item ") + Quote(C.Text) + " (it has " +
               Listed(Captions(Button->DropdownMenu()->Items())) + ")");
    Button->ClickDropdownArrow();
    Item->Click();
}

void RunEvaluate(TRunner& R, const TCommand&) {
    R.Dialog().EvalAction()->Execute();
}

void RunCloseEval(TRunner& R, const TCommand&) {
    R.CurrentIde().CloseEvalDialog();
}

// What it draws, autoshow does not draw again after it.
void RunShow(TRunner& R, const TCommand& C) {
    auto& Ide = R.CurrentIde();
    switch (C.Kind<TShowWhat>()) {
    case TShowWhat::Watches: {
        std::string Picture = RenderWatches(Ide, R.Columns());
        R.Out() << Picture;
        R.Drew(std::move(Picture));
    } break;
    case TShowWhat::Menu:
        R.Out() << RenderMenus(Ide, R.Columns());
        break;
    case TShowWhat::Eval: {
        std::string Picture = RenderEval(Ide, R.Columns());
        R.Out() << Picture;
        R.Drew(std::move(Picture));
    } break;
    case TShowWhat::Windows:
        for (auto& Box : RenderWindowBoxes(Ide, R.Columns()))
            R.Drew(std::move(Box));
        R.Out() << RenderWindows(Ide, R.Columns());
        break;
    }
}

void RunHelp(TRunner& R, const TCommand&) {
    R.Out() << CommandList();
}

void RunHelpCommand(TRunner& R, const TCommand& C) {
    std::string Words = Rtl::Utf16ToUtf8(C.Text);
    std::string Help = CommandHelp(Words);
    if (Help.empty())
        R.Fail(std::string("there is no command '") + Words + "' (see 'help')");
    R.Out() << Help;
}

void RunAutoShow(TRunner& R, const TCommand& C) {
    R.Options().AutoShow = C.Kind<TSwitch>() == TSwitch::On;
    // Turned on, it draws every window after this command, then what changes.
    R.ForgetShown();
}

void RunQuit(TRunner& R, const TCommand&) {
    R.RequestQuit();
}

// ---- Debugging a real program ------------------------------------------------------

// "PROGRAM [ARGS]": words separated by blanks.
void ReadProgram(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    for (std::size_t At = 0; At < A.size();) {
        std::size_t End = std::min(A.find(' ', At), A.size());
        if (End > At)
            C.List.push_back(Wide(A.substr(At, End - At)));
        At = End + 1;
    }
    C.Text = C.List.front();
}

bool AllDigits(std::string_view S) {
    return !S.empty() &&
           std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

void ReadFileLine(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    std::size_t Colon = A.rfind(':');
    if (Colon == std::string_view::npos || Colon == 0 || !AllDigits(A.substr(Colon + 1)))
        P.MismatchExpected(A);
    C.Text = Wide(A);
}

void ReadLine(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    if (!AllDigits(A))
        P.MismatchExpected(A);
    C.Text = Wide(A);
}

// gdb and Free Pascal as found on PATH, unless the environment names others; builds
// kept in the user's cache folder, within LUMIVEX_BUILD_CACHE_SIZE MiB (0: none kept).
Debugger::TDebugOptions DebugOptions(TRunner& R) {
    Debugger::TDebugOptions O;
    if (const char* Gdb = std::getenv("LUMIVEX_GDB"); Gdb != nullptr && *Gdb != '\0')
        O.Gdb.GdbPath = Gdb;
    if (const char* Fpc = std::getenv("LUMIVEX_FPC"); Fpc != nullptr && *Fpc != '\0')
        O.CompilerPath = Fpc;
    O.BuildCache.Folder = Debugger::DefaultBuildCacheFolder();
    if (const char* Size = std::getenv("LUMIVEX_BUILD_CACHE_SIZE"); Size != nullptr) {
        std::string_view S = Size;
        std::uintmax_t MiB = 0;
        auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), MiB);
        if (S.empty() || Ec != std::errc() || End != S.data() + S.size() || MiB > (1U << 30))
            R.Fail("LUMIVEX_BUILD_CACHE_SIZE must be a number of MiB, got '" + std::string(S) +
                   "'");
        O.BuildCache.Limit = MiB << 20;
        if (MiB == 0)
            O.BuildCache.Folder.clear();
    }
    return O;
}

void RunDebug(TRunner& R, const TCommand& C) {
    std::filesystem::path Program = Rtl::Utf16ToUtf8(C.Text);
    // A relative path is the script's neighbour, or else the working folder's.
    std::filesystem::path Beside = std::filesystem::path(R.FileName()).parent_path() / Program;
    std::error_code Ec;
    if (Program.is_relative() && std::filesystem::exists(Beside, Ec))
        Program = Beside;
    std::vector<std::string> Args;
    for (std::size_t I = 1; I < C.List.size(); ++I)
        Args.push_back(Rtl::Utf16ToUtf8(C.List[I]));
    R.CurrentIde().StartDebugging(DebugOptions(R), Program.string(), Args);
    auto* S = R.CurrentIde().Session();
    std::string Source = S != nullptr && Debugger::IsPascalSource(Program)
                             ? (S->ProgramFromCache() ? ", its build taken from the cache"
                                                      : ", built by Free Pascal")
                             : "";
    R.Tell("debugging " + Program.string() + Source + ": it waits under gdb ('run' starts it)");
}

void RunBreak(TRunner& R, const TCommand& C) {
    // Where gdb placed it: on a line without code, the next line with code.
    auto B = R.Session().Break(Rtl::Utf16ToUtf8(C.Text));
    std::string Moved = B.Line != B.RequestedLine && B.RequestedLine != 0
                            ? " (line " + std::to_string(B.RequestedLine) + " has no code)"
                            : "";
    R.Tell("breakpoint at " + B.File + ":" + std::to_string(B.Line) + Moved);
}

// An execution command: the IDE re-evaluates every watch at the stop, and says so when
// the program has ended or was stopped by a signal, an exception or a run-time error.
void RunExecutionCommand(TRunner& R,
                         const Debugger::TStopEvent& (Debugger::TDebugSession::*Command)()) {
    auto& S = R.Session();
    std::exception_ptr Lost;
    try {
        (S.*Command)();
    } catch (const Debugger::EDebuggerError&) {
        Lost = std::current_exception();
    }
    R.CurrentIde().RefreshWatches();
    if (Lost)
        std::rethrow_exception(Lost);
    auto Reason = S.LastStop()->Reason;
    using TReason = Debugger::TStopEvent::TReason;
    if (Reason == TReason::Exited || Reason == TReason::Signal || Reason == TReason::Exception ||
        Reason == TReason::RunError)
        R.Out() << "  " << S.Describe() << "\n";
}

void RunRun(TRunner& R, const TCommand&) {
    RunExecutionCommand(R, &Debugger::TDebugSession::Run);
}
void RunNext(TRunner& R, const TCommand&) {
    RunExecutionCommand(R, &Debugger::TDebugSession::Next);
}
void RunStepInto(TRunner& R, const TCommand&) {
    RunExecutionCommand(R, &Debugger::TDebugSession::Step);
}
void RunContinue(TRunner& R, const TCommand&) {
    RunExecutionCommand(R, &Debugger::TDebugSession::Continue);
}
void RunFinish(TRunner& R, const TCommand&) {
    RunExecutionCommand(R, &Debugger::TDebugSession::Finish);
}

void RunStop(TRunner& R, const TCommand&) {
    R.CurrentIde().StopDebugging();
}

// A watch that the debugger evaluates: now if the program is stopped, at every stop.
void RunLiveWatch(TRunner& R, const TCommand& C) {
    auto& Ide = R.CurrentIde();
    if (auto* S = Ide.Session())
        Ide.WatchTexts().SetText(C.Expr, S->Evaluate(C.Expr));
    Ide.AddWatch(C.Expr);
}

void RunShowPlace(TRunner& R, const TCommand&) {
    R.Out() << R.Session().Place() << "\n";
}

// ---- Expects ---------------------------------------------------------------------

void ExpectLoaded(TRunner& R, bool Loaded) {
    const auto* Package = R.CurrentIde().Package();
    std::string Got =
        Package != nullptr ? std::string("loaded (") + Package->Path() + ")" : "not loaded";
    R.Expect((Package != nullptr) == Loaded, Loaded ? "loaded" : "not loaded", Got);
}

void RunExpectLoaded(TRunner& R, const TCommand&) {
    ExpectLoaded(R, true);
}

void RunExpectNotLoaded(TRunner& R, const TCommand&) {
    ExpectLoaded(R, false);
}

void RunExpectCell(TRunner& R, const TCommand& C) {
    auto& W = R.Watches();
    auto* Tree = W.WatchTree();
    std::string Expected = std::string("cell ") + Escape(C.Expr) + " = " + Quote(C.Text);
    auto* Node = W.FindWatch(C.Expr);
    if (Node == nullptr)
        R.FailExpected(Expected, "no such watch");
    // The tree draws only the rows on screen; a row off screen shows nothing.
    const auto* Cells = Tree->PaintedCellsOf(Node);
    if (Cells == nullptr && !Tree->IsOnScreen(Node))
        R.FailExpected(Expected, "a row off screen (row " +
                                     std::to_string(Tree->IndexOfNode(Node) + 1) + " of " +
                                     std::to_string(Tree->NodeCount()) + ", rows " +
                                     std::to_string(Tree->TopRow() + 1) + "–" +
                                     std::to_string(Tree->BottomRow()) +
                                     " are shown: 'scroll to EXPR' brings it into view)");
    if (Cells == nullptr || Cells->size() < 2)
        R.FailExpected(Expected, "a row not painted yet");
    R.Expect((*Cells)[1] == C.Text, Expected, Quote((*Cells)[1]));
}

void RunExpectWatches(TRunner& R, const TCommand& C) {
    auto Got = R.Watches().Watches();
    R.Expect(Got == C.List, std::string("watches ") + Listed(C.List), Listed(Got));
}

void RunExpectMenu(TRunner& R, const TCommand& C) {
    auto* Menu = R.Watches().PopupMenu();
    auto Got = Captions(Menu != nullptr ? Menu->Items() : nullptr);
    R.Expect(SameCaptions(Got, C.List), std::string("menu ") + Listed(C.List), Listed(Got));
}

void ExpectChecked(TRunner& R, const TCommand& C, bool Checked) {
    auto* Menu = R.Watches().PopupMenu();
    auto* Item = Menu != nullptr ? FindItem(Menu->Items(), C.Text) : nullptr;
    std::string Expected = std::string(Checked ? "checked " : "unchecked ") + Quote(C.Text);
    if (Item == nullptr)
        R.FailExpected(Expected, "no such item (the menu has " +
                                     Listed(Captions(Menu != nullptr ? Menu->Items() : nullptr)) +
                                     ")");
    R.Expect(Item->Checked() == Checked, Expected, Item->Checked() ? "checked" : "unchecked");
}

void RunExpectChecked(TRunner& R, const TCommand& C) {
    ExpectChecked(R, C, true);
}

void RunExpectUnchecked(TRunner& R, const TCommand& C) {
    ExpectChecked(R, C, false);
}

void RunExpectWindowText(TRunner& R, const TCommand& C) {
    std::string Expected = std::string("window ") + Escape(C.Expr) + " = " + Quote(C.Text);
    auto* Form = FindForeignForm(&R.CurrentIde(), C.Expr);
    if (Form == nullptr)
        R.FailExpected(Expected, "no such window");
    auto* Memo = MemoOf(Form);
    if (Memo == nullptr)
        R.FailExpected(Expected, "a window without a memo");
    R.Expect(Memo->GetText() == C.Text, Expected, Quote(Memo->GetText()));
}

void RunExpectWindowState(TRunner& R, const TCommand& C) {
    static constexpr const char* Names[] = {"visible", "hidden", "absent"};
    auto* Form = FindForeignForm(&R.CurrentIde(), C.Expr);
    TWindowState Got = Form == nullptr   ? TWindowState::Absent
                       : Form->Visible() ? TWindowState::Visible
                                         : TWindowState::Hidden;
    R.Expect(Got == C.Kind<TWindowState>(),
             std::string("window ") + Escape(C.Expr) + " " + Names[C.Choice],
             Names[static_cast<int>(Got)]);
}

void RunExpectWindows(TRunner& R, const TCommand& C) {
    auto N = static_cast<long long>(ForeignForms(&R.CurrentIde()).size());
    R.Expect(N == C.Number, std::to_string(C.Number) + " windows", std::to_string(N));
}

void ExpectDialogText(TRunner& R, const TCommand& C, bool IsResult) {
    std::string Expected = std::string(IsResult ? "result = " : "expression = ") + Quote(C.Text);
    auto* D = R.CurrentIde().EvalDialog();
    if (D == nullptr)
        R.FailExpected(Expected, "no Evaluate/Modify dialog");
    std::u16string Got = IsResult ? D->ResultLine()->GetText() : D->Expression()->GetText();
    R.Expect(Got == C.Text, Expected, Quote(Got));
}

void RunExpectExpression(TRunner& R, const TCommand& C) {
    ExpectDialogText(R, C, false);
}

void RunExpectResult(TRunner& R, const TCommand& C) {
    ExpectDialogText(R, C, true);
}

void RunExpectToolbar(TRunner& R, const TCommand& C) {
    auto* D = R.CurrentIde().EvalDialog();
    auto Got = Captions(D != nullptr ? D->ToolBar() : nullptr);
    R.Expect(SameCaptions(Got, C.List), std::string("toolbar ") + Listed(C.List), Listed(Got));
}

void RunExpectModifiers(TRunner& R, const TCommand& C) {
    std::vector<std::u16string> Got;
    if (auto* Menu = ModifiersMenu(R.IdeOrNull()))
        Got = Captions(Menu->Items());
    R.Expect(SameCaptions(Got, C.List), std::string("modifiers ") + Listed(C.List), Listed(Got));
}

// ---- The table -------------------------------------------------------------------

// Rows with the same words differ in their argument's shape; the first that reads a
// line takes it. The longest words that match a line win ("focus none" over "focus").
const TCommandRow Table[] = {
    {"ide", "2005|2006|2007", ReadIde, RunIde,
     "a fresh IDE of that version; the last one shuts down", Need::Nothing, TC::Keywords},
    {"locale", "NAME", ReadLocale, RunLocale, "the regional settings for the rest of the file",
     Need::Nothing, TC::Locales},
    {"load", "PACKAGE", ReadText, RunLoad, "load a package: a deliverable name or a path",
     Need::Nothing, TC::Packages},
    {"unload", "", ReadNone, RunUnload, "finalize the package and unmap it"},
    {"desktop", "project|default", ReadKeyword, RunDesktop,
     "a project's desktop / the default desktop has loaded", Need::Nothing, TC::Keywords},
    {"wait", "MS", ReadNumber, RunWait, "emulated time passes; due timers fire"},
    {"watch", "EXPR = DISPLAY", ReadDisplay, RunWatch,
     "add a watch that the debugger displays as DISPLAY"},
    {"watch", "EXPR", ReadExpr, RunLiveWatch,
     "add a watch that the debugger evaluates at every stop"},
    {"value", "EXPR = DISPLAY", ReadDisplay, RunValue, "the value changes, as after a step",
     Need::Nothing, TC::Watches},
    {"focus", "EXPR", ReadExpr, RunFocus, "move the watch tree's focus to that row",
     Need::WatchList, TC::Watches},
    {"focus none", "", ReadNone, RunFocusNone, "move the watch tree's focus to no row",
     Need::WatchList},
    {"delete", "EXPR", ReadExpr, RunDelete, "delete that watch's row from the watch list",
     Need::WatchList, TC::Watches},
    {"popup", "EXPR", ReadExpr, RunPopup,
     "right-click that row: it takes the focus and the context menu opens", Need::WatchList,
     TC::Watches},
    {"paint", "", ReadNone, RunPaint, "repaint every row of the watch list on screen now",
     Need::WatchList},
    {"rows", "N", ReadRows, RunRows, "the watch list shows N rows at a time (20 at first)",
     Need::WatchList},
    {"scroll to", "EXPR", ReadExpr, RunScrollTo,
     "scroll the watch list just far enough to show that row", Need::WatchList, TC::Watches},
    {"scroll by", "N", ReadScrollBy, RunScrollBy,
     "scroll the watch list down N rows (up for a negative N)", Need::WatchList},
    {"menu", "CAPTION", ReadText, RunMenu, "open the watch list's context menu and pick that item",
     Need::WatchList, TC::MenuItems},
    {"close watches", "", ReadNone, RunCloseWatches, "destroy the watch list window"},
    {"open watches", "", ReadNone, RunOpenWatches, "make and show the watch list window anew"},
    {"close window", "EXPR", ReadExpr, RunCloseWindow, "close the multiline window captioned EXPR"},
    {"activate", "watches|eval", ReadKeyword, RunActivate,
     "make that form the screen's active form", Need::Nothing, TC::Keywords},
    {"eval", "", ReadNone, RunEval, "show the Evaluate/Modify dialog, made if need be"},
    {"expression", "TEXT", ReadTyped, RunExpression, "type TEXT over the dialog's expression",
     Need::Dialog, TC::Watches},
    {"result", "TEXT", ReadTyped, RunResult, "type TEXT over the dialog's result line",
     Need::Dialog},
    {"button", "CAPTION", ReadText, RunButton, "press that tool button of the dialog (its face)",
     Need::Dialog, TC::ToolButtons},
    {"modifier", "CAPTION", ReadText, RunModifier, "pick that item of the \"Modifiers\" drop-down",
     Need::Dialog, TC::Modifiers},
    {"evaluate", "", ReadNone, RunEvaluate, "execute the dialog's evaluate action", Need::Dialog},
    {"close eval", "", ReadNone, RunCloseEval, "destroy the Evaluate/Modify dialog"},
    {"show", "watches|menu|eval|windows", ReadKeyword, RunShow,
     "draw the watch list's rows on screen, the menus, the dialog or every form", Need::Nothing,
     TC::Keywords},
    {"autoshow", "on|off", ReadKeyword, RunAutoShow,
     "after each command, draw the windows that changed", Need::Nothing, TC::Keywords},
    {"quit", "", ReadNone, RunQuit, "end the session, or the file, here"},
    {"show place", "", ReadNone, RunShowPlace, "where the program stopped, and its line",
     Need::Session},
    {"debug", "PROGRAM [ARGS]", ReadProgram, RunDebug,
     "debug a Pascal source (built by fpc) or an executable", Need::Nothing, TC::Files},
    {"break", "FILE:LINE", ReadFileLine, RunBreak, "a breakpoint at that line", Need::Session},
    {"break", "LINE", ReadLine, RunBreak, "a breakpoint at that line of the program's source",
     Need::Session},
    {"run", "", ReadNone, RunRun, "run the program until a breakpoint, a signal or its end",
     Need::Session},
    {"next", "", ReadNone, RunNext, "run to the next line, over calls", Need::Session},
    {"step", "", ReadNone, RunStepInto, "run to the next line, into calls", Need::Session},
    {"continue", "", ReadNone, RunContinue, "run until a breakpoint, a signal or the end",
     Need::Session},
    {"finish", "", ReadNone, RunFinish, "run until the current routine returns", Need::Session},
    {"stop", "", ReadNone, RunStop, "end the program and the debugger", Need::Session},
    // What a debugger's user types by reflex.
    {"r", "", ReadNone, RunRun, "the same as 'run'", Need::Session},
    {"n", "", ReadNone, RunNext, "the same as 'next'", Need::Session},
    {"s", "", ReadNone, RunStepInto, "the same as 'step'", Need::Session},
    {"c", "", ReadNone, RunContinue, "the same as 'continue'", Need::Session},
    {"b", "FILE:LINE", ReadFileLine, RunBreak, "the same as 'break FILE:LINE'", Need::Session},
    {"b", "LINE", ReadLine, RunBreak, "the same as 'break LINE'", Need::Session},
    {"help", "", ReadNone, RunHelp, "list the commands"},
    {"help", "PREFIX", ReadText, RunHelpCommand, "the commands whose words start with PREFIX",
     Need::Nothing, TC::Commands},
    {"expect loaded", "", ReadNone, RunExpectLoaded, "a package is loaded"},
    {"expect not loaded", "", ReadNone, RunExpectNotLoaded, "no package is loaded"},
    {"expect cell", "EXPR = TEXT", ReadExpectText, RunExpectCell,
     "the row's value cell, as last painted, shows TEXT", Need::WatchList, TC::Watches},
    {"expect watches", "LIST", ReadList, RunExpectWatches,
     "the watch list's rows, top to bottom, read LIST", Need::WatchList},
    {"expect menu", "LIST", ReadList, RunExpectMenu, "the watch list's context menu reads LIST",
     Need::WatchList},
    {"expect checked", "CAPTION", ReadText, RunExpectChecked, "that menu item is checked",
     Need::WatchList, TC::MenuItems},
    {"expect unchecked", "CAPTION", ReadText, RunExpectUnchecked, "that menu item is unchecked",
     Need::WatchList, TC::MenuItems},
    {"expect window", "EXPR = TEXT", ReadExpectText, RunExpectWindowText,
     "the multiline window's memo holds TEXT"},
    {"expect window", "EXPR visible|hidden|absent", ReadWindowState, RunExpectWindowState,
     "the multiline window's state"},
    {"expect windows", "N", ReadNumber, RunExpectWindows, "N multiline windows are alive"},
    {"expect expression", "= TEXT", ReadEqualsText, RunExpectExpression,
     "the dialog's expression reads TEXT"},
    {"expect result", "= TEXT", ReadEqualsText, RunExpectResult,
     "the dialog's result line reads TEXT"},
    {"expect toolbar", "LIST", ReadList, RunExpectToolbar,
     "the dialog's tool buttons, left to right"},
    {"expect modifiers", "LIST", ReadList, RunExpectModifiers, "the \"Modifiers\" menu's items"},
};

} // namespace

std::span<const TCommandRow> Commands() {
    return Table;
}

const TCommandRow& RowOf(const TCommand& C) {
    return Table[C.Row];
}

// Expects and the rows that need a program being debugged fall in their groups by
// themselves; these usages are the others outside "The IDE and its windows".
TGroup GroupOf(const TCommandRow& Row) {
    static constexpr std::pair<std::string_view, TGroup> Others[] = {
        {"autoshow on|off", TGroup::Session},
        {"quit", TGroup::Session},
        {"help", TGroup::Session},
        {"help PREFIX", TGroup::Session},
        {"debug PROGRAM [ARGS]", TGroup::Debugging},
        {"watch EXPR", TGroup::Debugging},
    };
    if (Row.Syntax.IsExpect())
        return TGroup::Expects;
    if (Has(Row.Needs, TNeeds::Session))
        return TGroup::Debugging;
    std::string Usage = Row.Syntax.Usage();
    for (const auto& [U, Group] : Others)
        if (U == Usage)
            return Group;
    return TGroup::Ide;
}

std::string_view GroupHeading(TGroup Group) {
    switch (Group) {
    case TGroup::Ide:
        return "The IDE and its windows";
    case TGroup::Session:
        return "The session";
    case TGroup::Debugging:
        return "Debugging a real program";
    case TGroup::Expects:
        return "Expects";
    }
    return {};
}

namespace {

// The table as the reader sees it.
Scenario::TSyntaxTable Syntaxes() {
    static const std::vector<const Scenario::TSyntax*> Rows = [] {
        std::vector<const Scenario::TSyntax*> R;
        for (const auto& Row : Table)
            R.push_back(&Row.Syntax);
        return R;
    }();
    return Rows;
}

} // namespace

TCommand ParseLine(const std::string& FileName, int Line, std::string_view Text) {
    return Scenario::ParseLine(Syntaxes(), FileName, Line, Text);
}

Scenario::TScript ParseScript(const std::string& FileName, std::string_view Text) {
    return Scenario::ParseScript(Syntaxes(), FileName, Text);
}

namespace {

template <class TWanted> std::string HelpLines(TWanted Wanted) {
    // A usage too long for the column has its help on the next line.
    constexpr std::size_t Column = 28;
    std::string R;
    for (const auto& Row : Table) {
        if (!Wanted(Row))
            continue;
        std::string U = Row.Syntax.Usage();
        R.append("  ").append(U);
        if (U.size() + 4 > Column)
            R.append("\n").append(Column, ' ');
        else
            R.append(Column - 2 - U.size(), ' ');
        R.append(Row.Help).append("\n");
    }
    return R;
}

} // namespace

std::string CommandList() {
    std::string R;
    for (TGroup Group : {TGroup::Ide, TGroup::Session, TGroup::Debugging, TGroup::Expects}) {
        R.append(R.empty() ? "" : "\n").append(GroupHeading(Group)).append(":\n");
        R += HelpLines([Group](const TCommandRow& Row) { return GroupOf(Row) == Group; });
    }
    return R;
}

std::string CommandHelp(std::string_view Prefix) {
    return HelpLines(
        [Prefix](const TCommandRow& Row) { return Row.Syntax.Words.starts_with(Prefix); });
}

} // namespace LumivexIde
