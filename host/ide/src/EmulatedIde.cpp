#include <Ide/EmulatedIde.h>

#include <Debugger/DisplayFormatter.h>

#include <Rtl/SysUtils.h>

#include <algorithm>

namespace Ide {

using ToolsApi::TOTAFileNotification;

TEmulatedIde::TEmulatedIde(TIdeVersion Version)
    : FVersion(Version), FServices(Rtl::Create<TIdeServices>(Version)),
      FPreviousServices(ToolsApi::BorlandIDEServices) {
    ToolsApi::BorlandIDEServices = static_cast<ToolsApi::IOTAServices*>(FServices.Get());
    FWatchWindow = new TWatchWindow(Vcl::Application, FWatches, FWatchTexts);
}

TEmulatedIde::~TEmulatedIde() {
    StopDebugging();
    try {
        UnloadPackage();
    } catch (const std::exception&) {
        // Shutting down: the IDE goes on closing its windows.
    }
    CloseEvalDialog();
    CloseWatchWindow();
    Win::ProcessMessages();
    ToolsApi::BorlandIDEServices = FPreviousServices;
}

void TEmulatedIde::LoadPackage(const std::string& Path) {
    if (FPackage)
        throw Rtl::EPackageError(u"A package is loaded already: " +
                                 Rtl::Utf8ToUtf16(FPackage->Path()));
    auto Module = std::make_unique<Rtl::TPackageModule>(Path);
    std::u16string Name = Rtl::Utf8ToUtf16(Path.substr(Path.find_last_of('/') + 1));
    if (!Module->DesignTimeLoadable())
        throw Rtl::EPackageError(u"Package " + Name +
                                 u" can't be installed: it is not a design-time package");
    auto Provided = ProvidedPackages(FVersion);
    for (const auto& Required : Module->Requires())
        if (std::find(Provided.begin(), Provided.end(), Required) == Provided.end())
            throw Rtl::EPackageError(u"Package " + Name + u" can't be installed: it requires " +
                                     Rtl::Utf8ToUtf16(Required) + u", which Delphi " +
                                     Rtl::AsciiToUtf16(VersionName(FVersion)) +
                                     u" does not provide");
    // The error may be of the module's own making: it is copied, and the original
    // is gone with the handler, before the module is finalized and unmapped.
    std::exception_ptr Error;
    try {
        Module->Initialize();
        Module->Register();
    } catch (...) {
        Error = Rtl::HostCopyOfCurrentError();
    }
    if (Error) {
        Module.reset();
        std::rethrow_exception(Error);
    }
    FPackage = std::move(Module);
}

void TEmulatedIde::UnloadPackage() {
    if (!FPackage)
        return;
    // The module is unmapped whatever its finalization does; its error goes on as a
    // copy that does not live in the module.
    std::exception_ptr Error;
    try {
        FPackage->Finalize();
    } catch (...) {
        Error = Rtl::HostCopyOfCurrentError();
    }
    FPackage.reset();
    if (Error)
        std::rethrow_exception(Error);
}

void TEmulatedIde::LoadProjectDesktop(const std::u16string& FileName) {
    FServices->NotifyFile(TOTAFileNotification::ofnProjectDesktopLoad, FileName);
}

void TEmulatedIde::LoadDefaultDesktop() {
    FServices->NotifyFile(TOTAFileNotification::ofnDefaultDesktopLoad, u"default.dst");
}

void TEmulatedIde::AddWatch(const std::u16string& Expression) {
    if (FWatchWindow != nullptr)
        FWatchWindow->AddWatch(Expression);
    else
        FWatches.Add(Expression);
}

bool TEmulatedIde::DeleteWatch(std::u16string_view Expression) {
    const auto* Watch = FWatches.Find(Expression);
    if (Watch == nullptr)
        return false;
    TWatchList::TWatchId Id = Watch->Id;
    // Its row, where there is one, takes the watch with it.
    if (FWatchWindow == nullptr || !FWatchWindow->DeleteRowOf(Id))
        FWatches.Delete(Id);
    return true;
}

void TEmulatedIde::CloseWatchWindow() {
    // The watches are the session's, not the window's: they stay in the list. Through
    // Free, as the platform destroys a form: BeforeDestruction runs first.
    if (auto* Window = FWatchWindow.Get())
        Window->Free();
}

TWatchWindow& TEmulatedIde::OpenWatchWindow() {
    if (FWatchWindow != nullptr)
        CloseWatchWindow();
    FWatchWindow = new TWatchWindow(Vcl::Application, FWatches, FWatchTexts);
    FWatchWindow->Show();
    return *FWatchWindow;
}

std::u16string TEmulatedIde::Evaluate(std::u16string_view Expression) {
    if (!FSession)
        return FWatchTexts.TextOf(Expression);
    if (FSession->MayChangeProgram(Expression))
        EvaluateAllWatches();
    return FSession->Evaluate(Expression, Debugger::TEvaluationPurpose::EvaluateModify);
}

Debugger::TDebugSession& TEmulatedIde::StartDebugging(const Debugger::TDebugOptions& Options,
                                                      const std::string& Program,
                                                      const std::vector<std::string>& Arguments) {
    StopDebugging();
    // The old session ends (its processes with it) before the new one takes its place.
    FSession = std::make_unique<Debugger::TDebugSession>(Options, Program, Arguments);
    FWatchTexts.SetEvaluator([this](std::span<const std::u16string> Expressions) {
        // Asked while the tree paints: what ended the session shows in the texts, and
        // the next command that needs gdb says so.
        EvaluateWatches(Expressions);
    });
    RefreshWatches();
    return *FSession;
}

void TEmulatedIde::StopDebugging() {
    if (FSession == nullptr)
        return;
    FSession->Close();
    // Evaluated now, no process is accessible to any watch.
    FWatchTexts.NewStop();
    EvaluateAllWatches();
    FWatchTexts.SetEvaluator({});
    if (FWatchWindow != nullptr && FWatchWindow->WatchTree() != nullptr)
        FWatchWindow->WatchTree()->Invalidate();
    FSession.reset();
}

std::exception_ptr TEmulatedIde::EvaluateWatches(std::span<const std::u16string> Expressions) {
    Debugger::TDebugSession::TEvaluations Evaluated;
    if (FSession != nullptr && !Expressions.empty()) {
        // Asked for while the tree paints, too: nothing may escape.
        try {
            Evaluated = FSession->EvaluateAll(Expressions);
        } catch (const std::exception&) {
            Evaluated.Error = std::current_exception();
        }
    }
    for (std::size_t I = 0; I < Expressions.size(); ++I)
        FWatchTexts.SetText(Expressions[I], I < Evaluated.Displays.size()
                                                ? std::move(Evaluated.Displays[I])
                                                : std::u16string(Debugger::NoProcessDisplay));
    return Evaluated.Error;
}

void TEmulatedIde::EvaluateAllWatches() {
    FWatchTexts.Evaluate(FWatches.Expressions());
}

void TEmulatedIde::RefreshWatches() {
    if (FSession == nullptr)
        return;
    FWatchTexts.NewStop();
    std::vector<std::u16string> Shown;
    if (FWatchWindow != nullptr)
        Shown = FWatchWindow->WatchesOnScreen();
    // The rows on screen together; the others as they are seen.
    std::exception_ptr Error = EvaluateWatches(Shown);
    // gdb is gone: evaluated now or later, every watch would show so.
    if (Error)
        for (const auto& W : FWatches.Items())
            if (FWatchTexts.Stale(W.Expression))
                FWatchTexts.SetText(W.Expression, std::u16string(Debugger::NoProcessDisplay));
    if (FWatchWindow != nullptr && FWatchWindow->WatchTree() != nullptr)
        FWatchWindow->WatchTree()->Invalidate();
    if (Error)
        std::rethrow_exception(Error);
}

TEvalDialog& TEmulatedIde::ShowEvalDialog() {
    if (FEvalDialog == nullptr)
        FEvalDialog = new TEvalDialog(Vcl::Application,
                                      [this](std::u16string_view E) { return Evaluate(E); });
    FEvalDialog->Show();
    return *FEvalDialog;
}

void TEmulatedIde::CloseEvalDialog() {
    if (auto* Dialog = FEvalDialog.Get())
        Dialog->Free();
}

} // namespace Ide
