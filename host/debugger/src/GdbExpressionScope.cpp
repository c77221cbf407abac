/*
 * Answers the debugger's questions about names, types and values by sending commands to gdb. Ask
 * installs a set of Python helpers on its first use and calls them with hex arguments; where gdb
 * refuses the script, a flag remembers it, and the callers fall back on plain evaluation, give an
 * empty answer or raise an error. Kinds, types and the gdb names of values are remembered by the
 * text they were asked for. QuestionLine, QuestionFileCommand, AnswerFileCommand and Answers serve
 * a second route, on which many questions go to gdb in one file and come back in one record,
 * shaped as if each had been sent alone.
 */
#include "GdbExpressionScope.h"

#include <Debugger/DisplayFormatter.h>
#include <Debugger/HexDigits.h>

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Debugger {

namespace {

// The helpers, defined in gdb once per session. Each takes its argument as hex of UTF-8
// (nothing in it needs quoting then) and prints one line: "ok\tANSWER" or "error\tMESSAGE".
// A type is described as KIND NAME SIZE SIGNED LOW HIGH, by its structure alone: a
// string is a pointer behind a typedef of its name, a dynamic array a pointer to an array
// of no size, a class a pointer to a structure that begins with its base or its VMT.
constexpr std::string_view Helpers = R"PY(import gdb

def _lvx_text(h):
    return bytes.fromhex(h).decode('utf-8')

_lvx_out = None

def _lvx_put(line):
    if _lvx_out is None:
        print(line)
    else:
        _lvx_out.append(line)

def _lvx_run(f, h):
    try:
        line = 'ok\t' + f(_lvx_text(h))
    except Exception as e:
        line = 'error\t' + str(e).replace('\n', ' ')
    _lvx_put(line)

def _lvx_unwrap(t):
    names = []
    while t.code == gdb.TYPE_CODE_TYPEDEF:
        if t.name:
            names.append(t.name.upper())
        t = t.target()
    return names, t

_lvx_strings = ('ANSISTRING', 'UNICODESTRING', 'WIDESTRING', 'RAWBYTESTRING', 'UTF8STRING')

def _lvx_describe(t):
    names, s = _lvx_unwrap(t)
    name = names[0] if names else (s.name or '').upper()
    c = s.code
    kind, size, signed, low, high = 'other', s.sizeof, 0, 0, 0
    if c == gdb.TYPE_CODE_PTR:
        target = _lvx_unwrap(s.target())[1]
        if any(n in _lvx_strings or n.startswith('ANSISTRING') for n in names):
            kind, size = 'string', target.sizeof
        elif target.code == gdb.TYPE_CODE_ARRAY and target.sizeof == 0:
            kind, size = 'dynarray', target.target().sizeof
        elif target.code == gdb.TYPE_CODE_STRUCT and target.fields() and (
                target.fields()[0].is_base_class or
                (target.fields()[0].name or '').startswith('_vptr')) and (
                (target.name or '').upper() in names):
            # A class's reference bears the class's own name (TSHAPE -> TSHAPE); a typed
            # pointer to an object has a name of its own (PSHAPE -> TSHAPE).
            kind = 'class'
        else:
            kind = 'pointer'
    elif c == gdb.TYPE_CODE_STRUCT:
        fields = [f.name for f in s.fields()]
        kind = 'shortstring' if fields == ['length', 'st'] else 'record'
    elif c == gdb.TYPE_CODE_ARRAY:
        kind = 'array'
        low, high = s.range()
    elif c == gdb.TYPE_CODE_INT:
        kind = 'currency' if 'CURRENCY' in names else 'integer'
        signed = 1 if s.is_signed else 0
    elif c == gdb.TYPE_CODE_RANGE:
        kind = 'integer'
        low, high = s.range()
        signed = 1 if low < 0 else 0
    elif c == gdb.TYPE_CODE_BOOL:
        kind, high = 'boolean', 1
    elif c == gdb.TYPE_CODE_CHAR:
        kind, high = 'char', (1 << (8 * s.sizeof)) - 1
    elif c == gdb.TYPE_CODE_ENUM:
        values = [f.enumval for f in s.fields()]
        kind = 'enumeration'
        if values:
            low, high = min(values), max(values)
    elif c == gdb.TYPE_CODE_FLT:
        kind = 'float'
    elif c == gdb.TYPE_CODE_SET:
        kind = 'set'
    elif c == gdb.TYPE_CODE_FUNC:
        kind = 'routine'
    return '\t'.join(str(x) for x in (kind, name or '-', size, signed, low, high))

def lvx_type(h):
    _lvx_run(lambda e: _lvx_describe(gdb.parse_and_eval(e).type), h)

def _lvx_own(frame, u):
    # A local or parameter of the frame's routine; the unit's globals are not searched.
    try:
        b = frame.block()
    except RuntimeError:
        return None
    while b is not None and not (b.is_static or b.is_global):
        for s in b:
            if (s.is_variable or s.is_argument) and s.name.upper() == u:
                return s
        if b.function is not None:
            return None
        b = b.superblock
    return None

def _lvx_frame_pointer(frame):
    for r in ('rbp', 'fp'):
        try:
            return int(frame.read_register(r))
        except ValueError:
            pass
    return None

# A nested routine's hidden parentfp is its enclosing routine's frame pointer: that
# routine's frame is the older one with this pointer, not the caller in recursion.
def _lvx_parent(frame):
    try:
        fp = int(frame.read_var('parentfp'))
    except (ValueError, gdb.error):
        return None
    f = frame.older()
    while f is not None:
        if _lvx_frame_pointer(f) == fp:
            return f
        f = f.older()
    return None

# An enclosing routine's variable is none of gdb's where the program stopped (gdb would
# find a global of that name or nothing): a convenience variable points to it.
def _lvx_enclosing(u):
    try:
        frame = gdb.selected_frame()
    except gdb.error:
        return None
    if _lvx_own(frame, u) is not None:
        return None
    f = _lvx_parent(frame)
    while f is not None:
        s = _lvx_own(f, u)
        if s is not None:
            v = s.value(f)
            name = 'lvxo_' + u
            if v.address is None:
                gdb.set_convenience_variable(name, v)
                return '$' + name
            gdb.set_convenience_variable(name, v.address)
            return '$' + name + '^'
        f = _lvx_parent(f)
    return None

def _lvx_kind(n):
    outer = _lvx_enclosing(n.upper())
    if outer is not None:
        return 'value\t' + outer
    try:
        v = gdb.parse_and_eval(n)
    except gdb.error as e:
        m = str(e)
        if 'type name' in m:
            return 'type\t'
        if m.startswith('No symbol'):
            return 'unknown\t'
        raise
    code = v.type.strip_typedefs().code
    return ('routine' if code == gdb.TYPE_CODE_FUNC else 'value') + '\t' + n

def lvx_kind(h):
    _lvx_run(_lvx_kind, h)

_lvx_ordinals = (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_RANGE, gdb.TYPE_CODE_BOOL,
                 gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_ENUM)

# int() would take a real number's integer part.
def _lvx_ordinal(e):
    v = gdb.parse_and_eval(e)
    if v.type.strip_typedefs().code not in _lvx_ordinals:
        raise ValueError('not an ordinal value: ' + e)
    return str(int(v))

def lvx_ordinal(h):
    _lvx_run(_lvx_ordinal, h)

def _lvx_currency(e):
    v = gdb.parse_and_eval(e)
    code = v.type.strip_typedefs().code
    if code in _lvx_ordinals:
        n = int(v) * 10000
    elif code == gdb.TYPE_CODE_FLT:
        n = round(float(v) * 10000)
    else:
        raise ValueError('E2010 Incompatible types: \'Currency\' and \'' + str(v.type) + '\'')
    if not -(1 << 63) <= n < (1 << 63):
        raise ValueError('E2099 Overflow in conversion or arithmetic operation')
    return str(n)

def lvx_currency(h):
    _lvx_run(_lvx_currency, h)

# What a pointer to counted data points to, and the SizeInt stored just before the data
# (an AnsiString's length, a dynamic array's High); the number is None for nil.
def _lvx_counted(v):
    a = int(v)
    if a == 0:
        return a, None
    n = v.type.sizeof
    m = gdb.selected_inferior().read_memory(a - n, n).tobytes()
    return a, int.from_bytes(m, 'little', signed=True)

def _lvx_before(e):
    n = _lvx_counted(gdb.parse_and_eval(e))[1]
    return 'nil' if n is None else str(n)

def lvx_before(h):
    _lvx_run(_lvx_before, h)

# As many characters or elements as gdb prints, which a whole value's evaluation raises.
def _lvx_limit():
    n = gdb.parameter('print elements')
    return (1 << 62) if n is None else n

def _lvx_chars(e):
    v = gdb.parse_and_eval(e)
    a, length = _lvx_counted(v)
    if length is None:
        return '0\t1\t'
    size = v.type.strip_typedefs().target().sizeof
    count = max(0, min(length, _lvx_limit()))
    data = gdb.selected_inferior().read_memory(a, count * size).tobytes() if count > 0 else b''
    return '%d\t%d\t%s' % (length, size, data.hex())

def lvx_chars(h):
    _lvx_run(_lvx_chars, h)

def _lvx_elements(e):
    v = gdb.parse_and_eval(e)
    high = _lvx_counted(v)[1]
    if high is None:
        return '{}'
    count = max(0, min(high + 1, _lvx_limit()))
    if count == 0:
        return '{}'
    element = v.type.strip_typedefs().target().strip_typedefs().target()
    items = v.cast(element.array(count - 1).pointer()).dereference()
    # Cut as gdb cuts what is beyond its print elements: "{1, 2...}".
    return str(items)[:-1] + '...}' if high + 1 > count else str(items)

def lvx_elements(h):
    _lvx_run(_lvx_elements, h)

def _lvx_members(e):
    t = gdb.parse_and_eval(e).type.strip_typedefs()
    return '\t'.join(f.name for f in t.fields())

def lvx_members(h):
    _lvx_run(_lvx_members, h)

# A value as -data-evaluate-expression gives it: the same printing, the same message
# for an error, each as hex of the bytes gdb wrote; 'retry' when they cannot be had.
def _lvx_hex(s):
    return s.encode(gdb.host_charset() if hasattr(gdb, 'host_charset') else 'utf-8').hex()

def lvx_value(h):
    try:
        try:
            line = 'ok\t' + _lvx_hex(str(gdb.parse_and_eval(_lvx_text(h))))
        except gdb.error as e:
            line = 'error\t' + _lvx_hex(str(e))
    except Exception:
        line = 'retry'
    _lvx_put(line)

# Questions from a file, a line each (a helper's name, a tab, its argument) until a line
# 'end' (the file is overwritten, never shortened: shortening a file waits), answered
# by the MI command -lvx-answer-file in its result record: gdb reads a long command and
# writes its console output a character at a time, a file and a record go at once.
_lvx_questions = None

def lvx_questions_at(h):
    global _lvx_questions
    _lvx_questions = _lvx_text(h)

def _lvx_answer_file():
    global _lvx_out
    with open(_lvx_questions, encoding='utf-8') as f:
        questions = f.read().split('\n')
    answers = []
    for q in questions[:questions.index('end')]:
        name, argument = q.split('\t')
        _lvx_out = []
        try:
            globals()[name](argument)
        finally:
            answer, _lvx_out = _lvx_out, None
        answers.append('\n'.join(answer))
    return answers

if hasattr(gdb, 'MICommand'):
    class _LvxAnswerFile(gdb.MICommand):
        def invoke(self, argv):
            return {'answers': _lvx_answer_file()}

    _LvxAnswerFile('-lvx-answer-file')
)PY";

// Gives at least one field, an empty one for an empty line, so callers may read F[0] unchecked. A
// tab at the end adds an empty field: "type\t" gives "type" and "".
std::vector<std::string> Fields(std::string_view Line) {
    std::vector<std::string> R;
    for (std::size_t At = 0;;) {
        std::size_t Tab = Line.find('\t', At);
        // Without a further tab the count is npos, which takes the rest of the line.
        R.emplace_back(Line.substr(At, Tab == std::string_view::npos ? Tab : Tab - At));
        if (Tab == std::string_view::npos)
            return R;
        At = Tab + 1;
    }
}

// The whole text must be a number that fits an Int64; anything else gives nullopt, for which
// callers have a default or an error.
std::optional<std::int64_t> Integer(std::string_view S) {
    std::int64_t V = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
    if (Ec != std::errc() || End != S.data() + S.size() || S.empty())
        return std::nullopt;
    return V;
}

// These are the words that _lvx_describe prints, so both lists must change together. All long
// string types arrive as "string", and the size of their characters tells them apart. A word that
// is not listed becomes Unknown, which the display treats as no answer.
TValueType::TKind KindNamed(std::string_view Word) {
    using K = TValueType::TKind;
    static const std::pair<std::string_view, K> Kinds[] = {
        {"integer", K::Integer},
        {"currency", K::Currency},
        {"boolean", K::Boolean},
        {"char", K::Char},
        {"enumeration", K::Enumeration},
        {"float", K::Float},
        {"set", K::Set},
        {"pointer", K::Pointer},
        {"string", K::AnsiString},
        {"shortstring", K::ShortString},
        {"array", K::StaticArray},
        {"dynarray", K::DynamicArray},
        {"record", K::Record},
        {"class", K::Class},
        {"routine", K::Routine},
        {"other", K::Other},
    };
    for (const auto& [Name, Kind] : Kinds)
        if (Name == Word)
            return Kind;
    return K::Unknown;
}

// The beginning of a helper's call as Ask sends it once quoted. QuestionLine steps back four
// characters from its end to recover "lvx_", so the prefix must go on ending with that.
const std::string ConsolePrefix = "-interpreter-exec console \"python lvx_";
// QuestionLine and Answers tell a value's evaluation from a helper's call by this text, blank
// included.
const std::string ValuePrefix = "-data-evaluate-expression ";

} // namespace

const std::string& TGdbExpressionScope::InstallCommand() {
    // The script travels as hex inside a single exec call, so its line ends, quotes and
    // backslashes need no escaping on the way through MI, the console and Python. The text is
    // built once and then reused.
    static const std::string Command =
        "-interpreter-exec console " +
        QuoteMiCString("python exec(bytes.fromhex('" + HexOfBytes(Helpers) + "').decode())");
    return Command;
}

// Turns a command into a line of the question file: a call of lvx_type with '41' becomes
// "lvx_type", a tab and "41". nullopt means that the command has no such form and has to be sent
// by itself.
std::optional<std::string> TGdbExpressionScope::QuestionLine(const std::string& Command) {
    // A helper's call is ConsolePrefix, NAME('HEX'), a quote: nothing in it is escaped.
    if (Command.starts_with(ConsolePrefix)) {
        // The helper's name must reach from the prefix to this bracket in lower-case letters and
        // underscores alone; the test below compares the first other character with Open.
        std::size_t Open = Command.find("('", ConsolePrefix.size());
        if (Open == std::string::npos || !Command.ends_with("')\"") ||
            Command.find_first_not_of("abcdefghijklmnopqrstuvwxyz_", ConsolePrefix.size()) != Open)
            return std::nullopt;
        // The 5 covers the two characters that open the argument and the three that close the
        // command.
        std::string Hex = Command.substr(Open + 2, Command.size() - Open - 5);
        // With nothing but hex digits in the argument, no tab or line end can break the line that
        // _lvx_answer_file splits.
        if (Hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return std::nullopt;
        // Starts four characters before the end of the prefix, so that the name keeps its "lvx_",
        // by which Python looks up the helper.
        return Command.substr(ConsolePrefix.size() - 4, Open - ConsolePrefix.size() + 4) + "\t" +
               Hex;
    }
    if (Command.starts_with(ValuePrefix)) {
        std::size_t Used = 0;
        std::string Expression;
        try {
            // The expression is unquoted here and sent as hex, so that whatever characters it
            // holds stay on one line. Used receives the length of the quoted string.
            Expression = ParseMiCString(std::string_view(Command).substr(ValuePrefix.size()), Used);
        } catch (const EMiSyntaxError&) {
            return std::nullopt;
        }
        // Text after the quoted expression would be lost in the file, so such a command is
        // refused.
        if (ValuePrefix.size() + Used != Command.size())
            return std::nullopt;
        return "lvx_value\t" + HexOfBytes(Expression);
    }
    return std::nullopt;
}

// Builds the question for the type of the same name by exchanging the helper and keeping the hex
// and the closing characters as they stand. A question that is no kind question gives an empty
// string.
std::string TGdbExpressionScope::TypeQuestionOfKind(const std::string& Question) {
    static const std::string Kind = ConsolePrefix + "kind('";
    if (!Question.starts_with(Kind))
        return {};
    return ConsolePrefix + "type('" + Question.substr(Kind.size());
}

// The helper keeps the path in a global of gdb's Python, so this must be sent after the install
// command and before the first AnswerFileCommand; it then holds until another path is set.
std::string TGdbExpressionScope::QuestionFileCommand(const std::string& File) {
    return "-interpreter-exec console \"python lvx_questions_at('" + HexOfBytes(File) + "')\"";
}

// The script registers this command just where gdb's Python offers MICommand. Elsewhere gdb
// answers with an error, which Answers turns into nullopt.
std::string TGdbExpressionScope::AnswerFileCommand() {
    return "-lvx-answer-file";
}

// Questions are the original commands, not the lines of the file, in the order in which they were
// written. An outer nullopt means that nothing of the joint answer can be used; an empty element
// means that this one question has to be asked again by itself.
std::optional<std::vector<std::optional<TGdbAnswer>>>
TGdbExpressionScope::Answers(const TGdbAnswer& Together,
                             const std::vector<std::string>& Questions) {
    const TMiValue* List = Together.Failed() ? nullptr : Together.Result.Results.Find("answers");
    // Answers carry no names and are matched by position, so a different count would give them to
    // the wrong questions.
    if (List == nullptr || List->Kind != TMiValue::TKind::List ||
        List->Items.size() != Questions.size())
        return std::nullopt;
    std::vector<std::optional<TGdbAnswer>> R;
    for (std::size_t I = 0; I < Questions.size(); ++I) {
        std::string_view Part = List->Items[I].second.Text;
        TGdbAnswer A;
        A.Result.Kind = TMiRecordKind::Result;
        A.Result.Class = "done";
        // A helper that failed still gets the class "done" here: its "error" line stays in the
        // console text, as when it is called directly, and whoever reads that text has to look for
        // it.
        if (!Questions[I].starts_with(ValuePrefix)) {
            // As the helper's console output: its lines.
            A.Console.assign(Part).push_back('\n');
            R.push_back(std::move(A));
            continue;
        }
        // A value's answer: as -data-evaluate-expression's result record.
        bool Ok = Part.starts_with("ok\t");
        // The helper's "retry" lands here: the value could not be had this way, and the element
        // stays empty.
        if (!Ok && !Part.starts_with("error\t")) {
            R.emplace_back();
            continue;
        }
        // 3 and 6 are the lengths of the two marks, tab included.
        std::string_view Hex = Part.substr(Ok ? 3 : 6);
        std::string Text;
        // Two hex digits make one byte, so "3432" becomes "42". The bound leaves out a last digit
        // without a partner.
        for (std::size_t At = 0; At + 1 < Hex.size(); At += 2) {
            unsigned Byte = 0;
            std::from_chars(Hex.data() + At, Hex.data() + At + 2, Byte, 16);
            Text += static_cast<char>(Byte);
        }
        // Class and field name follow gdb's own records, "value" under done and "msg" under error,
        // so a reader of single answers such as ValueOf finds the text where it looks for it.
        A.Result.Class = Ok ? "done" : "error";
        A.Result.Results = TMiValue{TMiValue::TKind::Tuple, "", {}};
        A.Result.Results.Items.emplace_back(Ok ? "value" : "msg",
                                            TMiValue{TMiValue::TKind::String, Text, {}});
        R.push_back(std::move(A));
    }
    return R;
}

// Calls one helper and returns its answer without the "ok" mark. nullopt has a single meaning,
// that the helpers could not be installed; an error inside a helper is thrown as EExpressionError
// instead, so callers can tell "cannot ask" from "gdb said no".
std::optional<std::string> TGdbExpressionScope::Ask(const char* Helper,
                                                    const std::string& Argument) {
    if (FNoPython)
        return std::nullopt;
    auto Console = [&](const std::string& Command) {
        return FGdb("-interpreter-exec console " + QuoteMiCString(Command));
    };
    if (!FInstalled) {
        // Installed at the first question. After a failure FNoPython answers all later calls at
        // once, without another attempt.
        TGdbAnswer A = FGdb(InstallCommand());
        if (A.Failed()) {
            FNoPython = true;
            return std::nullopt;
        }
        FInstalled = true;
    }
    // The argument goes as hex, so quotes or backslashes in an expression cannot end the Python
    // string early.
    TGdbAnswer A = Console(std::string("python ") + Helper + "('" + HexOfBytes(Argument) + "')");
    std::string_view Out = A.Console;
    // The line ends have to go first, or the search for the last line would find an empty one.
    while (!Out.empty() && Out.back() == '\n')
        Out.remove_suffix(1);
    // Only the last line is the helper's: gdb may warn before it.
    std::size_t Line = Out.rfind('\n');
    if (Line != std::string_view::npos)
        Out.remove_prefix(Line + 1);
    // There are two ways to fail: gdb refuses the command itself, or the helper catches an
    // exception and prints it on an "error" line, whose mark is 6 characters long. Both messages
    // get the same rewording.
    if (A.Failed() || Out.starts_with("error\t"))
        throw EExpressionError(GdbErrorToDisplay(A.Failed() ? A.Error() : Out.substr(6)));
    // Output that bears neither mark did not come from a helper's normal end and is not taken for
    // a value.
    if (!Out.starts_with("ok\t"))
        throw EExpressionError(u"The debugger gave no answer about " + Rtl::Utf8ToUtf16(Argument));
    return std::string(Out.substr(3));
}

// Tells whether a name is a type, a routine or a value. As a side effect it fills FValueNames, on
// which ValueName depends.
TNameKind TGdbExpressionScope::KindOf(const std::string& Name) {
    auto It = FKinds.find(Name);
    if (It != FKinds.end())
        return It->second;
    TNameKind Kind = TNameKind::Unknown;
    if (auto A = Ask("lvx_kind", Name)) {
        // The answer has two fields, the kind and the name to use in gdb. For a variable of an
        // enclosing routine the second is a dereferenced convenience variable such as
        // "$lvxo_COUNT^"; for other values it is the name itself.
        auto F = Fields(*A);
        Kind = F[0] == "type"      ? TNameKind::Type
               : F[0] == "routine" ? TNameKind::Routine
               : F[0] == "value"   ? TNameKind::Value
                                   : TNameKind::Unknown;
        if (Kind == TNameKind::Value && F.size() == 2 && !F[1].empty())
            FValueNames.emplace(Name, F[1]);
    } else {
        // Without Python, gdb's answer to the name itself tells.
        TGdbAnswer Answer = FGdb("-data-evaluate-expression " + QuoteMiCString(Name));
        // A routine prints as its type in braces, then its address and symbol. A record begins
        // with a brace too, so the other two marks are required as well. An error that does not
        // speak of a type name leaves the kind Unknown.
        std::string Value = Answer.Result.Results.Get("value");
        if (!Answer.Failed())
            Kind = Value.starts_with("{") && Value.find(") ") != std::string::npos &&
                           Value.find(" <") != std::string::npos
                       ? TNameKind::Routine
                       : TNameKind::Value;
        else if (Answer.Error().find("type name") != std::string::npos)
            Kind = TNameKind::Type;
    }
    // Unknown is remembered like any other kind. When Ask throws, this line is not reached and the
    // name is asked about again next time.
    FKinds.emplace(Name, Kind);
    return Kind;
}

std::string TGdbExpressionScope::ValueName(const std::string& Name) {
    // KindOf has to run before the lookup, because it is what enters the name. Without Python
    // there is no entry, and the name is returned as given.
    if (KindOf(Name) == TNameKind::Value) {
        auto It = FValueNames.find(Name);
        if (It != FValueNames.end())
            return It->second;
    }
    return Name;
}

// Types are remembered by the exact text of the expression, so two spellings of the same value are
// asked about separately.
TValueType TGdbExpressionScope::TypeOf(const std::string& GdbExpression) {
    auto It = FTypes.find(GdbExpression);
    if (It != FTypes.end())
        return It->second;
    TValueType T;
    if (auto A = Ask("lvx_type", GdbExpression)) {
        auto F = Fields(*A);
        // The fields are kind, name, size, signed, low and high: "integer", "LONGINT", "4", "1",
        // "0", "0" gives a signed Integer of 4 bytes. A number that does not fit an Int64 is read
        // as 0.
        if (F.size() == 6) {
            T.Kind = KindNamed(F[0]);
            // The helper writes "-" for a type without a name.
            T.Name = F[1] == "-" ? std::string() : F[1];
            T.Size = static_cast<int>(Integer(F[2]).value_or(0));
            T.Signed = F[3] == "1";
            T.Low = Integer(F[4]).value_or(0);
            T.High = Integer(F[5]).value_or(0);
        }
    }
    // Without Python, or after an answer of another shape, T still has its defaults and is
    // remembered that way. An error thrown by Ask stores nothing.
    FTypes.emplace(GdbExpression, T);
    return T;
}

// The helper refuses real numbers instead of cutting them to their integer part. No Python and a
// value beyond Int64 both end in the error below.
std::int64_t TGdbExpressionScope::OrdinalOf(const std::string& GdbExpression) {
    if (auto A = Ask("lvx_ordinal", GdbExpression))
        if (auto V = Integer(*A))
            return *V;
    throw EExpressionError(u"The debugger cannot tell the value of " +
                           Rtl::Utf8ToUtf16(GdbExpression));
}

// Returns ten-thousandths, the form in which a Currency is stored: 1.5 gives 15000 and the integer
// 3 gives 30000. The helper raises the overflow error when the result does not fit 64 bits.
std::int64_t TGdbExpressionScope::CurrencyOf(const std::string& GdbExpression) {
    if (auto A = Ask("lvx_currency", GdbExpression))
        if (auto V = Integer(*A))
            return *V;
    throw EExpressionError(u"The debugger cannot tell the value of " +
                           Rtl::Utf8ToUtf16(GdbExpression));
}

// Reads the integer that lies just before counted data: 3 for the string 'abc', but 2 for a
// dynamic array of three elements, where the highest index is stored. nullopt stands for nil; a
// failure to read is thrown, so the two cannot be confused.
std::optional<std::int64_t> TGdbExpressionScope::StoredBefore(const std::string& GdbExpression) {
    if (auto A = Ask("lvx_before", GdbExpression)) {
        if (*A == "nil")
            return std::nullopt;
        if (auto V = Integer(*A))
            return *V;
    }
    throw EExpressionError(u"The debugger cannot read the length of " +
                           Rtl::Utf8ToUtf16(GdbExpression));
}

// Stores the value in a new convenience variable ($lvx1, $lvx2 and so on) and returns its name, so
// later expressions can use the result without evaluating the original again. The counter rises
// before the command is sent, so a failed attempt does not have its name reused.
std::string TGdbExpressionScope::Hold(const std::string& GdbExpression) {
    std::string Name = "$lvx" + std::to_string(++FHeld);
    TGdbAnswer A =
        FGdb("-data-evaluate-expression " + QuoteMiCString(Name + " := (" + GdbExpression + ")"));
    if (A.Failed())
        throw EExpressionError(GdbErrorToDisplay(A.Error()));
    return Name;
}

// Needs no Python, which makes it the fallback for TextOf and ElementsOf in ValueToDisplay.
std::string TGdbExpressionScope::ValueOf(const std::string& GdbExpression) {
    TGdbAnswer A = FGdb("-data-evaluate-expression " + QuoteMiCString(GdbExpression));
    if (A.Failed())
        throw EExpressionError(GdbErrorToDisplay(A.Error()));
    return A.Result.Results.Get("value");
}

// The helper answers with length, character size and data in hex: "3", "1", "616263" becomes the
// codes 0x61, 0x62 and 0x63. A nil string comes as length 0 without data and gives an empty text,
// not nullopt.
std::optional<TGdbValue> TGdbExpressionScope::TextOf(const std::string& GdbExpression) {
    auto A = Ask("lvx_chars", GdbExpression);
    if (!A)
        return std::nullopt;
    auto F = Fields(*A);
    if (F.size() != 3)
        return std::nullopt;
    // This is the length of the whole string, not of the part that was sent. With a length of 500
    // and 200 characters read, the text is marked as truncated further down.
    std::int64_t Length = Integer(F[0]).value_or(0);
    std::int64_t Size = Integer(F[1]).value_or(1);
    const std::string& Hex = F[2];
    // As gdb's notation reads: a byte string's bytes (UTF-8 or not, the display decides),
    // a wide string's units, its codes beyond ASCII marked as no bytes of UTF-8.
    TGdbValue R;
    R.Kind = TGdbValue::TKind::Text;
    // Hex digits per character: 2 for bytes, 4 for UTF-16 units. A size of 0 would never advance
    // the loop, hence the test for Step > 0.
    std::size_t Step = static_cast<std::size_t>(Size) * 2;
    for (std::size_t I = 0; Step > 0 && I + Step <= Hex.size(); I += Step) {
        std::uint32_t Code = 0;
        // The bytes lie in little-endian order, so the pairs are taken from the last to the first:
        // "ac20" gives 0x20, then 0x20AC.
        for (std::size_t B = Step; B >= 2; B -= 2)
            Code = (Code << 8) | static_cast<std::uint32_t>(HexDigitValue(Hex[I + B - 2]) * 16 +
                                                            HexDigitValue(Hex[I + B - 1]));
        R.Codes.push_back(Size == 1 || Code < 0x80 ? Code : Code | TGdbValue::WideCode);
    }
    // The helper reads no more than gdb's print elements.
    R.Truncated = static_cast<std::size_t>(std::max<std::int64_t>(Length, 0)) > R.Codes.size();
    return R;
}

// The answer is text in gdb's own notation, "{1, 2, 3}" or "{}" for nil, and still has to be read
// by ReadGdbValue. nullopt means that there is no Python to ask.
std::optional<std::string> TGdbExpressionScope::ElementsOf(const std::string& GdbExpression) {
    return Ask("lvx_elements", GdbExpression);
}

std::optional<std::string> TGdbExpressionScope::CodeAddressAt(std::uint64_t Address) {
    // x/a names the routine by the debug information's name, as a frame does.
    char Hex[32];
    std::snprintf(Hex, sizeof Hex, "0x%llx", static_cast<unsigned long long>(Address));
    // A plain gdb command, so routine values can be read without Python too.
    TGdbAnswer A = FGdb("-interpreter-exec console " + QuoteMiCString(std::string("x/a ") + Hex));
    // "0x7ffe1388:\t0x401210 <VISITED>\n"; the place may carry a symbol of its own.
    std::size_t Tab = A.Console.find(":\t");
    // Without the colon and tab nothing was read from the address. Otherwise the part after them,
    // such as "0x401210 <VISITED>", is what TFormatter's Routine takes apart.
    if (A.Failed() || Tab == std::string::npos)
        return std::nullopt;
    std::string Code = A.Console.substr(Tab + 2);
    // Routine expects ">" as the last character, so a line end left here would make it show the
    // address instead of the name.
    while (!Code.empty() && (Code.back() == '\n' || Code.back() == ' '))
        Code.pop_back();
    return Code;
}

// Member is the name of any one member; the helper lists all names of its type in the order of the
// type's fields, which is the order Set walks for a range. Without Python the list is empty, and
// Set then reports that it cannot name the members.
std::vector<std::string> TGdbExpressionScope::MembersWith(const std::string& Member) {
    auto A = Ask("lvx_members", Member);
    return A ? Fields(*A) : std::vector<std::string>();
}

} // namespace Debugger
