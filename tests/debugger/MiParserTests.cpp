// gdb's machine interface, line by line: records recorded from gdb 13 debugging Free
// Pascal programs, and lines that are not MI; the stops they describe.
#include <Debugger/DebugSession.h>
#include <Debugger/GdbMi.h>

#include <gtest/gtest.h>

#include <string>

using Debugger::ParseMiRecord;
using Debugger::TMiRecord;
using Debugger::TMiRecordKind;
using Debugger::TMiValue;

namespace {

struct TRecordCase {
    const char* Name;
    const char* Line;
    TMiRecordKind Kind;
    // Signed, unlike the record's own token, so that -1 can mean that the line has none.
    long Token; // -1: none
    // Empty for the prompt and the stream records, which carry no class.
    const char* Class;
    const char* Path;     // "frame.line": the item looked at ("" for none)
    const char* Expected; // its text, or the stream's text
};

// The item at a dotted path of names; "#N" picks a list's N-th value.
const TMiValue* At(const TMiValue& V, std::string Path) {
    // Walks down one part of the path at a time. For "bkpt.thread-groups.#1" it finds bkpt, then
    // thread-groups in it, then the second value of that list. An empty path gives V itself. The
    // result points into V, so it is valid only as long as V is.
    const TMiValue* P = &V;
    while (P != nullptr && !Path.empty()) {
        std::size_t Dot = Path.find('.');
        // Without a dot, Dot is npos and substr takes the whole rest; the next line then empties
        // Path, which ends the loop after this part.
        std::string Part = Path.substr(0, Dot);
        Path = Dot == std::string::npos ? "" : Path.substr(Dot + 1);
        if (Part[0] == '#') {
            std::size_t N = std::stoul(Part.substr(1));
            // Items holds pairs of name and value, hence second. An index past the end gives null,
            // which ends the loop and reaches the caller as "not there".
            P = N < P->Items.size() ? &P->Items[N].second : nullptr;
        } else {
            P = P->Find(Part);
        }
    }
    return P;
}

class MiRecords : public testing::TestWithParam<TRecordCase> {};

TEST_P(MiRecords, ReadAsRecorded) {
    const auto& C = GetParam();
    TMiRecord R = ParseMiRecord(C.Line);
    EXPECT_EQ(R.Kind, C.Kind);
    // A missing token has to be absent, not 0, because 0 could be a token that a command was sent
    // with.
    if (C.Token < 0)
        EXPECT_FALSE(R.Token.has_value());
    else
        EXPECT_EQ(R.Token, static_cast<unsigned long>(C.Token));
    EXPECT_EQ(R.Class, C.Class);
    // Stream records hold their text in Stream and have no results to look into, so Expected is
    // compared with that. The other kinds look up Path; where it is empty, as for the prompt or a
    // bare ^done, only kind, token and class are checked.
    if (R.Kind == TMiRecordKind::Console || R.Kind == TMiRecordKind::Target ||
        R.Kind == TMiRecordKind::Log) {
        EXPECT_EQ(R.Stream, C.Expected);
    } else if (*C.Path != '\0') {
        const TMiValue* V = At(R.Results, C.Path);
        // Stops the test before V is dereferenced, and names the path that was not found.
        ASSERT_NE(V, nullptr) << C.Path;
        EXPECT_EQ(V->Text, C.Expected);
    }
}

// Short names for the rows below; the test of async records between results uses them too.
constexpr auto Result = TMiRecordKind::Result;
constexpr auto Exec = TMiRecordKind::ExecAsync;
constexpr auto Notify = TMiRecordKind::NotifyAsync;
constexpr auto Console = TMiRecordKind::Console;

// Escapes are undone to bytes: octal 303 274 is C3 BC, the UTF-8 form of one letter. The expected
// literal is split before its last "e", since "\x9Fe" would be read as one longer hexadecimal
// escape. Pascal's own #13#10 inside a value is plain text to MI and stays as it is. The last row
// ends in a carriage return, which must not count as text after the record.
INSTANTIATE_TEST_SUITE_P(
    Recorded, MiRecords,
    testing::Values(
        TRecordCase{"Prompt", "(gdb) ", TMiRecordKind::Prompt, -1, "", "", ""},
        TRecordCase{"DoneBare", "^done", Result, -1, "done", "", ""},
        TRecordCase{"TokenedValue", "12^done,value=\"39448.75\"", Result, 12, "done", "value",
                    "39448.75"},
        TRecordCase{"StringWithQuotesAndCodes",
                    "7^done,value=\"0x7ffff7fe70d8 'Hello,'#13#10'World!'\"", Result, 7, "done",
                    "value", "0x7ffff7fe70d8 'Hello,'#13#10'World!'"},
        TRecordCase{"EscapedQuotesInError",
                    "3^error,msg=\"No symbol \\\"Nope\\\" in current context.\"", Result, 3,
                    "error", "msg", "No symbol \"Nope\" in current context."},
        TRecordCase{"Running", "5^running", Result, 5, "running", "", ""},
        TRecordCase{"Exit", "9^exit", Result, 9, "exit", "", ""},
        TRecordCase{"NestedTuple",
                    "*stopped,reason=\"breakpoint-hit\",disp=\"keep\",bkptno=\"1\",frame={addr="
                    "\"0x0000000000401290\",func=\"main\",args=[],file=\"g.pas\",fullname=\"/tmp/"
                    "g.pas\",line=\"45\",arch=\"i386:x86-64\"},thread-id=\"1\",stopped-threads="
                    "\"all\",core=\"5\"",
                    Exec, -1, "stopped", "frame.line", "45"},
        TRecordCase{"SignalStop",
                    "*stopped,reason=\"signal-received\",signal-name=\"SIGFPE\",signal-meaning="
                    "\"Arithmetic exception\",frame={func=\"main\",args=[],file=\"h.pas\","
                    "line=\"32\"},thread-id=\"1\"",
                    Exec, -1, "stopped", "signal-name", "SIGFPE"},
        TRecordCase{"ExitedStop", "*stopped,reason=\"exited\",exit-code=\"01\"", Exec, -1,
                    "stopped", "exit-code", "01"},
        TRecordCase{"ListOfValues",
                    "=breakpoint-modified,bkpt={number=\"1\",thread-groups=[\"i1\",\"i2\"],"
                    "times=\"1\"}",
                    Notify, -1, "breakpoint-modified", "bkpt.thread-groups.#1", "i2"},
        TRecordCase{"ListOfResults",
                    "^done,memory=[{begin=\"0x430000\",offset=\"0x0\",end=\"0x430004\","
                    "contents=\"f9ffffff\"}]",
                    Result, -1, "done", "memory.#0.contents", "f9ffffff"},
        TRecordCase{"ThreadGroupStarted", "=thread-group-started,id=\"i1\",pid=\"12171\"", Notify,
                    -1, "thread-group-started", "pid", "12171"},
        TRecordCase{"ConsoleWithTab", "~\"45\\t  WriteLn(Greeting);\\n\"", Console, -1, "", "",
                    "45\t  WriteLn(Greeting);\n"},
        TRecordCase{"OctalEscapes", "~\"Gr\\303\\274\\303\\237e\"", Console, -1, "", "",
                    "Gr\xC3\xBC\xC3\x9F"
                    "e"},
        TRecordCase{"HexEscape", "@\"\\x41\\x42\"", TMiRecordKind::Target, -1, "", "", "AB"},
        TRecordCase{"LogStream", "&\"warning: no\\e[0m\\r\\n\"", TMiRecordKind::Log, -1, "", "",
                    "warning: no\x1B[0m\r\n"},
        TRecordCase{"EmptyTupleAndList", "^done,a={},b=[],c=\"\"", Result, -1, "done", "c", ""},
        TRecordCase{"CarriageReturnEnd", "4^done,value=\"1\"\r", Result, 4, "done", "value", "1"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TBadCase {
    const char* Name;
    const char* Line;
};

class MiBadRecords : public testing::TestWithParam<TBadCase> {};

// Written with try and catch instead of EXPECT_THROW because the message is checked too: it must
// contain the refused line, so that whoever reads the error can see what gdb or the program wrote.
// An exception of another type is not caught here and fails the test.
TEST_P(MiBadRecords, RaiseWithTheLine) {
    try {
        ParseMiRecord(GetParam().Line);
        FAIL() << "no error";
    } catch (const Debugger::EMiSyntaxError& E) {
        EXPECT_NE(std::string(E.what()).find(GetParam().Line), std::string::npos) << E.what();
    }
}

// The first row is what a program's own output looks like when it arrives among gdb's records. The
// others break one rule each: a string or tuple left open, a value or class missing, a token
// before a stream record, text after a closed string, a value without quotes.
INSTANTIATE_TEST_SUITE_P(NotMi, MiBadRecords,
                         testing::Values(TBadCase{"ProgramOutput", "Hello, World!"},
                                         TBadCase{"UnclosedString", "~\"abc"},
                                         TBadCase{"UnclosedTuple", "^done,frame={a=\"1\""},
                                         TBadCase{"MissingValue", "^done,value="},
                                         TBadCase{"NoClass", "^"},
                                         TBadCase{"TokenOnStream", "12~\"x\""},
                                         TBadCase{"TextAfterStream", "~\"x\" y"},
                                         TBadCase{"BareWordValue", "^done,value=abc"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Nesting that no record of gdb's has is refused, however deep, before it can exhaust
// the stack; the nesting gdb uses is read.
TEST(MiNesting, FarTooDeepIsRefused) {
    // A parser that went one call deeper for each bracket, without a limit, would run out of stack
    // here and crash the test program instead of throwing.
    std::string Deep = "^done,v=" + std::string(1'000'000, '[');
    EXPECT_THROW(ParseMiRecord(Deep), Debugger::EMiSyntaxError);
    // Two hundred lists, each closed again, must still be read, so the limit on depth cannot be
    // set below that.
    std::string Nested = "^done,v=" + std::string(200, '[') + std::string(200, ']');
    EXPECT_EQ(ParseMiRecord(Nested).Class, "done");
}

TEST(MiCString, QuotesWhatMiEscapes) {
    std::size_t Used = 0;
    // Holds a quote, a backslash, a newline and a tab, so that quoting and parsing must undo each
    // other for all four.
    std::string Original = "a \"b\"\\c\n\td";
    std::string Quoted = Debugger::QuoteMiCString(Original);
    // The text after the closing quote must be left alone: parsing ends at the quote, and Used
    // tells the caller where to go on.
    EXPECT_EQ(Debugger::ParseMiCString(Quoted + ",rest", Used), Original);
    // Used counts characters as written, with both quotes and the backslashes of the escapes, not
    // the shorter decoded text.
    EXPECT_EQ(Used, Quoted.size());
}

// Async and stream records come between a command and its result; each line is one
// record whatever came before.
TEST(MiCString, AsyncRecordsBetweenResults) {
    const char* Lines[] = {"1^running", "*running,thread-id=\"all\"", "~\"\\n\"",
                           "*stopped,reason=\"end-stepping-range\"", "2^done,value=\"3\""};
    std::vector<TMiRecordKind> Kinds;
    for (const char* L : Lines)
        Kinds.push_back(ParseMiRecord(L).Kind);
    // Both *running and *stopped are Exec; what tells them apart is the class, not the kind.
    EXPECT_EQ(Kinds, (std::vector<TMiRecordKind>{Result, Exec, Console, Exec, Result}));
    // The token ties a result to its command, so it must survive the records in between.
    EXPECT_EQ(ParseMiRecord(Lines[4]).Token, 2UL);
}

// A *stopped record read into a stop, and the stop in the words of the IDE's checks.
struct TStopCase {
    const char* Name;
    const char* Line;
    const char* Description;
    int SourceLine; // 0: none
};

class StopRecords : public testing::TestWithParam<TStopCase> {};

TEST_P(StopRecords, DescribedAsTheIde) {
    // The path a real stop takes: the line becomes a record, the record a stop event, and the
    // event a description.
    Debugger::TStopEvent E = Debugger::StopEventOf(ParseMiRecord(GetParam().Line));
    EXPECT_EQ(Debugger::StopDescription(E), GetParam().Description);
    EXPECT_EQ(E.Line, GetParam().SourceLine);
}

// Stepping and finishing a function are both "step". SIGINT is told apart from other signals and
// becomes "paused", while SIGSEGV keeps its name and meaning. Octal 0331 is 3*64 + 3*8 + 1 = 217;
// read as decimal it would be 331. A normal exit carries no code and counts as 0, and a reason
// that is not known is plainly "stopped". The line is 0 where the record has no frame, or a frame
// without a line, as in the nanosleep row.
INSTANTIATE_TEST_SUITE_P(
    Recorded, StopRecords,
    testing::Values(
        TStopCase{"Breakpoint",
                  "*stopped,reason=\"breakpoint-hit\",disp=\"keep\",bkptno=\"2\",frame={addr="
                  "\"0x0000000000401290\",func=\"main\",args=[],file=\"g.pas\",line=\"45\"}",
                  "breakpoint", 45},
        TStopCase{"Next", "*stopped,reason=\"end-stepping-range\",frame={line=\"46\"}", "step", 46},
        TStopCase{"Finish", "*stopped,reason=\"function-finished\",frame={line=\"12\"}", "step",
                  12},
        TStopCase{"Interrupted",
                  "*stopped,reason=\"signal-received\",signal-name=\"SIGINT\",signal-meaning="
                  "\"Interrupt\",frame={func=\"nanosleep\"}",
                  "paused", 0},
        TStopCase{"Signal",
                  "*stopped,reason=\"signal-received\",signal-name=\"SIGSEGV\",signal-meaning="
                  "\"Segmentation fault\",frame={line=\"9\"}",
                  "received SIGSEGV (Segmentation fault)", 9},
        // gdb writes the exit code in octal.
        TStopCase{"ExitCodeInOctal", "*stopped,reason=\"exited\",exit-code=\"0331\"",
                  "exited with code 217", 0},
        TStopCase{"ExitedNormally", "*stopped,reason=\"exited-normally\"", "exited with code 0", 0},
        TStopCase{"KilledFromOutside",
                  "*stopped,reason=\"exited-signalled\",signal-name=\"SIGKILL\",signal-meaning="
                  "\"Killed\"",
                  "ended by SIGKILL (Killed)", 0},
        TStopCase{"Unknown", "*stopped,reason=\"solib-event\"", "stopped", 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
