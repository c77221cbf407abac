#pragma once
// The texts that the IDE's debugger gives the watch list: each watched expression with
// its display, set by a script or by the debugging session. A session evaluates what is
// seen: each text belongs to the stop it was evaluated at, and one of an earlier stop is
// evaluated again when it is asked for.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TWatchTexts {
public:
    // Sets the text of each expression, at the stop that is current: as evaluating them
    // one after the other would, together.
    using TStopEvaluator = std::function<void(std::span<const std::u16string> Expressions)>;

    // Expression is now displayed as Display (in the debugger's notation, e.g.
    // 'first'#$D#$A'second' or 39448.75), at the stop that is current.
    void SetText(const std::u16string& Expression, const std::u16string& Display);
    // The display of an expression: its own text when one was set for it (a session's
    // watch, modifier and all); otherwise a trailing display-modifier group (a comma
    // followed by letters and digits) is dropped and the rest looked up. An unknown name
    // gives the IDE's error text. Whatever stop the text belongs to.
    std::u16string TextOf(std::u16string_view Expression) const;

    // A debugging session's stops: with an evaluator, every text set so far belongs to
    // an earlier stop after NewStop, until it is set again; without one (no session)
    // every text is current.
    void SetEvaluator(TStopEvaluator Evaluator) { FEvaluator = std::move(Evaluator); }
    void NewStop() { ++FStop; }
    bool Stale(std::u16string_view Expression) const {
        return FEvaluator && StaleAtStop(Expression);
    }
    // Those of Expressions whose text is stale, evaluated now, together.
    void Evaluate(std::span<const std::u16string> Expressions);

private:
    bool StaleAtStop(std::u16string_view Expression) const;

    struct TText {
        std::u16string Display;
        std::uint64_t Stop = 0;
    };
    std::map<std::u16string, TText, std::less<>> FTexts;
    std::uint64_t FStop = 0;
    TStopEvaluator FEvaluator;
};

// How a window asks the debugger for an expression's value now.
using TEvaluator = std::function<std::u16string(std::u16string_view Expression)>;

} // namespace Ide

#pragma GCC visibility pop
