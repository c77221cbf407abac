#pragma once
// The scope of expressions at the place where a program stopped under gdb: names, types
// and stored lengths, asked through gdb's Python API. gdb 13's own type printer crashes on
// Free Pascal's unnamed array types (ptype, whatis, -var-create, the --simple-values
// lists); the Python API walks the same types without printing them.

#include <Debugger/GdbSession.h>
#include <Debugger/PascalExpression.h>

#include <map>

namespace Debugger {

class TGdbExpressionScope : public TExpressionScope {
public:
    // Gdb is the session's; it outlives this scope, which lives for one evaluation.
    // Installed says whether the helpers are in this gdb already, and is set once they are.
    TGdbExpressionScope(TGdbSession& Gdb, bool& Installed) : FGdb(Gdb), FInstalled(Installed) {}

    TNameKind KindOf(const std::string& Name) override;
    TValueType TypeOf(const std::string& GdbExpression) override;
    std::int64_t OrdinalOf(const std::string& GdbExpression) override;
    std::optional<std::int64_t> StoredBefore(const std::string& GdbExpression) override;

private:
    // The answer of a helper: nothing when gdb has no Python; EExpressionError for an
    // error of gdb's.
    std::optional<std::string> Ask(const char* Helper, const std::string& Argument);

    TGdbSession& FGdb;
    bool& FInstalled;
    bool FNoPython = false;
    std::map<std::string, TNameKind> FKinds;
    std::map<std::string, TValueType> FTypes;
};

} // namespace Debugger
