#pragma once
// Expressions read as the IDE's evaluator reads Object Pascal, and given to gdb in a form
// that gdb reads the same way. gdb's Pascal parser reads some Pascal otherwise (A[1, 2] as
// C's comma operator, $10 as its value history, not on an integer as C's !, shr on a
// negative number arithmetically, a string's first character as S[0]) and checks no
// bounds; what cannot be given to it so is an error in the IDE's words, never a value
// read another way.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// An expression the IDE would not evaluate, with the display the IDE shows for it
// ("E2003 Undeclared identifier: 'X'").
class EExpressionError : public std::runtime_error {
public:
    explicit EExpressionError(std::u16string Display);
    const std::u16string& Display() const { return FDisplay; }

private:
    std::u16string FDisplay;
};

// One node of an expression as the evaluator reads it. A[I, J] is read as A[I][J], as
// Pascal defines it.
struct TPascalExpression {
    enum class TKind {
        Name,        // Text: the identifier as written
        Integer,     // Value
        Float,       // Text: the literal as written
        Characters,  // Chars: a quoted text and #codes ('a'#13'b')
        Nil,         //
        Unary,       // Text: "-", "+", "not", "@"; Operands: the operand
        Binary,      // Text: the operator in lower case ("div", "<>"); Operands: left, right
        Index,       // Operands: the indexed value, the index
        Field,       // Text: the field as written; Operands: the record or object
        Dereference, // Operands: the pointer
        Call,        // Operands: what is called, then the arguments; a typecast reads alike
        Assignment,  // Operands: the target, the value
    };
    TKind Kind = TKind::Name;
    std::string Text;
    std::uint64_t Value = 0;
    std::u32string Chars;
    std::vector<std::unique_ptr<TPascalExpression>> Operands;
};

// Reads Expression (without its display modifier group). EExpressionError when it is no
// expression of the evaluator's: "E2029 ')' expected but end of file found".
std::unique_ptr<TPascalExpression> ReadPascalExpression(std::u16string_view Expression);
// The expression written back, every operation in parentheses: how it was read.
std::string PascalExpressionText(const TPascalExpression& Expression);

// What the translation asks of the program at the place it stopped.
enum class TNameKind { Unknown, Value, Type, Routine };

struct TValueType {
    enum class TKind {
        Unknown, // the debugger cannot tell
        Integer,
        Currency, // an integer of ten-thousandths
        Boolean,
        Char,
        Enumeration,
        Float,
        Set,
        Pointer,
        AnsiString, // AnsiString, UnicodeString, WideString: a pointer to counted data
        ShortString,
        StaticArray,
        DynamicArray,
        Record,
        Class,
        Routine,
        Other,
    };
    TKind Kind = TKind::Unknown;
    std::string Name; // the debug information's name ("LONGINT", "TFRUIT"), may be empty
    int Size = 0;     // in bytes; a string's or dynamic array's element size
    bool Signed = false;
    // A static array's bounds; a subrange's or enumeration's range (both 0 for a type
    // that has the whole range of its storage).
    std::int64_t Low = 0, High = 0;
};

class TExpressionScope {
public:
    virtual ~TExpressionScope() = default;
    // What a name of the expression stands for, where the program stopped.
    virtual TNameKind KindOf(const std::string& Name) = 0;
    // What gdb is given for the name of a value (one whose KindOf is Value): the name
    // itself, unless gdb would find another variable of that name where the program
    // stopped (a nested routine's enclosing routine's local is none of gdb's there).
    virtual std::string ValueName(const std::string& Name) { return Name; }
    // The type of a gdb expression's value; TKind::Unknown when the debugger cannot say.
    virtual TValueType TypeOf(const std::string& GdbExpression) = 0;
    // An ordinal gdb expression's value.
    virtual std::int64_t OrdinalOf(const std::string& GdbExpression) = 0;
    // A number's value as a Currency stores it, in ten-thousandths, rounded to even as
    // the program's assignment rounds. EExpressionError beyond Currency's range.
    virtual std::int64_t CurrencyOf(const std::string& GdbExpression) = 0;
    // The number stored just before the data that a pointer-valued gdb expression points
    // to (an AnsiString's length, a dynamic array's High); empty for nil.
    virtual std::optional<std::int64_t> StoredBefore(const std::string& GdbExpression) = 0;
    // Evaluates a gdb expression that calls or assigns, once, and gives a gdb expression
    // that stands for its value, so that no later question runs it again.
    virtual std::string Hold(const std::string& GdbExpression) = 0;
};

// Who asks: a watch never changes the program, so an assignment or a routine call in it is
// refused (as the IDE's watches without "Allow function calls"); the Evaluate/Modify
// dialog may do both.
enum class TEvaluationPurpose { Watch, EvaluateModify };

// The expression for gdb. EExpressionError for what the IDE would refuse, and for what
// gdb would read otherwise; errors of the scope's queries pass through.
std::string TranslateToGdb(const TPascalExpression& Expression, TExpressionScope& Scope,
                           TEvaluationPurpose Purpose);

// The error texts for watches that would change the program.
inline constexpr std::u16string_view AssignmentInWatchDisplay =
    u"Assignment not allowed in a watch";
std::u16string CallInWatchDisplay(std::string_view Routine);

} // namespace Debugger

#pragma GCC visibility pop
