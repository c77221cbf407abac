// Expressions read as the IDE's evaluator reads Object Pascal, and what gdb is given for
// them, against a scope that stands for a program stopped in a routine.
#include <Debugger/PascalExpression.h>

#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Debugger;

namespace {

// What gdb answers for the program's names, values and types; every question is counted.
class TFakeScope : public TExpressionScope {
public:
    // Pascal names ignore case, so the lookup is by the upper-case form. A name that is not in the
    // table is Unknown, which is how "Nope" and "Mystery" come to be undeclared. This question
    // leaves Evaluations as it is, because it asks what a name is and reads no value of the
    // program. WatchRefusal relies on that.
    TNameKind KindOf(const std::string& Name) override {
        auto It = Names().find(Upper(Name));
        return It == Names().end() ? TNameKind::Unknown : It->second;
    }
    // The whole gdb text is the key, spaces and parentheses included: "(I + 1)" is found and "I+1"
    // is not. A text without an entry gets an empty TValueType instead of an error. OnFire is a
    // known Value with no type here, and so leads to "The debugger cannot tell the type of
    // OnFire".
    TValueType TypeOf(const std::string& Gdb) override {
        ++Evaluations;
        auto It = Types().find(Upper(Gdb));
        return It == Types().end() ? TValueType{} : It->second;
    }
    // Answers either by reading a literal number out of the text or by looking the text up in
    // Ordinals. The translator uses such numbers to check an index against its bounds and to
    // decide a Boolean operand.
    std::int64_t OrdinalOf(const std::string& Gdb) override {
        ++Evaluations;
        // Text made only of digits, minus signs and parentheses is a literal and needs no table
        // entry. The number is read from behind the opening parentheses, and stoll stops at the
        // first character that is not a digit: "(-1)" is read from "-1)" and gives -1. Text with a
        // space in it, such as "(I + 1)", never comes this way.
        if (Gdb.find_first_not_of("()-0123456789") == std::string::npos)
            return std::stoll(Gdb.substr(Gdb.find_first_not_of('(')));
        auto It = Ordinals().find(Upper(Gdb));
        // An expression with no value set up for it throws the same exception type the translator
        // uses. The parameterised tests catch that and compare its text, so a new case that lacks
        // its entry fails with the missing expression named.
        if (It == Ordinals().end())
            throw EExpressionError(u"no ordinal " + Rtl::Utf8ToUtf16(Gdb));
        return It->second;
    }
    // A Currency is an integer count of ten-thousandths, so the ordinal is scaled: "(I + 1)" is 2
    // in Ordinals and comes back as 20000. The inner call counts as well, so one question here
    // adds two to Evaluations.
    std::int64_t CurrencyOf(const std::string& Gdb) override {
        ++Evaluations;
        return OrdinalOf(Gdb) * 10000;
    }
    // Stands for the number Free Pascal keeps in front of the data. For a string it is the length,
    // for a dynamic array the highest index: 5 makes Length(S) 5, while 2 makes High(Dyn) 2 and
    // Length(Dyn) 3. Anything else has no value, as with a nil pointer, from which Length gives 0
    // and High gives -1.
    std::optional<std::int64_t> StoredBefore(const std::string& Gdb) override {
        ++Evaluations;
        if (Upper(Gdb) == "S")
            return 5;
        if (Upper(Gdb) == "DYN")
            return 2;
        return std::nullopt;
    }
    // Records the text instead of running it and hands back a name in the style of gdb's value
    // history. Numbers start at 1, so "$1" stands for Held[0]. They go on counting for as long as
    // the scope lives, across several translations.
    std::string Hold(const std::string& Gdb) override {
        ++Evaluations;
        Held.push_back(Gdb);
        return "$" + std::to_string(Held.size());
    }
    // Counts questions about types and values and what is held, but not KindOf. Since CurrencyOf
    // adds two, the total is good for a comparison with zero rather than as an exact number of
    // calls.
    int Evaluations = 0;
    // What was to be run, in order. A later entry may name an earlier one by its number, as "(I :=
    // $1)" does.
    std::vector<std::string> Held;

private:
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char holds for non-ASCII bytes where char is signed.
    static std::string Upper(std::string S) {
        for (char& C : S)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        return S;
    }
    // Keys must be in upper case, or KindOf cannot find them. "Integer" and "Int64" are absent
    // although cases cast to them, so the translator has to know those names without the scope:
    // they become LONGINT and long.
    static const std::map<std::string, TNameKind>& Names() {
        static const std::map<std::string, TNameKind> N = {
            {"GRID", TNameKind::Value},   {"ARR", TNameKind::Value},
            {"DYN", TNameKind::Value},    {"EMPTYDYN", TNameKind::Value},
            {"S", TNameKind::Value},      {"NOSTRING", TNameKind::Value},
            {"SH", TNameKind::Value},     {"I", TNameKind::Value},
            {"J", TNameKind::Value},      {"B", TNameKind::Value},
            {"BIG", TNameKind::Value},    {"OK", TNameKind::Value},
            {"FR", TNameKind::Value},     {"PC", TNameKind::Value},
            {"R", TNameKind::Value},      {"P", TNameKind::Value},
            {"D", TNameKind::Value},      {"ONFIRE", TNameKind::Value},
            {"SM", TNameKind::Value},     {"C", TNameKind::Value},
            {"CUR", TNameKind::Value},    {"TDIGIT", TNameKind::Type},
            {"FACT", TNameKind::Routine}, {"NOW", TNameKind::Routine},
            {"TFRUIT", TNameKind::Type},  {"LONGINT", TNameKind::Type},
            {"BYTE", TNameKind::Type},    {"TREC", TNameKind::Type},
            {"CHAR", TNameKind::Type},    {"PREC", TNameKind::Type},
        };
        return N;
    }
    // Keys are gdb texts in upper case. The last two numbers of an entry are its bounds: ARR runs
    // from 1 to 3, so Length(Arr) is 3 and Arr[0] is refused. A type name is asked about through a
    // cast of zero, hence keys such as "TFRUIT(0)". Each partly indexed array needs its own entry,
    // so both "GRID[1]" and "GRID[I]" are here. TDIGIT takes one byte but has bounds 0 to 9, and
    // High gives 9, whereas BYTE has none listed and gives 255.
    static const std::map<std::string, TValueType>& Types() {
        using K = TValueType::TKind;
        static const std::map<std::string, TValueType> T = {
            {"GRID", {K::StaticArray, "", 24, false, 0, 1}},
            {"GRID[1]", {K::StaticArray, "", 12, false, 0, 2}},
            {"GRID[I]", {K::StaticArray, "", 12, false, 0, 2}},
            {"ARR", {K::StaticArray, "", 12, false, 1, 3}},
            {"DYN", {K::DynamicArray, "", 4}},
            {"EMPTYDYN", {K::DynamicArray, "", 4}},
            {"S", {K::AnsiString, "ANSISTRING", 1}},
            {"NOSTRING", {K::AnsiString, "ANSISTRING", 1}},
            {"SH", {K::ShortString, "SHORTSTRING", 256}},
            {"I", {K::Integer, "LONGINT", 4, true}},
            {"J", {K::Integer, "LONGINT", 4, true}},
            {"BIG", {K::Integer, "INT64", 8, true}},
            {"(I + 1)", {K::Integer, "LONGINT", 4, true}},
            {"(I + 64)", {K::Integer, "LONGINT", 4, true}},
            {"B", {K::Integer, "BYTE", 1, false}},
            {"OK", {K::Boolean, "BOOLEAN", 1}},
            {"(I > J)", {K::Boolean, "BOOLEAN", 1}},
            {"FR", {K::Enumeration, "TFRUIT", 1, false, 0, 2}},
            {"TFRUIT(0)", {K::Enumeration, "TFRUIT", 1, false, 0, 2}},
            {"LONGINT(0)", {K::Integer, "LONGINT", 4, true}},
            {"BYTE(0)", {K::Integer, "BYTE", 1, false}},
            {"PC", {K::Pointer, "PCHAR", 8}},
            {"R", {K::Record, "TREC", 8}},
            {"P", {K::Pointer, "PREC", 8}},
            {"D", {K::Float, "DOUBLE", 8}},
            {"SM", {K::Integer, "SMALLINT", 2, true}},
            {"C", {K::Integer, "LONGWORD", 4, false}},
            {"CUR", {K::Currency, "CURRENCY", 8, true}},
            {"TDIGIT(0)", {K::Integer, "TDIGIT", 1, false, 0, 9}},
        };
        return T;
    }
    static const std::map<std::string, std::int64_t>& Ordinals() {
        static const std::map<std::string, std::int64_t> O = {
            {"I", 1}, {"J", 2}, {"(I + 1)", 2}, {"(J + 5)", 7}, {"FR", 1}, {"(I > J)", 0}};
        return O;
    }
};

// ---- Reading -----------------------------------------------------------------------

struct TReadCase {
    // Becomes part of the test's name in googletest, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* Name;
    const char16_t* Expression;
    const char* Read; // as read, every operation in parentheses; or the error's display
};

class Reads : public testing::TestWithParam<TReadCase> {};

// The tree is written back with every operation in parentheses, so comparing text also compares
// precedence and grouping. A tree and an error end up in the same string, so a case fails when it
// expects one and gets the other.
TEST_P(Reads, AsTheEvaluatorReadsPascal) {
    std::string Got;
    try {
        Got = PascalExpressionText(*ReadPascalExpression(GetParam().Expression));
    } catch (const EExpressionError& E) {
        Got = Rtl::Utf16ToUtf8(E.Display());
    }
    EXPECT_EQ(Got, GetParam().Read);
}

// Some groupings differ from C. A leading sign covers the whole term, so -8 shr 1 is -(8 shr 1),
// which is -4, but after an operator it covers only the next factor, as in 2 * -3. A dollar sign
// is accepted only before hex digits, so gdb's own "$" and "$rip" cannot be reached. A display
// modifier as in "I,X" is an error here, so it must be taken off before the expression is read.
INSTANTIATE_TEST_SUITE_P(
    Pascal, Reads,
    testing::Values(
        TReadCase{"IndexList", u"Grid[1, 2]", "Grid[1][2]"},
        TReadCase{"IndexListOfThree", u"Cube[I,J,K].X", "Cube[I][J][K].X"},
        TReadCase{"MultiplyBeforeAdd", u"1 + 2 * 3", "(1+(2*3))"},
        TReadCase{"AndBeforeOr", u"A or B and C", "(A or (B and C))"},
        TReadCase{"ComparisonLast", u"I + 1 = J shl 2", "((I+1)=(J shl 2))"},
        TReadCase{"ComparisonsOfBooleans", u"(I < J) and not Ok", "((I<J) and (not Ok))"},
        TReadCase{"NotBindsTightest", u"not A = B", "((not A)=B)"},
        TReadCase{"SignAppliesToTheTerm", u"-8 shr 1", "(-(8 shr 1))"},
        TReadCase{"SignAfterOperator", u"2 * -3", "(2*(-3))"},
        TReadCase{"LeftToRight", u"8 div 2 div 2 mod 3", "(((8 div 2) div 2) mod 3)"},
        TReadCase{"Postfixes", u"P^.Next^.Items[0]", "P^.Next^.Items[0]"},
        TReadCase{"AddressOf", u"@Rec.Field", "(@Rec.Field)"},
        TReadCase{"Call", u"Fact(3) + Max(1, 2)", "(Fact(3)+Max(1, 2))"},
        TReadCase{"EmptyArguments", u"Now()", "Now()"},
        TReadCase{"Typecast", u"TFruit(1)", "TFruit(1)"},
        TReadCase{"Assignment", u"I := I + 1", "I := (I+1)"},
        TReadCase{"HexLiteral", u"$FF + $10", "(255+16)"},
        TReadCase{"Floats", u"1.5E-7 + 2.5 + 1e3", "((1.5E-7+2.5)+1e3)"},
        TReadCase{"IntegerThenField", u"A[1].B", "A[1].B"},
        TReadCase{"Characters", u"'it''s'#13#$A'x'", "'it''s'#$D#$A'x'"},
        TReadCase{"WordsInAnyCase", u"A DIV B Mod C", "((A div B) mod C)"},
        TReadCase{"Nil", u"P <> nil", "(P<>nil)"},
        TReadCase{"Blanks", u"  Grid [ 1 , 2 ]  ", "Grid[1][2]"},
        TReadCase{"Empty", u"", "E2029 Expression expected but end of file found"},
        TReadCase{"DanglingOperator", u"Count +",
                  "E2029 Expression expected but end of file found"},
        TReadCase{"UnclosedIndex", u"Grid[1, 2", "E2029 ']' expected but end of file found"},
        TReadCase{"UnclosedParenthesis", u"(1 + 2", "E2029 ')' expected but end of file found"},
        TReadCase{"WrongCloser", u"(1 + 2]", "E2029 ')' expected but ']' found"},
        TReadCase{"TwoOperands", u"I J", "E2066 Missing operator or semicolon"},
        TReadCase{"WordWhereOperandIs", u"1 + div", "E2029 Expression expected but 'DIV' found"},
        TReadCase{"FieldNameMissing", u"R.", "E2029 Identifier expected but end of file found"},
        TReadCase{"FieldIsNumber", u"R.1", "E2029 Identifier expected but number found"},
        TReadCase{"UnterminatedString", u"'abc", "E2052 Unterminated string"},
        TReadCase{"IllegalCharacter", u"I ? J",
                  "E2038 Illegal character in input file: '?' (#$3F)"},
        TReadCase{"GdbHistory", u"$", "E2029 Expression expected but '$' found"},
        TReadCase{"GdbRegister", u"$rip", "E2029 Expression expected but '$' found"},
        TReadCase{"CComparison", u"I == 1", "E2029 Expression expected but '=' found"},
        TReadCase{"CBraces", u"{int}I", "E2038 Illegal character in input file: '{' (#$7B)"},
        TReadCase{"NumberGluedToName", u"12abc", "E2066 Missing operator or semicolon"},
        TReadCase{"HugeNumber", u"99999999999999999999",
                  "E2099 Overflow in conversion or arithmetic operation"},
        TReadCase{"NotSupportedIn", u"frApple in Fruits", "E2066 Missing operator or semicolon"},
        TReadCase{"DisplayModifierLeftOver", u"I,X", "E2066 Missing operator or semicolon"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Deep nesting and long chains are an error, not a stack overflow in a later walk.
TEST(ReadsDeep, NestingHasALimit) {
    // Builds a start followed by 20000 steps. Operators of one level group to the left and
    // postfixes apply to all before them, so every step puts the tree so far one level deeper,
    // although the text has no nesting to be seen.
    auto Chain = [](std::u16string_view Start, std::u16string_view Step) {
        std::u16string R(Start);
        for (int I = 0; I < 20000; ++I)
            R += Step;
        return R;
    };
    // Two levels of operators, then dereference, index, field and call: each way a chain can grow
    // has to meet the limit by itself.
    for (const auto& Long : {Chain(u"1", u"+1"), Chain(u"1", u" * 2"), Chain(u"P", u"^"),
                             Chain(u"A", u"[1]"), Chain(u"A", u".B"), Chain(u"F", u"(1)")}) {
        // Caught by hand because the message matters as well as the type. ADD_FAILURE lets the
        // remaining chains run, and only the first 20 characters of a chain are printed.
        try {
            ReadPascalExpression(Long);
            ADD_FAILURE() << "read " << Rtl::Utf16ToUtf8(Long.substr(0, 20));
        } catch (const EExpressionError& E) {
            EXPECT_EQ(E.Display(), u"Expression too complicated");
        }
    }
    // The first 401 characters are "1" and 200 times "+1", so 200 additions must still be read.
    // This keeps the limit from being set so low that ordinary long expressions are refused.
    EXPECT_NO_THROW(ReadPascalExpression(Chain(u"1", u"+1").substr(0, 401)));
    // Parentheses nest while being read, before any operator is seen, so the depth has to be
    // checked on the way down as well.
    std::u16string Deep(10000, u'(');
    EXPECT_THROW(ReadPascalExpression(Deep + u"1"), EExpressionError);
    // Prefix operators nest to the right, each one being the operand of the one before it.
    std::u16string Nots;
    for (int I = 0; I < 10000; ++I)
        Nots += u"not ";
    EXPECT_THROW(ReadPascalExpression(Nots + u"Ok"), EExpressionError);
}

// ---- What gdb is given -----------------------------------------------------------------

struct TTranslationCase {
    const char* Name;
    const char16_t* Expression;
    const char* Gdb; // or the error's display
    // Cases are watches unless they say otherwise. Only those that call or assign successfully
    // pass Dialog.
    TEvaluationPurpose Purpose = TEvaluationPurpose::Watch;
};

class Translates : public testing::TestWithParam<TTranslationCase> {};

// Each case gets a fresh scope, so the first held value is "$1" in every one. Reading and
// translating share one try block, so an error from either step is compared as text.
TEST_P(Translates, SoGdbReadsItTheSameWay) {
    TFakeScope Scope;
    std::string Got;
    try {
        Got =
            TranslateToGdb(*ReadPascalExpression(GetParam().Expression), Scope, GetParam().Purpose);
    } catch (const EExpressionError& E) {
        Got = Rtl::Utf16ToUtf8(E.Display());
    }
    EXPECT_EQ(Got, GetParam().Gdb);
}

constexpr auto Dialog = TEvaluationPurpose::EvaluateModify;

// The rewrites make gdb compute what Pascal would. S[1] becomes S[1 - 1] because gdb counts a
// string's characters from zero. A signed operand is masked before shr so that zeros come in from
// the left: -2 becomes 4294967294, and shr 1 gives 2147483647. "not" of a signed integer is -1 -
// I, so 1 gives -2. Low of an Int64 is written as a subtraction because 9223372036854775808,
// without its sign, does not fit in an Int64.
INSTANTIATE_TEST_SUITE_P(
    Gdb, Translates,
    testing::Values(
        // gdb reads A[1,2] as C's comma operator: one index after the other.
        TTranslationCase{"IndexList", u"Grid[1, 2]", "Grid[1][2]"},
        TTranslationCase{"IndexByExpression", u"Grid[I, J]", "Grid[I][J]"},
        TTranslationCase{"IndexOfLowerBound", u"Arr[1]", "Arr[1]"},
        TTranslationCase{"IndexBelowBounds", u"Arr[0]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"IndexAboveBounds", u"Grid[1, 3]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"IndexAboveBoundsByValue", u"Arr[J + 5]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"DynamicArrayElement", u"Dyn[2]", "Dyn^[2]"},
        TTranslationCase{"DynamicArrayBeyondHigh", u"Dyn[3]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"EmptyDynamicArray", u"EmptyDyn[0]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"StringFromOne", u"S[1]", "S[1 - 1]"},
        TTranslationCase{"StringIndexZero", u"S[0]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"StringBeyondLength", u"S[6]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"NilStringIndexed", u"NoString[1]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"ShortStringCharacter", u"Sh[2]", "Sh.st[2]"},
        TTranslationCase{"ShortStringLengthCharacter", u"Sh[0]", "CHAR(Sh.length)"},
        TTranslationCase{"PCharIndexed", u"PC[3]", "PC[3]"},
        TTranslationCase{"PCharBeforeItsText", u"PC[-1]",
                         "E1012 Constant expression violates subrange bounds"},
        TTranslationCase{"IntegerIndexed", u"I[1]", "E2016 Array type required"},
        TTranslationCase{"UndeclaredIndexed", u"Mystery[1]",
                         "E2003 Undeclared identifier: 'Mystery'"},
        TTranslationCase{"TypeUnknownToTheDebugger", u"OnFire[1]",
                         "The debugger cannot tell the type of OnFire"},
        TTranslationCase{"HexLiteral", u"I + $FF", "(I + 255)"},
        TTranslationCase{"Operators", u"I div J + I mod J * 2", "((I div J) + ((I mod J) * 2))"},
        TTranslationCase{"Comparisons", u"(I <> J) or (I >= 2)", "((I <> J) or (I >= 2))"},
        TTranslationCase{"NotOfBoolean", u"not Ok", "(not Ok)"},
        TTranslationCase{"NotOfComparison", u"not (I > J)", "(not (I > J))"},
        TTranslationCase{"NotOfSignedInteger", u"not I", "(-1 - I)"},
        TTranslationCase{"NotOfByte", u"not B", "(B xor 0xFF)"},
        TTranslationCase{"NotOfFloat", u"not D",
                         "E2015 Operator not applicable to this operand type"},
        TTranslationCase{"ShrOfSigned", u"I shr 1", "((I and 0xFFFFFFFF) shr 1)"},
        TTranslationCase{"ShrOfInt64", u"Big shr 1", "((Big and 0xFFFFFFFFFFFFFFFF) shr 1)"},
        TTranslationCase{"ShrOfUnsigned", u"B shr 1", "(B shr 1)"},
        // Pascal widens a SmallInt to an Integer before it shifts.
        TTranslationCase{"ShrOfSmallInt", u"Sm shr 4", "((Sm and 0xFFFFFFFF) shr 4)"},
        // An unsigned operand narrower than 64 bits computes as an Int64.
        TTranslationCase{"UnsignedNegated", u"-C", "(-long(C))"},
        TTranslationCase{"UnsignedMinus", u"C - 6", "(long(C) - 6)"},
        TTranslationCase{"UnsignedCompared", u"C < I", "(long(C) < I)"},
        TTranslationCase{"UnsignedNotKeepsItsBits", u"not C", "(C xor 0xFFFFFFFF)"},
        TTranslationCase{"HighOfSubrange", u"High(TDigit)", "9"},
        TTranslationCase{"IndexByReal", u"Arr[1.5]",
                         "E2010 Incompatible types: 'Integer' and 'Extended'"},
        TTranslationCase{"IndexByDouble", u"Arr[D]",
                         "E2010 Incompatible types: 'Integer' and 'Double'"},
        TTranslationCase{"CurrencyAssigned", u"Cur := 5", "$1", Dialog},
        TTranslationCase{"CurrencyInArithmetic", u"Cur * 2", "((Cur / 10000.0) * 2)"},
        TTranslationCase{"ShlStays", u"I shl 2", "(I shl 2)"},
        TTranslationCase{"FieldsAndPointers", u"P^.A + R.B", "(P^.A + R.B)"},
        TTranslationCase{"AddressOf", u"@I", "(@I)"},
        TTranslationCase{"Boolean", u"Ok = True", "(Ok = true)"},
        TTranslationCase{"Character", u"'x'", "CHAR(120)"},
        TTranslationCase{"CharacterCode", u"#13", "CHAR(13)"},
        TTranslationCase{"QuoteCharacter", u"''''", "CHAR(39)"},
        TTranslationCase{"WideCharacter", u"'€'", "WIDECHAR(8364)"},
        TTranslationCase{"LongerText", u"'abc'",
                         "E2008 Incompatible types: only a constant of one character can be "
                         "evaluated"},
        TTranslationCase{"Undeclared", u"Nope + 1", "E2003 Undeclared identifier: 'Nope'"},
        TTranslationCase{"TypeAlone", u"TFruit", "E2029 '(' expected but end of file found"},
        TTranslationCase{"Typecast", u"TFruit(1)", "TFruit(1)"},
        TTranslationCase{"TypecastToAlias", u"Integer(Fr)", "LONGINT(Fr)"},
        TTranslationCase{"TypecastToPrimitive", u"Int64(I)", "long(I)"},
        TTranslationCase{"TypecastOfTwo", u"Byte(1, 2)", "E2034 Too many actual parameters"},
        // Length, High, Low: from the type's bounds and from the lengths stored before the
        // data.
        TTranslationCase{"LengthOfStaticArray", u"Length(Arr)", "3"},
        TTranslationCase{"LengthOfRow", u"Length(Grid[1])", "3"},
        TTranslationCase{"LengthOfDynamicArray", u"Length(Dyn)", "3"},
        TTranslationCase{"LengthOfEmptyDynamicArray", u"Length(EmptyDyn)", "0"},
        TTranslationCase{"LengthOfString", u"Length(S) + 1", "(5 + 1)"},
        TTranslationCase{"LengthOfNilString", u"Length(NoString)", "0"},
        TTranslationCase{"LengthOfShortString", u"Length(Sh)", "int(Sh.length)"},
        TTranslationCase{"LengthOfInteger", u"Length(I)", "E2008 Incompatible types"},
        TTranslationCase{"HighLowOfArray", u"High(Arr) - Low(Arr)", "(3 - 1)"},
        TTranslationCase{"HighOfDynamicArray", u"High(Dyn)", "2"},
        TTranslationCase{"HighOfEmptyDynamicArray", u"High(EmptyDyn)", "-1"},
        TTranslationCase{"HighOfShortString", u"High(Sh)", "255"},
        TTranslationCase{"HighOfEnumeration", u"High(TFruit)", "TFRUIT(2)"},
        TTranslationCase{"LowOfEnumerationValue", u"Low(Fr)", "TFRUIT(0)"},
        TTranslationCase{"HighOfInteger", u"High(Integer)", "2147483647"},
        TTranslationCase{"LowOfInteger", u"Low(I)", "-2147483648"},
        TTranslationCase{"LowOfInt64", u"Low(Big)", "(-9223372036854775807 - 1)"},
        TTranslationCase{"HighOfByte", u"High(Byte)", "255"},
        TTranslationCase{"HighOfBoolean", u"High(Ok)", "true"},
        TTranslationCase{"HighOfRecord", u"High(R)", "E2008 Incompatible types"},
        TTranslationCase{"OrdOfEnumeration", u"Ord(Fr)", "int(Fr)"},
        TTranslationCase{"OrdOfInteger", u"Ord(I)", "I"},
        TTranslationCase{"OrdOfFloat", u"Ord(D)", "E2001 Ordinal type required"},
        TTranslationCase{"Chr", u"Chr(I + 64)", "CHAR((I + 64))"},
        TTranslationCase{"SizeOfType", u"SizeOf(TRec)", "sizeof(TRec)"},
        TTranslationCase{"SizeOfValue", u"SizeOf(Grid[1])", "sizeof(Grid[1])"},
        TTranslationCase{"IntrinsicWithoutArgument", u"Length()",
                         "E2035 Not enough actual parameters"},
        TTranslationCase{"IntrinsicWithTwo", u"High(Arr, Dyn)", "E2034 Too many actual parameters"},
        TTranslationCase{"IntrinsicsInAnyCase", u"LENGTH(arr)", "3"},
        // Watches never change the program.
        TTranslationCase{"AssignmentInWatch", u"I := 5", "Assignment not allowed in a watch"},
        TTranslationCase{"CallInWatch", u"Fact(3)", "Function call not allowed in a watch: 'Fact'"},
        TTranslationCase{"CallInsideWatch", u"Arr[Fact(1)] + 1",
                         "Function call not allowed in a watch: 'Fact'"},
        TTranslationCase{"ParameterlessCallInWatch", u"Now",
                         "Function call not allowed in a watch: 'Now'"},
        TTranslationCase{"MethodCallInWatch", u"R.Area(2)",
                         "Function call not allowed in a watch: 'R.Area'"},
        TTranslationCase{"UndeclaredCallInWatch", u"Nope(1)",
                         "E2003 Undeclared identifier: 'Nope'"},
        TTranslationCase{"TypecastInWatch", u"Byte(I)", "Byte(I)"},
        TTranslationCase{"AssignmentInDialog", u"I := 5", "$1", Dialog},
        TTranslationCase{"CallInDialog", u"Fact(3) * 2", "($1 * 2)", Dialog},
        TTranslationCase{"ParameterlessCallInDialog", u"Now", "$1", Dialog}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// In the dialog, what calls or assigns runs once, in order; every question after it asks
// about its held value.
TEST(DialogCalls, RunOnceInOrder) {
    TFakeScope Scope;
    // Length(Dyn) only reads, so it is worked out on the spot as 2 + 1 and goes into the held call
    // as "Fact(3)". Now has no parentheses in the source but is a routine, and is held as "Now()".
    auto E = ReadPascalExpression(u"Fact(Length(Dyn)) + Now");
    EXPECT_EQ(TranslateToGdb(*E, Scope, TEvaluationPurpose::EvaluateModify), "($1 + $2)");
    EXPECT_EQ(Scope.Held, (std::vector<std::string>{"Fact(3)", "Now()"}));
    // A new scope starts the numbering at "$1" again.
    TFakeScope AssignScope;
    // The right side is held first, as $1. The assignment then uses that value and is held itself,
    // as $2, which is the result of the whole expression. Were the call's text repeated in the
    // assignment, Fact would run twice.
    EXPECT_EQ(TranslateToGdb(*ReadPascalExpression(u"I := Fact(2)"), AssignScope,
                             TEvaluationPurpose::EvaluateModify),
              "$2");
    EXPECT_EQ(AssignScope.Held, (std::vector<std::string>{"Fact(2)", "(I := $1)"}));
    // A Currency is given ten-thousandths.
    TFakeScope CurrencyScope;
    // The result is not compared, since what matters is the text that was held: I + 1 is 2, which
    // is stored as 20000.
    TranslateToGdb(*ReadPascalExpression(u"Cur := I + 1"), CurrencyScope,
                   TEvaluationPurpose::EvaluateModify);
    EXPECT_EQ(CurrencyScope.Held, (std::vector<std::string>{"(Cur := 20000)"}));
}

// Boolean and/or stop once the left operand decides: the call on the right is not held.
TEST(DialogCalls, ShortCircuit) {
    // One scope serves all three translations, so the numbers of held values carry on from one to
    // the next.
    TFakeScope Scope;
    // I > J is 0 in the scope, which settles "and" at once: the result is a plain "false" and Fact
    // is not held.
    EXPECT_EQ(TranslateToGdb(*ReadPascalExpression(u"(I > J) and (Fact(1) > 0)"), Scope,
                             TEvaluationPurpose::EvaluateModify),
              "false");
    // The same false left side does not settle "or", so the right side is needed and its call is
    // held. It gets "$1", which also shows that the "and" before it held nothing.
    EXPECT_EQ(TranslateToGdb(*ReadPascalExpression(u"(I > J) or (Fact(1) > 0)"), Scope,
                             TEvaluationPurpose::EvaluateModify),
              "((I > J) or ($1 > 0))");
    EXPECT_EQ(Scope.Held, (std::vector<std::string>{"Fact(1)"}));
    // Integers' and/or are bitwise: both operands are evaluated.
    EXPECT_EQ(TranslateToGdb(*ReadPascalExpression(u"J and Fact(1)"), Scope,
                             TEvaluationPurpose::EvaluateModify),
              "(J and $2)");
}

// A watch's refusal comes before anything of the program is read.
TEST(WatchRefusal, ReadsNothingOfTheProgram) {
    TFakeScope Scope;
    auto E = ReadPascalExpression(u"Length(Dyn) + Arr[I] + Fact(2)");
    EXPECT_THROW(TranslateToGdb(*E, Scope, TEvaluationPurpose::Watch), EExpressionError);
    // Zero shows that the whole tree is checked for calls before the first type or value is asked
    // for. Finding out that Fact is a routine goes through KindOf, which is not counted.
    EXPECT_EQ(Scope.Evaluations, 0);
}

} // namespace
