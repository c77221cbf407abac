/*
 * Turns lines of a scenario language into actions on an emulated IDE and on a program run under
 * gdb, and writes the help for that language. One table drives it: a row ties a command's words
 * and argument shape to a reader, a runner, a help text and its needs. While a line is parsed, the
 * reader checks the argument and leaves it in a TCommand; the row's runner later takes it from
 * there and acts through TRunner, which holds the current IDE, the debug session and the selected
 * frame. Reader and runner of one row must therefore agree on the TCommand fields they use.
 */
#include "Commands.h"
#include "DebugRender.h"
#include "IdeLookup.h"
#include "Render.h"
#include "Runner.h"
#include "TextEscapes.h"

#include <AnswerBound.h>
#include <Debugger/DisplayFormatter.h>
#include <Debugger/PascalSource.h>
#include <Ide/IdeVersions.h>
#include <LocaleList.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <unistd.h>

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
    // The sizes are compared first because std::equal is given no end for Want and would read past
    // it if Got were longer. Marks are stripped from the IDE's side alone: a script's "Copy"
    // matches an item "&Copy", while a script's "&Copy" matches just an item spelled with that
    // mark.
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
// Choice is a number that runners read back as an enumeration through C.Kind, as RunDesktop does
// with TDesktop. The keywords in the row's usage and the enumerators must therefore be numbered
// alike; reordering one without the other makes a command do its neighbour's work.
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
    // The display goes through Wide alone, so a backslash in it stays a backslash. ReadExpectText
    // splits the line the same way but passes its right side through P.Text, which resolves
    // escapes; the two readers are not interchangeable.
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
    // Facts is dereferenced right after the null check, so this relies on FailExpected leaving by
    // an exception. The other readers and the runners count on the same of the Fail calls they
    // make before using what was checked.
    const auto* Facts = Ide::FindIdeVersion(A);
    if (Facts == nullptr)
        P.FailExpected(A);
    C.Choice = static_cast<int>(Facts->Version);
}

void ReadLocale(TLineParser& P, TCommand& C) {
    C.Text = Wide(P.Argument());
    // The settings are looked up just to learn whether the name is known; the result is dropped
    // and the command keeps the name. An unknown locale is thus refused while the line is read,
    // and RunLocale can repeat the lookup without testing its outcome.
    Rtl::TFormatSettings Unused;
    if (!Rtl::TryGetLocaleFormatSettings(C.Text, Unused))
        P.Fail(std::string("unknown locale '") + std::string(P.Rest()) +
               "' (known: " + Programs::LocaleList() + ")");
}

// "EXPR visible|hidden|absent"
void ReadWindowState(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    // The last blank splits the argument, so the expression may hold blanks itself: "A + B hidden"
    // gives "A + B" and "hidden". A blank at position 0 would leave an empty expression and is
    // refused like a missing one. The refusal is a mismatch, not a failure, because another
    // "expect window" row shares these words.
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
    // std::from_chars skips no blanks and takes no plus sign, and it stops at the first character
    // that does not fit. Comparing End with the end of the text therefore refuses "3x". The bounds
    // keep the number within a 32-bit int, which RunScrollBy casts it to.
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
    // A name without a slash is looked for in the package folder, with the suffix added unless it
    // is there: "Foo" and "Foo.so" both become PackageDir/Foo.so. A name with a slash, such as
    // "./Foo.so", is taken as a path just as written, and no suffix is added to it.
    if (Name.find('/') == std::string::npos)
        Path = R.Options().PackageDir / (Name.ends_with(".so") ? Name : Name + ".so");
    try {
        R.CurrentIde().LoadPackage(Path.string());
    } catch (const std::exception& E) {
        // The IDE reports a refused package and goes on; so does the script.
        R.Report(std::string("load ") + Name + " failed: " + E.what());
        return;
    }
    // Reached after a load that did not throw, so the package is used here without a null test.
    // RunUnload, which can come at any point of a script, has to test it.
    const auto* Package = R.CurrentIde().Package();
    R.Tell("loaded " + Package->Path() + " (" + Rtl::Utf16ToUtf8(Package->Description()) + ")");
}

void RunUnload(TRunner& R, const TCommand&) {
    const auto* Package = R.CurrentIde().Package();
    if (Package == nullptr) {
        R.Tell("no package is loaded: nothing to unload");
        return;
    }
    // Copied before the unload, so that the message below does not depend on the package object
    // once it has been unloaded.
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
    // The result is dropped: the call is made so that a current IDE is demanded before the clock
    // moves. The timers that fall due fire as the clock advances.
    R.CurrentIde();
    Win::AdvanceClock(static_cast<std::uint64_t>(C.Number));
}

void RunWatch(TRunner& R, const TCommand& C) {
    // The display is stored before the watch is added, so the text is already there when the new
    // row asks for it. RunLiveWatch keeps the same order.
    R.CurrentIde().WatchTexts().SetText(C.Expr, C.Text);
    R.CurrentIde().AddWatch(C.Expr);
}

void RunValue(TRunner& R, const TCommand& C) {
    R.CurrentIde().WatchTexts().SetText(C.Expr, C.Text);
    // The watch window may be closed, in which case there is nothing to redraw and the new text
    // simply waits in the store. Invalidate asks for a repaint; "expect cell" reads what was last
    // painted, so it depends on that repaint having happened.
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
    // The row is looked up before the tree is touched, and the node is not used again after
    // DeleteNode.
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
    // The point is a fixed spot in the tree, not the row's own position. The focus set just above
    // is what ties the menu to the row named in the script.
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
    // The item is sought before the menu opens, so an unknown caption fails with nothing opened,
    // and the message lists the captions there are. Item stays null when there is no menu, which
    // is why Menu needs no further test after the check. The focus is left where it was, unlike in
    // RunPopup.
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
    // Asked for first, so that a missing dialog is reported as such and not as a missing
    // "Modifiers" button. The tool bar is also needed for the message below.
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
    // Both the button and the item are known to exist by now, so the drop-down does not open for a
    // caption that is not in it. The arrow is clicked before the item, in the order a user would
    // cause the two events.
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
        // The picture is written out first and then moved into Drew, which remembers it for
        // autoshow. Swapping the two lines would print a string that has been moved from.
        std::string Picture = RenderWatches(Ide, R.Columns());
        R.Out() << Picture;
        R.Drew(std::move(Picture));
    } break;
    case TShowWhat::Menu:
        // The menus are printed without being handed to Drew, unlike the pictures of the other
        // three cases.
        R.Out() << RenderMenus(Ide, R.Columns());
        break;
    case TShowWhat::Eval: {
        std::string Picture = RenderEval(Ide, R.Columns());
        R.Out() << Picture;
        R.Drew(std::move(Picture));
    } break;
    case TShowWhat::Windows:
        // The boxes are remembered one by one, while the text printed comes from a separate
        // rendering of them together. Autoshow works window by window, so remembering the joint
        // text as a single picture would not match any one window.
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
    // The words are a prefix, not a whole command: "help expect w" gives the rows for "expect
    // watches", both forms of "expect window" and "expect windows". An empty answer means that no
    // row's words start that way, which is an error here.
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

// "PROGRAM [ARGS]": words separated by blanks, each of them possibly quoted.
void ReadProgram(TLineParser& P, TCommand& C) {
    // The list keeps the program at index 0 and its arguments from index 1 on, the layout RunDebug
    // relies on. A word may be quoted, so an empty name can be written as a pair of quotes; it is
    // refused below.
    C.List = P.Words();
    C.Text = C.List.front();
    if (C.Text.empty())
        P.Fail("the program's name is empty");
}

bool AllDigits(std::string_view S) {
    // An empty text is not a number, so "Greeting.pas:" is refused by the callers. The length is
    // not limited here, as the digits are passed on as text. Comparing with '0' and '9' keeps the
    // test free of the C locale and of the sign of char.
    return !S.empty() &&
           std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

void ReadFileLine(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    // The last colon splits the argument, so a file name may contain colons itself. The split
    // serves as a check alone: the whole text, such as "Greeting.pas:24", is kept and given to the
    // session. Without a colon this is a mismatch, which leaves "break 24" to the row that reads a
    // bare line number.
    std::size_t Colon = A.rfind(':');
    if (Colon == std::string_view::npos || Colon == 0 || !AllDigits(A.substr(Colon + 1)))
        P.MismatchExpected(A);
    C.Text = Wide(A);
}

// "= FILE:LINE"
void ReadEqualsPlace(TLineParser& P, TCommand& C) {
    std::string_view A = P.EqualsText();
    std::size_t Colon = A.rfind(':');
    if (Colon == std::string_view::npos || Colon == 0 || !AllDigits(A.substr(Colon + 1)))
        P.FailExpected(P.Rest(), "a place FILE:LINE");
    C.Text = Wide(A);
}

void ReadLine(TLineParser& P, TCommand& C) {
    std::string_view A = P.Argument();
    if (!AllDigits(A))
        P.MismatchExpected(A);
    C.Text = Wide(A);
}

// gdb and Free Pascal as found on PATH, unless the environment names others; builds
// kept in the user's cache folder, within LUMIVEX_BUILD_CACHE_SIZE MiB (0: none kept);
// gdb's answers awaited LUMIVEX_ANSWER_BOUND ms.
Debugger::TDebugOptions DebugOptions(TRunner& R) {
    Debugger::TDebugOptions O;
    try {
        // An empty optional keeps the bound that TDebugOptions starts with. A value that cannot be
        // used arrives as std::invalid_argument and fails the command with that message.
        if (auto Bound = Programs::AnswerBoundFromEnvironment(std::getenv("LUMIVEX_ANSWER_BOUND")))
            O.Gdb.AnswerBound = *Bound;
    } catch (const std::invalid_argument& E) {
        R.Fail(E.what());
    }
    // Unset and set to nothing are treated alike here and for the compiler: the default path
    // stays.
    if (const char* Gdb = std::getenv("LUMIVEX_GDB"); Gdb != nullptr && *Gdb != '\0')
        O.Gdb.GdbPath = Gdb;
    if (const char* Fpc = std::getenv("LUMIVEX_FPC"); Fpc != nullptr && *Fpc != '\0')
        O.CompilerPath = Fpc;
    O.BuildCache.Folder = Debugger::DefaultBuildCacheFolder();
    // Unlike the two paths above, a variable that is set but empty is an error, as is a sign, a
    // blank or anything after the digits. When it is unset, the default folder and limit stay.
    if (const char* Size = std::getenv("LUMIVEX_BUILD_CACHE_SIZE"); Size != nullptr) {
        std::string_view S = Size;
        std::uintmax_t MiB = 0;
        auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), MiB);
        if (S.empty() || Ec != std::errc() || End != S.data() + S.size() || MiB > (1U << 30))
            R.Fail("LUMIVEX_BUILD_CACHE_SIZE must be a number of MiB, got '" + std::string(S) +
                   "'");
        // MiB to bytes: 64 becomes 64 << 20 = 67108864. The check above caps the number at 2^30,
        // so the result is at most 2^50 and the shift cannot overflow. For 0 the folder is cleared
        // as well, so that no place is left to keep builds in.
        O.BuildCache.Limit = MiB << 20;
        if (MiB == 0)
            O.BuildCache.Folder.clear();
    }
    return O;
}

// A word as the scenario language writes it: quoted when it must be.
std::string Word(const std::string& W) {
    // Blanks, quotes and backslashes force the quotes, and so does an empty word, which would
    // otherwise vanish from the line. Inside them a quote or backslash gets a backslash before it:
    // a"b is written "a\"b".
    if (!W.empty() && W.find_first_of(" \"\\") == std::string::npos)
        return W;
    std::string R = "\"";
    for (char Ch : W) {
        if (Ch == '"' || Ch == '\\')
            R += '\\';
        R += Ch;
    }
    return R + "\"";
}

std::string FileName(const std::string& Path) {
    return std::filesystem::path(Path).filename().string();
}

void RunDebug(TRunner& R, const TCommand& C) {
    std::filesystem::path Program = Rtl::Utf16ToUtf8(C.Text);
    // A relative path is the script's neighbour, or else the working folder's.
    std::filesystem::path Beside = std::filesystem::path(R.FileName()).parent_path() / Program;
    // The error code selects the overload of exists that does not throw; a path that cannot be
    // examined counts as absent. For a script tests/one.txt, "Greeting.pas" becomes
    // tests/Greeting.pas if that exists, and otherwise stays relative to the working folder.
    std::error_code Ec;
    if (Program.is_relative() && std::filesystem::exists(Beside, Ec))
        Program = Beside;
    std::vector<std::string> Args;
    for (std::size_t I = 1; I < C.List.size(); ++I)
        Args.push_back(Rtl::Utf16ToUtf8(C.List[I]));
    // A new program starts with its top frame selected; a frame number left from an earlier
    // session would point into another stack.
    R.SetSelectedFrame(0);
    // Set before the session starts and taken back in the handler below, so a failed start leaves
    // no source behind. For an executable that is not a Pascal source the path is empty.
    R.SetProgramSource(Debugger::IsPascalSource(Program) ? Program : std::filesystem::path());
    try {
        R.CurrentIde().StartDebugging(DebugOptions(R), Program.string(), Args);
    } catch (const std::exception& E) {
        R.SetProgramSource({});
        R.FailRaised(E);
    }
    auto* S = R.CurrentIde().Session();
    std::string Source = S != nullptr && Debugger::IsPascalSource(Program)
                             ? (S->ProgramFromCache() ? ", its build taken from the cache"
                                                      : ", built by Free Pascal")
                             : "";
    // The arguments are shown through Word, so one that contains blanks can be told from two
    // separate ones.
    std::string With;
    for (const auto& A : Args)
        With += (With.empty() ? " with the arguments " : " ") + Word(A);
    R.Tell("debugging " + Word(Program.string()) + With + Source +
           ": it waits under gdb ('run' starts it)");
}

void RunBreak(TRunner& R, const TCommand& C) {
    auto& S = R.Session();
    // Break gives back a breakpoint whether or not it made a new one. Comparing the count from
    // before with the count after it is how a repeated request is noticed.
    std::size_t Before = S.Breakpoints().size();
    Debugger::TBreakpoint B;
    try {
        B = S.Break(Rtl::Utf16ToUtf8(C.Text));
    } catch (const std::exception& E) {
        R.FailRaised(E);
    }
    // Where gdb placed it: on a line without code, the next line with code.
    std::string At = B.File + ":" + std::to_string(B.Line);
    if (S.Breakpoints().size() == Before)
        R.Tell(At + " has a breakpoint already");
    else if (B.Line != B.RequestedLine && B.RequestedLine != 0)
        R.Tell("breakpoint at " + At + " (line " + std::to_string(B.RequestedLine) +
               " has no code)");
    else
        R.Tell("breakpoint at " + At);
}

void RunClear(TRunner& R, const TCommand& C) {
    auto& S = R.Session();
    // A copy, not a reference: it must still hold the old breakpoints after Clear has changed the
    // session's list. The difference between the two is what gets reported, so if one request
    // removes several breakpoints, each gets its own line.
    auto Old = S.Breakpoints();
    try {
        S.Clear(Rtl::Utf16ToUtf8(C.Text));
    } catch (const std::exception& E) {
        R.FailRaised(E);
    }
    for (const auto& B : Old)
        if (std::find(S.Breakpoints().begin(), S.Breakpoints().end(), B) == S.Breakpoints().end())
            R.Tell("breakpoint at " + B.File + ":" + std::to_string(B.Line) + " cleared");
}

// Where the program stopped, as the editor shows it: "Greeting.pas:24: the line".
std::string StoppedAt(const Debugger::TDebugSession& S) {
    // LastStop is dereferenced unchecked, so a caller must know that there has been a stop.
    // RunShowPlace and RunShowSource make sure through NoPlace, and RunExecutionCommand asks after
    // a command that returned normally.
    const auto& Stop = *S.LastStop();
    if (Stop.Line == 0)
        return "in " + (Stop.Function.empty() ? std::string("code") : Stop.Function) +
               ", which has no line information";
    return S.Place();
}

// What the user sees of a running program: its output as it comes, when the options
// say so, and Ctrl-C pausing it; for as long as one execution command runs.
class TWhileRunning {
public:
    TWhileRunning(TRunner& R, Debugger::TDebugSession& S) : FSession(S) {
        if (R.Options().OutputAsItComes)
            S.OnOutput([&R] {
                R.ShowProgramOutput(false);
                R.Out().flush();
            });
        if (int Fd = R.Options().InterruptFd; Fd >= 0) {
            // A Ctrl-C pressed before the program ran is none of this run's.
            Drain(Fd);
            // The pending bytes are read before pausing, so that the same key press does not wake
            // the callback a second time.
            S.WhileRunning(Fd, [&S, Fd] {
                Drain(Fd);
                S.Pause();
            });
        }
    }
    // Takes both callbacks off again, also when the command leaves by an exception. They refer to
    // the runner and the session, and would otherwise fire during later work that is not an
    // execution command.
    ~TWhileRunning() {
        FSession.OnOutput(nullptr);
        FSession.WhileRunning(-1, nullptr);
    }
    // A copy's destructor would remove the callbacks while the original still counts on them.
    TWhileRunning(const TWhileRunning&) = delete;
    TWhileRunning& operator=(const TWhileRunning&) = delete;

private:
    // Reads and discards until nothing is left. The descriptor has to be non-blocking: on a
    // blocking one the loop would wait for the next byte instead of ending. The buffer size just
    // sets how much one read takes.
    static void Drain(int Fd) {
        char Bytes[64];
        while (::read(Fd, Bytes, sizeof Bytes) > 0) {
        }
    }
    // The session must outlive this object, as the destructor calls it.
    Debugger::TDebugSession& FSession;
};

// An execution command: the program's output is shown, the IDE evaluates the watches seen
// at the stop and says where the program stopped, and why when a signal, an exception
// or a run-time error stopped it, or that it has ended.
void RunExecutionCommand(TRunner& R,
                         const Debugger::TStopEvent& (Debugger::TDebugSession::*Command)()) {
    auto& S = R.Session();
    // A debugger error is held back so that the output written before it is still shown and the
    // watches are refreshed; then it is thrown on. Other exceptions are not held and leave at
    // once.
    std::exception_ptr Lost;
    try {
        // The program goes on from where it stopped, whichever frame is selected.
        if (R.SelectedFrame() != 0 && S.ProgramRunning()) {
            // Frame numbers in a script are positions in the call stack, while SelectFrame takes a
            // Level. The top frame's Level is therefore asked for and not assumed to be 0.
            R.SetSelectedFrame(0);
            S.SelectFrame(S.Frames(1).at(0).Level);
        }
        // Lives for the inner block alone, so the callbacks are gone before the remaining output
        // is shown below.
        TWhileRunning Running(R, S);
        (S.*Command)();
    } catch (const Debugger::EDebuggerError&) {
        Lost = std::current_exception();
    }
    // The output comes before the reason and the place, so a script reads in the order things
    // happened. It also runs after an error, when what the program wrote last may explain it.
    R.ShowProgramOutput();
    R.CurrentIde().RefreshWatches();
    if (Lost)
        std::rethrow_exception(Lost);
    using TReason = Debugger::TStopEvent::TReason;
    // Safe to dereference because an error has been thrown on above; a command that returned
    // normally has left a stop. After a breakpoint or a step just the place is printed, after a
    // signal, an exception or a run-time error the description and then the place, and after an
    // exit the description alone.
    auto Reason = S.LastStop()->Reason;
    if (Reason == TReason::Exited || Reason == TReason::Signal || Reason == TReason::Exception ||
        Reason == TReason::RunError)
        R.Out() << "  " << S.Describe() << "\n";
    if (Reason != TReason::Exited)
        R.Out() << "  stopped at " << StoppedAt(S) << "\n";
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
    // With the program gone its frames are gone too, so the selection returns to the top for
    // whatever is debugged next.
    R.SetSelectedFrame(0);
}

void RunPauseAfter(TRunner& R, const TCommand& C) {
    R.Session().PauseAfter(std::chrono::milliseconds(C.Number));
}

// What the user types at the program's console.
void RunInput(TRunner& R, const TCommand& C) {
    R.Session().Input(Rtl::Utf16ToUtf8(C.Text));
}

void RunCloseInput(TRunner& R, const TCommand&) {
    R.Session().CloseInput();
}

void RunShowOutput(TRunner& R, const TCommand&) {
    R.Out() << RenderOutput(R.Session().Output(), R.Columns());
}

// A watch that the debugger evaluates: now if the program is stopped, at every stop.
// With no session (none started, or one that failed to start) there is no process.
void RunLiveWatch(TRunner& R, const TCommand& C) {
    auto& Ide = R.CurrentIde();
    // Taken from the IDE as a pointer, since this row declares no need for a session: a watch may
    // be added before anything is debugged and then shows the display for no process.
    auto* S = Ide.Session();
    Ide.WatchTexts().SetText(C.Expr, S != nullptr ? S->Evaluate(C.Expr)
                                                  : std::u16string(Debugger::NoProcessDisplay));
    Ide.AddWatch(C.Expr);
}

// Why there is no place to show or expect now, or nothing when there is one.
std::optional<std::string> NoPlace(const Debugger::TDebugSession& S) {
    const auto& Stop = S.LastStop();
    // The order of the tests decides the message. An exit is looked at first, so a program that
    // ran to its end is described by that end even if gdb has ended too. When nothing is returned,
    // LastStop holds a stop, and callers dereference it on that promise.
    if (Stop && Stop->Reason == Debugger::TStopEvent::TReason::Exited)
        return S.Describe();
    if (S.Ended())
        return std::string("there is no place: gdb has ended");
    if (!Stop)
        return S.Describe();
    return std::nullopt;
}

void RunShowPlace(TRunner& R, const TCommand&) {
    auto& S = R.Session();
    auto No = NoPlace(S);
    // Having no place is an answer here and is printed as one, whereas RunShowSource treats it as
    // a failure because it has nothing to draw.
    R.Out() << (No ? *No : StoppedAt(S)) << "\n";
}

// The routine of a frame with its arguments in the notation, as the Call Stack shows
// it: "Inner(0)", "Outer(1, nil)"; the main program without any.
std::string WithArguments(Debugger::TDebugSession& S, const Debugger::TStackFrame& F) {
    std::vector<Debugger::TVariable> Vars;
    try {
        // This changes the session's selected frame and does not put it back; RunShowStack does
        // that once, after its last row.
        S.SelectFrame(F.Level);
        Vars = S.Locals();
    } catch (const Debugger::EDebuggerError&) {
        // A frame that cannot be looked at (the library's) shows its name alone.
        return F.Routine;
    }
    std::string Args;
    // Locals gives parameters and local variables together, and the Argument flag picks out the
    // parameters. A routine without any is shown by its bare name, with no empty parentheses.
    for (const auto& V : Vars)
        if (V.Argument)
            Args += (Args.empty() ? "" : ", ") + Rtl::Utf16ToUtf8(V.Display);
    return Args.empty() ? F.Routine : F.Routine + "(" + Args + ")";
}

std::string PlaceOf(const Debugger::TStackFrame& F) {
    // The file is cut to its name without folders. A frame without line information gives an empty
    // text, which RunFrame tests to leave out the " at ".
    return F.Line > 0 ? FileName(F.File) + ":" + std::to_string(F.Line) : std::string();
}

void RunShowStack(TRunner& R, const TCommand&) {
    auto& S = R.Stopped();
    auto Frames = S.Frames();
    std::vector<TCallStackRow> Rows;
    for (const auto& F : Frames)
        // The main program, named as the program, has no arguments to look for.
        Rows.push_back({F.Main ? F.Routine : WithArguments(S, F), PlaceOf(F)});
    // Looking at the frames' arguments selected each in turn.
    int Selected = std::min(R.SelectedFrame(), static_cast<int>(Frames.size()) - 1);
    // With a single frame no other one can have been left selected, so there is nothing to put
    // back.
    if (!Frames.empty() && Frames.size() > 1)
        try {
            S.SelectFrame(Frames[static_cast<std::size_t>(Selected)].Level);
        } catch (const Debugger::EDebuggerError&) {
            // The stop's frames are the fault's: none was selected.
        }
    R.Out() << RenderCallStack(Rows, Selected, R.Columns());
}

void RunFrame(TRunner& R, const TCommand& C) {
    auto& S = R.Stopped();
    auto Frames = S.Frames();
    // The script's number is an index into this list, 0 being the top, and is checked against its
    // size before use. In a stack of 3 frames, 2 is the last that is accepted and 3 fails with
    // "the call stack has 3 frames".
    if (C.Number >= static_cast<long long>(Frames.size()))
        R.Fail("there is no frame " + std::to_string(C.Number) + ": the call stack has " +
               std::to_string(Frames.size()) + (Frames.size() == 1 ? " frame" : " frames") +
               " (0 is the top)");
    const auto& F = Frames[static_cast<std::size_t>(C.Number)];
    try {
        S.SelectFrame(F.Level);
    } catch (const Debugger::EDebuggerError& E) {
        R.FailRaised(E);
    }
    // Remembered after the session has accepted the frame, so a refused one leaves the earlier
    // number in force. It has to precede the refresh below, which shows values for the newly
    // selected frame.
    R.SetSelectedFrame(static_cast<int>(C.Number));
    // The watches show the selected frame's values, as after a stop.
    R.CurrentIde().RefreshWatches();
    std::string Place = PlaceOf(F);
    R.Out() << "  frame " << C.Number << ": " << F.Routine
            << (Place.empty() ? std::string() : " at " + Place) << "\n";
}

// The routine whose parameters and locals Locals gives: the selected frame's.
std::string SelectedRoutine(TRunner& R, Debugger::TDebugSession& S) {
    // Asks for no more frames than it needs: with frame 2 selected it requests 3, and the last of
    // them is the selected one.
    auto Frames = S.Frames(R.SelectedFrame() + 1);
    return Frames.empty() ? std::string() : Frames.back().Routine;
}

void RunShowLocals(TRunner& R, const TCommand&) {
    auto& S = R.Stopped();
    std::vector<Debugger::TVariable> Vars;
    try {
        Vars = S.Locals();
    } catch (const Debugger::EDebuggerError& E) {
        R.FailRaised(E);
    }
    R.Out() << RenderLocals(SelectedRoutine(R, S), Vars, R.Columns());
}

// The source's lines, or none when it cannot be read.
std::vector<std::string> SourceLines(const std::string& Path) {
    std::vector<std::string> R;
    std::ifstream In(Path, std::ios::binary);
    for (std::string L; std::getline(In, L);) {
        // The file is opened in binary mode, so a line ended by CR LF still carries its CR here.
        // It is dropped so that it does not reach the drawing.
        if (!L.empty() && L.back() == '\r')
            L.pop_back();
        R.push_back(std::move(L));
    }
    return R;
}

void RunShowSource(TRunner& R, const TCommand&) {
    auto& S = R.Session();
    if (auto No = NoPlace(S))
        R.Fail("there is no execution point to show: " + *No);
    const auto& Stop = *S.LastStop();
    // A stop without line information has no line to centre the view on, so it is refused before
    // the file is opened.
    if (Stop.Line == 0)
        R.Fail("there is no execution point to show: the program stopped " + StoppedAt(S));
    // Lines around the execution point, as the editor scrolls it into view.
    constexpr int Around = 4;
    TSourceView View;
    View.File = FileName(Stop.File);
    // The full name finds the file on disk, while the name without folders is what the view
    // displays and what the breakpoints are matched against below.
    View.Lines = SourceLines(Stop.FullName);
    if (View.Lines.empty())
        R.Fail("the source " + Stop.FullName + " cannot be read");
    View.First = std::max(1, Stop.Line - Around);
    View.Last = Stop.Line + Around;
    View.Execution = Stop.Line;
    for (const auto& B : S.Breakpoints())
        if (B.File == View.File)
            View.Breakpoints.insert(B.Line);
    R.Out() << RenderSource(View, R.Columns());
}

void RunShowBreakpoints(TRunner& R, const TCommand&) {
    R.Out() << RenderBreakpoints(R.Session().Breakpoints(), R.Columns());
}

// ---- Expects ---------------------------------------------------------------------

void ExpectLoaded(TRunner& R, bool Loaded) {
    const auto* Package = R.CurrentIde().Package();
    std::string Got =
        Package != nullptr ? std::string("loaded (") + Package->Path() + ")" : "not loaded";
    // One comparison serves both expects: it holds when the presence of a package equals what was
    // asked for. The path goes into the message so that a surprise package can be identified.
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
    // Asked before the test for unpainted rows, since a scrolled-away row also has no cells and
    // deserves its own hint. Rows are counted from 1 in the message, and BottomRow is one past the
    // last shown: a TopRow of 0 and a BottomRow of 20 read as "1–20".
    if (Cells == nullptr && !Tree->IsOnScreen(Node))
        R.FailExpected(Expected, "a row off screen (row " +
                                     std::to_string(Tree->IndexOfNode(Node) + 1) + " of " +
                                     std::to_string(Tree->NodeCount()) + ", rows " +
                                     std::to_string(Tree->TopRow() + 1) + "–" +
                                     std::to_string(Tree->BottomRow()) +
                                     " are shown: 'scroll to EXPR' brings it into view)");
    // Column 1 is the value, so fewer than two cells means there is nothing to compare. The test
    // guards the index used below.
    if (Cells == nullptr || Cells->size() < 2)
        R.FailExpected(Expected, "a row not painted yet");
    R.Expect((*Cells)[1] == C.Text, Expected, Quote((*Cells)[1]));
}

void RunExpectWatches(TRunner& R, const TCommand& C) {
    auto Got = R.Watches().Watches();
    // The expressions must match exactly and in order. The menus and tool bars go through
    // SameCaptions instead, because access-key marks occur in captions.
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
    // A missing item fails both expects; it does not count as unchecked.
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
    // Indexed by the keyword's number from the script and by the state found, so the order here,
    // that of TWindowState and that of "visible|hidden|absent" in the row's usage must stay the
    // same.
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
    // Taken as a pointer that may be null, so a missing dialog is reported as a failed expectation
    // together with the text that was expected. The two rows that use this accordingly declare no
    // need for the dialog.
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

// The program's own bytes since `debug`, all that is kept of them.
void RunExpectOutput(TRunner& R, const TCommand& C) {
    std::string Got = R.Session().Output();
    // The comparison is made on bytes, with the expected text turned into UTF-8. The output is
    // widened for the message alone, so that conversion has no influence on the result.
    R.Expect(Got == Rtl::Utf16ToUtf8(C.Text), "output = " + Quote(C.Text), Quote(Wide(Got)));
}

void RunExpectModifiers(TRunner& R, const TCommand& C) {
    std::vector<std::u16string> Got;
    // Without an IDE, a dialog or the button there may be no menu; Got then stays empty and is
    // compared like a menu without items.
    if (auto* Menu = ModifiersMenu(R.IdeOrNull()))
        Got = Captions(Menu->Items());
    R.Expect(SameCaptions(Got, C.List), std::string("modifiers ") + Listed(C.List), Listed(Got));
}

void RunExpectPlace(TRunner& R, const TCommand& C) {
    auto& S = R.Session();
    std::string Expected = "place = " + Rtl::Utf16ToUtf8(C.Text);
    if (auto No = NoPlace(S))
        R.FailExpected(Expected, "no place (" + *No + ")");
    const auto& Stop = *S.LastStop();
    // Made in the form that ReadEqualsPlace accepts, with the file's name stripped of its folders.
    // A script that writes "src/Greeting.pas:24" therefore does not match a stop in that file,
    // while "Greeting.pas:24" does.
    std::string Got = Stop.Line > 0 ? FileName(Stop.File) + ":" + std::to_string(Stop.Line)
                                    : "a place without line information";
    R.Expect(Got == Rtl::Utf16ToUtf8(C.Text), Expected, Got);
}

void RunExpectStopped(TRunner& R, const TCommand& C) {
    auto& S = R.Session();
    std::string Expected = "stopped = " + Quote(C.Text);
    const auto& Stop = S.LastStop();
    // A recorded stop is enough here, and an exit is one too. After the program has ended this can
    // still check how it ended, where "expect place" fails because there is no place any more.
    if (!Stop)
        R.FailExpected(Expected, "no stop (the program has not run yet)");
    std::string Got = Debugger::StopDescription(*Stop);
    R.Expect(Wide(Got) == C.Text, Expected, Quote(Wide(Got)));
}

void RunExpectStack(TRunner& R, const TCommand& C) {
    std::vector<std::u16string> Got;
    // The routine names alone are compared, without the arguments that "show stack" adds: a script
    // lists "Inner", not "Inner(0)". The frames need not be selected one after another for that.
    for (const auto& F : R.Stopped().Frames())
        Got.push_back(Wide(F.Routine));
    R.Expect(Got == C.List, std::string("stack ") + Listed(C.List), Listed(Got));
}

void RunExpectLocals(TRunner& R, const TCommand& C) {
    std::vector<Debugger::TVariable> Vars;
    try {
        Vars = R.Stopped().Locals();
    } catch (const Debugger::EDebuggerError& E) {
        R.FailExpected(std::string("locals ") + Listed(C.List), E.what());
    }
    // Parameters and locals are both listed, in the order the session gives them, as items such as
    // "X = 1". The lists must agree in length, order and display text.
    std::vector<std::u16string> Got;
    for (const auto& V : Vars)
        Got.push_back(Wide(V.Name) + u" = " + V.Display);
    R.Expect(Got == C.List, std::string("locals ") + Listed(C.List), Listed(Got));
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
     "add a watch that the debugger evaluates at every stop", Need::Nothing, TC::Identifiers},
    {"value", "EXPR = DISPLAY", ReadDisplay, RunValue, "the value changes, as after a step",
     Need::Nothing, TC::Watches},
    {"focus", "EXPR", ReadExpr, RunFocus, "move the watch tree's focus to that row",
     Need::WatchList, TC::WatchesAndIdentifiers},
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
     Need::Dialog, TC::WatchesAndIdentifiers},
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
    {"show source", "", ReadNone, RunShowSource,
     "the editor: the lines around the execution point, breakpoints marked", Need::Session},
    {"show stack", "", ReadNone, RunShowStack,
     "the Call Stack window: routines with their arguments, the top first", Need::Stopped},
    {"show locals", "", ReadNone, RunShowLocals,
     "the Local Variables window: the selected frame's parameters and locals", Need::Stopped},
    {"show breakpoints", "", ReadNone, RunShowBreakpoints,
     "the Breakpoint List: every breakpoint where it took", Need::Session},
    {"debug", "PROGRAM [ARGS]", ReadProgram, RunDebug,
     "debug a Pascal source (built by fpc) or an executable", Need::Nothing, TC::Files},
    {"break", "FILE:LINE", ReadFileLine, RunBreak, "a breakpoint at that line", Need::Session},
    {"break", "LINE", ReadLine, RunBreak, "a breakpoint at that line of the program's source",
     Need::Session},
    {"clear", "FILE:LINE", ReadFileLine, RunClear, "remove the breakpoint at that line",
     Need::Session},
    {"clear", "LINE", ReadLine, RunClear, "remove the breakpoint at that line of the source",
     Need::Session},
    {"frame", "N", ReadNumber, RunFrame,
     "select that frame (0 is the top) for watches, locals and Evaluate", Need::Stopped},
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
    {"pause after", "MS", ReadNumber, RunPauseAfter,
     "the next run, continue, next, step or finish pauses the program after MS ms if it runs",
     Need::Session},
    {"input", "TEXT", ReadTyped, RunInput, "type TEXT and Enter at the program's console",
     Need::Session},
    {"close input", "", ReadNone, RunCloseInput, "end the program's input, as Ctrl-D does",
     Need::Session},
    {"show output", "", ReadNone, RunShowOutput, "draw what the program wrote (its last lines)",
     Need::Session},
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
    {"expect place", "= FILE:LINE", ReadEqualsPlace, RunExpectPlace,
     "the program stopped at that line", Need::Session},
    {"expect stopped", "= TEXT", ReadEqualsText, RunExpectStopped,
     "the last stop's description: breakpoint, step, ...", Need::Session},
    {"expect stack", "LIST", ReadList, RunExpectStack, "the call stack's routines, the top first",
     Need::Stopped},
    {"expect locals", "LIST", ReadList, RunExpectLocals,
     "the selected frame's NAME = DISPLAY items, in order", Need::Stopped},
    {"expect output", "= TEXT", ReadEqualsText, RunExpectOutput,
     "the program wrote TEXT since 'debug', its own bytes", Need::Session},
};

} // namespace

std::span<const TCommandRow> Commands() {
    return Table;
}

const TCommandRow& RowOf(const TCommand& C) {
    // Row is the index the parser assigned from the list that Syntaxes builds. That list follows
    // the table's order, which is what makes the index valid here.
    return Table[C.Row];
}

// Expects and the rows that need a program being debugged fall in their groups by
// themselves; these usages are the others outside "The IDE and its windows".
TGroup GroupOf(const TCommandRow& Row) {
    // Matched against the whole usage, words and argument together, so "watch EXPR" is listed here
    // while "watch EXPR = DISPLAY" stays with the IDE. Changing the words or the argument of one
    // of these rows in the table without changing them here moves it silently to the IDE's group.
    static constexpr std::pair<std::string_view, TGroup> Others[] = {
        {"autoshow on|off", TGroup::Session},
        {"quit", TGroup::Session},
        {"help", TGroup::Session},
        {"help PREFIX", TGroup::Session},
        {"debug PROGRAM [ARGS]", TGroup::Debugging},
        {"watch EXPR", TGroup::Debugging},
    };
    // Tested before the needs: "expect place" and its like need a session too and would otherwise
    // be listed under debugging.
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
    // Reached for a value outside the enumeration. The switch has no default, so a compiler that
    // checks enumerations can point out a group added without a heading.
    return {};
}

namespace {

// The table as the reader sees it.
Scenario::TSyntaxTable Syntaxes() {
    // Built once, on the first call, and kept from then on; its pointers lead into the static
    // table. It must hold the rows in table order with none left out, since RowOf uses a position
    // in it as an index into the table.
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
        // The help starts at column 28, after an indent of two and at least two blanks behind the
        // usage, so a usage of up to 24 characters fits on the line. "quit" is padded with 22
        // blanks. The test also keeps the unsigned subtraction below from wrapping around for
        // longer usages.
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
    // Fixes the order of the headings. GroupOf puts a row in exactly one group, so a row appears
    // once as long as its group is listed here; a new group has to be added to this list to show
    // up in the help.
    for (TGroup Group : {TGroup::Ide, TGroup::Session, TGroup::Debugging, TGroup::Expects}) {
        R.append(R.empty() ? "" : "\n").append(GroupHeading(Group)).append(":\n");
        R += HelpLines([Group](const TCommandRow& Row) { return GroupOf(Row) == Group; });
    }
    return R;
}

std::string CommandHelp(std::string_view Prefix) {
    // Rows come in table order and without headings. The match is on the words, not the argument,
    // and respects case. An empty prefix gives the whole table; a prefix that fits no row gives an
    // empty text, which RunHelpCommand turns into an error.
    return HelpLines(
        [Prefix](const TCommandRow& Row) { return Row.Syntax.Words.starts_with(Prefix); });
}

} // namespace LumivexIde
