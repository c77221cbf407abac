// The IDE debugger's notation made from gdb's answers. The gdb texts are as gdb 13
// printed them for Free Pascal 3.2.2 programs built in Delphi mode with -gw.
#include <Debugger/DebuggerNotation.h>
#include <Debugger/DisplayFormatter.h>
#include <Debugger/DisplayModifiers.h>
#include <Debugger/HexDigits.h>
#include <Debugger/PascalSource.h>

#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <u_LumivexHandler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

using namespace Debugger;
using Lumivex::DebuggerStringToDateTime;
using Lumivex::UnquoteDebuggerString;

namespace {

// The declarations of the program the answers come from.
constexpr std::string_view Program = R"(program Types;
type
  TColor = (clRed, clGreen, clBlue);
  TName = string;
  TPoint3 = record
    X, Y: Integer;
    Name: TName;
  end;
var
  Greeting: string; Empty: string; W: WideString; WC: WideChar; S: ShortString; P: PChar; C: Char;
  When: TDateTime; D: Double; E: Extended; Sg: Single; B: Boolean; Col: TColor;
  Pt: TPoint3; A: array[0..2] of Integer; Ptr: Pointer; I: Integer; Card: Cardinal;
begin
end.)";

// One row pairs a text as gdb prints it with the display expected from it. The expression counts
// as much as the text: 0x0 is shown as '' for the string Empty but as nil for the pointer Ptr.
struct TDisplayCase {
    // Becomes part of the GoogleTest name through the generator at the end of the table, so it
    // must be unique there and hold nothing but ASCII letters, digits and underscores.
    const char* Name;
    // Looked up in Program's declarations to find the value's type. U, used by two rows, is not
    // declared there, so those rows show what happens when the type is unknown.
    const char* Expression;
    const char* Gdb;
    const char16_t* Display;
    const char16_t* Modifier = u"";
    // Size in bytes, which decides how many hex digits a negative number gets: -7 with X is $F9
    // for 1 and $FFFFFFFFFFFFFFF9 for 8. With 0 it is shown in 32 bits, $FFFFFFF9, unless the
    // value does not fit, as -5000000000 does not. It belongs to the value as a whole: in a
    // record, a size of 2 leaves the field's -7 at $FFFFFFF9.
    int IntegerSize = 0; // what the session knows of the value's type
};

class Displays : public testing::TestWithParam<TDisplayCase> {
protected:
    // Gives back the source's spelling for the capitals gdb prints, so that CLGREEN is shown as
    // clGreen. Being static, it is built once and outlives the contexts that point to it. Program
    // is a constant, so it is ready before this initialiser runs.
    static inline const auto Names = SourceIdentifiers(Program);
    static inline const auto Declarations = SourceDeclarations(Program);
};

// Builds by hand the context a session would supply (spellings, types, integer size), then
// compares the whole display, so a wrong blank or separator fails too.
TEST_P(Displays, AsTheIdeShowsThem) {
    const auto& C = GetParam();
    TDisplayContext Context;
    Context.Names = &Names;
    // Two steps: the declaration gives a type name with its aliases resolved, then that name
    // becomes a value type. An undeclared expression goes through as an empty name. Declarations
    // is static, so nothing needs capturing.
    Context.TypeOf = [](const std::string& E) {
        return DeclaredValueType(DeclaredTypeOf(Declarations, E));
    };
    Context.IntegerSize = C.IntegerSize;
    // The modifier is parsed from its text here, so a row covers both the parsing and its effect:
    // D turns the pointer 0x430000 into 4390912, and C turns 65 into 'A'.
    EXPECT_EQ(GdbValueToDisplay(C.Gdb, C.Expression, Context, ParseDisplayModifier(C.Modifier)),
              C.Display);
}

// The address before a string is dropped and decimal codes become hex ones, #13#10 giving #$D#$A.
// What a code means depends on the string. In a byte string #195#188 is the UTF-8 of ü, while a
// lone #233 stays #$E9. In a wide string codes are UTF-16 units, so #233 is é, and #55357#56832
// (D83D DE00) join into U+1F600, while half a pair stays a code. Floats are cut to the shortest
// text that still reads back, so 0.10000000000000001 is 0.1.
INSTANTIATE_TEST_SUITE_P(
    FromGdb, Displays,
    testing::Values(
        TDisplayCase{"AnsiStringWithLineBreak", "Greeting", "0x7ffff7fe70d8 'Hello,'#13#10'World!'",
                     u"'Hello,'#$D#$A'World!'"},
        TDisplayCase{"NilStringIsEmpty", "Empty", "0x0", u"''"},
        TDisplayCase{"WideStringWithTab", "W", "0x45a040 'wide'#9'x'", u"'wide'#$9'x'"},
        TDisplayCase{"QuoteDoubled", "U", "0x45a068 'uni''q'", u"'uni''q'"},
        TDisplayCase{"ShortString", "S", "'short'", u"'short'"},
        TDisplayCase{"PChar", "P", "0x45a018 'Hello,'#13#10'World!'", u"'Hello,'#$D#$A'World!'"},
        TDisplayCase{"Char", "C", "90 'Z'", u"'Z'"},
        TDisplayCase{"Utf8BytesBecomeText", "U",
                     "0x425018 'Gr'#195#188#195#159'e '#226#130#172#1#127", u"'Grüße €'#$1#$7F"},
        TDisplayCase{"ByteThatIsNoUtf8", "Greeting", "0x1 'a'#233'b'", u"'a'#$E9'b'"},
        TDisplayCase{"WideCodeBeyondAnsi", "W", "0x1 'x'#8364", u"'x€'"},
        TDisplayCase{"WideCodesAreUnits", "W", "0x1 'caf'#233", u"'café'"},
        TDisplayCase{"WideQuotedRunIsUtf8", "W", "0x1 'caf\xC3\xA9'", u"'café'"},
        TDisplayCase{"WideChar", "WC", "233 #233", u"'é'"},
        TDisplayCase{"WideSurrogatePair", "W", "0x1 'a'#55357#56832", u"'a\U0001F600'"},
        TDisplayCase{"LoneSurrogateIsACode", "W", "0x1 'a'#55357'b'", u"'a'#$D83D'b'"},
        TDisplayCase{"LoneLowSurrogateIsACode", "W", "0x1 #56832", u"#$DE00"},
        TDisplayCase{"CodeBeyondUnicodeStaysACode", "Greeting", "0x1 'a'#99999999",
                     u"'a'#$5F5E0FF"},
        TDisplayCase{"WideCodeBeyondAUnitStaysACode", "W", "0x1 'a'#70000", u"'a'#$11170"},
        TDisplayCase{"OnlyCodes", "Greeting", "0x1 #13#10", u"#$D#$A"},
        // Bytes that only look like UTF-8: overlong forms, surrogates, beyond U+10FFFF.
        TDisplayCase{"OverlongUtf8StaysCodes", "Greeting",
                     "0x1 'a'#192#175#224#128#175#240#128#128#175",
                     u"'a'#$C0#$AF#$E0#$80#$AF#$F0#$80#$80#$AF"},
        TDisplayCase{"Utf8SurrogateStaysCodes", "Greeting", "0x1 #237#160#128'b'",
                     u"#$ED#$A0#$80'b'"},
        TDisplayCase{"Utf8BeyondUnicodeStaysCodes", "Greeting", "0x1 #244#144#128#128",
                     u"#$F4#$90#$80#$80"},
        TDisplayCase{"DateTime", "When", "39448.75", u"39448.75"},
        TDisplayCase{"DoubleShortest", "D", "0.10000000000000001", u"0.1"},
        TDisplayCase{"SingleShortest", "Sg", "0.100000001", u"0.1"},
        TDisplayCase{"Extended", "E", "1.5", u"1.5"},
        TDisplayCase{"BigExponent", "D", "1.0000000000000001e+300", u"1E300"},
        TDisplayCase{"NegativeExponentWithoutZeros", "D", "1.4999999999999999e-07", u"1.5E-7"},
        TDisplayCase{"Infinity", "D", "inf", u"+INF"},
        TDisplayCase{"Boolean", "B", "true", u"True"},
        TDisplayCase{"BooleanFalse", "B", "false", u"False"},
        TDisplayCase{"EnumByItsName", "Col", "CLGREEN", u"clGreen"},
        TDisplayCase{"Integer", "I", "-7", u"-7"},
        TDisplayCase{"Cardinal", "Card", "4000000000", u"4000000000"},
        TDisplayCase{"NilPointer", "Ptr", "0x0", u"nil"},
        TDisplayCase{"Pointer", "Ptr", "0x430000", u"$430000"},
        TDisplayCase{"PointerToSymbol", "Ptr", "0x430000 <U_$P$H_$$_I>", u"$430000"},
        TDisplayCase{"Record", "Pt", "{X = 1, Y = 2, NAME = 0x45a0b8 'pt'}",
                     u"(X: 1; Y: 2; Name: 'pt')"},
        TDisplayCase{"ObjectWithoutItsVmt", "Pt",
                     "{<TOBJECT> = {_vptr$TOBJECT = 0x4265e0}, X = 1, Y = 2, NAME = 0x0}",
                     u"(X: 1; Y: 2; Name: '')"},
        TDisplayCase{"NegativeZero", "D", "-0", u"-0"},
        TDisplayCase{"RecordWithNilStringField", "Pt", "{X = 1, Y = 2, NAME = 0x0}",
                     u"(X: 1; Y: 2; Name: '')"},
        TDisplayCase{"Array", "A", "{1, 2, 3}", u"(1, 2, 3)"},
        TDisplayCase{"EmptyAggregate", "A", "{}", u"()"},
        TDisplayCase{"ArrayCutShort", "A", "{1, 2...}", u"(1, 2...)"},
        TDisplayCase{"RecordsCutShort", "A", "{{X = 1, Y = 2, NAME = 0x0}...}",
                     u"((X: 1; Y: 2; Name: '')...)"},
        TDisplayCase{"StringsCutShort", "A", "{0x1 'ab', 0x2 'cd'...}", u"('ab', 'cd'...)"},
        TDisplayCase{"SetByNames", "Col", "[CLRED, CLBLUE]", u"[clRed, clBlue]"},
        TDisplayCase{"EmptySet", "Col", "[]", u"[]"},
        TDisplayCase{"SetInRecord", "Pt", "{X = 1, Y = [CLGREEN], NAME = 0x0}",
                     u"(X: 1; Y: [clGreen]; Name: '')"},
        TDisplayCase{"OptimizedOut", "I", "<optimized out>", u"<optimized out>"},
        TDisplayCase{"NotGdbNotation", "A", "<error: Cannot access memory>",
                     u"<error: Cannot access memory>"},
        // The IDE's own modifiers, applied to gdb's value.
        TDisplayCase{"HexInteger", "I", "255", u"$FF", u"X"},
        TDisplayCase{"HexNegative", "I", "-7", u"$FFFFFFF9", u"X"},
        TDisplayCase{"HexInt64BelowInt32", "I", "-5000000000", u"$FFFFFFFED5FA0E00", u"X"},
        TDisplayCase{"HexNegativeInt64", "I", "-7", u"$FFFFFFFFFFFFFFF9", u"X", 8},
        TDisplayCase{"HexNegativeShortInt", "I", "-7", u"$F9", u"X", 1},
        TDisplayCase{"HexNegativeSmallIntInRecord", "Pt", "{X = -7, Y = 1, NAME = 0x0}",
                     u"(X: $FFFFFFF9; Y: $1; Name: '')", u"X", 2},
        TDisplayCase{"HexChar", "C", "90 'Z'", u"$5A", u"X"},
        TDisplayCase{"HexInRecord", "Pt", "{X = 1, Y = 26, NAME = 0x0}",
                     u"(X: $1; Y: $1A; Name: '')", u"X"},
        TDisplayCase{"HexLeavesStrings", "Greeting", "0x1 'ab'", u"'ab'", u"x"},
        TDisplayCase{"DecimalChar", "C", "90 'Z'", u"90", u"D"},
        TDisplayCase{"DecimalPointer", "Ptr", "0x430000", u"4390912", u"D"},
        TDisplayCase{"CharacterOfInteger", "I", "65", u"'A'", u"C"},
        TDisplayCase{"CharacterOfControlCode", "I", "13", u"#$D", u"C"},
        TDisplayCase{"CharacterOfZero", "I", "0", u"#$0", u"C"},
        TDisplayCase{"StringLeavesIntegerArray", "A", "{1, 2, 255}", u"(1, 2, 255)", u"S"},
        TDisplayCase{"StringOfCharArray", "A", "{72 'H', 105 'i'}", u"'Hi'", u"S"},
        TDisplayCase{"StringOfCharArrayCutShort", "A", "{72 'H', 105 'i'...}", u"'Hi'...", u"S"},
        TDisplayCase{"FloatDigits", "D", "3.1415926535897931", u"3.1416", u"F5"},
        TDisplayCase{"FloatDigitsEighteen", "When", "39448.75", u"39448.75", u"F18"},
        TDisplayCase{"UnquoteLeavesDisplay", "Greeting", "0x1 'a'#13#10'b'", u"'a'#$D#$A'b'", u"U"},
        TDisplayCase{"DateTimeLeavesDisplay", "When", "39448.75", u"39448.75", u"T"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A Currency from the integer of ten-thousandths it is stored as, with each modifier.
struct TCurrencyCase {
    const char* Name;
    // Value times 10,000, so 25000 stands for 2.5.
    std::int64_t Stored;
    const char16_t* Modifier;
    const char16_t* Display;
    // Goes into the context as its decimal separator. One row sets a comma, so 123456 is shown as
    // 12,3456.
    char16_t Separator = u'.';
};

class CurrencyDisplay : public testing::TestWithParam<TCurrencyCase> {};

// The separator is the one thing set in the context: a stored integer needs neither names nor
// types to be displayed.
TEST_P(CurrencyDisplay, AsTheIdeShowsIt) {
    const auto& C = GetParam();
    TDisplayContext Context;
    Context.DecimalSeparator = C.Separator;
    EXPECT_EQ(CurrencyToDisplay(C.Stored, Context, ParseDisplayModifier(C.Modifier)), C.Display);
}

// The display divides by 10,000 and drops trailing zeros. -5 must keep its sign although its whole
// part is 0, giving -0.0005. INT64_MIN has no positive counterpart in 64 bits, so negating it as a
// signed number first would overflow. X shows the stored integer instead of the value: 123456 is
// $1E240, and -15000 is the 64-bit pattern ending in C568. F3 counts significant digits, not
// decimals, hence 12.3. C and S change nothing: 650000 is 65, not 'A'.
INSTANTIATE_TEST_SUITE_P(
    Stored, CurrencyDisplay,
    testing::Values(TCurrencyCase{"FourDecimals", 123456, u"", u"12.3456"},
                    TCurrencyCase{"TrailingZerosDropped", 25000, u"", u"2.5"},
                    TCurrencyCase{"Whole", 70000, u"", u"7"}, TCurrencyCase{"Zero", 0, u"", u"0"},
                    TCurrencyCase{"NegativeBelowOne", -5, u"", u"-0.0005"},
                    TCurrencyCase{"Lowest", INT64_MIN, u"", u"-922337203685477.5808"},
                    TCurrencyCase{"RegionalSeparator", 123456, u"", u"12,3456", u','},
                    TCurrencyCase{"HexIsTheStoredInteger", 123456, u"X", u"$1E240"},
                    TCurrencyCase{"HexNegativeIsItsBits", -15000, u"X", u"$FFFFFFFFFFFFC568"},
                    TCurrencyCase{"SignificantDigits", 123456, u"F3", u"12.3"},
                    TCurrencyCase{"DecimalIsItsValue", 123456, u"D", u"12.3456"},
                    TCurrencyCase{"CharacterDoesNotApply", 650000, u"C", u"65"},
                    TCurrencyCase{"StringDoesNotApply", 650000, u"S", u"65"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The display of a whole value, each part asked about as the session asks gdb: types
// by gdb expression (an element's with its array's first index), values, a string's
// stored text, an enumeration's members.
class TFakeSource : public TValueSource {
public:
    // Notes the question before looking it up, so that a test can check afterwards what was asked.
    // An expression without a row gets a default TValueType instead of an error. The routine
    // values and Nope rely on that.
    TValueType TypeOf(const std::string& E) override {
        Asked.push_back(E);
        auto It = Types.find(E);
        return It == Types.end() ? TValueType{} : It->second;
    }
    // An expression without a row fails as gdb would. The error carries text already turned into
    // the IDE's wording, and ValueToDisplay is expected to return that text as the display rather
    // than let the exception out.
    std::string ValueOf(const std::string& E) override {
        auto It = Values.find(E);
        if (It == Values.end())
            throw EExpressionError(
                GdbErrorToDisplay("No symbol \"" + E + "\" in current context."));
        return It->second;
    }
    // The same text for whatever is asked. Its middle code is 0, so a display that stopped at the
    // first zero would show 'a' instead of 'a'#$0'b'. WithNul has no row in Values, so its text
    // can come from nowhere else.
    std::optional<TGdbValue> TextOf(const std::string&) override {
        TGdbValue V;
        V.Kind = TGdbValue::TKind::Text;
        V.Codes = {'a', 0, 'b'};
        return V;
    }
    // Elements in gdb's own notation, still as stored integers. With Dyn^[0] typed as a Currency,
    // 100 and 200 must come out as 0.01 and 0.02.
    std::optional<std::string> ElementsOf(const std::string&) override { return "{100, 200}"; }
    // Members in declaration order, which is what fills a run: [FRAPPLE..FRCHERRY] does not
    // mention FRBANANA, so the display has to find it here.
    std::vector<std::string> MembersWith(const std::string&) override {
        return {"FRAPPLE", "FRBANANA", "FRCHERRY"};
    }
    // No value means the address could not be read. 0x42ea60, the address in Lost, has no row in
    // Code and so leads to the message that the routine cannot be read.
    std::optional<std::string> CodeAddressAt(std::uint64_t Address) override {
        auto It = Code.find(Address);
        if (It == Code.end())
            return std::nullopt;
        return It->second;
    }
    // The expressions passed to TypeOf, in order and with repeats. It is public so that the test
    // body can search it.
    std::vector<std::string> Asked;

private:
    using K = TValueType::TKind;
    // Keys are spelled just as the code under test must ask for them: Prices[1] for an array with
    // bounds 1 and 2, Dyn^[0] for a dynamic array, (Shape)^.AMOUNT for an object's field. If that
    // spelling changes, the lookup yields a default type and the Currency parts would show as
    // plain integers.
    std::map<std::string, TValueType> Types = {
        {"Account", {K::Record, "TACCOUNT", 16}},
        {"Account.AMOUNT", {K::Currency, "CURRENCY", 8, true}},
        {"Account.RATE", {K::Float, "DOUBLE", 8}},
        {"Prices", {K::StaticArray, "", 16, false, 1, 2}},
        {"Prices[1]", {K::Currency, "CURRENCY", 8, true}},
        {"Price", {K::Currency, "CURRENCY", 8, true}},
        {"Small", {K::Set, "TSMALLSET", 2}},
        {"Letters", {K::Set, "TCHARSET", 32}},
        {"Fruits", {K::Set, "", 1}},
        {"WithNul", {K::AnsiString, "ANSISTRING", 1}},
        {"Dyn", {K::DynamicArray, "", 4}},
        {"Dyn^[0]", {K::Currency, "CURRENCY", 8, true}},
        {"Shape", {K::Class, "TSHAPE", 8}},
        {"NoShape", {K::Class, "TSHAPE", 8}},
        {"(Shape)^.AMOUNT", {K::Currency, "CURRENCY", 8, true}},
        {"Weight", {K::Float, "SINGLE", 4}},
    };
    // NoShape is 0x0 and has no row for (NoShape)^, so following a nil object would raise an error
    // instead of showing nil. A routine value takes a second step through Code: Visit holds
    // 0x7ffe1388, where Code has 0x401210 <VISITED>, so VISITED is shown.
    std::map<std::string, std::string> Values = {
        {"Account", "{AMOUNT = 15000, RATE = 0.25}"},
        {"Prices", "{12500, 20000}"},
        {"Price", "123456"},
        {"Small", "[1..5, 9]"},
        {"Letters", "['a'..'c', 'x']"},
        {"Fruits", "[FRAPPLE..FRCHERRY]"},
        {"Shape", "0x4a1230"},
        {"NoShape", "0x0"},
        {"(Shape)^", "{<TOBJECT> = {_vptr$TOBJECT = 0x4265e0}, AMOUNT = 70000}"},
        {"Weight", "0.100000001"},
        // gdb prints where a routine value is kept, not the routine it holds.
        {"Visit", "{Proc = {procedure (LONGINT, parentfp_void_pointer)} 0x7ffe1388, Self = "
                  "0x7ffe1550}"},
        {"NoVisit", "{Proc = {procedure (LONGINT, parentfp_void_pointer)} 0x7ffe1538, Self = "
                    "0x0}"},
        {"Handler", "{procedure (LONGINT)} 0x42ea40 <U_$P$P_$$_HANDLER>"},
        {"Inside", "{function (LONGINT) : LONGINT} 0x42ea50 <U_$P$P_$$_INSIDE>"},
        {"Lost", "{procedure (LONGINT)} 0x42ea60 <U_$P$P_$$_LOST>"},
        {"Hooks", "{Count = 1, OnStep = {procedure (LONGINT)} 0x42ea40 <U_$P$P_$$_HANDLER>}"},
    };
    // The code address kept at an address, as x/a prints it.
    std::map<std::uint64_t, std::string> Code = {
        {0x7ffe1388, "0x401210 <VISITED>"},
        {0x7ffe1538, "0x0"},
        {0x42ea40, "0x401090 <FOO>"},
        {0x42ea50, "0x4010a4 <FOO+20>"},
    };
};

struct TSourceCase {
    const char* Name;
    // Used as it stands as the key into TFakeSource's tables.
    const char* Expression;
    const char16_t* Display;
    const char16_t* Modifier = u"";
};

class DisplaysBySource : public testing::TestWithParam<TSourceCase> {};

// A new source for each case, so Asked holds this case's questions alone. The context has no
// Names, which is why field names keep gdb's capitals, as in AMOUNT.
TEST_P(DisplaysBySource, EachPartByItsType) {
    TFakeSource Source;
    TDisplayContext Context;
    EXPECT_EQ(ValueToDisplay(Source, GetParam().Expression, Context,
                             ParseDisplayModifier(GetParam().Modifier)),
              GetParam().Display);
    // An element's type is asked with its array's first index, never with index 0 of an
    // array that starts elsewhere.
    EXPECT_EQ(std::count(Source.Asked.begin(), Source.Asked.end(), "Prices[0]"), 0);
}

// In Account the type decides part by part: 15000 is a Currency and becomes 1.5, while 0.25 is a
// Double and stays. X on Prices shows the stored integers, 12500 as $30D4 and 20000 as $4E20. A
// routine is named when its address is the routine's start; <FOO+20> lies inside one, so Inside
// shows the address $4010A4.
INSTANTIATE_TEST_SUITE_P(
    Parts, DisplaysBySource,
    testing::Values(TSourceCase{"CurrencyInRecord", "Account", u"(AMOUNT: 1.5; RATE: 0.25)"},
                    TSourceCase{"CurrencyInArrayFromOne", "Prices", u"(1.25, 2)"},
                    TSourceCase{"CurrencyInArrayHex", "Prices", u"($30D4, $4E20)", u"X"},
                    TSourceCase{"Currency", "Price", u"12.3456"},
                    TSourceCase{"CurrencyInDynamicArray", "Dyn", u"(0.01, 0.02)"},
                    TSourceCase{"CurrencyInObject", "Shape", u"(AMOUNT: 7)"},
                    TSourceCase{"NilObject", "NoShape", u"nil"},
                    TSourceCase{"SetOfIntegersRun", "Small", u"[1, 2, 3, 4, 5, 9]"},
                    TSourceCase{"SetOfCharsRun", "Letters", u"['a', 'b', 'c', 'x']"},
                    TSourceCase{"SetOfEnumerationRun", "Fruits", u"[FRAPPLE, FRBANANA, FRCHERRY]"},
                    TSourceCase{"StringByStoredLength", "WithNul", u"'a'#$0'b'"},
                    TSourceCase{"SingleByItsType", "Weight", u"0.1"},
                    TSourceCase{"NestedRoutineByName", "Visit", u"VISITED"},
                    TSourceCase{"NestedRoutineNil", "NoVisit", u"nil"},
                    TSourceCase{"RoutineByName", "Handler", u"FOO"},
                    TSourceCase{"RoutineInsideOneByAddress", "Inside", u"$4010A4"},
                    TSourceCase{"RoutineInRecord", "Hooks", u"(Count: 1; OnStep: FOO)"},
                    TSourceCase{
                        "RoutineUnreadable", "Lost",
                        u"The debugger cannot read the routine of this procedure (LONGINT)"},
                    TSourceCase{"GdbError", "Nope", u"E2003 Undeclared identifier: 'Nope'"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Texts that are not gdb's notation come back as they are, whatever they hold.
class NotNotation : public testing::TestWithParam<std::pair<const char*, std::string>> {};

// It is the whole text or nothing: once reading fails, the part already understood is thrown away,
// and {X = 1, Y = does not become half a record.
TEST_P(NotNotation, ComesBackAsItIs) {
    TDisplayContext Context;
    const std::string& Text = GetParam().second;
    EXPECT_EQ(GdbValueToDisplay(Text, "E", Context), Rtl::Utf8ToUtf16(Text));
}

// TooDeep is balanced, and {} alone reads as an empty aggregate, so its depth is the reason it
// comes back unchanged. The reader has to limit its nesting, or 100,000 levels of recursion could
// exhaust the stack. The second members are std::string because the pair's type must match the
// fixture's parameter exactly.
INSTANTIATE_TEST_SUITE_P(
    Malformed, NotNotation,
    testing::Values(std::pair{"UnclosedRecord", std::string("{X = 1, Y = ")},
                    std::pair{"UnclosedQuote", std::string("0x1 'abc")},
                    std::pair{"CodeWithoutDigits", std::string("'a'#")},
                    std::pair{"PointerSymbolUnclosed", std::string("0x10 <sym")},
                    std::pair{"RoutineWithoutAddress", std::string("{procedure (LONGINT)}")},
                    std::pair{"MissingSeparator", std::string("{1 2}")},
                    std::pair{"TrailingText", std::string("'a' b")},
                    std::pair{"Empty", std::string()},
                    std::pair{"TooDeep", std::string(100'000, '{') + std::string(100'000, '}')}),
    [](const auto& Info) { return std::string(Info.param.first); });

// A value wanted whole is an error where gdb cut it, never the part that came.
class WholeValue : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// Whole turns a cut into a failure: {1, 2...} is shown as (1, 2...) in the Displays table, but
// here the fixed message replaces the value completely.
TEST_P(WholeValue, CutIsAnError) {
    TDisplayContext Context;
    Context.Whole = true;
    EXPECT_EQ(GdbValueToDisplay(GetParam().second, "E", Context), WholeValueTooLongDisplay);
}

// The cut may lie below the top level. In {S = 'abc'..., N = 1} the record itself is closed and
// one field's text is cut, so the mark has to be passed up from the inner value.
INSTANTIATE_TEST_SUITE_P(Cut, WholeValue,
                         testing::Values(std::pair{"Text", "'abc'..."},
                                         std::pair{"Array", "{1, 2...}"},
                                         std::pair{"TextInRecord", "{S = 'abc'..., N = 1}"},
                                         std::pair{"CharsAsString", "{97 'a', 98 'b'...}"}),
                         [](const auto& Info) { return std::string(Info.param.first); });

// The counterpart of the rows above: Whole must not change a value that came complete. It is a
// plain TEST because it takes no parameter; the parameterised cases run under the name
// Cut/WholeValue, so the two do not collide.
TEST(WholeValue, UncutComesAsItIs) {
    TDisplayContext Context;
    Context.Whole = true;
    EXPECT_EQ(GdbValueToDisplay("{1, 2}", "E", Context), u"(1, 2)");
    EXPECT_EQ(GdbValueToDisplay("'abc'", "E", Context), u"'abc'");
}

struct TErrorCase {
    const char* Name;
    // The message alone, without the prefix gdb's machine interface or console might put before
    // it.
    const char* Gdb;
    const char16_t* Display;
};

class Errors : public testing::TestWithParam<TErrorCase> {};

TEST_P(Errors, AsTheIdeShowsThem) {
    EXPECT_EQ(GdbErrorToDisplay(GetParam().Gdb), GetParam().Display);
}

// A known message is replaced by the IDE's wording, keeping just what the IDE shows: the name Nope
// is taken over, the address 0x0 is not. The syntax error has no such wording and passes through,
// losing its final full stop.
INSTANTIATE_TEST_SUITE_P(
    FromGdb, Errors,
    testing::Values(
        TErrorCase{"UnknownIdentifier", "No symbol \"Nope\" in current context.",
                   u"E2003 Undeclared identifier: 'Nope'"},
        TErrorCase{"Inaccessible", "Cannot access memory at address 0x0", u"Inaccessible value"},
        TErrorCase{"NoProcess", "The program has no registers now.", u"Process not accessible"},
        TErrorCase{"SyntaxAsGdbSaysIt", "A syntax error in expression, near `'.",
                   u"A syntax error in expression, near `'"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Every locale preset: the float reads back with its separator, and the plug-in turns
// a TDateTime's display into a date there.
TEST(FloatDisplay, ReadsBackUnderEveryLocale) {
    // 39448.75 is exact in binary, so the value read back can be compared with equality.
    for (const auto& Locale : Rtl::LocaleNames()) {
        Rtl::TFormatSettings Settings;
        ASSERT_TRUE(Rtl::TryGetLocaleFormatSettings(Locale, Settings));
        std::u16string Display =
            FormatDebuggerFloat(39448.75, TFloatKind::Double, Settings.DecimalSeparator);
        double Back = 0;
        EXPECT_TRUE(Rtl::TryStrToFloat(Display, Back, Settings));
        EXPECT_EQ(Back, 39448.75);
        // DebuggerStringToDateTime takes no settings argument, so the locale has to be installed
        // for the whole program before the call.
        Rtl::SetFormatSettings(Settings);
        // Checks just that the text was changed, which shows that the number was read with this
        // locale's separator. The date itself is not compared, since its form differs between
        // locales.
        EXPECT_NE(DebuggerStringToDateTime(Display), Display);
    }
    // Puts default settings back, or the tests that run later in this process would work under the
    // last locale of the list.
    Rtl::SetFormatSettings(Rtl::TFormatSettings());
}

// The loop proves that nothing is lost, but 17 digits would pass it as well. The two fixed texts
// at the end prove that the result is also short: 1/3 needs 16 digits, not 17.
TEST(FloatDisplay, ShortestThatReadsBack) {
    for (double V : {0.1, 1.0 / 3, 39448.75, 1e-7, 123456789.125, -2.5e300}) {
        std::u16string S = FormatDebuggerFloat(V, TFloatKind::Double, u'.');
        double Back = 0;
        // An assertion, so that Back is not compared after a failed reading.
        ASSERT_TRUE(Rtl::TryStrToFloat(S, Back, Rtl::TFormatSettings()));
        EXPECT_EQ(Back, V);
    }
    // The kind tells at which precision the text must read back: 0.1L is not the same number as
    // the double 0.1, yet both shorten to one digit.
    EXPECT_EQ(FormatDebuggerFloat(0.1L, TFloatKind::Extended, u','), u"0,1");
    EXPECT_EQ(FormatDebuggerFloat(1.0 / 3, TFloatKind::Double, u'.'), u"0.3333333333333333");
}

TEST(SourceNotation, QuotesTextAsTheIdeDoes) {
    EXPECT_EQ(QuoteDebuggerText(u""), u"''");
    // Control characters leave the quotes and become hex codes, with the quoted runs set directly
    // against them.
    EXPECT_EQ(QuoteDebuggerText(u"first line\r\nsecond line"), u"'first line'#$D#$A'second line'");
    EXPECT_EQ(QuoteDebuggerText(u"It's\t"), u"'It''s'#$9");
    // A text that starts and ends with a code gets no empty '' around it; the pair of quotes is
    // kept for the empty text.
    EXPECT_EQ(QuoteDebuggerText(u"\x0001"), u"#$1");
    // Text beyond any code page is kept, surrogate pairs whole.
    EXPECT_EQ(QuoteDebuggerText(u"\U0001F600"), u"'\U0001F600'");
    // What the plug-in reads back from it.
    EXPECT_EQ(UnquoteDebuggerString(QuoteDebuggerText(u"a\r\nb")), u"a\r\nb\r\n");
}

// The one reading of "EXPR,MOD" that the engine and the IDE's table of watch texts share.
struct TSplitCase {
    const char* Name;
    const char16_t* Text;
    const char16_t* Expression;
    const char16_t* Modifier;
};

class SplitModifier : public testing::TestWithParam<TSplitCase> {};

// Both parts are copied into std::u16string so that they compare, and print on failure, as text.
TEST_P(SplitModifier, AtTheGroupAfterTheLastComma) {
    auto [Expression, Modifier] = SplitDisplayModifier(GetParam().Text);
    EXPECT_EQ(std::u16string(Expression), GetParam().Expression);
    EXPECT_EQ(std::u16string(Modifier), GetParam().Modifier);
}

// What follows the last comma is a modifier if it is made of ASCII letters and digits up to the
// end of the text. In A[1,2] that tail is 2], so the comma belongs to the expression and the text
// stays whole. An empty tail still counts: A, loses its comma and gives A with no modifier. A
// blank does not, so Foo, X is returned unsplit.
INSTANTIATE_TEST_SUITE_P(
    Expressions, SplitModifier,
    testing::Values(TSplitCase{"Letter", u"Greeting,U", u"Greeting", u"U"},
                    TSplitCase{"LetterAndDigit", u"D,F5", u"D", u"F5"},
                    TSplitCase{"SeveralLetters", u"Foo,XU", u"Foo", u"XU"},
                    TSplitCase{"CommaInsideIndex", u"A[1,2]", u"A[1,2]", u""},
                    TSplitCase{"AfterACallWithCommas", u"F(1,2),X", u"F(1,2)", u"X"},
                    TSplitCase{"EmptyGroup", u"A,", u"A", u""},
                    TSplitCase{"OnlyAGroup", u",X", u"", u"X"},
                    TSplitCase{"BlankBeforeTheGroup", u"Foo, X", u"Foo, X", u""},
                    TSplitCase{"NonAsciiLetterIsNoGroup", u"A,\u00E9", u"A,\u00E9", u""},
                    TSplitCase{"NoComma", u"Foo", u"Foo", u""}, TSplitCase{"Empty", u"", u"", u""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Modifiers, FormatOfTheGroup) {
    EXPECT_EQ(ParseDisplayModifier(u"F5").Digits, 5);
    EXPECT_EQ(ParseDisplayModifier(u"F1").Digits, 0); // below the IDE's range
    // One above the highest count accepted gives 0, like one below the lowest; it is not pulled
    // back to the nearest limit.
    EXPECT_EQ(ParseDisplayModifier(u"F19").Digits, 0);
    // The letter is accepted in lower case.
    EXPECT_TRUE(ParseDisplayModifier(u"m").MemoryDump);
}

// Every digit reads back as its value in either case; the characters next to the digit
// ranges are none.
TEST(HexDigits, BothWays) {
    for (unsigned V = 0; V < 16; ++V) {
        char Digit = HexDigit(V);
        EXPECT_EQ(HexDigitValue(Digit), static_cast<int>(V)) << Digit;
        // Digits sort before letters in ASCII, so the comparison finds A to F, and the fixed
        // distance between the cases does the rest: 10 gives A, then a. This relies on HexDigit
        // answering in upper case; a lower-case answer would be shifted out of the digits and fail
        // the check below.
        char Lower = Digit >= 'A' ? static_cast<char>(Digit - 'A' + 'a') : Digit;
        EXPECT_EQ(HexDigitValue(Lower), static_cast<int>(V)) << Lower;
    }
    // Where char is signed, \xFF is negative, so a lookup that used it directly as an index would
    // read before its table.
    for (char C : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xFF'})
        EXPECT_EQ(HexDigitValue(C), -1) << static_cast<int>(C);
}

TEST(HexDigits, AppendedWithoutLeadingZeros) {
    // Starts from a text that already holds $, which shows that AppendHex adds to it instead of
    // replacing it.
    auto Hex = [](std::uint64_t V) {
        std::u16string Out = u"$";
        AppendHex(Out, V);
        return Out;
    };
    // Dropping leading zeros must stop at the last digit, or zero would leave a bare $.
    EXPECT_EQ(Hex(0), u"$0");
    EXPECT_EQ(Hex(0xA), u"$A");
    EXPECT_EQ(Hex(0x10), u"$10");
    EXPECT_EQ(Hex(0xFFFFFFFFFFFFFFFFull), u"$FFFFFFFFFFFFFFFF");
}

// What a comment says is neither a spelling nor a declaration, whichever kind it is.
TEST(SourceDeclarations, CommentsDeclareNothing) {
    // One comment of each kind gives a name the type string, and the code after them gives it
    // another. A comment taken for code would show as ANSISTRING in place of INTEGER or DOUBLE, or
    // as a spelling in capitals such as NAME.
    constexpr std::string_view Source = "(* NAME: string *) { COUNT: string } // RATIO: string\n"
                                        "var Name, Count: Integer; Ratio: Double;";
    auto D = SourceDeclarations(Source);
    EXPECT_EQ(DeclaredTypeOf(D, "Name"), "INTEGER");
    EXPECT_EQ(DeclaredTypeOf(D, "Count"), "INTEGER");
    EXPECT_EQ(DeclaredTypeOf(D, "Ratio"), "DOUBLE");
    auto Names = SourceIdentifiers(Source);
    // Keys are in upper case, values as the code spells them.
    EXPECT_EQ(Names["NAME"], "Name");
    EXPECT_EQ(Names["COUNT"], "Count");
    EXPECT_EQ(Names["RATIO"], "Ratio");
}

// The declared types as the source spells them, for display.
struct TSpellingCase {
    const char* Name;
    const char* Source;
    const char* Variable;
    // The text expected after the colon, with its case and aliases kept and runs of blanks made
    // one.
    const char* Spelling;
};

class SourceDeclaredSpellingsCase : public testing::TestWithParam<TSpellingCase> {};

// The map is keyed by upper-case names, so the variable is converted before the search. The
// assertion stops the test before a missing entry would be dereferenced.
TEST_P(SourceDeclaredSpellingsCase, AsWritten) {
    auto D = SourceDeclaredSpellings(GetParam().Source);
    auto It = D.find(UpperCaseIdentifier(GetParam().Variable));
    ASSERT_NE(It, D.end());
    EXPECT_EQ(It->second, GetParam().Spelling);
}

// The rows fix where a type's text ends: at a semicolon, at the = of an initial value, at the end
// keyword closing a record, or at a parameter list's closing parenthesis. A parenthesis opened
// inside the type does not end it, as array[0..(2 * 3)] of Word shows. An inline record is cut
// down to the word record. An alias stays as named, TName, where DeclaredTypeOf would resolve it
// to ANSISTRING.
INSTANTIATE_TEST_SUITE_P(
    Types, SourceDeclaredSpellingsCase,
    testing::Values(
        TSpellingCase{"Set", "var Colors: set of TColor;", "Colors", "set of TColor"},
        TSpellingCase{"StaticArray", "var N: array[0..2] of Integer;", "N",
                      "array[0..2] of Integer"},
        TSpellingCase{"BlanksMadeOne", "var N:\n  array [1..4]\n    of   Byte;", "N",
                      "array [1..4] of Byte"},
        TSpellingCase{"SharedByNames", "var A, B: array of Integer;", "B", "array of Integer"},
        TSpellingCase{"AliasAsNamed", "type TName = string; var Who: TName;", "Who", "TName"},
        TSpellingCase{"LastField", "type R = record X: set of Byte end;", "X", "set of Byte"},
        TSpellingCase{"Parameter", "procedure P(A: array of Char);", "A", "array of Char"},
        TSpellingCase{"Initialised", "var K: Integer = 3;", "K", "Integer"},
        TSpellingCase{"InlineRecord", "var P: record X: Integer; end;", "P", "record"},
        TSpellingCase{"NestedBrackets", "var M: array[0..(2 * 3)] of Word;", "M",
                      "array[0..(2 * 3)] of Word"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SourceDeclarations, ResolveAliasesAndFields) {
    auto D = SourceDeclarations(Program);
    EXPECT_EQ(DeclaredTypeOf(D, "Pt.Name"), "ANSISTRING"); // TName = string
    // TDateTime counts as a Double, which is why gdb's 39448.75 is displayed as a number.
    EXPECT_EQ(DeclaredTypeOf(D, "When"), "DOUBLE");
    // X and Y are fields of TPoint3, found here without the record variable before them.
    EXPECT_EQ(DeclaredTypeOf(D, "X"), "INTEGER");
    EXPECT_EQ(DeclaredTypeOf(D, "Y"), "INTEGER");
    // An indexed expression is not resolved to its element's type. The answer is empty, the same
    // as for the undeclared name below, so a caller cannot tell the two apart.
    EXPECT_EQ(DeclaredTypeOf(D, "A[0]"), "");
    EXPECT_EQ(DeclaredTypeOf(D, "Nope"), "");
}

} // namespace
