#pragma once
// The emulated IDE behind the adapter, used as a person uses it: the watch list's rows
// with the plug-in's get-text hook and visualizers, its context menu, the
// Evaluate/Modify dialog with the plug-in's timer, and the plug-in's multiline windows.
// What an editor shows is what these windows show.

#include <Ide/EmulatedIde.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Dap {

struct TMenuEntry {
    std::u16string Caption;
    bool Checked = false;
    bool Enabled = true;
};

// A multiline window opened, changed or closed (then not Visible).
struct TWindowChange {
    std::u16string Caption;
    std::u16string Text;
    bool Visible = false;
};

struct TWatchValue {
    std::u16string Text;  // as the watch list paints it
    int ChildCount = 0;   // the value's parts, 0 for none
    bool Indexed = false; // they are an array's elements
};

// The deliverable that each IDE version loads: "Lumivex110" for 2007.
std::string PackageOf(Ide::TIdeVersion Version);

class TIdeHost {
public:
    // The IDE starts, its watch list shown, the version's module loaded from
    // PackageDir and a project's desktop open, so that the plug-in has joined the
    // watch list. Raises what loading the package raises.
    TIdeHost(Ide::TIdeVersion Version, const std::filesystem::path& PackageDir);
    ~TIdeHost();
    TIdeHost(const TIdeHost&) = delete;
    TIdeHost& operator=(const TIdeHost&) = delete;

    Ide::TEmulatedIde& Ide() { return *FIde; }

    // Every watch evaluated again (after a stop, or in another frame); the list repaints.
    // What ended the session is raised after the watches show it.
    void RefreshWatches();
    // The watch values computed so far no longer hold (another frame is selected).
    void ForgetWatches() { FFresh.clear(); }
    // Expression's row of the watch list, added when there is none, as it paints.
    TWatchValue Watch(std::u16string_view Expression);
    // The Evaluate/Modify dialog's result for Expression, after the IDE's clock has run
    // past the plug-in's timer.
    std::u16string EvaluateInDialog(std::u16string_view Expression);
    // The watch list's context menu as it opens over Expression's row.
    std::vector<TMenuEntry> WatchMenu(std::u16string_view Expression);
    // The user picks that item of the menu over Expression's row. Raises
    // std::invalid_argument when the menu has no such item.
    void WatchCommand(std::u16string_view Expression, std::u16string_view Caption);
    // The multiline windows that opened, changed or closed since the last call.
    std::vector<TWindowChange> WindowChanges();
    // The message loop runs until idle, the clock standing still.
    void Idle();

private:
    VirtualTrees::PVirtualNode Row(std::u16string_view Expression);
    void Compute(const std::u16string& Expression);
    void OpenMenuOver(VirtualTrees::PVirtualNode Node);

    std::unique_ptr<Ide::TEmulatedIde> FIde;
    std::map<std::u16string, std::pair<int, bool>, std::less<>> FChildCounts; // count, indexed
    std::set<std::u16string, std::less<>> FFresh; // computed since the last stop
    struct TShown {
        const void* Form; // compared only, never used: the screen owns the form
        std::u16string Caption;
        std::u16string Text;
        bool Visible;
    };
    std::vector<TShown> FWindows;
};

} // namespace Dap
