#include <Debugger/DebugSession.h>

#include <Debugger/DisplayFormatter.h>
#include <Debugger/DisplayModifiers.h>
#include <Debugger/MemoryDump.h>
#include <Debugger/PascalSource.h>

#include "GdbExpressionScope.h"

#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <fstream>
#include <sstream>

namespace Debugger {

namespace {

std::string Utf8(std::u16string_view S) {
    return Rtl::Utf16ToUtf8(S);
}

} // namespace

TDebugSession::TDebugSession(const TDebugOptions& Options, const std::string& Program,
                             const std::vector<std::string>& Arguments)
    : FFolder(std::make_unique<TBuildFolder>()) {
    std::filesystem::path Path = Program;
    if (IsPascalSource(Path)) {
        FProgram = BuildPascalProgram(Path, FFolder->Path(), Options.CompilerPath).string();
        FSource = std::filesystem::absolute(Path).string();
        ReadSource(FSource);
    } else {
        std::error_code Ec;
        if (!std::filesystem::is_regular_file(Path, Ec))
            throw EDebuggerError("no program " + Program);
        FProgram = std::filesystem::absolute(Path).string();
    }
    // gdb opens the program's terminal; it must exist.
    std::string Output = (FFolder->Path() / "output.txt").string();
    std::ofstream(Output).flush();
    FGdb = std::make_unique<TGdbSession>(Options.Gdb, FProgram, Arguments, Output);
}

TDebugSession::~TDebugSession() {
    Close();
}

void TDebugSession::Close() {
    if (FGdb)
        FGdb->Close();
    FGdb.reset();
}

std::vector<pid_t> TDebugSession::Pids() const {
    return FGdb ? FGdb->Pids() : std::vector<pid_t>();
}

void TDebugSession::ReadSource(const std::string& Path) {
    if (Path.empty() || FSourceLines.count(Path) != 0)
        return;
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    std::string S = Text.str();
    std::vector<std::string> Lines;
    std::istringstream Split(S);
    for (std::string L; std::getline(Split, L);) {
        if (!L.empty() && L.back() == '\r')
            L.pop_back();
        Lines.push_back(std::move(L));
    }
    FSourceLines[Path] = std::move(Lines);
    FNames.merge(SourceIdentifiers(S));
    FDeclarations.merge(SourceDeclarations(S));
}

std::string TDebugSession::SourceLine(const std::string& Path, int Line) const {
    auto It = FSourceLines.find(Path);
    if (It == FSourceLines.end() || Line < 1 || static_cast<std::size_t>(Line) > It->second.size())
        return {};
    std::string L = It->second[static_cast<std::size_t>(Line - 1)];
    std::size_t Start = L.find_first_not_of(" \t");
    return Start == std::string::npos ? std::string() : L.substr(Start);
}

void TDebugSession::Break(const std::string& Location) {
    if (!FGdb)
        throw EDebuggerError("the debugger has ended");
    std::string Where = Location;
    bool LineOnly = !Where.empty() && Where.find_first_not_of("0123456789") == std::string::npos;
    if (LineOnly) {
        if (FSource.empty())
            throw EDebuggerError("'break " + Location +
                                 "' needs a file: the program was not built from a source");
        Where = std::filesystem::path(FSource).filename().string() + ":" + Location;
    }
    TGdbAnswer A = FGdb->Command(std::string("-break-insert ") + QuoteMiCString(Where));
    if (A.Failed())
        throw EDebuggerError("no breakpoint at " + Where + ": " + A.Error());
}

const TStopEvent& TDebugSession::Proceed(const std::string& Command, bool NeedsProcess) {
    if (!FGdb || !FGdb->Running())
        throw EDebuggerError("the debugger has ended");
    if (NeedsProcess && !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running (start it with 'run')");
    if (!NeedsProcess && FGdb->ProgramRunning())
        throw EDebuggerError("the program is running already");
    FLastStop = FGdb->RunToStop(Command);
    ReadSource(FLastStop->FullName);
    return *FLastStop;
}

const TStopEvent& TDebugSession::Run() {
    return Proceed("-exec-run", false);
}
const TStopEvent& TDebugSession::Next() {
    return Proceed("-exec-next", true);
}
const TStopEvent& TDebugSession::Step() {
    return Proceed("-exec-step", true);
}
const TStopEvent& TDebugSession::Continue() {
    return Proceed("-exec-continue", true);
}
const TStopEvent& TDebugSession::Finish() {
    return Proceed("-exec-finish", true);
}

std::string TDebugSession::Place() const {
    if (!FLastStop)
        return "the program has not run yet";
    const TStopEvent& S = *FLastStop;
    if (S.Reason == TStopEvent::TReason::Exited || S.Line == 0)
        return Describe();
    return std::filesystem::path(S.File).filename().string() + ":" + std::to_string(S.Line) + ": " +
           SourceLine(S.FullName, S.Line);
}

std::string TDebugSession::Describe() const {
    if (!FLastStop)
        return "the program has not run yet";
    const TStopEvent& S = *FLastStop;
    std::string At = S.Line > 0
                         ? std::string(" at ") + std::filesystem::path(S.File).filename().string() +
                               ":" + std::to_string(S.Line)
                         : std::string();
    switch (S.Reason) {
    case TStopEvent::TReason::Exited:
        return std::string("the program exited with code ") + std::to_string(S.ExitCode);
    case TStopEvent::TReason::Signal:
        return "the program received " + S.Signal + " (" + S.Meaning + ")" + At;
    case TStopEvent::TReason::Breakpoint:
        return "stopped" + At + " (breakpoint)";
    case TStopEvent::TReason::Step:
    case TStopEvent::TReason::Other:
        break;
    }
    return "stopped" + At;
}

std::u16string TDebugSession::Evaluate(std::u16string_view Expression, TEvaluationPurpose Purpose) {
    auto [Name, Modifier] = SplitDisplayModifier(Expression);
    if (!FGdb || !FGdb->ProgramRunning())
        return std::u16string(NoProcessDisplay);
    TDisplayFormat Format = ParseDisplayModifier(Modifier);
    // gdb is given what it reads as the IDE's evaluator reads the expression, or nothing.
    std::string E;
    try {
        TGdbExpressionScope Scope(*FGdb, FScopeHelpers);
        E = TranslateToGdb(*ReadPascalExpression(Name), Scope, Purpose);
    } catch (const EExpressionError& Error) {
        return Error.Display();
    }
    if (Format.MemoryDump)
        return MemoryDumpOf(E,
                            [this](const std::string& Command) { return FGdb->Command(Command); });
    TGdbAnswer A = FGdb->Command(std::string("-data-evaluate-expression ") + QuoteMiCString(E));
    if (A.Failed())
        return GdbErrorToDisplay(A.Error());
    TDisplayContext Context;
    Context.DecimalSeparator = Rtl::FormatSettings().DecimalSeparator;
    Context.Names = &FNames;
    Context.TypeOf = [this](const std::string& Path) {
        return DeclaredTypeOf(FDeclarations, Path);
    };
    return GdbValueToDisplay(A.Result.Results.Get("value"), Utf8(Name), Context, Format);
}

} // namespace Debugger
