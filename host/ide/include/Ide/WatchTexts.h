#pragma once
// The texts that the IDE's debugger gives the watch list: each watched expression with
// its display, set by a script or, at every stop, by the debugging session.

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TWatchTexts {
public:
    // Expression is now displayed as Display (in the debugger's notation, e.g.
    // 'first'#$D#$A'second' or 39448.75).
    void SetText(const std::u16string& Expression, const std::u16string& Display);
    // The display of an expression: its own text when one was set for it (a session's
    // watch, modifier and all); otherwise a trailing display-modifier group (a comma
    // followed by letters and digits) is dropped and the rest looked up. An unknown name
    // gives the IDE's error text.
    std::u16string TextOf(std::u16string_view Expression) const;

private:
    std::map<std::u16string, std::u16string, std::less<>> FTexts;
};

// How a window asks the debugger for an expression's value now.
using TEvaluator = std::function<std::u16string(std::u16string_view Expression)>;

} // namespace Ide

#pragma GCC visibility pop
