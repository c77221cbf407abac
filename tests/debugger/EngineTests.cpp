// The gdb-backed debugger with real gdb and Free Pascal: programs built, run, stopped
// and evaluated; every way a session can fail, each reported and each leaving no
// process behind.
#include "ProcessCheck.h"
#include "TestPrograms.h"

#include <Debugger/DisplayFormatter.h>
#include <Ide/EmulatedIde.h>

#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Ide;
using namespace Debugger;

namespace {

// The builds of these tests, and of the lumivex-ide they start, are kept in a cache
// of their own, never in the user's.
class TPrivateCache : public testing::Environment {
public:
    void SetUp() override {
        FFolder = std::make_unique<TBuildFolder>();
        ::setenv("XDG_CACHE_HOME", FFolder->Path().c_str(), 1);
    }
    void TearDown() override { FFolder.reset(); }

private:
    std::unique_ptr<TBuildFolder> FFolder;
};
const auto* const PrivateCache = testing::AddGlobalTestEnvironment(new TPrivateCache);

void ExpectAllGone(const std::vector<pid_t>& Pids) {
    for (pid_t P : Pids)
        EXPECT_TRUE(Gone(P)) << "process " << P << " outlived its session";
}

// Our own children, from /proc: none may be left, reaped or not (the compiler and gdb
// are ours; a debuggee is gdb's and among the session's pids).
std::vector<pid_t> Children() {
    std::vector<pid_t> R;
    for (const TProcessEntry& P : ProcessTable())
        if (P.Parent == ::getpid())
            R.push_back(P.Pid);
    return R;
}

class Engine : public testing::Test {
protected:
    void TearDown() override {
        // What was exchanged with gdb says why a case failed.
        if (HasFailure() && Ide && Ide->Session())
            std::cerr << "exchanged with gdb:\n" << Ide->Session()->Transcript();
        Ide.reset();
        Win::ProcessMessages();
        ExpectAllGone(Pids);
        EXPECT_EQ(Children(), std::vector<pid_t>());
    }
    TDebugSession& Start(const std::string& Program, TDebugOptions O = Options()) {
        auto& S = Ide->StartDebugging(O, Programs + "/" + Program, {});
        return S;
    }
    void Remember(const TDebugSession& S) {
        for (pid_t P : S.Pids())
            Pids.push_back(P);
    }
    // The IDE still works: its scripted values and its windows answer.
    void ExpectIdeWorks() {
        Ide->StopDebugging();
        Ide->WatchTexts().SetText(u"Scripted", u"1");
        EXPECT_EQ(Ide->Evaluate(u"Scripted"), u"1");
        auto& D = Ide->ShowEvalDialog();
        D.Expression()->SetText(u"Scripted,X");
        D.EvalAction()->Execute();
        EXPECT_EQ(D.ResultLine()->GetText(), u"1");
    }

    std::unique_ptr<TEmulatedIde> Ide = std::make_unique<TEmulatedIde>(TIdeVersion::d2007);
    std::vector<pid_t> Pids;
};

// What the long values of Types.pas show: Count elements, each its index mod 10, gdb's
// print limit (4,096) marked; the first 256 bytes of those Integers; LongText.
std::u16string TenDigits(int Count, int Shown) {
    std::u16string R = u"(";
    for (int I = 0; I < Shown; ++I)
        R += (I > 0 ? u", " : u"") + std::u16string(1, static_cast<char16_t>(u'0' + I % 10));
    return R + (Count > Shown ? u"...)" : u")");
}
const std::u16string LongDisplay = TenDigits(4096, 4096);
const std::u16string LongerDisplay = TenDigits(4097, 4096);
const std::u16string LongDump = [] {
    std::u16string R;
    for (int I = 0; I < 64; ++I)
        R += (I > 0 ? u" 0" : u"0") + std::u16string(1, static_cast<char16_t>(u'0' + I % 10)) +
             u" 00 00 00";
    return R;
}();
const std::u16string LongTextDisplay = [] {
    std::u16string R = u"'";
    for (int K = 1; K <= 4096; ++K)
        R += static_cast<char16_t>(u'a' + K % 26);
    return R + u"'...";
}();

// An expression as a test's name: what is not a letter or a digit, an underscore.
std::string AsTestName(std::string Expression) {
    for (char& C : Expression)
        if (!std::isalnum(static_cast<unsigned char>(C)))
            C = '_';
    return Expression;
}

// One session for a whole table of expressions and their displays: TSuite::Source
// built, run to its { STOP } line once, and every row evaluated there.
template <class TSuite, class TParam = std::pair<const char*, const char16_t*>>
class TStoppedProgram : public testing::TestWithParam<TParam> {
protected:
    static void SetUpTestSuite() {
        Session = std::make_unique<TDebugSession>(Options(), Programs + "/" + TSuite::Source,
                                                  std::vector<std::string>());
        Session->Break(std::to_string(LineOf(TSuite::Source, "{ STOP }")));
        Session->Run();
    }
    static void TearDownTestSuite() {
        auto Pids = Session->Pids();
        Session.reset();
        ExpectAllGone(Pids);
    }
    static inline std::unique_ptr<TDebugSession> Session;
};

class TypesProgram : public TStoppedProgram<TypesProgram> {
public:
    static constexpr const char* Source = "Types.pas";
};

TEST_P(TypesProgram, ShowsAsTheIde) {
    ASSERT_EQ(Session->LastStop()->Reason, TStopEvent::TReason::Breakpoint);
    EXPECT_EQ(Session->Evaluate(Rtl::Utf8ToUtf16(GetParam().first)), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Live, TypesProgram,
    testing::Values(
        std::pair{"Greeting", u"'first line'#$D#$A'second line'"}, std::pair{"Empty", u"''"},
        std::pair{"Wide", u"'tab'#$9'stop'"}, std::pair{"Uni", u"'It''s'"},
        std::pair{"Accented", u"'café€'"}, std::pair{"Latin", u"'caf'#$E9"},
        std::pair{"Short", u"'short'"}, std::pair{"Text", u"'text'"}, std::pair{"Text[0]", u"'t'"},
        std::pair{"Text[-1]", u"E1012 Constant expression violates subrange bounds"},
        std::pair{"Letter", u"'Z'"}, std::pair{"When", u"39448.75"}, std::pair{"Ratio", u"0.1"},
        std::pair{"Precise", u"1.5"}, std::pair{"Small", u"0.1"}, std::pair{"Done", u"True"},
        std::pair{"Color", u"clGreen"}, std::pair{"Colors", u"[clRed, clBlue]"},
        std::pair{"Point", u"(X: 1; Y: 2; Name: 'pt')"}, std::pair{"Numbers", u"(1, 2, 255)"},
        std::pair{"Count", u"-7"}, std::pair{"Nothing", u"nil"}, std::pair{"Somewhere", u"$1000"},
        std::pair{"Count,X", u"$FFFFFFF9"}, std::pair{"Numbers,X", u"($1, $2, $FF)"},
        std::pair{"Ratio,F3", u"0.1"}, std::pair{"Letter,D", u"90"},
        std::pair{"Count,M", u"F9 FF FF FF"},
        std::pair{"Greeting,U", u"'first line'#$D#$A'second line'"},
        std::pair{"When,T", u"39448.75"}, std::pair{"Nope", u"E2003 Undeclared identifier: 'Nope'"},
        std::pair{"NoNumber^", u"Inaccessible value"},
        // Long values, whole up to gdb's print limit.
        std::pair{"Long", LongDisplay.c_str()}, std::pair{"Longer", LongerDisplay.c_str()},
        std::pair{"LongDyn", LongDisplay.c_str()}, std::pair{"LongerDyn", LongerDisplay.c_str()},
        std::pair{"LongText", LongTextDisplay.c_str()}, std::pair{"Long,M", LongDump.c_str()},
        std::pair{"Length(LongText)", u"5000"},
        // The notation's edges.
        std::pair{"Tiny", u"1.5E-7"}, std::pair{"Huge", u"-5000000000"},
        std::pair{"Huge,X", u"$FFFFFFFED5FA0E00"}, std::pair{"Minus,X", u"$FFFFFFFFFFFFFFF9"},
        std::pair{"Tick,X", u"$F9"}, std::pair{"Letter,X", u"$5A"}, std::pair{"Naught,C", u"#$0"},
        std::pair{"Numbers,S", u"(1, 2, 255)"},
        std::pair{"Numbers,M", u"01 00 00 00 02 00 00 00 FF 00 00 00"},
        std::pair{"Overlong", u"#$C0#$AF#$ED#$A0#$80#$F4#$90#$80#$80'x'"}),
    [](const auto& Info) { return AsTestName(Info.param.first); });

// Copied whole, a value goes past gdb's print limit; the next evaluation is cut again.
class TypesProgramWhole : public TStoppedProgram<TypesProgramWhole> {
public:
    static constexpr const char* Source = "Types.pas";
};

const std::u16string LongTextWhole = [] {
    std::u16string R = u"'";
    for (int K = 1; K <= 5000; ++K)
        R += static_cast<char16_t>(u'a' + K % 26);
    return R + u"'";
}();
const std::u16string LongerWhole =
    TenDigits(4097, 4096).substr(0, LongerDisplay.size() - 4) + u", 9)";

TEST_P(TypesProgramWhole, PastThePrintLimit) {
    const std::u16string Expression = Rtl::Utf8ToUtf16(GetParam().first);
    EXPECT_EQ(
        Session->Evaluate(Expression, TEvaluationPurpose::Watch, TDebugSession::TExtent::Whole),
        GetParam().second);
    EXPECT_NE(Session->Evaluate(Expression), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Live, TypesProgramWhole,
                         testing::Values(std::pair{"LongText", LongTextWhole.c_str()},
                                         std::pair{"LongerDyn", LongerWhole.c_str()},
                                         std::pair{"Longer", LongerWhole.c_str()}),
                         [](const auto& Info) { return std::string(Info.param.first); });

// A value's parts as a variables view pages them: an array counted by its bounds or
// its stored length, past gdb's print limit, its last element reached; the type as
// the source declares it beside its first word.
struct TPartsCase {
    const char* Expression;
    int ChildCount;
    const char* Last; // the last part's name
    const char16_t* LastDisplay;
    const char* Type;
    const char* TypeSpelling;
};

class TypesProgramParts : public TStoppedProgram<TypesProgramParts, TPartsCase> {
public:
    static constexpr const char* Source = "Types.pas";
};

TEST_P(TypesProgramParts, CountedAndPagedToTheEnd) {
    const TPartsCase& C = GetParam();
    TVariable V = Session->Inspect(C.Expression, C.Expression);
    EXPECT_EQ(V.ChildCount, C.ChildCount);
    EXPECT_EQ(V.Type, C.Type);
    EXPECT_EQ(V.TypeSpelling, C.TypeSpelling);
    auto Last = Session->Children(C.Expression, C.ChildCount - 1, 1);
    ASSERT_EQ(Last.size(), 1U);
    EXPECT_EQ(Last[0].Name, C.Last);
    EXPECT_EQ(Last[0].Display, C.LastDisplay);
    EXPECT_TRUE(Session->Children(C.Expression, C.ChildCount, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Live, TypesProgramParts,
    testing::Values(TPartsCase{"Numbers", 3, "[2]", u"255", "array", "array[0..2] of Integer"},
                    TPartsCase{"Longer", 4097, "[4096]", u"9", "array",
                               "array[0..4096] of Integer"},
                    TPartsCase{"LongerDyn", 4097, "[4096]", u"9", "array", "array of Integer"},
                    TPartsCase{"Colors", 2, "[1]", u"clBlue", "set", "set of TColor"},
                    TPartsCase{"Point", 3, "Name", u"'pt'", "TPoint3", "TPoint3"}),
    [](const auto& Info) { return std::string(Info.param.Expression); });

// Expressions as the IDE's evaluator reads them, on one stopped program.
class ExpressionsProgram : public TStoppedProgram<ExpressionsProgram> {
public:
    static constexpr const char* Source = "Expressions.pas";
};

TEST_P(ExpressionsProgram, ReadAsTheIdeReadsThem) {
    ASSERT_EQ(Session->LastStop()->Reason, TStopEvent::TReason::Breakpoint);
    EXPECT_EQ(Session->Evaluate(Rtl::Utf8ToUtf16(GetParam().first)), GetParam().second);
}

constexpr const char16_t* OutOfBounds = u"E1012 Constant expression violates subrange bounds";

INSTANTIATE_TEST_SUITE_P(
    Live, ExpressionsProgram,
    testing::Values(
        std::pair{"Grid[1, 2]", u"12"}, std::pair{"Grid[1][2]", u"12"},
        std::pair{"Grid[1]", u"(10, 11, 12)"}, std::pair{"Grid[2, 0]", OutOfBounds},
        std::pair{"Grid[0, 3]", OutOfBounds}, std::pair{"Arr[1]", u"11"},
        std::pair{"Arr[I + 2]", u"33"}, std::pair{"Arr[0]", OutOfBounds},
        std::pair{"Dyn[2]", u"300"}, std::pair{"Dyn[3]", OutOfBounds},
        std::pair{"NoDyn[0]", OutOfBounds}, std::pair{"S[1]", u"'h'"}, std::pair{"S[5]", u"'o'"},
        std::pair{"S[6]", OutOfBounds}, std::pair{"Sh[1]", u"'s'"}, std::pair{"Sh[0]", u"#$5"},
        std::pair{"Length(S)", u"5"}, std::pair{"Length(NoS)", u"0"},
        std::pair{"Length(Dyn)", u"3"}, std::pair{"Length(NoDyn)", u"0"},
        std::pair{"Length(Arr)", u"3"}, std::pair{"Length(Sh)", u"5"},
        std::pair{"Length(Grid[0])", u"3"}, std::pair{"High(Dyn)", u"2"},
        std::pair{"High(NoDyn)", u"-1"}, std::pair{"Low(Arr)", u"1"}, std::pair{"High(Grid)", u"1"},
        std::pair{"High(TFruit)", u"frCherry"}, std::pair{"Low(Fruit)", u"frApple"},
        std::pair{"High(Byte)", u"255"}, std::pair{"High(Integer)", u"2147483647"},
        std::pair{"Ord(Fruit)", u"1"}, std::pair{"Ord('A')", u"65"}, std::pair{"Chr(65)", u"'A'"},
        std::pair{"Ord(Ok)", u"1"}, std::pair{"SizeOf(Integer)", u"4"},
        std::pair{"SizeOf(TPair)", u"8"}, std::pair{"SizeOf(Grid)", u"24"},
        std::pair{"TFruit(2)", u"frCherry"}, std::pair{"Integer(Fruit)", u"1"},
        std::pair{"I div J", u"0"}, std::pair{"7 mod 3", u"1"}, std::pair{"I shl 3", u"8"},
        std::pair{"Negative shr 1", u"2147483644"}, std::pair{"Negative div 3", u"-2"},
        std::pair{"not I", u"-2"}, std::pair{"not B", u"250"}, std::pair{"not Ok", u"False"},
        std::pair{"I xor 3", u"2"}, std::pair{"I and 3 or 4", u"5"}, std::pair{"I < J", u"True"},
        std::pair{"(I = 1) and Ok", u"True"}, std::pair{"I <> 1", u"False"},
        std::pair{"Fruit = frBanana", u"True"}, std::pair{"P^.B", u"4"},
        std::pair{"Pair.A + P^.B", u"7"}, std::pair{"@Pair = P", u"True"},
        std::pair{"$10 + 1", u"17"}, std::pair{"7 / 2", u"3.5"}, std::pair{"Price * 2", u"24.6912"},
        std::pair{"Price > 12", u"True"}, std::pair{"Nope", u"E2003 Undeclared identifier: 'Nope'"},
        std::pair{"Nope(1)", u"E2003 Undeclared identifier: 'Nope'"},
        std::pair{"Grid[1", u"E2029 ']' expected but end of file found"},
        std::pair{"Fact(3)", u"Function call not allowed in a watch: 'Fact'"},
        std::pair{"Answer", u"Function call not allowed in a watch: 'Answer'"},
        std::pair{"I := 5", u"Assignment not allowed in a watch"},
        // What gdb prints otherwise than the program holds it.
        std::pair{"Price", u"12.3456"}, std::pair{"Fruits", u"[frApple, frBanana, frCherry]"},
        std::pair{"Some", u"[frApple, frCherry]"}, std::pair{"WithNul", u"'a'#$0'b'"},
        std::pair{"Length(WithNul)", u"3"}, std::pair{"Zero", u"-0"},
        std::pair{"Shape", u"(Width: 3; Height: 4; Name: 'sq')"}, std::pair{"NoShape", u"nil"},
        std::pair{"Shape.Width * Shape.Height", u"12"}, std::pair{"Dyn", u"(100, 200, 300)"},
        std::pair{"NoDyn", u"()"}, std::pair{"S", u"'hello'"}, std::pair{"NoS", u"''"},
        std::pair{"Total", u"2.5"},
        // The modifiers on them: where one does not apply, the value's own display.
        std::pair{"Price,X", u"$1E240"}, std::pair{"Price,D", u"12.3456"},
        std::pair{"Price,F3", u"12.3"}, std::pair{"Price,C", u"12.3456"},
        std::pair{"Price,M", u"40 E2 01 00 00 00 00 00"},
        std::pair{"Fruits,X", u"[frApple, frBanana, frCherry]"}, std::pair{"Fruits,M", u"07"},
        std::pair{"WithNul,X", u"'a'#$0'b'"}, std::pair{"WithNul,S", u"'a'#$0'b'"},
        std::pair{"WithNul,C", u"'a'#$0'b'"},
        std::pair{"Shape,X", u"(Width: $3; Height: $4; Name: 'sq')"},
        std::pair{"Shape,F3", u"(Width: 3; Height: 4; Name: 'sq')"}, std::pair{"NoShape,X", u"nil"},
        std::pair{"NoShape,M", u"00 00 00 00 00 00 00 00"}, std::pair{"Dyn,X", u"($64, $C8, $12C)"},
        std::pair{"Dyn,S", u"(100, 200, 300)"}, std::pair{"Dyn,D", u"(100, 200, 300)"},
        std::pair{"NoDyn,X", u"()"}, std::pair{"Zero,X", u"-0"},
        // Pascal's rules where gdb's are C's.
        std::pair{"High(TDigit)", u"9"}, std::pair{"High(Digit)", u"9"},
        std::pair{"Low(Month)", u"1"}, std::pair{"High(TMonth)", u"12"},
        std::pair{"Sm shr 4", u"268435455"}, std::pair{"-C", u"-5"}, std::pair{"C - 6", u"-1"},
        std::pair{"C * 2 < 0", u"False"}, std::pair{"not C", u"4294967290"},
        std::pair{"'a'", u"'a'"}, std::pair{"Ord('a')", u"97"},
        std::pair{"Arr[1.5]", u"E2010 Incompatible types: 'Integer' and 'Extended'"},
        std::pair{"Arr[Total]", u"E2010 Incompatible types: 'Integer' and 'Double'"},
        // Currency and sets wherever they are; a typed pointer to an object.
        std::pair{"Account", u"(Amount: 1.5; Rate: 0.25)"}, std::pair{"Account.Amount", u"1.5"},
        std::pair{"Prices", u"(1.25, 2)"}, std::pair{"Prices[2]", u"2"},
        std::pair{"Prices,X", u"($30D4, $4E20)"}, std::pair{"Small", u"[1, 2, 3, 4, 5, 9]"},
        std::pair{"Letters", u"['a', 'b', 'c', 'd', 'e', 'x']"}, std::pair{"PB^", u"(W: 3)"},
        std::pair{"PB = @Box", u"True"}),
    [](const auto& Info) {
        // Grid[1, 2] and Grid[1][2] would be one name.
        return std::to_string(Info.index) + "_" + AsTestName(Info.param.first);
    });

// A routine's local is shown with its own type, not a global's of the same name.
TEST_F(Engine, LocalsHaveTheirOwnTypes) {
    auto& S = Start("Expressions.pas");
    S.Break(std::to_string(LineOf("Expressions.pas", "{ IN SUM }")));
    S.Run();
    Remember(S);
    EXPECT_EQ(S.Evaluate(u"Total"), u"0.2");
    EXPECT_EQ(S.Evaluate(u"Total * 2"), u"0.4000000059604645");
}

// A nested routine sees its own variables, then its enclosing routines' (the frames its
// parentfp leads to), then the globals. One session per stop, built and stopped once.
struct TNestedCase {
    const char* Stop; // the marker of the line the program stops at
    const char* Expression;
    const char16_t* Display;
};

void PrintTo(const TNestedCase& C, std::ostream* Os) {
    *Os << C.Expression << " at " << C.Stop;
}

class NestedProgram : public testing::TestWithParam<TNestedCase> {
protected:
    static TDebugSession& StoppedAt(const std::string& Marker) {
        auto& S = Sessions[Marker];
        if (!S) {
            S = std::make_unique<TDebugSession>(Options(), Programs + "/Nested.pas",
                                                std::vector<std::string>());
            S->Break(std::to_string(LineOf("Nested.pas", Marker)));
            S->Run();
        }
        return *S;
    }
    static void TearDownTestSuite() {
        for (auto& [Marker, S] : Sessions) {
            auto Pids = S->Pids();
            S.reset();
            ExpectAllGone(Pids);
        }
        Sessions.clear();
    }
    static inline std::map<std::string, std::unique_ptr<TDebugSession>> Sessions;
};

TEST_P(NestedProgram, SeesTheEnclosingRoutines) {
    TDebugSession& S = StoppedAt(GetParam().Stop);
    ASSERT_EQ(S.LastStop()->Reason, TStopEvent::TReason::Breakpoint);
    EXPECT_EQ(S.Evaluate(Rtl::Utf8ToUtf16(GetParam().Expression)), GetParam().Display);
}

INSTANTIATE_TEST_SUITE_P(
    Live, NestedProgram,
    testing::Values(
        // Inner(0), called by Inner(1), in Middle(2), in Outer(1).
        TNestedCase{"{ IN INNER }", "Step", u"0"}, TNestedCase{"{ IN INNER }", "Own", u"0"},
        TNestedCase{"{ IN INNER }", "Count", u"2"}, TNestedCase{"{ IN INNER }", "Total", u"7"},
        TNestedCase{"{ IN INNER }", "Total * 2", u"14"},
        TNestedCase{"{ IN INNER }", "Total,X", u"$7"}, TNestedCase{"{ IN INNER }", "Depth", u"1"},
        TNestedCase{"{ IN INNER }", "Name", u"'outer1'"},
        TNestedCase{"{ IN INNER }", "Name[6]", u"'1'"},
        TNestedCase{"{ IN INNER }", "Length(Name)", u"6"},
        TNestedCase{"{ IN INNER }", "Level", u"3"},
        TNestedCase{"{ IN INNER }", "Nope", u"E2003 Undeclared identifier: 'Nope'"},
        // Outer(1)'s Visit holds Outer(0)'s Visited; gdb prints where it is kept.
        TNestedCase{"{ IN INNER }", "Visit", u"Visited"},
        // Outer(0)'s Visited, called by Walk(0) (Total: Integer = 0) from Outer(1).
        TNestedCase{"{ IN VISITED }", "Step", u"0"},
        TNestedCase{"{ IN VISITED }", "Total", u"0.25"},
        TNestedCase{"{ IN VISITED }", "Total + 1", u"1.25"},
        TNestedCase{"{ IN VISITED }", "Depth", u"0"},
        TNestedCase{"{ IN VISITED }", "Name", u"'outer0'"},
        TNestedCase{"{ IN VISITED }", "Total,M", u"00 00 80 3E"},
        TNestedCase{"{ IN VISITED }", "Level", u"3"},
        TNestedCase{"{ IN VISITED }", "Visit", u"nil"}),
    [](const auto& Info) {
        std::string N =
            std::string(Info.param.Stop).find("INNER") != std::string::npos ? "Inner_" : "Visited_";
        return N + AsTestName(Info.param.Expression);
    });

// A selected frame of a nested routine sees its own enclosing routines.
TEST_F(Engine, ASelectedNestedFrameSeesItsEnclosingRoutines) {
    auto& S = Start("Nested.pas");
    S.Break(std::to_string(LineOf("Nested.pas", "{ IN INNER }")));
    S.Run();
    Remember(S);
    S.SelectFrame(1); // Inner(1), called by Inner(2)
    EXPECT_EQ(S.Evaluate(u"Step"), u"1");
    EXPECT_EQ(S.Evaluate(u"Own"), u"10");
    EXPECT_EQ(S.Evaluate(u"Total"), u"7");
    S.SelectFrame(4); // Outer(1)
    EXPECT_EQ(S.Evaluate(u"Total"), u"1.25");
    EXPECT_EQ(S.Evaluate(u"Count"), u"E2003 Undeclared identifier: 'Count'");
}

// The Evaluate/Modify dialog assigns to the enclosing routine's variable itself.
TEST_F(Engine, AssignsAnEnclosingRoutinesVariable) {
    auto& S = Start("Nested.pas");
    S.Break(std::to_string(LineOf("Nested.pas", "{ IN VISITED }")));
    S.Run();
    Remember(S);
    EXPECT_EQ(Ide->Evaluate(u"Total := 0.5"), u"0.5");
    EXPECT_EQ(S.Evaluate(u"Total"), u"0.5");
    EXPECT_EQ(S.Finish().Function, "WALK");
    EXPECT_EQ(S.Evaluate(u"Total"), u"0");
}

// Watches never change the program; the Evaluate/Modify dialog calls and assigns.
TEST_F(Engine, WatchesChangeNothingTheDialogMay) {
    auto& S = Start("Expressions.pas");
    for (const char16_t* W : {u"Fact(3)", u"Answer + 1", u"I := 5", u"Calls", u"I"})
        Ide->WatchWindow()->AddWatch(W);
    S.Break(std::to_string(LineOf("Expressions.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    Ide->RefreshWatches();
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Fact(3)"),
              u"Function call not allowed in a watch: 'Fact'");
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Answer + 1"),
              u"Function call not allowed in a watch: 'Answer'");
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"I := 5"), u"Assignment not allowed in a watch");
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Calls"), u"0");
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"I"), u"1");
    EXPECT_EQ(Ide->Evaluate(u"Fact(3)"), u"6");
    EXPECT_EQ(Ide->Evaluate(u"Answer"), u"42");
    EXPECT_EQ(Ide->Evaluate(u"I := 5"), u"5");
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Calls"), u"4");
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"I"), u"5");
    // Boolean and/or stop once the left operand decides: the call on the right does not
    // run then.
    EXPECT_EQ(Ide->Evaluate(u"(I > 10) and (Fact(3) > 0)"), u"False");
    EXPECT_EQ(Ide->Evaluate(u"(I > 1) or (Fact(3) > 0)"), u"True");
    EXPECT_EQ(S.Evaluate(u"Calls"), u"4");
    EXPECT_EQ(Ide->Evaluate(u"(I > 1) and (Fact(1) > 0)"), u"True");
    EXPECT_EQ(S.Evaluate(u"Calls"), u"5");
    // An assignment to a Currency stores ten-thousandths.
    EXPECT_EQ(Ide->Evaluate(u"Price := 5"), u"5");
    EXPECT_EQ(S.Evaluate(u"Price"), u"5");
    EXPECT_EQ(Ide->Evaluate(u"Price := Price * 2.5"), u"12.5");
    EXPECT_EQ(Ide->Evaluate(u"Price := I"), u"5");
    EXPECT_EQ(S.Evaluate(u"Price,X"), u"$C350");
}

// A typed pointer to an old-style object is a pointer, not a class reference.
TEST_F(Engine, APointerToAnObjectIsAPointer) {
    auto& S = Start("Expressions.pas");
    S.Break(std::to_string(LineOf("Expressions.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    EXPECT_TRUE(S.Evaluate(u"PB").starts_with(u"$")) << Rtl::Utf16ToUtf8(S.Evaluate(u"PB"));
    // A chain far longer than a person writes is an error, not a crash.
    std::u16string Chain = u"I";
    for (int K = 0; K < 20000; ++K)
        Chain += u" + 1";
    EXPECT_EQ(S.Evaluate(Chain), u"Expression too complicated");
}

TEST_F(Engine, StopsStepsAndEnds) {
    auto& S = Start("Types.pas");
    Remember(S);
    Ide->WatchWindow()->AddWatch(u"Count");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Count"), u"-7");
    EXPECT_EQ(S.Place(), std::string("Types.pas:") +
                             std::to_string(LineOf("Types.pas", "{ STOP }")) +
                             ": Count := Count + 1; { STOP }");
    EXPECT_EQ(S.Next().Reason, TStopEvent::TReason::Step);
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Count"), u"-6");
    EXPECT_EQ(S.Continue().Reason, TStopEvent::TReason::Exited);
    EXPECT_EQ(S.Describe(), "the program exited with code 0");
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Count"), NoProcessDisplay);
}

TEST_F(Engine, StepsIntoAndFinishes) {
    auto& S = Start("Types.pas");
    S.Break(std::string("Types.pas:") + std::to_string(LineOf("Types.pas", "  Fill;")));
    S.Run();
    Remember(S);
    EXPECT_EQ(S.Step().Function, "FILL");
    EXPECT_EQ(S.Finish().Function, "main");
}

TEST_F(Engine, EvaluateDialogGoesThroughTheSession) {
    auto& S = Start("Types.pas");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    auto& D = Ide->ShowEvalDialog();
    D.Expression()->SetText(u"Numbers,X");
    D.EvalAction()->Execute();
    EXPECT_EQ(D.ResultLine()->GetText(), u"($1, $2, $FF)");
}

TEST_F(Engine, GdbMissing) {
    TDebugOptions O = Options();
    O.Gdb.GdbPath = "/nonexistent/gdb";
    try {
        Start("Types.pas", O);
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "the debugger cannot start: cannot start /nonexistent/gdb: No "
                               "such file or directory");
    }
    ExpectIdeWorks();
}

TEST_F(Engine, ProgramDoesNotCompile) {
    try {
        Start("Bad.pas");
        FAIL() << "no error";
    } catch (const ECompileError& E) {
        EXPECT_NE(std::string(E.what()).find("Bad.pas:4: Error: Identifier not found"),
                  std::string::npos)
            << E.what();
    }
    ExpectIdeWorks();
}

// A compiler that never ends (one that ignores SIGTERM, too) is ended at the bound.
TEST_F(Engine, CompilerThatNeverEnds) {
    TBuildFolder Folder;
    try {
        BuildPascalProgram(Programs + "/Types.pas", Folder.Path(), LUMIVEX_SILENT_GDB,
                           std::chrono::milliseconds(300));
        FAIL() << "no error";
    } catch (const ECompileError& E) {
        EXPECT_STREQ(E.what(), "the compiler did not finish Types.pas within 0.3 s");
    }
}

TEST_F(Engine, ExitsBeforeTheBreakpoint) {
    auto& S = Start("Exits.pas");
    Ide->WatchWindow()->AddWatch(u"ParamCount");
    S.Break(std::to_string(LineOf("Exits.pas", "{ NEVER }")));
    EXPECT_EQ(S.Run().Reason, TStopEvent::TReason::Exited);
    EXPECT_EQ(S.Describe(), "the program exited with code 3");
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"ParamCount"), NoProcessDisplay);
    EXPECT_THROW(S.Next(), EDebuggerError);
    Remember(S);
    ExpectIdeWorks();
}

TEST_F(Engine, ProgramTakesItsArguments) {
    auto& S = Ide->StartDebugging(Options(), Programs + "/Exits.pas", {"one", "it's\\\"2\""});
    S.Run();
    Remember(S);
    EXPECT_EQ(S.Describe(), "the program exited with code 5");
    // Words with blanks, quotes, a '!' or nothing go through the launcher, whole.
    auto& Whole = Ide->StartDebugging(Options(), Programs + "/Exits.pas",
                                      {"two words", "", "it's", "a\\! \"b\""});
    Whole.Run();
    Remember(Whole);
    EXPECT_EQ(Whole.Describe(), "the program exited with code 7");
    // Without it gdb would split them: refused.
    auto Plain = Options();
    Plain.Gdb.Launcher.clear();
    EXPECT_THROW(Ide->StartDebugging(Plain, Programs + "/Exits.pas", {"two words"}),
                 EDebuggerError);
}

// An executable is debugged as it is; its breakpoints name their file, its main block
// is named as the program.
TEST_F(Engine, DebugsAnExecutable) {
    TBuildFolder Folder;
    auto Program = BuildPascalProgram(Programs + "/Types.pas", Folder.Path(), LUMIVEX_FPC);
    auto& S = Ide->StartDebugging(Options(), Program.string(), {});
    try {
        S.Break("12");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "'break 12' needs a file: the program was not built from a source");
    }
    S.Break(std::string("Types.pas:") + std::to_string(LineOf("Types.pas", "{ STOP }")));
    EXPECT_EQ(S.Run().Reason, TStopEvent::TReason::Breakpoint);
    Remember(S);
    EXPECT_EQ(S.Evaluate(u"Count"), u"-7");
    // The main block is named as the program, as for a build from its source.
    EXPECT_EQ(S.Frames().at(0).Routine, "Types");
}

TEST_F(Engine, CrashStopsWithTheSignal) {
    auto& S = Start("Crash.pas");
    const TStopEvent& E = S.Run();
    Remember(S);
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Signal);
    EXPECT_EQ(E.Signal, "SIGSEGV");
    EXPECT_TRUE(S.Describe().starts_with("the program received SIGSEGV (Segmentation fault) at "
                                         "Crash.pas:"))
        << S.Describe();
    ExpectIdeWorks();
}

// A program's faults, each stop in turn until its end: the stop's description and its
// place, the program's own line ("" for none); with exceptions not stopping, the
// program's handlers take them unseen.
struct TFaultStop {
    const char* Description;
    const char* Marker;
};
struct TFaultCase {
    const char* Name;
    const char* Program;
    std::vector<TFaultStop> Stops; // after run, then after each continue
    bool StopAtExceptions = true;
};

void PrintTo(const TFaultCase& C, std::ostream* Out) {
    *Out << C.Program;
}

class Faults : public Engine, public testing::WithParamInterface<TFaultCase> {};

TEST_P(Faults, StopWhereTheyHappen) {
    const TFaultCase& C = GetParam();
    auto& S = Start(C.Program);
    S.StopAtExceptions(C.StopAtExceptions);
    for (std::size_t I = 0; I < C.Stops.size(); ++I) {
        SCOPED_TRACE(C.Stops[I].Description);
        const TStopEvent& E = I == 0 ? S.Run() : S.Continue();
        Remember(S);
        EXPECT_EQ(StopDescription(E), C.Stops[I].Description);
        std::string Place = *C.Stops[I].Marker == '\0'
                                ? std::string()
                                : C.Program + std::string(":") +
                                      std::to_string(LineOf(C.Program, C.Stops[I].Marker));
        EXPECT_EQ(E.Line > 0 ? std::filesystem::path(E.File).filename().string() + ":" +
                                   std::to_string(E.Line)
                             : std::string(),
                  Place);
    }
    EXPECT_FALSE(S.ProgramRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Faults,
    testing::Values(
        TFaultCase{
            "RaisedHandledAndNot",
            "Raises.pas",
            {{"raised exception class Exception with message 'boom: it's broken'", "{ RAISE }"},
             {"raised exception class TObject", "{ OBJECT }"},
             {"raised exception class EConvertError with message 'second'", "{ UNHANDLED }"},
             {"exited with code 217", ""}}},
        TFaultCase{"RunErrorWithoutSysUtils",
                   "RangeCheck.pas",
                   {{"run-time error 201", "{ RANGE }"}, {"exited with code 201", ""}}},
        TFaultCase{
            "FaultsBecomeExceptions",
            "DivZero.pas",
            {{"raised exception class EDivByZero with message 'Division by zero'", "{ DIV }"},
             {"raised exception class ERangeError with message 'Range check error'", "{ RANGE }"},
             {"exited with code 217", ""}}},
        TFaultCase{
            "FaultIsOneSignal",
            "DivZeroBare.pas",
            {{"received SIGFPE (Arithmetic exception)", "{ DIV }"}, {"exited with code 200", ""}}},
        TFaultCase{"AccessViolationThenRunError",
                   "Violation.pas",
                   {{"raised exception class EAccessViolation with message 'Access violation'",
                     "{ FAULT }"},
                    {"run-time error 7", "{ RUNERROR }"},
                    {"exited with code 7", ""}}},
        TFaultCase{
            "NilWriteWithoutSysUtils",
            "Crash.pas",
            {{"received SIGSEGV (Segmentation fault)", "P^ := 1;"}, {"exited with code 216", ""}}},
        TFaultCase{"ExceptionsRunOnToTheEnd", "Raises.pas", {{"exited with code 217", ""}}, false},
        TFaultCase{"FaultsRunOnAsExceptions", "DivZero.pas", {{"exited with code 217", ""}}, false},
        TFaultCase{"RunErrorStopsWithoutExceptions",
                   "Violation.pas",
                   {{"run-time error 7", "{ RUNERROR }"}, {"exited with code 7", ""}},
                   false},
        TFaultCase{
            "SignalStopsWithoutExceptions",
            "DivZeroBare.pas",
            {{"received SIGFPE (Arithmetic exception)", "{ DIV }"}, {"exited with code 200", ""}},
            false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The switch holds from the next stop on: off, a raise goes to its handler unseen; on
// again, the next raise stops.
TEST_F(Engine, ExceptionStopsTurnedOffAndOn) {
    auto& S = Start("Raises.pas");
    EXPECT_TRUE(S.StopsAtExceptions());
    S.Break(std::to_string(LineOf("Raises.pas", "{ HANDLER }")));
    S.StopAtExceptions(false);
    EXPECT_FALSE(S.StopsAtExceptions());
    EXPECT_EQ(StopDescription(S.Run()), "breakpoint");
    Remember(S);
    S.StopAtExceptions(true);
    EXPECT_EQ(StopDescription(S.Continue()), "raised exception class TObject");
    EXPECT_EQ(S.LastStop()->Line, LineOf("Raises.pas", "{ OBJECT }"));
}

// The call stack of an exception starts at the program's line, not in the library; at
// one a fault became it is the stack as the fault left it, which cannot be selected.
std::vector<std::string> Routines(const std::vector<TStackFrame>& Frames) {
    std::vector<std::string> R;
    for (const auto& F : Frames)
        R.push_back(F.Routine + ":" + std::to_string(F.Line));
    return R;
}

TEST_F(Engine, ExceptionStacksStartAtTheProgramsLine) {
    auto& S = Start("Raises.pas");
    S.Run();
    Remember(S);
    EXPECT_EQ(
        Routines(S.Frames()),
        (std::vector<std::string>{"Boom:" + std::to_string(LineOf("Raises.pas", "{ RAISE }")),
                                  "Raises:" + std::to_string(LineOf("Raises.pas", "Boom(3);"))}));
    EXPECT_EQ(S.Locals().size(), 1U);
    auto& V = Start("Violation.pas");
    V.Run();
    Remember(V);
    EXPECT_EQ(Routines(V.Frames()),
              (std::vector<std::string>{
                  "Poke:" + std::to_string(LineOf("Violation.pas", "{ FAULT }")),
                  "Violation:" + std::to_string(LineOf("Violation.pas", "Poke(7);"))}));
    EXPECT_THROW(V.Locals(), EDebuggerError);
    EXPECT_THROW(V.SelectFrame(1), EDebuggerError);
    EXPECT_EQ(StopDescription(V.Next()), "step");
    EXPECT_EQ(Routines(V.Frames()),
              (std::vector<std::string>{"Violation:" +
                                        std::to_string(LineOf("Violation.pas", "{ HANDLER }"))}));
}

// From an exception, next, step and finish go on to the handler that takes it, past the
// library's code; from an unhandled one or a run-time error, to the program's end.
struct TLeaveCase {
    const char* Name;
    const char* Program;
    int Continues; // from the first stop, to the one left
    const TStopEvent& (TDebugSession::*Command)();
    const char* Description;
    const char* Marker;
};

void PrintTo(const TLeaveCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class LeavingAFault : public Engine, public testing::WithParamInterface<TLeaveCase> {};

TEST_P(LeavingAFault, GoesToTheHandler) {
    const TLeaveCase& C = GetParam();
    auto& S = Start(C.Program);
    S.Run();
    Remember(S);
    for (int I = 0; I < C.Continues; ++I)
        S.Continue();
    const TStopEvent& E = (S.*C.Command)();
    EXPECT_EQ(StopDescription(E), C.Description);
    EXPECT_EQ(E.Line, *C.Marker == '\0' ? 0 : LineOf(C.Program, C.Marker));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LeavingAFault,
    testing::Values(TLeaveCase{"NextToTheHandler", "Raises.pas", 0, &TDebugSession::Next, "step",
                               "{ HANDLER }"},
                    TLeaveCase{"StepToTheHandler", "Raises.pas", 0, &TDebugSession::Step, "step",
                               "{ HANDLER }"},
                    TLeaveCase{"FinishToTheHandler", "Raises.pas", 0, &TDebugSession::Finish,
                               "step", "{ HANDLER }"},
                    TLeaveCase{"NextFromAFaultToItsHandler", "DivZero.pas", 0, &TDebugSession::Next,
                               "step", "{ HANDLER }"},
                    TLeaveCase{"NextFromAnUnhandledException", "Raises.pas", 2,
                               &TDebugSession::Next, "exited with code 217", ""},
                    TLeaveCase{"NextFromARunError", "RangeCheck.pas", 0, &TDebugSession::Next,
                               "exited with code 201", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// At an exception the watches see the routine that raised it; the IDE says what stopped
// the program.
TEST_F(Engine, ExceptionStopShowsTheRaisingRoutine) {
    auto& S = Start("Raises.pas");
    Ide->WatchWindow()->AddWatch(u"Depth");
    const TStopEvent& E = S.Run();
    Remember(S);
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Exception);
    EXPECT_EQ(E.Function, "BOOM");
    EXPECT_EQ(E.ExceptionClass, "Exception");
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Depth"), u"3");
    std::string Line = std::to_string(LineOf("Raises.pas", "{ RAISE }"));
    EXPECT_EQ(S.Describe(), "the program raised exception class Exception with message 'boom: "
                            "it's broken' at Raises.pas:" +
                                Line);
    EXPECT_EQ(S.Place(),
              "Raises.pas:" + Line + ": raise Exception.Create('boom: it''s broken'); { RAISE }");
    // The handler runs on: its output is the program's, and the next stop its own.
    EXPECT_EQ(S.Continue().ExceptionClass, "TObject");
    EXPECT_FALSE(S.LastStop()->ExceptionMessage.has_value());
}

TEST_F(Engine, RunErrorDescribed) {
    auto& S = Start("RangeCheck.pas");
    S.Run();
    Remember(S);
    EXPECT_EQ(S.LastStop()->RunError, 201);
    EXPECT_EQ(S.Describe(), "the program stopped with run-time error 201 at RangeCheck.pas:" +
                                std::to_string(LineOf("RangeCheck.pas", "{ RANGE }")));
    EXPECT_EQ(S.Evaluate(u"I"), u"5");
}

// A breakpoint on a line without code goes to the next line with code and says which;
// one a line; removed by where it is or where it was asked for.
TEST_F(Engine, BreakpointsListedMovedAndCleared) {
    auto& S = Start("Types.pas");
    int Fill = LineOf("Types.pas", "Greeting := 'first line'");
    int Stop = LineOf("Types.pas", "{ STOP }");
    TBreakpoint Moved = S.Break("3");
    EXPECT_EQ(Moved.File, "Types.pas");
    EXPECT_EQ(Moved.RequestedLine, 3);
    EXPECT_EQ(Moved.Line, Fill);
    TBreakpoint AtStop = S.Break("Types.pas:" + std::to_string(Stop));
    EXPECT_EQ(AtStop.Line, Stop);
    EXPECT_EQ(S.Break(std::to_string(Fill - 1)), Moved);
    EXPECT_EQ(S.Breakpoints(), (std::vector<TBreakpoint>{Moved, AtStop}));
    try {
        S.Clear("Types.pas:4");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "no breakpoint at Types.pas:4");
    }
    EXPECT_THROW(S.Clear("Fill"), EDebuggerError);
    S.Clear("3");
    EXPECT_EQ(S.Breakpoints(), std::vector<TBreakpoint>{AtStop});
    EXPECT_EQ(S.Run().Line, Stop);
    Remember(S);
    S.Clear("Types.pas:" + std::to_string(Stop));
    EXPECT_TRUE(S.Breakpoints().empty());
    EXPECT_EQ(StopDescription(S.Continue()), "exited with code 0");
}

// An editor names a file by its path, which need not be the one the compiler saw, and
// replaces all of a file's breakpoints at once.
TEST_F(Engine, BreakpointsOfAFileByItsPath) {
    auto& S = Start("Types.pas");
    int Fill = LineOf("Types.pas", "Greeting := 'first line'");
    int Stop = LineOf("Types.pas", "{ STOP }");
    TBreakpoint Here = S.Break(Programs + "/Types.pas:" + std::to_string(Stop));
    TBreakpoint Elsewhere = S.Break("/elsewhere/Types.pas:3");
    EXPECT_EQ(Here.File, "Types.pas");
    EXPECT_EQ(Here.Line, Stop);
    EXPECT_EQ(Elsewhere.Line, Fill);
    EXPECT_EQ(Elsewhere.RequestedLine, 3);
    try {
        S.Break(Programs + "/Types.pas:100000");
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_TRUE(std::string(E.what()).starts_with("no breakpoint at Types.pas:100000: "))
            << E.what();
    }
    EXPECT_EQ(S.Breakpoints(), (std::vector<TBreakpoint>{Here, Elsewhere}));
    S.ClearFile("Other.pas");
    EXPECT_EQ(S.Breakpoints().size(), 2U);
    S.ClearFile("/somewhere/else/Types.pas");
    EXPECT_TRUE(S.Breakpoints().empty());
    EXPECT_EQ(StopDescription(S.Run()), "exited with code 0");
    Remember(S);
}

// gdb refuses at once; the refusal is the answer, not a wait for a stop.
TEST_F(Engine, FinishInTheOutermostFrame) {
    auto& S = Start("Types.pas");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    // A run has no bound: had the refusal been missed, this pause would be the stop.
    S.PauseAfter(std::chrono::seconds(3));
    try {
        S.Finish();
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "\"finish\" not meaningful in the outermost frame.");
    }
    EXPECT_EQ(S.LastStop()->Reason, TStopEvent::TReason::Breakpoint);
    EXPECT_EQ(S.Evaluate(u"Count"), u"-7");
    EXPECT_EQ(StopDescription(S.Continue()), "exited with code 0");
}

// A program without debug information stops where no source line is known.
TEST_F(Engine, StopWithoutLineInformation) {
    TBuildFolder Folder;
    std::string Program = (Folder.Path() / "Crash").string();
    {
        TChildProcess Fpc({LUMIVEX_FPC, "-Mdelphi", "-O-", "-FU" + Folder.Path().string(),
                           "-o" + Program, Programs + "/Crash.pas"},
                          true);
        std::string Out, Err;
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Fpc.ReadAll(Out, Err, Deadline);
        ASSERT_TRUE(Fpc.WaitExit(Deadline));
        ASSERT_EQ(Fpc.ExitStatus(), 0) << Out;
    }
    auto& S = Ide->StartDebugging(Options(), Program, {});
    const TStopEvent& E = S.Run();
    Remember(S);
    EXPECT_EQ(E.Reason, TStopEvent::TReason::Signal);
    EXPECT_EQ(E.Line, 0);
    EXPECT_EQ(S.Place(), "the program received SIGSEGV (Segmentation fault)");
}

TEST_F(Engine, ExitCodeIsOctalToGdb) {
    auto& S =
        Ide->StartDebugging(Options(), Programs + "/Exits.pas", {"1", "2", "3", "4", "5", "6"});
    S.Run();
    Remember(S);
    EXPECT_EQ(S.Describe(), "the program exited with code 9");
}

TEST_F(Engine, ExpressionGdbRejects) {
    auto& S = Start("Types.pas");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    EXPECT_EQ(S.Evaluate(u"Count +"), u"E2029 Expression expected but end of file found");
    EXPECT_EQ(S.Evaluate(u"Count"), u"-7");
    ExpectIdeWorks();
}

// gdb lost while the program runs: the watches show that there is no process, not the
// values of the last stop.
TEST_F(Engine, WatchesAfterGdbIsLostMidRun) {
    auto& S = Start("KillsGdb.pas");
    Ide->WatchWindow()->AddWatch(u"Count");
    S.Break(std::to_string(LineOf("KillsGdb.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Count"), u"5");
    EXPECT_THROW(S.Continue(), EDebuggerError);
    EXPECT_TRUE(S.Ended());
    Ide->RefreshWatches();
    EXPECT_EQ(Ide->WatchTexts().TextOf(u"Count"), NoProcessDisplay);
    ExpectAllGone(Pids);
}

TEST_F(Engine, GdbKilledMidSession) {
    auto& S = Start("Types.pas");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    ASSERT_EQ(Pids.size(), 2U);
    ::kill(Pids[0], SIGKILL);
    try {
        S.Next();
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_NE(std::string(E.what()).find("(gdb was ended by SIGKILL)"), std::string::npos)
            << E.what();
    }
    EXPECT_TRUE(S.Ended());
    EXPECT_EQ(S.Evaluate(u"Count"), NoProcessDisplay);
    ExpectAllGone(Pids);
    ExpectIdeWorks();
}

TEST_F(Engine, AnswerThatNeverComes) {
    TDebugOptions O = Options();
    O.Gdb.GdbPath = LUMIVEX_SILENT_GDB;
    O.Gdb.AnswerBound = std::chrono::milliseconds(300);
    auto Before = std::chrono::steady_clock::now();
    try {
        Start("Forever.pas", O);
        FAIL() << "no error";
    } catch (const EDebuggerError& E) {
        EXPECT_STREQ(E.what(), "gdb did not answer within the bound while waiting for the answer "
                               "to '-gdb-set startup-with-shell off' (0.3 s)");
    }
    // The bound, and SIGKILL after SIGTERM was ignored: well under the default bounds.
    EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::seconds(8));
    ExpectIdeWorks();
}

// The IDE ends the session's processes when it is closed, running program and all.
TEST_F(Engine, ClosingTheIdeEndsEverything) {
    auto& S = Start("Types.pas");
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    ASSERT_TRUE(S.ProgramRunning());
    Ide.reset();
    ExpectAllGone(Pids);
    Ide = std::make_unique<TEmulatedIde>(TIdeVersion::d2007);
}

// What the program forks is in the process group that gdb gave it, and no process of
// that group is left once the session ends, however it ends.
struct TForkCase {
    const char* Name;
    std::function<void(std::unique_ptr<TEmulatedIde>&, TDebugSession&)> End;
    friend void PrintTo(const TForkCase& C, std::ostream* OS) { *OS << C.Name; }
};

class ForkedChild : public Engine, public testing::WithParamInterface<TForkCase> {};

TEST_P(ForkedChild, EndsWithTheSession) {
    auto& S = Start("Forks.pas");
    S.Break(std::to_string(LineOf("Forks.pas", "{ FORKED }")));
    ASSERT_EQ(S.Run().Reason, TStopEvent::TReason::Breakpoint) << S.Describe();
    Remember(S);
    ASSERT_EQ(S.Pids().size(), 2U);
    pid_t Group = S.Pids()[1];
    ASSERT_EQ(GroupMembers(Group).size(), 2U) << "the program and its child";
    GetParam().End(Ide, S);
    EXPECT_EQ(GroupLeftAfterAWhile(Group), std::vector<pid_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Live, ForkedChild,
    testing::Values(TForkCase{"Stop", [](auto& Ide, auto&) { Ide->StopDebugging(); }},
                    // gdb has reaped the program; its child is still in its group.
                    TForkCase{"AfterTheProgramExited",
                              [](auto& Ide, auto& S) {
                                  EXPECT_EQ(S.Continue().Reason, TStopEvent::TReason::Exited);
                                  Ide->StopDebugging();
                              }},
                    TForkCase{"ClosingTheIde",
                              [](auto& Ide, auto&) {
                                  Ide.reset();
                                  Ide = std::make_unique<TEmulatedIde>(TIdeVersion::d2007);
                              }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Even when the IDE dies without a chance to end them: gdb gets SIGTERM from the
// kernel and takes its debuggee, running free of breakpoints, with it.
TEST(EngineCrash, NothingOutlivesAKilledIde) {
    TBuildFolder Folder;
    auto Program = BuildPascalProgram(Programs + "/Forever.pas", Folder.Path(), LUMIVEX_FPC);
    TProgramTerminal Terminal(100, 1 << 16);
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    pid_t Ide = ::fork();
    ASSERT_GE(Ide, 0);
    if (Ide == 0) {
        ::close(Pipe[0]);
        TGdbSession S(Options().Gdb, Program.string(), {}, Terminal);
        S.Command("-exec-run");
        auto Pids = S.Pids();
        [[maybe_unused]] auto W = ::write(Pipe[1], Pids.data(), Pids.size() * sizeof(pid_t));
        ::raise(SIGKILL);
    }
    ::close(Pipe[1]);
    pid_t Pids[2] = {0, 0};
    ssize_t N = ::read(Pipe[0], Pids, sizeof Pids);
    ::close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Ide, &Status, 0), Ide);
    ASSERT_EQ(N, static_cast<ssize_t>(sizeof Pids)) << "the program did not start";
    ExpectAllGone({Pids[0], Pids[1]});
}

// Ended by a signal while it debugs, lumivex-ide leaves no build folder behind; gdb and
// the program go with it.
class EndedIde : public testing::TestWithParam<int> {};

TEST_P(EndedIde, LeavesNoFolder) {
    TBuildFolder Scratch;
    std::filesystem::path Temp = Scratch.Path() / "tmp";
    std::filesystem::create_directory(Temp);
    std::string Script = (Scratch.Path() / "forever.ide").string();
    std::ofstream(Script) << "debug " << Programs << "/Forever.pas\nshow place\nrun\n";
    const char* Saved = std::getenv("TMPDIR");
    std::string Before = Saved != nullptr ? Saved : "";
    ::setenv("TMPDIR", Temp.c_str(), 1);
    ::setenv("LUMIVEX_GDB", LUMIVEX_GDB, 1);
    ::setenv("LUMIVEX_FPC", LUMIVEX_FPC, 1);
    TChildProcess Ide({LUMIVEX_IDE, "run", Script});
    if (Saved != nullptr)
        ::setenv("TMPDIR", Before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The program is built and gdb started when the script has come this far.
    std::string Out, Err;
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Out.find("the program has not run yet\n") == std::string::npos &&
           Ide.Read(Out, Err, Deadline) == TChildProcess::TReadResult::Data) {
    }
    ASSERT_NE(Out.find("the program has not run yet\n"), std::string::npos) << Out << Err;
    ASSERT_FALSE(std::filesystem::is_empty(Temp));
    ::kill(Ide.Pid(), GetParam());
    ASSERT_TRUE(Ide.WaitExit(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_EQ(Ide.TermSignal(), GetParam());
    EXPECT_TRUE(std::filesystem::is_empty(Temp))
        << std::filesystem::directory_iterator(Temp)->path();
}

INSTANTIATE_TEST_SUITE_P(BySignal, EndedIde, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& Info) { return SignalName(Info.param).substr(3); });

} // namespace

// Watches evaluated as they are seen show what evaluating each at the stop gives: many
// watches, 20 rows on screen, scrolled over two stops; and once gdb is lost, the rows
// drawn then show that no process is accessible.
TEST_F(Engine, WatchesSeenShowWhatEachGivesAtTheStop) {
    auto& S = Start("Types.pas");
    std::vector<std::u16string> Watches;
    for (int K = 0; K < 70; ++K)
        Watches.push_back(u"Count + " + Rtl::AsciiToUtf16(std::to_string(K)));
    for (const char16_t* W : {u"Greeting", u"Point", u"Numbers[2]", u"Ratio", u"Nope"})
        Watches.push_back(W);
    for (const auto& W : Watches)
        Ide->AddWatch(W);
    auto* Tree = Ide->WatchWindow()->WatchTree();
    ASSERT_EQ(Tree->ViewportRows(), 20);
    S.Break(std::to_string(LineOf("Types.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    // What the rows on screen show, each against the session's own answer now.
    auto ExpectScreenEvaluated = [&](const char* When) {
        Win::ProcessMessages();
        for (const auto& Row : Tree->PaintedCells())
            EXPECT_EQ(Row.at(1), S.Evaluate(Row.at(0)))
                << When << ", " << Rtl::Utf16ToUtf8(Row.at(0));
    };
    for (int Stop = 0; Stop < 2; ++Stop) {
        Ide->RefreshWatches();
        ExpectScreenEvaluated("at the stop");
        for (int Top : {20, 55, 5, 0}) {
            Tree->SetTopRow(Top);
            ExpectScreenEvaluated(("at row " + std::to_string(Top)).c_str());
        }
        Tree->SetTopRow(40);
        Win::ProcessMessages();
        EXPECT_EQ(S.Next().Reason, TStopEvent::TReason::Step);
    }
    Ide->RefreshWatches();
    ::kill(Pids[0], SIGKILL);
    Tree->SetTopRow(0);
    Win::ProcessMessages();
    for (const auto& Row : Tree->PaintedCells())
        EXPECT_EQ(Row.at(1), NoProcessDisplay) << Rtl::Utf16ToUtf8(Row.at(0));
}

// The Evaluate/Modify dialog's assignment changes the program after the stop: a watch
// drawn after it still shows the stop's value, as if it had been evaluated at the stop.
TEST_F(Engine, AWatchSeenAfterTheDialogsAssignmentShowsTheStop) {
    auto& S = Start("Expressions.pas");
    for (int K = 0; K < 30; ++K)
        Ide->AddWatch(u"Calls + " + Rtl::AsciiToUtf16(std::to_string(K)));
    Ide->AddWatch(u"I");
    S.Break(std::to_string(LineOf("Expressions.pas", "{ STOP }")));
    S.Run();
    Remember(S);
    Ide->RefreshWatches();
    Win::ProcessMessages();
    EXPECT_EQ(Ide->Evaluate(u"I + 1"), u"2");
    EXPECT_TRUE(Ide->WatchTexts().Stale(u"I")) << "an evaluation that changes nothing waits";
    EXPECT_EQ(Ide->Evaluate(u"I := 5"), u"5");
    auto* Tree = Ide->WatchWindow()->WatchTree();
    Tree->ScrollIntoView(Ide->WatchWindow()->FindWatch(u"I"));
    Win::ProcessMessages();
    EXPECT_EQ(Tree->PaintedCellsOf(Ide->WatchWindow()->FindWatch(u"I"))->at(1), u"1");
    Ide->RefreshWatches();
    Win::ProcessMessages();
    EXPECT_EQ(Tree->PaintedCellsOf(Ide->WatchWindow()->FindWatch(u"I"))->at(1), u"5");
}
