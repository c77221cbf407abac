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

std::u16string TEmulatedIde::Evaluate(std::u16string_view Expression) const {
    return FSession ? FSession->Evaluate(Expression, Debugger::TEvaluationPurpose::EvaluateModify)
                    : FWatchTexts.TextOf(Expression);
}

Debugger::TDebugSession& TEmulatedIde::StartDebugging(const Debugger::TDebugOptions& Options,
                                                      const std::string& Program,
                                                      const std::vector<std::string>& Arguments) {
    StopDebugging();
    // The old session ends (its processes with it) before the new one takes its place.
    FSession = std::make_unique<Debugger::TDebugSession>(Options, Program, Arguments);
    RefreshWatches();
    return *FSession;
}

void TEmulatedIde::StopDebugging() {
    if (FSession == nullptr)
        return;
    FSession->Close();
    RefreshWatches();
    FSession.reset();
}

void TEmulatedIde::RefreshWatches() {
    Debugger::TDebugSession* Session = FSession.get();
    if (Session == nullptr)
        return;
    std::vector<std::u16string> Watches;
    for (const auto& Watch : FWatches.Items())
        Watches.push_back(Watch.Expression);
    // Evaluated together: from the first that raised on, the process is not accessible.
    auto Evaluated = Session->EvaluateAll(Watches);
    for (std::size_t I = 0; I < Watches.size(); ++I)
        FWatchTexts.SetText(Watches[I], I < Evaluated.Displays.size()
                                            ? std::move(Evaluated.Displays[I])
                                            : std::u16string(Debugger::NoProcessDisplay));
    std::exception_ptr Error = Evaluated.Error;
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
