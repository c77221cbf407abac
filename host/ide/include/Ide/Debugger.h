#pragma once
// The emulated debugger: named values with the texts it displays for them.

#include <Ide/DebugSession.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TDebugger {
public:
    // The value of Expression is now displayed as Display (in the debugger's
    // notation, e.g. 'first'#$D#$A'second' or 39448.75).
    void SetValue(const std::u16string& Expression, const std::u16string& Display);
    // Evaluates an expression: a trailing display-modifier group (a comma followed
    // by letters and digits) is dropped, the rest looked up. An unknown name gives
    // the IDE's error text.
    std::u16string Evaluate(std::u16string_view Expression) const;
    // Evaluates now, as the Evaluate/Modify dialog does: through the debugging session
    // when there is one, from the displays above otherwise.
    std::u16string EvaluateNow(std::u16string_view Expression) const;

    // The session that evaluates (owned here), or null for the scripted values alone.
    TDebugSession* Session() const { return FSession.get(); }
    void SetSession(std::unique_ptr<TDebugSession> Session);

private:
    std::map<std::u16string, std::u16string, std::less<>> FValues;
    std::unique_ptr<TDebugSession> FSession;
};

// Expression without its trailing ",LETTERS" group.
std::u16string_view StripDisplayModifier(std::u16string_view Expression);

} // namespace Ide

#pragma GCC visibility pop
