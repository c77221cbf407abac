// The program's breakpoints, one list for the IDE's Breakpoint List and for an editor
// that keeps its own per file, and the start of a run.

#include <Debugger/DebugSession.h>

#include <algorithm>

namespace Debugger {

namespace {

int NumberOf(const std::string& Text) {
    return Text.empty() ? 0 : std::atoi(Text.c_str());
}

std::string NameOf(const std::string& File) {
    return std::filesystem::path(File).filename().string();
}

} // namespace

TDebugSession::TLocation TDebugSession::LocationOf(const std::string& Location,
                                                   const std::string& Command) const {
    std::size_t Colon = Location.rfind(':');
    std::string Number = Colon == std::string::npos ? Location : Location.substr(Colon + 1);
    if (Number.empty() || Number.size() > 9 ||
        Number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    TLocation L{Colon == std::string::npos ? std::string() : Location.substr(0, Colon),
                std::atoi(Number.c_str())};
    if (Colon != std::string::npos && L.File.empty())
        return {};
    if (L.File.empty()) {
        if (FSource.empty())
            throw EDebuggerError("'" + Command + " " + Location +
                                 "' needs a file: the program was not built from a source");
        L.File = NameOf(FSource);
    }
    return L;
}

TBreakpoint TDebugSession::Break(const std::string& Location) {
    if (!FGdb || !FGdb->Running())
        throw EDebuggerError("the debugger has ended");
    // FILE:LINE or LINE; anything else (a routine's name) is gdb's to read.
    TLocation L = LocationOf(Location, "break");
    std::vector<std::string> Tries = {Location};
    if (L.Line > 0) {
        // gdb knows a source by the path the compiler saw; an editor may name it by
        // another way to the same file, so the file's name alone is the second try.
        std::string Line = ":" + std::to_string(L.Line);
        Tries = {L.File + Line};
        if (NameOf(L.File) != L.File)
            Tries.push_back(NameOf(L.File) + Line);
    }
    TGdbAnswer A;
    for (const std::string& Where : Tries) {
        A = Command("-break-insert " + QuoteMiCString(Where));
        if (!A.Failed())
            break;
    }
    std::string Where = Tries.back();
    if (A.Failed())
        throw EDebuggerError("no breakpoint at " + Where + ": " + A.Error());
    const TMiValue* Bkpt = A.Result.Results.Find("bkpt");
    if (Bkpt == nullptr)
        throw EDebuggerError("no breakpoint at " + Where + ": gdb did not say where it is");
    TBreakpoint B;
    B.Number = NumberOf(Bkpt->Get("number"));
    std::string File = Bkpt->Get("file");
    B.Line = NumberOf(Bkpt->Get("line"));
    // A breakpoint with several places (an inlined routine) names them in its locations.
    if (B.Line == 0)
        if (const TMiValue* Places = Bkpt->Find("locations");
            Places != nullptr && !Places->Items.empty()) {
            const TMiValue& First = Places->Items.front().second;
            File = First.Get("file");
            B.Line = NumberOf(First.Get("line"));
        }
    B.File = NameOf(File.empty() ? L.File : File);
    if (B.Line == 0)
        B.Line = L.Line;
    B.RequestedLine = L.Line > 0 ? L.Line : B.Line;
    // One breakpoint a line, as the editor has it.
    for (const TBreakpoint& Old : FBreakpoints)
        if (Old.File == B.File && Old.Line == B.Line) {
            Command("-break-delete " + std::to_string(B.Number));
            return Old;
        }
    FBreakpoints.push_back(B);
    return B;
}

void TDebugSession::Clear(const std::string& Location) {
    TLocation L = LocationOf(Location, "clear");
    if (L.Line == 0)
        throw EDebuggerError("'clear " + Location + "' needs FILE:LINE or LINE");
    std::string Name = NameOf(L.File);
    auto In = [&](const TBreakpoint& B) { return B.File == Name; };
    // Where it is first: a breakpoint moved onto this line from an earlier one is not
    // the one asked for when another was set here.
    auto It = std::find_if(FBreakpoints.begin(), FBreakpoints.end(),
                           [&](const TBreakpoint& B) { return In(B) && B.Line == L.Line; });
    if (It == FBreakpoints.end())
        It = std::find_if(FBreakpoints.begin(), FBreakpoints.end(),
                          [&](const TBreakpoint& B) { return In(B) && B.RequestedLine == L.Line; });
    if (It == FBreakpoints.end())
        throw EDebuggerError("no breakpoint at " + Name + ":" + std::to_string(L.Line));
    TGdbAnswer A = Command("-break-delete " + std::to_string(It->Number));
    if (A.Failed())
        throw EDebuggerError("the breakpoint at " + Name + ":" + std::to_string(It->Line) +
                             " stays: " + A.Error());
    FBreakpoints.erase(It);
}

void TDebugSession::ClearFile(const std::string& File) {
    std::string Name = NameOf(File);
    for (auto It = FBreakpoints.begin(); It != FBreakpoints.end();) {
        if (It->File != Name) {
            ++It;
            continue;
        }
        // Once gdb has ended its breakpoints are gone with it.
        if (FGdb && FGdb->Running()) {
            TGdbAnswer A = Command("-break-delete " + std::to_string(It->Number));
            if (A.Failed())
                throw EDebuggerError("the breakpoint at " + Name + ":" + std::to_string(It->Line) +
                                     " stays: " + A.Error());
        }
        It = FBreakpoints.erase(It);
    }
}

const TStopEvent& TDebugSession::Start() {
    // gdb's own temporary breakpoint on the program's main block.
    return Proceed("-exec-run --start", false);
}

} // namespace Debugger
