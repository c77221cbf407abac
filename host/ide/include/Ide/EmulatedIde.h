#pragma once
// The emulated IDE: the host that a debugger plug-in expects. It offers the IDE
// services, loads and unloads package modules, and has the debugger's two windows:
// the watch list and the Evaluate/Modify dialog.

#include <Ide/EvalDialog.h>
#include <Ide/IdeServices.h>
#include <Ide/IdeVersions.h>
#include <Ide/WatchList.h>
#include <Ide/WatchTexts.h>
#include <Ide/WatchWindow.h>

#include <Debugger/DebugSession.h>

#include <Rtl/Classes.h>
#include <Rtl/Package.h>

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TEmulatedIde {
public:
    // Starts the IDE: its services become BorlandIDEServices and its watch list
    // window exists (not yet shown).
    explicit TEmulatedIde(TIdeVersion Version);
    // Unloads the package first, then closes the IDE's windows.
    ~TEmulatedIde();
    TEmulatedIde(const TEmulatedIde&) = delete;
    TEmulatedIde& operator=(const TEmulatedIde&) = delete;

    TIdeVersion Version() const { return FVersion; }
    TIdeServices& Services() { return *FServices.Get(); }
    // What the watch list shows for each expression.
    TWatchTexts& WatchTexts() { return FWatchTexts; }
    // Asks the debugger for an expression's value now, as the Evaluate/Modify dialog
    // does: the debugging session when there is one, the watch texts otherwise. One that
    // may change the program (an assignment, a call) has every watch evaluated first:
    // the watches show the stop, not what the dialog made of it.
    std::u16string Evaluate(std::u16string_view Expression);
    // The debugging session, or null.
    Debugger::TDebugSession* Session() const { return FSession.get(); }

    // Loads a package module and registers it. Raises EPackageError with a clear
    // message, leaving nothing registered and the module unmapped, when the module
    // cannot be loaded, is not design-only or requires a package this IDE does not
    // provide. An error of the registration itself fails the load as it is, after
    // the module's finalization has run and the module is unmapped.
    void LoadPackage(const std::string& Path);
    // Runs the package's finalization, then unmaps it; an error of the finalization
    // is raised after the unmapping. Nothing when none is loaded.
    void UnloadPackage();
    const Rtl::TPackageModule* Package() const { return FPackage.get(); }

    // The IDE tells every notifier that a desktop was loaded.
    void LoadProjectDesktop(const std::u16string& FileName = u"Project1.dsk");
    void LoadDefaultDesktop();

    // The session's watches, in the order they were added: the IDE's, whether or not
    // the watch list window is open. The window's rows follow them: a row deleted
    // there, by whoever, takes its watch with it.
    const TWatchList& Watches() const { return FWatches; }
    // A watch at the end of the list, with its row in the watch list window when it
    // is open.
    void AddWatch(const std::u16string& Expression);
    // The first watch of that expression goes, and its row; false when there is none.
    bool DeleteWatch(std::u16string_view Expression);

    // The watch list window, or null after CloseWatchWindow.
    TWatchWindow* WatchWindow() const { return FWatchWindow; }
    // Destroys the watch list window / creates and shows a new one (the one open
    // destroyed first) that lists the watches in order.
    void CloseWatchWindow();
    TWatchWindow& OpenWatchWindow();

    // Debugging a real program: the session becomes the IDE's, and it evaluates the
    // watches at every stop as they are seen. Raises what TDebugSession raises.
    Debugger::TDebugSession& StartDebugging(const Debugger::TDebugOptions& Options,
                                            const std::string& Program,
                                            const std::vector<std::string>& Arguments);
    // Ends the session's processes; the watches show that there is no process.
    void StopDebugging();
    // After a stop: every watch's text is of the stop before. The rows on screen are
    // evaluated now, together, and the watch list repaints; every other watch is
    // evaluated at this stop as it is seen (scrolled into view, the window opened),
    // before it is drawn. What ended the session (gdb lost) is raised after the watches
    // show it.
    void RefreshWatches();
    // Every watch whose text is of an earlier stop, evaluated now.
    void EvaluateAllWatches();

    // The Evaluate/Modify dialog, created on first demand; shown and activated.
    TEvalDialog& ShowEvalDialog();
    TEvalDialog* EvalDialog() const { return FEvalDialog; }
    void CloseEvalDialog();

private:
    // The session's evaluation of watches at the stop: from the first that raised on, and
    // without a session, the process is not accessible. The error is returned.
    std::exception_ptr EvaluateWatches(std::span<const std::u16string> Expressions);

    TIdeVersion FVersion;
    Rtl::TInterfacePtr<TIdeServices> FServices;
    Rtl::IInterface* FPreviousServices;
    TWatchTexts FWatchTexts;
    TWatchList FWatches;
    std::unique_ptr<Debugger::TDebugSession> FSession;
    // Owned by the application; each clears itself when its window dies by other hands.
    Rtl::TComponentRef<TWatchWindow> FWatchWindow;
    Rtl::TComponentRef<TEvalDialog> FEvalDialog;
    std::unique_ptr<Rtl::TPackageModule> FPackage;
};

} // namespace Ide

#pragma GCC visibility pop
