/*
 * Drives the emulated IDE through its windows and reads the results back from them. A watch is
 * evaluated by Compute, which stores its text where the IDE takes watch texts from and notes the
 * child count and freshness beside it; the repaint that follows gives the text handed out. Menu
 * and dialog calls likewise act on the controls and run the message loop between steps, since
 * later steps read what earlier ones caused. Window changes come from comparing the forms with the
 * snapshot of the previous call.
 */
#include "IdeHost.h"

#include <IdeLookup.h>

#include <Debugger/DisplayFormatter.h>
#include <Debugger/DisplayModifiers.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <stdexcept>

namespace Dap {

namespace {

// The plug-in's Evaluate/Modify timer: its rewrite is due this long after evaluating.
constexpr std::uint64_t DialogTimerMs = 100;
// Every watch on screen at once, as an editor's watch view lists them all: a row off
// screen would not be painted, so its visualizer would not run.
constexpr int WatchRows = 100000;

std::string Utf8(std::u16string_view S) {
    return Rtl::Utf16ToUtf8(S);
}

} // namespace

// The 2007 case leaves the switch for the last return, so a value outside the three named ones
// gets "Lumivex110" too.
std::string PackageOf(Ide::TIdeVersion Version) {
    switch (Version) {
    case Ide::TIdeVersion::d2005:
        return "Lumivex90";
    case Ide::TIdeVersion::d2006:
        return "Lumivex100";
    case Ide::TIdeVersion::d2007:
        break;
    }
    return "Lumivex110";
}

// The watch window is shown and given its rows before the package loads, and the desktop is loaded
// after it. For d2007 the module path is PackageDir/Lumivex110.so.
TIdeHost::TIdeHost(Ide::TIdeVersion Version, const std::filesystem::path& PackageDir)
    : FIde(std::make_unique<Ide::TEmulatedIde>(Version)) {
    FIde->WatchWindow()->Show();
    FIde->WatchWindow()->WatchTree()->SetViewportRows(WatchRows);
    FIde->LoadPackage((PackageDir / (PackageOf(Version) + ".so")).string());
    FIde->LoadProjectDesktop();
    Idle();
}

// The IDE is destroyed here rather than with the members, so that messages left by its teardown
// are still processed before the host is gone.
TIdeHost::~TIdeHost() {
    FIde.reset();
    Win::ProcessMessages();
}

void TIdeHost::Idle() {
    Win::ProcessMessages();
}

// Stores nothing until the evaluation has succeeded: when it throws, the old text and count stay
// and the expression is not marked fresh.
void TIdeHost::Compute(const std::u16string& Expression) {
    auto* Session = FIde->Session();
    std::u16string Display;
    std::pair<int, bool> Children{0, false};
    if (Session == nullptr) {
        Display = FIde->Evaluate(Expression);
    } else if (Debugger::SplitDisplayModifier(Expression).Expression.size() == Expression.size()) {
        // One question to gdb gives the display and the parts.
        auto V = Session->Inspect(Utf8(Expression), Utf8(Expression));
        Display = V.Display;
        Children = {V.ChildCount, V.Indexed};
    } else {
        // A display modifier was split off, so only the text is asked for and the value counts as
        // having no parts.
        Display = Session->Evaluate(Expression);
    }
    FIde->WatchTexts().SetText(Expression, Display);
    FChildCounts[Expression] = Children;
    FFresh.insert(Expression);
}

// After the first failure no further watch is evaluated. If the second of three fails, the first
// keeps its new value, the other two show the no-process text, and the exception leaves only after
// the repaint. Failed watches are not marked fresh, so a later Watch tries them again.
void TIdeHost::RefreshWatches() {
    FFresh.clear();
    std::exception_ptr Error;
    auto* W = FIde->WatchWindow();
    for (const auto& Expression : W->Watches()) {
        // Texts are kept by expression, so one evaluation serves every row that repeats it.
        if (FFresh.count(Expression) != 0)
            continue;
        try {
            if (Error)
                FIde->WatchTexts().SetText(Expression, std::u16string(Debugger::NoProcessDisplay));
            else
                Compute(Expression);
        } catch (const std::exception&) {
            Error = std::current_exception();
            FIde->WatchTexts().SetText(Expression, std::u16string(Debugger::NoProcessDisplay));
            FChildCounts[Expression] = {0, false};
        }
    }
    W->WatchTree()->Invalidate();
    Idle();
    if (Error)
        std::rethrow_exception(Error);
}

// The value is computed before the row is added, so the first paint finds its text, and a failing
// expression adds no row.
VirtualTrees::PVirtualNode TIdeHost::Row(std::u16string_view Expression) {
    auto* W = FIde->WatchWindow();
    auto* Node = W->FindWatch(Expression);
    if (Node == nullptr) {
        std::u16string E(Expression);
        Compute(E);
        Node = W->AddWatch(E);
        Idle();
    }
    return Node;
}

TWatchValue TIdeHost::Watch(std::u16string_view Expression) {
    auto* Node = Row(Expression);
    auto* Tree = FIde->WatchWindow()->WatchTree();
    // A row just added by Row is fresh already; this is for an older row after ForgetWatches or a
    // failed refresh.
    if (FFresh.count(Expression) == 0) {
        Compute(std::u16string(Expression));
        Tree->InvalidateNode(Node);
        Idle();
    }
    TWatchValue V;
    // Cell 1 holds the value as painted. A row without painted cells, or with fewer than two,
    // falls back to the stored text.
    const auto* Cells = Tree->PaintedCellsOf(Node);
    V.Text =
        Cells != nullptr && Cells->size() > 1 ? (*Cells)[1] : FIde->WatchTexts().TextOf(Expression);
    auto It = FChildCounts.find(Expression);
    if (It != FChildCounts.end())
        std::tie(V.ChildCount, V.Indexed) = It->second;
    return V;
}

// Pending messages are handled before the clock moves, because Idle leaves the clock standing and
// the timer's rewrite needs it to advance.
std::u16string TIdeHost::EvaluateInDialog(std::u16string_view Expression) {
    auto& Dialog = FIde->ShowEvalDialog();
    Idle();
    Dialog.Expression()->SetText(std::u16string(Expression));
    Dialog.EvalAction()->Execute();
    Idle();
    // ,U and ,T are rewritten by the plug-in's timer; every other result stays.
    Win::AdvanceClock(DialogTimerMs);
    return Dialog.ResultLine()->GetText();
}

void TIdeHost::OpenMenuOver(VirtualTrees::PVirtualNode Node) {
    auto& W = *FIde->WatchWindow();
    auto* Menu = W.PopupMenu();
    if (Menu == nullptr)
        throw std::invalid_argument("the watch list has no context menu");
    // A right click focuses the row under the mouse before the menu opens over it; the
    // plug-in sets its check marks as the focus comes to a row, so a row that has it
    // already gets it anew, as after a click elsewhere.
    auto* Tree = W.WatchTree();
    if (Tree->FocusedNode() == Node)
        Tree->SetFocusedNode(nullptr);
    Tree->SetFocusedNode(Node);
    // The focus change has to be processed before the popup, or the check marks could still be
    // those of the row focused before.
    Idle();
    // The point is the same for every row; Node takes part through the focus set above.
    auto P = W.WatchTree()->ClientToScreen({10, 10});
    Menu->Popup(P.X, P.Y);
}

// Asking for the menu of an expression not yet watched evaluates it and adds its row. The items
// are read after the popup, so they carry the state the menu opened with.
std::vector<TMenuEntry> TIdeHost::WatchMenu(std::u16string_view Expression) {
    OpenMenuOver(Row(Expression));
    std::vector<TMenuEntry> R;
    auto* Items = FIde->WatchWindow()->PopupMenu()->Items();
    for (int I = 0; I < Items->Count(); ++I)
        R.push_back(
            {Items->Items(I)->Caption(), Items->Items(I)->Checked(), Items->Items(I)->Enabled()});
    return R;
}

void TIdeHost::WatchCommand(std::u16string_view Expression, std::u16string_view Caption) {
    OpenMenuOver(Row(Expression));
    auto* Items = FIde->WatchWindow()->PopupMenu()->Items();
    auto* Item = IdeLookup::FindItem(Items, Caption);
    // The error lists the captions there are, as in (it has "A", "B"), so that the caller can see
    // what could be picked.
    if (Item == nullptr) {
        std::string Have;
        for (const auto& C : IdeLookup::Captions(Items))
            Have += (Have.empty() ? "\"" : ", \"") + Utf8(C) + "\"";
        throw std::invalid_argument("the watch list's context menu has no item \"" + Utf8(Caption) +
                                    "\" (it has " + Have + ")");
    }
    Item->Click();
    Idle();
}

// Closed forms come first, then new and changed ones. A form without a memo is compared with an
// empty text.
std::vector<TWindowChange> TIdeHost::WindowChanges() {
    std::vector<TShown> Now;
    for (auto* Form : IdeLookup::ForeignForms(FIde.get())) {
        auto* Memo = IdeLookup::MemoOf(Form);
        Now.push_back({Form, Form->Caption(), Memo != nullptr ? Memo->GetText() : std::u16string(),
                       Form->Visible()});
    }
    std::vector<TWindowChange> R;
    for (const auto& Old : FWindows) {
        bool Alive = false;
        for (const auto& N : Now)
            Alive = Alive || N.Form == Old.Form;
        // A form that was already hidden when it went away is not reported.
        if (!Alive && Old.Visible)
            R.push_back({Old.Caption, Old.Text, false});
    }
    for (const auto& N : Now) {
        const TShown* Before = nullptr;
        for (const auto& Old : FWindows)
            if (Old.Form == N.Form)
                Before = &Old;
        // A form first seen hidden gives no change but enters the snapshot, so showing it later
        // counts as one. A known form that gets hidden is reported with Visible false.
        if (Before == nullptr || Before->Caption != N.Caption || Before->Text != N.Text ||
            Before->Visible != N.Visible)
            if (Before != nullptr || N.Visible)
                R.push_back({N.Caption, N.Text, N.Visible});
    }
    FWindows = std::move(Now);
    return R;
}

} // namespace Dap
