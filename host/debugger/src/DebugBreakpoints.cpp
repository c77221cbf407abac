// Breakpoints by place and the start of a run, for front ends that keep their own
// list of breakpoints (an editor's) and need to know where each one took.

#include <Debugger/DebugSession.h>

namespace Debugger {

namespace {

int NumberOf(const std::string& Text) {
    return Text.empty() ? 0 : std::atoi(Text.c_str());
}

} // namespace

TBreakpointPlace TDebugSession::InsertBreakpoint(const std::string& File, int Line) {
    if (!FGdb || !FGdb->Running())
        throw EDebuggerError("the debugger has ended");
    // gdb knows a source by the path the compiler saw; an editor may name it by
    // another way to the same file, so the file's name alone is the second try.
    std::string Name = std::filesystem::path(File).filename().string();
    TGdbAnswer A;
    for (const std::string& Where : {File, Name}) {
        A = FGdb->Command("-break-insert " + QuoteMiCString(Where + ":" + std::to_string(Line)));
        if (!A.Failed())
            break;
    }
    if (A.Failed())
        throw EDebuggerError("no breakpoint at " + Name + ":" + std::to_string(Line) + ": " +
                             A.Error());
    TBreakpointPlace P;
    const TMiValue* B = A.Result.Results.Find("bkpt");
    if (B == nullptr)
        throw EDebuggerError("gdb placed no breakpoint at " + Name + ":" + std::to_string(Line));
    P.Number = NumberOf(B->Get("number"));
    P.File = B->Get("file");
    P.FullName = B->Get("fullname");
    P.Line = NumberOf(B->Get("line"));
    // A breakpoint with several places (an inlined routine) names them in its locations.
    if (P.Line == 0)
        if (const TMiValue* Locations = B->Find("locations");
            Locations != nullptr && !Locations->Items.empty()) {
            const TMiValue& First = Locations->Items.front().second;
            P.File = First.Get("file");
            P.FullName = First.Get("fullname");
            P.Line = NumberOf(First.Get("line"));
        }
    return P;
}

void TDebugSession::DeleteBreakpoint(int Number) {
    if (!FGdb || !FGdb->Running())
        return;
    TGdbAnswer A = FGdb->Command("-break-delete " + std::to_string(Number));
    if (A.Failed())
        throw EDebuggerError("breakpoint " + std::to_string(Number) +
                             " cannot be deleted: " + A.Error());
}

const TStopEvent& TDebugSession::Start() {
    // gdb's own temporary breakpoint on the program's main block.
    return Proceed("-exec-run --start", false);
}

std::filesystem::path TDebugSession::OutputFile() const {
    return FFolder->Path() / "output.txt";
}

} // namespace Debugger
