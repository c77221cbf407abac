// The watches of a stop evaluated together. Each evaluation asks gdb a chain of
// questions, each depending on the answers before it; evaluated one after another, a
// stop waits for every answer of every watch in turn. Here every evaluation runs until
// it needs an answer it does not have, the questions of all of them go to gdb in one
// batch, and each runs again from its start with the answers it has: as many batches
// as the longest chain, the same questions and the same answers as one by one.
//
// That holds because a watch changes nothing in gdb or the program (assignments and
// calls are refused in it), so questions may be asked in any order, and asked once for
// all the watches that ask them; and because an evaluation is a function of its
// answers. Other purposes are evaluated one by one.

#include <Debugger/DebugSession.h>

#include "GdbExpressionScope.h"

#include <algorithm>
#include <map>
#include <set>

namespace Debugger {

namespace {

// Raised by a batch's command for an answer it does not have yet; not an exception of
// the library's, so that nothing on the way catches it.
struct TAwaitingAnswer {};

// One expression's evaluation.
struct TEvaluation {
    std::u16string_view Expression;
    std::string Pending; // the question it waits for the answer to
    bool Done = false;
    std::u16string Display;
    std::exception_ptr Error; // what it raised
};

} // namespace

TDebugSession::TEvaluations TDebugSession::EvaluateAll(std::span<const std::u16string> Expressions,
                                                       TEvaluationPurpose Purpose) {
    TEvaluations R;
    if (Purpose != TEvaluationPurpose::Watch || !FGdb || !FGdb->ProgramRunning()) {
        for (const auto& E : Expressions) {
            try {
                R.Displays.push_back(Evaluate(E, Purpose));
            } catch (const std::exception&) {
                R.Error = std::current_exception();
                return R;
            }
        }
        return R;
    }
    std::vector<TEvaluation> Evaluations(Expressions.size());
    for (std::size_t I = 0; I < Expressions.size(); ++I)
        Evaluations[I].Expression = Expressions[I];
    // Every answer of this stop, by question: a watch changes nothing, so a question
    // has one answer however often it is asked.
    std::map<std::string, TGdbAnswer, std::less<>> Known;
    auto Gdb = [&Known](TEvaluation& E) {
        return [&Known, Asking = &E](const std::string& Command) -> TGdbAnswer {
            if (auto K = Known.find(Command); K != Known.end())
                return K->second;
            Asking->Pending = Command;
            throw TAwaitingAnswer();
        };
    };
    const std::string Install = TGdbExpressionScope::InstallCommand();
    std::exception_ptr Lost;
    try {
        for (;;) {
            std::vector<TEvaluation*> Waiting;
            for (auto& E : Evaluations) {
                if (E.Done || E.Error)
                    continue;
                E.Pending.clear();
                try {
                    E.Display = Evaluate(E.Expression, Purpose, Gdb(E));
                    E.Done = true;
                } catch (const TAwaitingAnswer&) {
                    Waiting.push_back(&E);
                } catch (const std::exception&) {
                    E.Error = std::current_exception();
                }
            }
            if (Waiting.empty())
                break;
            // The helpers are defined once, before any is asked.
            if (!FScopeHelpers && std::any_of(Waiting.begin(), Waiting.end(), [&](const auto* E) {
                    return E->Pending == Install;
                })) {
                TGdbAnswer A = FGdb->Command(Install);
                if (A.Failed())
                    Known.emplace(Install, std::move(A));
                else
                    FScopeHelpers = true;
                continue;
            }
            // Each question once, the helpers' together in one command.
            std::vector<std::string> Questions, Helpers;
            std::set<std::string_view> Asked;
            for (const auto* E : Waiting)
                if (Asked.insert(E->Pending).second)
                    (TGdbExpressionScope::Together({E->Pending}) ? Helpers : Questions)
                        .push_back(E->Pending);
            std::optional<std::string> Together;
            if (Helpers.size() > 1)
                Together = TGdbExpressionScope::Together(Helpers);
            if (Together)
                Questions.push_back(*Together);
            else
                Questions.insert(Questions.end(), Helpers.begin(), Helpers.end());
            std::vector<TGdbAnswer> Answers = FGdb->Commands(Questions);
            if (Together) {
                auto Apart = TGdbExpressionScope::Apart(Answers.back(), Helpers.size());
                Questions.pop_back();
                Answers.pop_back();
                // A gdb that did not answer them together is asked one by one.
                std::vector<TGdbAnswer> Each = Apart ? std::move(*Apart) : FGdb->Commands(Helpers);
                Questions.insert(Questions.end(), Helpers.begin(), Helpers.end());
                Answers.insert(Answers.end(), Each.begin(), Each.end());
            }
            for (std::size_t I = 0; I < Questions.size(); ++I)
                Known.emplace(std::move(Questions[I]), std::move(Answers[I]));
        }
    } catch (const EDebuggerError&) {
        Lost = std::current_exception();
    }
    // As one by one: the displays up to the first that raised or was not evaluated.
    for (auto& E : Evaluations) {
        if (!E.Done) {
            R.Error = E.Error ? E.Error : Lost;
            break;
        }
        R.Displays.push_back(std::move(E.Display));
    }
    return R;
}

} // namespace Debugger
