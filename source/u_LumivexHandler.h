#pragma once
// Value visualizers: the conversions of the debugger's display texts, and the
// visualizer objects that apply them to watch rows.

#include "w_LumivexMultilineString.h"

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Vcl/Menus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumivex {

// --- Debugger string conversions ---------------------------------------------------
// Both take and give UTF-16, the text that the host's controls hold, so no character
// is lost on the way. Both are pure apart from reading the current format settings,
// and neither raises.

// Turns the debugger's display of a string into plain multiline text: each "#$D#$A"
// (exactly so written) becomes a line break, the text is split into lines at CR LF,
// CR or LF (a NUL ends it), each line that begins and ends with a single quote loses
// those two quotes, and every line is followed by CR LF. Nothing else of the
// notation is interpreted: doubled quotes and other character codes stay as written.
std::u16string UnquoteDebuggerString(std::u16string_view Text);

// Turns a number display into a date and time under the current format settings
// (Rtl::DateTimeToStr). A text that is no number by Rtl::TryStrToFloat, or a number
// outside the calendar, comes back unchanged.
std::u16string DebuggerStringToDateTime(std::u16string_view Text);

} // namespace Lumivex

namespace Lumivex {

// --- Visualizers ----------------------------------------------------------------------
// A visualizer changes how one watch row presents its value. The watch window handler
// keeps them in a TVisualizerHandlerList, calls ConvertValue each time the tree asks
// for a row's value text and CheckMenuIfActive when the focus comes to the row.

class TVisualizerHandler : public Rtl::TObject {
public:
    TVisualizerHandler(void* ANode, Vcl::TMenuItem* AMenuItem)
        : FNode(ANode), FMenuItem(AMenuItem) {}

    // Value is the row's value text, which the tree shows after the call. Does nothing.
    virtual void ConvertValue(std::u16string& Value);
    // Sets the check mark of the command that made this visualizer.
    virtual void CheckMenuIfActive();

    void* Node() const { return FNode; }
    Vcl::TMenuItem* MenuItem() const { return FMenuItem; }

protected:
    void* FNode; // the watch row: a key compared by identity, never read through
    // Owned by the watch window handler, or freed with a parent item of the IDE's,
    // either maybe before us: it clears itself then. Null: there is no mark to set.
    Rtl::TComponentRef<Vcl::TMenuItem> FMenuItem;
};

// Shows a number display as a date and time in the tree; other texts pass unchanged.
class TGetAsDateTimeHandler : public TVisualizerHandler {
public:
    using TVisualizerHandler::TVisualizerHandler;
    void ConvertValue(std::u16string& Value) override;
};

// Shows the row's string value, unquoted and split into lines, in its own window; the
// tree keeps the debugger's display. The window opens at construction and is hidden,
// not destroyed, when the user closes it.
class TShowMultlineHandler : public TVisualizerHandler {
public:
    // AExpression, the watch's expression text, captions the window.
    TShowMultlineHandler(void* ANode, Vcl::TMenuItem* AMenuItem, std::u16string_view AExpression);
    ~TShowMultlineHandler() override;

    // Writes the unquoted value into the window's memo, shown or hidden; Value stays.
    void ConvertValue(std::u16string& Value) override;
    // The check mark follows whether the window is shown.
    void CheckMenuIfActive() override;

    Tf_LumivexMultilineString* Form() const { return FForm.get(); }

private:
    std::unique_ptr<Tf_LumivexMultilineString> FForm; // ours: it is made with no owner
};

// Watch row -> index of its first visualizer, by open addressing on the node's
// address. The tree looks up the row of every value cell it draws, so a look-up
// must cost next to nothing while no row has a visualizer and must not grow with
// their number.
class TVisualizerIndex {
public:
    // The entry of Node, or -1.
    int Find(const void* Node) const {
        if (FCount == 0)
            return -1;
        // A row without a visualizer mostly meets a free slot at once, so after the
        // test for the row itself there is rarely another branch to mispredict.
        for (std::size_t I = Home(Node);; I = (I + 1) & FMask) {
            const TSlot& Slot = FSlots[I];
            if (Slot.Node == Node && Slot.Entry != 0)
                return static_cast<int>(Slot.Entry - 1);
            if (Slot.Entry == 0)
                return -1;
        }
    }
    // Keeps the entry that Node already has: the first one added is the one found.
    void Insert(const void* Node, int Index);
    void Clear();

private:
    // A slot is free while Entry is 0; else Entry - 1 is the index. Null is a key
    // like any other.
    struct TSlot {
        const void* Node = nullptr;
        std::uint32_t Entry = 0;
    };
    // Fibonacci hashing: nodes are heap blocks a fixed distance apart, which the
    // multiplication spreads over the top bits.
    std::size_t Home(const void* Node) const {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Node)) *
             0x9E3779B97F4A7C15u) >>
            FShift);
    }
    // Into a free slot, of which there is one.
    void Place(const void* Node, int Index);
    // Doubles the table (at first, makes it) and places its nodes again.
    void Grow();

    std::size_t FCount = 0; // distinct nodes
    // A power of two of slots, at least 64, at most a quarter of them in use.
    std::vector<TSlot> FSlots;
    std::size_t FMask = 0;
    int FShift = 64;
};

// The visualizers of the watch rows, owned, in the order they were added. A node
// may have more than one entry; look-ups find the one added first. Its user deletes
// a row's visualizer before adding another for that row.
class TVisualizerHandlerList : public Rtl::TObject {
public:
    TVisualizerHandlerList() = default;
    // Destroys every visualizer still listed, closing their windows.
    ~TVisualizerHandlerList() override;

    // Takes ownership and returns the new entry's index. Raises EListError for null.
    int Add(std::unique_ptr<TVisualizerHandler> AHandler);
    int Count() const { return static_cast<int>(FList.size()); }
    // Raise EListError for an index out of range.
    TVisualizerHandler* Items(int Index) const;
    void Delete(int Index);
    // Deletes the node's visualizer: false, and nothing changes, when it has none.
    bool Delete(void* ANode);
    // AIndex or AHandler is only meaningful when the result is true; the visualizer
    // stays the list's. Inline: the watch tree's get-text hook calls it for every
    // value cell.
    bool TryGetHandler(void* ANode, int& AIndex) const {
        const int Index = FIndex.Find(ANode);
        if (Index < 0)
            return false;
        AIndex = Index;
        return true;
    }
    bool TryGetHandler(void* ANode, TVisualizerHandler*& AHandler) const {
        const int Index = FIndex.Find(ANode);
        if (Index < 0)
            return false;
        AHandler = FList[static_cast<std::size_t>(Index)].get();
        return true;
    }

private:
    void RebuildIndex();
    void CheckIndex(int Index) const;

    std::vector<std::unique_ptr<TVisualizerHandler>> FList;
    TVisualizerIndex FIndex;
};

} // namespace Lumivex
