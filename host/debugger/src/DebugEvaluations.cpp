// The watches of a stop evaluated together. Each evaluation asks gdb a chain of
// questions, each depending on the answers before it; evaluated one after another, a
// stop waits for every answer of every watch in turn. Here every evaluation runs until
// it needs an answer it does not have, the questions of all of them go to gdb in one
// batch, and each runs again from its start with the answers it has: as many batches
// as the longest chain, and the same answers as one by one. The questions that the
// helpers can answer as gdb would (theirs, and values, printed by gdb's own printer) go
// in one command, read from a file: gdb reads a command and writes console text a
// character at a time, and each costs a switch between it and us.
//
// That holds because a watch changes nothing in gdb or the program (assignments and
// calls are refused in it), so questions may be asked in any order, asked once for all
// the watches that ask them, and asked before they are needed; and because an
// evaluation is a function of its answers. Other purposes are evaluated one by one.

#include <Debugger/DebugSession.h>

#include "GdbExpressionScope.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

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

// Text written over the start of the file at Path, which is never shortened: on some
// file systems shortening a file waits for its data to reach the disk.
bool Overwrite(const std::filesystem::path& Path, std::string_view Text) {
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (Fd < 0)
        return false;
    bool Written = true;
    for (off_t At = 0; Written && !Text.empty();) {
        ssize_t N = ::pwrite(Fd, Text.data(), Text.size(), At);
        if (N < 0 && errno == EINTR)
            continue;
        Written = N > 0;
        if (Written) {
            Text.remove_prefix(static_cast<std::size_t>(N));
            At += N;
        }
    }
    return ::close(Fd) == 0 && Written;
}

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
    const std::string& Install = TGdbExpressionScope::InstallCommand();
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
            // Each question once; those that the helpers answer as gdb would, in one
            // command, from a file.
            std::vector<std::string> Questions, Filed;
            std::string File;
            std::set<std::string_view> Asked;
            for (const auto* E : Waiting) {
                if (!Asked.insert(E->Pending).second)
                    continue;
                auto Line =
                    FScopeHelpers ? TGdbExpressionScope::QuestionLine(E->Pending) : std::nullopt;
                (Line ? Filed : Questions).push_back(E->Pending);
                if (Line)
                    File += *Line + "\n";
            }
            // A name's type is asked right after what it names, most often: asked with
            // it, on speculation, it saves a batch. An answer not asked for harms none.
            for (std::size_t I = 0, Count = Filed.size(); I < Count; ++I) {
                std::string Type = TGdbExpressionScope::TypeQuestionOfKind(Filed[I]);
                if (Type.empty() || Known.count(Type) != 0 || Asked.count(Type) != 0)
                    continue;
                if (auto Line = TGdbExpressionScope::QuestionLine(Type)) {
                    File += *Line + "\n";
                    Filed.push_back(std::move(Type));
                    Asked.insert(Filed.back());
                }
            }
            const std::filesystem::path Path = FFolder->Path() / ".lumivex-questions";
            if (Filed.size() > 1 && !FQuestionFile) {
                if (FGdb->Command(TGdbExpressionScope::QuestionFileCommand(Path.string()))
                        .Failed()) {
                    Questions.insert(Questions.end(), Filed.begin(), Filed.end());
                    Filed.clear();
                } else {
                    FQuestionFile = true;
                }
            }
            if (Filed.size() > 1 && !Overwrite(Path, File + "end\n")) {
                Questions.insert(Questions.end(), Filed.begin(), Filed.end());
                Filed.clear();
            }
            if (Filed.size() == 1) {
                Questions.push_back(Filed.front());
                Filed.clear();
            }
            if (!Filed.empty())
                Questions.push_back(TGdbExpressionScope::AnswerFileCommand());
            std::vector<TGdbAnswer> Answers = FGdb->Commands(Questions);
            if (!Filed.empty()) {
                auto Each = TGdbExpressionScope::Answers(Answers.back(), Filed);
                Questions.pop_back();
                Answers.pop_back();
                // What the helpers could not answer as gdb would is asked of gdb.
                std::vector<std::string> Alone;
                for (std::size_t I = 0; I < Filed.size(); ++I) {
                    if (Each && (*Each)[I])
                        Known.emplace(Filed[I], std::move(*(*Each)[I]));
                    else
                        Alone.push_back(Filed[I]);
                }
                std::vector<TGdbAnswer> More = FGdb->Commands(Alone);
                Questions.insert(Questions.end(), Alone.begin(), Alone.end());
                Answers.insert(Answers.end(), More.begin(), More.end());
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
