/*
 * Answers expressions from a table of scripted displays, or through a debugging session once one
 * is set. Only the table lookup strips the display modifier; a session gets the expression whole.
 */
#include <Ide/Debugger.h>

namespace Ide {

std::u16string_view StripDisplayModifier(std::u16string_view Expression) {
    std::size_t I = Expression.size();
    auto AlNum = [](char16_t C) {
        return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
    };
    while (I > 0 && AlNum(Expression[I - 1]))
        --I;
    // "X,4" gives "X", and so does "X," with nothing after the comma; "f(a,b)" stays whole, since
    // the scan stops at the parenthesis. The result views the caller's text.
    if (I > 0 && Expression[I - 1] == u',')
        return Expression.substr(0, I - 1);
    return Expression;
}

void TDebugger::SetValue(const std::u16string& Expression, const std::u16string& Display) {
    FValues[Expression] = Display;
}

std::u16string TDebugger::Evaluate(std::u16string_view Expression) const {
    std::u16string_view Name = StripDisplayModifier(Expression);
    auto It = FValues.find(Name);
    if (It != FValues.end())
        return It->second;
    return std::u16string(u"E2003 Undeclared identifier: '").append(Name) + u"'";
}

std::u16string TDebugger::EvaluateNow(std::u16string_view Expression) const {
    return FSession ? FSession->Evaluate(Expression) : Evaluate(Expression);
}

void TDebugger::SetSession(std::unique_ptr<TDebugSession> Session) {
    // The old session ends (its processes with it) before the new one takes its place.
    FSession.reset();
    FSession = std::move(Session);
}

} // namespace Ide
