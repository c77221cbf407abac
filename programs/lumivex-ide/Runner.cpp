#include "Runner.h"
#include "IdeLookup.h"
#include "Render.h"

#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <ostream>

namespace Scenario {

namespace {

using K = TCommandKind;

std::string Listed(const std::vector<std::u16string>& Items) {
    return std::string("\"").append(JoinList(Items)).append("\"");
}

} // namespace

TRunner::TRunner(TRunOptions Options, std::ostream& Out, std::ostream& Err)
    : FOptions(std::move(Options)), FOut(Out), FErr(Err) {}

void TRunner::Fail(const std::string& What) const {
    throw ECheckFailed(FScript->FileName + ":" + std::to_string(FCommand->Line) + ": " + What);
}

void TRunner::Expect(bool Held, const std::string& Expected, const std::string& Got) const {
    if (!Held)
        Fail("expected " + Expected + ", got " + Got);
}

void TRunner::ProcessMessages(int Line) {
    try {
        Win::ProcessMessages();
    } catch (const std::exception& E) {
        FErr << FScript->FileName << ":" << Line << ": an event handler raised: " << E.what()
             << "\n";
        ++FErrorCount;
    }
}

void TRunner::StartIde(Ide::TIdeVersion Version) {
    // The previous IDE unloads its package and closes its windows first.
    FIde.reset();
    Win::ProcessMessages();
    FWatches.clear();
    FIde = std::make_unique<Ide::TEmulatedIde>(Version);
    // The watch list is a docked window of the IDE: shown from the start.
    FIde->WatchWindow()->Show();
}

Ide::TEmulatedIde& TRunner::CurrentIde() {
    if (!FIde)
        StartIde(Ide::TIdeVersion::d2007);
    return *FIde;
}

Ide::TWatchWindow& TRunner::Watches() {
    if (auto* W = CurrentIde().WatchWindow())
        return *W;
    Fail("the watch list window is closed (open it with 'open watches')");
}

Ide::TEvalDialog& TRunner::Dialog() {
    if (auto* D = CurrentIde().EvalDialog())
        return *D;
    Fail("there is no Evaluate/Modify dialog (open it with 'eval')");
}

Vcl::TCustomForm& TRunner::IdeForm(std::u16string_view Which) {
    if (Which == u"watches")
        return Watches();
    return Dialog();
}

void TRunner::Run(const TScript& Script) {
    FScript = &Script;
    FIde.reset();
    FWatches.clear();
    Rtl::SetFormatSettings(Rtl::TFormatSettings());
    for (const auto& C : Script.Commands) {
        FCommand = &C;
        if (FOptions.Echo) {
            if (C.Kind == K::Comment)
                FOut << C.Source << "\n";
            else if (C.Kind == K::Blank)
                FOut << "\n";
            else
                FOut << "  > " << C.Source << "\n";
        }
        if (C.Kind == K::Comment || C.Kind == K::Blank)
            continue;
        bool IsExpect = C.Kind >= K::ExpectLoaded;
        try {
            Execute(C);
        } catch (const ECheckFailed& E) {
            if (IsExpect)
                throw;
            // The user cannot do what is not there; the IDE goes on, and so does the run.
            FErr << E.what() << "\n";
            ++FErrorCount;
        } catch (const std::exception& E) {
            std::string What = "'" + C.Source + "' raised: " + E.what();
            if (IsExpect)
                Fail(What);
            // The IDE shows an error raised in an event handler and goes on.
            FErr << Script.FileName << ":" << C.Line << ": " << What << "\n";
            ++FErrorCount;
        }
        // Between a user's actions the loop runs until idle; the clock stands still.
        ProcessMessages(C.Line);
    }
    FIde.reset();
    ProcessMessages(0);
    FCommand = nullptr;
}

void TRunner::Execute(const TCommand& C) {
    switch (C.Kind) {
    case K::Comment:
    case K::Blank:
        return;
    case K::Ide:
        StartIde(C.Text == u"2005"   ? Ide::TIdeVersion::d2005
                 : C.Text == u"2006" ? Ide::TIdeVersion::d2006
                                     : Ide::TIdeVersion::d2007);
        return;
    case K::Locale: {
        Rtl::TFormatSettings Settings;
        Rtl::TryGetLocaleFormatSettings(C.Text, Settings); // checked when read
        Rtl::SetFormatSettings(Settings);
        return;
    }
    case K::Load: {
        std::string Name = Rtl::Utf16ToUtf8(C.Text);
        std::filesystem::path Path = Name;
        if (Name.find('/') == std::string::npos)
            Path = FOptions.PackageDir / (Name.ends_with(".so") ? Name : Name + ".so");
        try {
            CurrentIde().LoadPackage(Path.string());
        } catch (const std::exception& E) {
            // The IDE reports a refused package and goes on; so does the script.
            FErr << FScript->FileName << ":" << C.Line << ": load " << Name
                 << " failed: " << E.what() << "\n";
            ++FErrorCount;
        }
        return;
    }
    case K::Unload:
        CurrentIde().UnloadPackage();
        return;
    case K::Desktop:
        if (C.Text == u"project")
            CurrentIde().LoadProjectDesktop();
        else
            CurrentIde().LoadDefaultDesktop();
        return;
    case K::Wait:
        CurrentIde();
        Win::AdvanceClock(static_cast<std::uint64_t>(C.Number));
        return;
    case K::Watch:
        CurrentIde().Debugger().SetValue(C.Expr, C.Text);
        FWatches.push_back(C.Expr);
        if (auto* W = FIde->WatchWindow())
            W->AddWatch(C.Expr);
        return;
    case K::Value:
        CurrentIde().Debugger().SetValue(C.Expr, C.Text);
        if (auto* W = FIde->WatchWindow())
            W->WatchTree()->Invalidate();
        return;
    case K::Focus: {
        auto& W = Watches();
        VirtualTrees::PVirtualNode Node = nullptr;
        if (!C.None && (Node = W.FindWatch(C.Expr)) == nullptr)
            Fail("there is no watch " + Quote(C.Expr));
        W.WatchTree()->SetFocusedNode(Node);
        return;
    }
    case K::Paint:
        Watches().WatchTree()->Paint();
        return;
    case K::Menu: {
        auto& W = Watches();
        auto* Menu = W.PopupMenu();
        auto* Item = Menu != nullptr ? FindItem(Menu->Items(), C.Text) : nullptr;
        if (Item == nullptr)
            Fail("the watch list context menu has no item " + Quote(C.Text) + " (it has " +
                 Listed(Captions(Menu != nullptr ? Menu->Items() : nullptr)) + ")");
        // A right click opens the menu over the tree; the choice arrives as the click.
        auto P = W.WatchTree()->ClientToScreen({10, 10});
        Menu->Popup(P.X, P.Y);
        Item->Click();
        return;
    }
    case K::CloseWatches:
        CurrentIde().CloseWatchWindow();
        return;
    case K::OpenWatches: {
        auto& W = CurrentIde().OpenWatchWindow();
        // The IDE lists the watches of the window it had; those added while no window
        // was open come after them.
        for (std::size_t I = W.Watches().size(); I < FWatches.size(); ++I)
            W.AddWatch(FWatches[I]);
        return;
    }
    case K::CloseWindow: {
        auto* Form = FindForeignForm(&CurrentIde(), C.Expr);
        if (Form == nullptr)
            Fail("there is no window captioned " + Quote(C.Expr));
        Form->Close();
        return;
    }
    case K::Activate:
        IdeForm(C.Text).SetFocus();
        return;
    case K::Eval:
        CurrentIde().ShowEvalDialog();
        return;
    case K::Expression:
        Dialog().Expression()->SetText(C.Text);
        return;
    case K::Modifier: {
        auto& D = Dialog();
        auto* Button = ModifiersButton(FIde.get());
        if (Button == nullptr)
            Fail("the Evaluate/Modify dialog has no \"Modifiers\" drop-down button (its tool "
                 "bar has " +
                 Listed(Captions(D.ToolBar())) + ")");
        auto* Item = FindItem(Button->DropdownMenu()->Items(), C.Text);
        if (Item == nullptr)
            Fail("the \"Modifiers\" menu has no item " + Quote(C.Text) + " (it has " +
                 Listed(Captions(Button->DropdownMenu()->Items())) + ")");
        Button->ClickDropdownArrow();
        Item->Click();
        return;
    }
    case K::Evaluate:
        Dialog().EvalAction()->Execute();
        return;
    case K::CloseEval:
        CurrentIde().CloseEvalDialog();
        return;
    case K::Show: {
        auto& Ide = CurrentIde();
        if (C.Text == u"watches")
            FOut << RenderWatches(Ide);
        else if (C.Text == u"menu")
            FOut << RenderMenus(Ide);
        else if (C.Text == u"eval")
            FOut << RenderEval(Ide);
        else
            FOut << RenderWindows(Ide);
        FOut.flush();
        return;
    }
    case K::ExpectLoaded: {
        const auto* Package = CurrentIde().Package();
        std::string Got = Package != nullptr ? "loaded (" + Package->Path() + ")" : "not loaded";
        Expect((Package != nullptr) != C.Negated, C.Negated ? "not loaded" : "loaded", Got);
        return;
    }
    case K::ExpectCell: {
        auto& W = Watches();
        auto* Tree = W.WatchTree();
        std::string Expected = "cell " + Escape(C.Expr) + " = " + Quote(C.Text);
        auto* Node = W.FindWatch(C.Expr);
        if (Node == nullptr)
            Fail("expected " + Expected + ", got no such watch");
        auto Row = static_cast<std::size_t>(Tree->IndexOfNode(Node));
        const auto& Painted = Tree->PaintedCells();
        if (Row >= Painted.size() || Painted[Row].size() < 2)
            Fail("expected " + Expected + ", got a row not painted yet");
        Expect(Painted[Row][1] == C.Text, Expected, Quote(Painted[Row][1]));
        return;
    }
    case K::ExpectMenu: {
        auto* Menu = Watches().PopupMenu();
        auto Got = Captions(Menu != nullptr ? Menu->Items() : nullptr);
        Expect(Got == C.List, "menu " + Listed(C.List), Listed(Got));
        return;
    }
    case K::ExpectChecked: {
        auto* Menu = Watches().PopupMenu();
        auto* Item = Menu != nullptr ? FindItem(Menu->Items(), C.Text) : nullptr;
        std::string Expected = (C.Negated ? "unchecked " : "checked ") + Quote(C.Text);
        if (Item == nullptr)
            Fail("expected " + Expected + ", got no such item (the menu has " +
                 Listed(Captions(Menu != nullptr ? Menu->Items() : nullptr)) + ")");
        Expect(Item->Checked() != C.Negated, Expected, Item->Checked() ? "checked" : "unchecked");
        return;
    }
    case K::ExpectWindowText: {
        std::string Expected = "window " + Escape(C.Expr) + " = " + Quote(C.Text);
        auto* Form = FindForeignForm(&CurrentIde(), C.Expr);
        if (Form == nullptr)
            Fail("expected " + Expected + ", got no such window");
        auto* Memo = MemoOf(Form);
        if (Memo == nullptr)
            Fail("expected " + Expected + ", got a window without a memo");
        Expect(Memo->GetText() == C.Text, Expected, Quote(Memo->GetText()));
        return;
    }
    case K::ExpectWindowState: {
        auto* Form = FindForeignForm(&CurrentIde(), C.Expr);
        std::u16string Got = Form == nullptr ? u"absent" : Form->Visible() ? u"visible" : u"hidden";
        Expect(Got == C.Text, "window " + Escape(C.Expr) + " " + Escape(C.Text), Escape(Got));
        return;
    }
    case K::ExpectWindows: {
        auto N = static_cast<long long>(ForeignForms(&CurrentIde()).size());
        Expect(N == C.Number, std::to_string(C.Number) + " windows", std::to_string(N));
        return;
    }
    case K::ExpectExpression:
    case K::ExpectResult: {
        bool IsResult = C.Kind == K::ExpectResult;
        std::string Expected = (IsResult ? "result = " : "expression = ") + Quote(C.Text);
        auto* D = CurrentIde().EvalDialog();
        if (D == nullptr)
            Fail("expected " + Expected + ", got no Evaluate/Modify dialog");
        std::u16string Got = IsResult ? D->ResultLine()->GetText() : D->Expression()->GetText();
        Expect(Got == C.Text, Expected, Quote(Got));
        return;
    }
    case K::ExpectToolbar:
    case K::ExpectModifiers: {
        auto* D = CurrentIde().EvalDialog();
        std::vector<std::u16string> Got;
        if (C.Kind == K::ExpectToolbar) {
            Got = Captions(D != nullptr ? D->ToolBar() : nullptr);
        } else if (auto* Menu = ModifiersMenu(FIde.get())) {
            Got = Captions(Menu->Items());
        }
        Expect(Got == C.List,
               (C.Kind == K::ExpectToolbar ? "toolbar " : "modifiers ") + Listed(C.List),
               Listed(Got));
        return;
    }
    }
}

} // namespace Scenario
