#pragma once
// Value visualizers: the conversions of the debugger's display texts, and the
// visualizer objects that apply them to watch rows.

#include "w_LumivexMultilineString.h"

#include <Rtl/Classes.h>
#include <Rtl/System.h>
#include <Vcl/Menus.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // stays the list's.
    bool TryGetHandler(void* ANode, int& AIndex) const;
    bool TryGetHandler(void* ANode, TVisualizerHandler*& AHandler) const;

private:
    void RebuildIndex();
    void CheckIndex(int Index) const;

    std::vector<std::unique_ptr<TVisualizerHandler>> FList;
    // Node -> index of its first entry in FList. Every value cell of the tree looks
    // its row up, so the look-up must not grow with the number of visualizers.
    std::unordered_map<void*, int> FIndex;
};

} // namespace Lumivex
