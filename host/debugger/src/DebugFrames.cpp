// The call stack, a frame's variables, the globals and the parts of structured values,
// read from gdb and shown in the IDE's notation as the watches are.

#include "GdbExpressionScope.h"

#include <Debugger/DebugSession.h>
#include <Debugger/DisplayFormatter.h>
#include <Debugger/MemoryDump.h>

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <set>

namespace Debugger {

namespace {

std::string Upper(std::string S) {
    for (char& C : S)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

bool IsIdentStart(char C) {
    return std::isalpha(static_cast<unsigned char>(C)) != 0 || C == '_';
}
bool IsIdent(char C) {
    return IsIdentStart(C) || std::isdigit(static_cast<unsigned char>(C)) != 0;
}

std::string Trimmed(std::string_view S) {
    std::size_t B = S.find_first_not_of(' ');
    std::size_t E = S.find_last_not_of(' ');
    return B == std::string_view::npos ? std::string() : std::string(S.substr(B, E - B + 1));
}

// A structured value of gdb's text split at its top level: a record's "FIELD = value"
// items, an array's values, a set's members. gdb quotes Pascal text in '...' (a quote
// doubled inside) and C text in "..." (a quote escaped), so separators inside either
// are text.
struct TParts {
    enum class TKind { Record, Array, Set };
    TKind Kind = TKind::Array;
    std::vector<std::pair<std::string, std::string>> Items; // field (empty for values), value
};

std::optional<TParts> SplitGdbValue(std::string_view Value) {
    std::string_view V = Value;
    while (!V.empty() && V.front() == ' ')
        V.remove_prefix(1);
    while (!V.empty() && V.back() == ' ')
        V.remove_suffix(1);
    if (V.size() < 2 ||
        !((V.front() == '{' && V.back() == '}') || (V.front() == '[' && V.back() == ']')))
        return std::nullopt;
    TParts R;
    R.Kind = V.front() == '[' ? TParts::TKind::Set : TParts::TKind::Array;
    std::string_view Inner = V.substr(1, V.size() - 2);
    std::vector<std::string_view> Items;
    int Depth = 0;
    char Quote = 0;
    std::size_t Start = 0;
    for (std::size_t I = 0; I < Inner.size(); ++I) {
        char C = Inner[I];
        if (Quote != 0) {
            if (C == '\\' && Quote == '"')
                ++I;
            else if (C == Quote)
                Quote = 0;
            continue;
        }
        if (C == '\'' || C == '"')
            Quote = C;
        else if (C == '{' || C == '[' || C == '(' || C == '<')
            ++Depth;
        else if (C == '}' || C == ']' || C == ')' || C == '>')
            --Depth;
        else if (C == ',' && Depth == 0) {
            Items.push_back(Inner.substr(Start, I - Start));
            Start = I + 1;
        }
        if (Depth < 0)
            return std::nullopt;
    }
    if (Quote != 0 || Depth != 0)
        return std::nullopt;
    if (!Trimmed(Inner).empty())
        Items.push_back(Inner.substr(Start));
    bool Fields = R.Kind != TParts::TKind::Set && !Items.empty();
    for (std::string_view Item : Items) {
        std::string T = Trimmed(Item);
        std::size_t Eq = T.find(" = ");
        bool Named = Eq != std::string::npos && Eq > 0 && IsIdentStart(T[0]) &&
                     std::all_of(T.begin(), T.begin() + static_cast<long>(Eq), IsIdent);
        // An object's ancestor part, "<TOBJECT> = {...}", names no field.
        bool Ancestor = Eq != std::string::npos && T.starts_with('<');
        Fields = Fields && (Named || Ancestor);
        if (Ancestor)
            continue;
        if (Named)
            R.Items.emplace_back(T.substr(0, Eq), T.substr(Eq + 3));
        else
            R.Items.emplace_back(std::string(), T);
    }
    if (Fields)
        R.Kind = TParts::TKind::Record;
    else
        for (auto& [Field, Text] : R.Items)
            if (!Field.empty()) {
                Text = Field + " = " + Text;
                Field.clear();
            }
    return R;
}

// Expression's parts as gdb holds them, read through the evaluator's reading of it:
// a record's or an object's fields, a static or dynamic array's elements with the
// array's first index. Nothing for a value without parts or an expression gdb cannot
// read; a set's members come from its display instead.
struct TValueParts {
    TParts Parts;
    long long Low = 0;
    // An array's elements are counted by its bounds or its stored High, not by gdb's
    // printing, which stops at its print elements; they are read one by one.
    std::optional<long long> Length;
};

std::optional<TValueParts> PartsOf(TGdbSession& Gdb, bool& Helpers, const std::string& Expression) {
    TGdbExpressionScope Scope(Gdb, Helpers);
    std::string E;
    TValueType T;
    try {
        E = TranslateToGdb(*ReadPascalExpression(Rtl::Utf8ToUtf16(Expression)), Scope,
                           TEvaluationPurpose::Watch);
        T = Scope.TypeOf(E);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto Ask = [&](const std::string& What) -> std::optional<std::string> {
        TGdbAnswer A = Gdb.Command("-data-evaluate-expression " + QuoteMiCString(What));
        if (A.Failed())
            return std::nullopt;
        return A.Result.Results.Get("value");
    };
    std::optional<std::string> Raw;
    try {
        if (T.Kind == TValueType::TKind::StaticArray && T.High >= T.Low)
            return TValueParts{{}, T.Low, T.High - T.Low + 1};
        if (T.Kind == TValueType::TKind::DynamicArray) {
            auto High = Scope.StoredBefore(E);
            return TValueParts{{}, 0, High ? std::max<long long>(0, *High + 1) : 0};
        }
        switch (T.Kind) {
        case TValueType::TKind::Record:
        case TValueType::TKind::StaticArray:
        case TValueType::TKind::Unknown:
        case TValueType::TKind::Other:
            Raw = Ask(E);
            break;
        case TValueType::TKind::DynamicArray:
            Raw = Scope.ElementsOf(E);
            break;
        case TValueType::TKind::Class:
            // An instance's fields are those of what the reference points to.
            if (auto Ref = Ask(E); Ref && GdbAddressOf(*Ref) != "0x0")
                Raw = Ask("(" + E + ")^");
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!Raw)
        return std::nullopt;
    auto Parts = SplitGdbValue(*Raw);
    if (!Parts || Parts->Kind == TParts::TKind::Set)
        return std::nullopt;
    return TValueParts{std::move(*Parts), T.Kind == TValueType::TKind::StaticArray ? T.Low : 0,
                       std::nullopt};
}

// A set's members as its display names them: "[clRed, clBlue]".
std::vector<std::string> SetMembersOf(const std::u16string& Display) {
    std::vector<std::string> R;
    if (Display.size() < 3 || Display.front() != u'[' || Display.back() != u']')
        return R;
    std::string Items = Rtl::Utf16ToUtf8(Display.substr(1, Display.size() - 2));
    for (std::size_t At = 0; At <= Items.size();) {
        std::size_t End = std::min(Items.find(", ", At), Items.size());
        std::string Item = Items.substr(At, End - At);
        if (Item.empty() || !std::all_of(Item.begin(), Item.end(), IsIdent))
            return {};
        R.push_back(std::move(Item));
        At = End + 2;
    }
    return R;
}

} // namespace

std::string TDebugSession::Spelled(const std::string& GdbName) const {
    auto It = FNames.find(Upper(GdbName));
    return It == FNames.end() ? GdbName : It->second;
}

TVariable TDebugSession::Describe(const std::string& Name, const std::string& Expression) {
    TVariable V;
    V.Name = Name;
    V.Expression = Expression;
    // The display as a watch of it shows it, by the engine's one way to a display.
    V.Display = Evaluate(Rtl::Utf8ToUtf16(Expression));
    if (auto Parts = PartsOf(*FGdb, FScopeHelpers, Expression)) {
        V.ChildCount = Parts->Length
                           ? static_cast<int>(std::min<long long>(*Parts->Length, INT_MAX))
                           : static_cast<int>(Parts->Parts.Items.size());
        V.Indexed = Parts->Length || Parts->Parts.Kind == TParts::TKind::Array;
    } else {
        V.ChildCount = static_cast<int>(SetMembersOf(V.Display).size());
    }
    // The type as declared, for a name or a field path.
    if (!Expression.empty() && IsIdent(Expression.back())) {
        std::size_t Start = Expression.size();
        while (Start > 0 && IsIdent(Expression[Start - 1]))
            --Start;
        auto It = FDeclarations.find(Upper(Expression.substr(Start)));
        if (It != FDeclarations.end())
            V.Type = Spelled(It->second);
        auto Written = FDeclaredSpellings.find(Upper(Expression.substr(Start)));
        if (Written != FDeclaredSpellings.end())
            V.TypeSpelling = Written->second;
    }
    return V;
}

std::vector<TStackFrame> TDebugSession::Frames(int Count) {
    if (!FGdb || !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running");
    if (!FPlaceFrames.empty())
        return {FPlaceFrames.begin(),
                FPlaceFrames.begin() +
                    std::min<std::ptrdiff_t>(std::max(0, Count),
                                             static_cast<std::ptrdiff_t>(FPlaceFrames.size()))};
    using TReason = TStopEvent::TReason;
    bool InLibrary = FLastStop && (FLastStop->Reason == TReason::Exception ||
                                   FLastStop->Reason == TReason::RunError);
    return ListFrames(InLibrary ? std::max(0, FLastStop->Frame) : 0, Count);
}

void TDebugSession::NeedLiveFrames(const char* What) const {
    if (!FPlaceFrames.empty())
        throw EDebuggerError(std::string(What) +
                             ": the run-time library has unwound the faulting frames to raise "
                             "its exception");
}

std::vector<TStackFrame> TDebugSession::ListFrames(int From, int Count) {
    TGdbAnswer A = FGdb->Command("-stack-list-frames " + std::to_string(From) + " " +
                                 std::to_string(From + std::max(0, Count - 1)));
    if (A.Failed())
        throw EDebuggerError("gdb gave no call stack: " + A.Error());
    std::vector<TStackFrame> R;
    const TMiValue* Stack = A.Result.Results.Find("stack");
    if (Stack == nullptr)
        return R;
    for (const auto& [Key, Frame] : Stack->Items) {
        TStackFrame F;
        F.Level = std::atoi(Frame.Get("level").c_str());
        std::string Function = Frame.Get("func");
        F.File = Frame.Get("file");
        F.FullName = Frame.Get("fullname");
        // Free Pascal's main block is gdb's "main"; the IDE names it as the program: by
        // its source's program line, else by the source's file, which for an executable
        // is the main block's.
        std::string Main = !FSource.empty() ? FSource : !F.FullName.empty() ? F.FullName : F.File;
        F.Main = (Function == "main" || Upper(Function) == "PASCALMAIN") && !Main.empty();
        if (F.Main) {
            ReadSource(Main);
            auto Named = FProgramNames.find(Main);
            F.Routine = Named != FProgramNames.end() && !Named->second.empty()
                            ? Named->second
                            : Spelled(std::filesystem::path(Main).stem().string());
        } else {
            F.Routine = Function.empty() ? std::string("??") : Spelled(Function);
        }
        std::string Line = Frame.Get("line");
        F.Line = Line.empty() ? 0 : std::atoi(Line.c_str());
        R.push_back(std::move(F));
    }
    return R;
}

void TDebugSession::SelectFrame(int Level) {
    if (!FGdb || !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running");
    NeedLiveFrames("no frame can be selected");
    TGdbAnswer A = FGdb->Command("-stack-select-frame " + std::to_string(Level));
    if (A.Failed())
        throw EDebuggerError("there is no frame " + std::to_string(Level) + ": " + A.Error());
}

std::vector<TVariable> TDebugSession::Locals() {
    if (!FGdb || !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running");
    NeedLiveFrames("no locals");
    TGdbAnswer Frame = FGdb->Command("-stack-info-frame");
    std::string Routine = Frame.Failed()
                              ? std::string()
                              : Upper(Frame.Result.Results.Find("frame") != nullptr
                                          ? Frame.Result.Results.Find("frame")->Get("func")
                                          : std::string());
    // Names only: asking for the types crashes gdb 13 on Free Pascal's unnamed array
    // types, and the values are shown as watches show them.
    TGdbAnswer A = FGdb->Command("-stack-list-variables --no-values");
    if (A.Failed())
        throw EDebuggerError("gdb gave no variables: " + A.Error());
    std::vector<TVariable> R;
    std::set<std::string> Seen;
    const TMiValue* List = A.Result.Results.Find("variables");
    for (std::size_t I = 0; List != nullptr && I < List->Items.size(); ++I) {
        const TMiValue& Item = List->Items[I].second;
        std::string Name = Item.Get("name");
        std::string Key = Upper(Name);
        // A function's result is listed under its name and as "result" twice; the
        // hidden link to an enclosing routine's frame is the compiler's.
        if (Name.empty() || Key == Routine || Key == "PARENTFP" || !IsIdentStart(Name[0]) ||
            !Seen.insert(Key).second)
            continue;
        std::string Spelling = Spelled(Name);
        TVariable V = Describe(Spelling, Spelling);
        V.Argument = Item.Get("arg") == "1";
        R.push_back(std::move(V));
    }
    return R;
}

std::vector<TVariable> TDebugSession::Globals() {
    if (!FGdb || !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running");
    // gdb 13 crashes printing Free Pascal's unnamed array types in its Pascal mode; the
    // symbol list is read in C's.
    FGdb->Command("-gdb-set language c");
    TGdbAnswer A = FGdb->Command("-symbol-info-variables");
    FGdb->Command("-gdb-set language auto");
    if (A.Failed())
        throw EDebuggerError("gdb gave no globals: " + A.Error());
    std::set<std::filesystem::path> Sources;
    std::error_code Ec;
    for (const auto& [Path, Lines] : FSourceLines)
        Sources.insert(std::filesystem::weakly_canonical(Path, Ec));
    std::vector<std::string> Names;
    const TMiValue* Symbols = A.Result.Results.Find("symbols");
    const TMiValue* Debug = Symbols != nullptr ? Symbols->Find("debug") : nullptr;
    for (std::size_t I = 0; Debug != nullptr && I < Debug->Items.size(); ++I) {
        const TMiValue& File = Debug->Items[I].second;
        if (Sources.count(std::filesystem::weakly_canonical(File.Get("fullname"), Ec)) == 0)
            continue;
        if (const TMiValue* List = File.Find("symbols"))
            for (const auto& [Key, Symbol] : List->Items)
                Names.push_back(Symbol.Get("name"));
    }
    std::vector<TVariable> R;
    for (const auto& Name : Names) {
        std::string Spelling = Spelled(Name);
        R.push_back(Describe(Spelling, Spelling));
    }
    return R;
}

TVariable TDebugSession::Inspect(const std::string& Name, const std::string& Expression) {
    if (!FGdb || !FGdb->ProgramRunning()) {
        TVariable V;
        V.Name = Name;
        V.Expression = Expression;
        V.Display = NoProcessDisplay;
        return V;
    }
    return Describe(Name, Expression);
}

std::vector<TVariable> TDebugSession::Children(const std::string& Expression, int Start,
                                               int Count) {
    if (!FGdb || !FGdb->ProgramRunning())
        throw EDebuggerError("the program is not running");
    auto InRange = [&](int I) { return I >= Start && (Count <= 0 || I < Start + Count); };
    std::vector<TVariable> R;
    auto Parts = PartsOf(*FGdb, FScopeHelpers, Expression);
    if (!Parts) {
        auto Members = SetMembersOf(Evaluate(Rtl::Utf8ToUtf16(Expression)));
        for (int I = 0; I < static_cast<int>(Members.size()); ++I)
            if (InRange(I)) {
                TVariable V;
                V.Name = std::string("[").append(std::to_string(I)).append("]");
                V.Display = Rtl::Utf8ToUtf16(Members[static_cast<std::size_t>(I)]);
                R.push_back(std::move(V));
            }
        return R;
    }
    if (Parts->Length) {
        long long End = *Parts->Length;
        if (Count > 0)
            End = std::min<long long>(End, static_cast<long long>(Start) + Count);
        for (long long I = std::max(0, Start); I < End; ++I) {
            std::string Index = std::to_string(Parts->Low + I);
            R.push_back(Describe("[" + Index + "]", Expression + "[" + Index + "]"));
        }
        return R;
    }
    const auto& Items = Parts->Parts.Items;
    for (int I = 0; I < static_cast<int>(Items.size()); ++I) {
        if (!InRange(I))
            continue;
        if (Parts->Parts.Kind == TParts::TKind::Record) {
            std::string Name = Spelled(Items[static_cast<std::size_t>(I)].first);
            R.push_back(Describe(Name, Expression + "." + Name));
        } else {
            std::string Index = std::to_string(Parts->Low + I);
            R.push_back(Describe("[" + Index + "]", Expression + "[" + Index + "]"));
        }
    }
    return R;
}

} // namespace Debugger
