#pragma once
// The scope of expressions at the place where a program stopped under gdb: names, types
// and stored lengths, asked through gdb's Python API. gdb 13's own type printer crashes on
// Free Pascal's unnamed array types (ptype, whatis, -var-create, the --simple-values
// lists); the Python API walks the same types without printing them.

#include <Debugger/DisplayFormatter.h>
#include <Debugger/GdbSession.h>
#include <Debugger/PascalExpression.h>

#include <map>
#include <optional>
#include <vector>

namespace Debugger {

// What the translation and the display ask of the program, for one evaluation.
class TGdbExpressionScope : public TExpressionScope, public TValueSource {
public:
    // Gdb is the session's; it outlives this scope, which lives for one evaluation.
    // Installed says whether the helpers are in this gdb already, and is set once they are.
    TGdbExpressionScope(TGdbSession& Gdb, bool& Installed)
        : FGdb([&Gdb](const std::string& Command) { return Gdb.Command(Command); }),
          FInstalled(Installed) {}
    // The same, asking gdb through Gdb (a batch's share of the session).
    TGdbExpressionScope(TGdbCommand Gdb, bool& Installed)
        : FGdb(std::move(Gdb)), FInstalled(Installed) {}

    // The command that defines the helpers in gdb.
    static const std::string& InstallCommand();
    // A question that the helpers answer as gdb would answer it alone (a helper's call,
    // -data-evaluate-expression): its line in a file of questions, or nothing.
    static std::optional<std::string> QuestionLine(const std::string& Command);
    // For a question what a name stands for, the question of its value's type; else
    // empty.
    static std::string TypeQuestionOfKind(const std::string& Question);
    // The command that tells the helpers where the questions will be, once per gdb.
    static std::string QuestionFileCommand(const std::string& File);
    // The command that answers the questions of that file, a line each.
    static std::string AnswerFileCommand();
    // From the answer to that command, the answer of each of Questions as gdb would
    // have given it; empty for one that must be asked alone. Nothing when the answer
    // does not hold one for each.
    static std::optional<std::vector<std::optional<TGdbAnswer>>>
    Answers(const TGdbAnswer& Together, const std::vector<std::string>& Questions);

    TNameKind KindOf(const std::string& Name) override;
    // A nested routine's enclosing routines' variables come before the globals.
    std::string ValueName(const std::string& Name) override;
    // The translation's question and the display's.
    TValueType TypeOf(const std::string& GdbExpression) override;
    std::int64_t OrdinalOf(const std::string& GdbExpression) override;
    std::int64_t CurrencyOf(const std::string& GdbExpression) override;
    std::optional<std::int64_t> StoredBefore(const std::string& GdbExpression) override;
    std::string Hold(const std::string& GdbExpression) override;

    std::string ValueOf(const std::string& GdbExpression) override;
    std::optional<TGdbValue> TextOf(const std::string& GdbExpression) override;
    std::optional<std::string> ElementsOf(const std::string& GdbExpression) override;
    std::optional<std::string> CodeAddressAt(std::uint64_t Address) override;
    std::vector<std::string> MembersWith(const std::string& Member) override;
    // Whether gdb answers the helpers; known once one was asked.
    bool HasPython() const { return !FNoPython; }

private:
    // The answer of a helper: nothing when gdb has no Python; EExpressionError for an
    // error of gdb's.
    std::optional<std::string> Ask(const char* Helper, const std::string& Argument);

    TGdbCommand FGdb;
    bool& FInstalled;
    bool FNoPython = false;
    int FHeld = 0; // convenience variables $lvx1.. of this evaluation
    std::map<std::string, TNameKind> FKinds;
    std::map<std::string, std::string> FValueNames; // what gdb reads for a value's name
    std::map<std::string, TValueType> FTypes;
};

} // namespace Debugger
