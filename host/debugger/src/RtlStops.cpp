#include <Debugger/RtlStops.h>

#include <Debugger/GdbMi.h>

#include <array>
#include <cstdlib>

namespace Debugger {

namespace {

// The library's routines, by their assembler names: what FPC_ aliases there are do not
// cover them all.
constexpr const char* RaiseRoutine = "FPC_RAISEEXCEPTION";
constexpr const char* HandleErrorRoutine = "SYSTEM_$$_HANDLEERRORADDRFRAME$LONGINT$POINTER$POINTER";
constexpr const char* RunErrorRoutine = "SYSTEM_$$_RUNERROR$WORD";
// Exceptions unwind by setjmp and longjmp: the jump lands in the handler's routine.
constexpr const char* HandlerJump = "FPC_LONGJMP";
constexpr const char* ErrorProcVariable = "'TC_$SYSTEM_$$_ERRORPROC'";

// The object layout of Free Pascal 3.2 on x86-64: a VMT names its parent (through a
// reference) and its class (a ShortString); an Exception's message is its first field,
// an AnsiString whose length sits before its text.
constexpr int VmtParentRef = 16;
constexpr int VmtClassName = 24;
constexpr int ExceptionMessage = 8;
constexpr int AnsiStringLength = -8;
// Longer messages are cut, as gdb cuts long values.
constexpr long MaxMessage = 4096;
// A class hierarchy deeper than this is no hierarchy but memory read wrongly.
constexpr int MaxAncestors = 64;

int InsertAt(const TGdbCommand& Command, const char* Routine, bool Once = false) {
    TGdbAnswer A =
        Command(std::string("-break-insert ") + (Once ? "-t " : "") + QuoteMiCString(Routine));
    if (A.Failed())
        return 0;
    const TMiValue* Bkpt = A.Result.Results.Find("bkpt");
    return Bkpt != nullptr ? std::atoi(Bkpt->Get("number").c_str()) : 0;
}

// Reads the library's registers and memory with C's expressions, which take casts and
// assembler names the Pascal reader does not; the language goes back to gdb's choice
// after the reads, also when one fails.
class TCReader {
public:
    explicit TCReader(const TGdbCommand& Command) : FCommand(Command) {
        FCommand("-gdb-set language c");
    }
    ~TCReader() {
        try {
            FCommand("-gdb-set language auto");
        } catch (...) {
            // gdb is lost; the session reports that at its next command.
        }
    }
    TCReader(const TCReader&) = delete;
    TCReader& operator=(const TCReader&) = delete;

    std::optional<std::uint64_t> Value(const std::string& Expression) {
        TGdbAnswer A = FCommand(std::string("-data-evaluate-expression ") +
                                QuoteMiCString("(unsigned long)(" + Expression + ")"));
        if (A.Failed())
            return std::nullopt;
        std::string Text = A.Result.Results.Get("value");
        char* End = nullptr;
        std::uint64_t V = std::strtoull(Text.c_str(), &End, 10);
        if (Text.empty() || *End != '\0')
            return std::nullopt;
        return V;
    }
    std::optional<std::uint64_t> Word(std::uint64_t Address, int Offset = 0) {
        if (Address == 0)
            return std::nullopt;
        return Value(
            "*(unsigned long*)" +
            std::to_string(Address + static_cast<std::uint64_t>(static_cast<long>(Offset))));
    }
    std::optional<std::string> Bytes(std::uint64_t Address, std::uint64_t Count) {
        if (Count == 0)
            return std::string();
        TGdbAnswer A = FCommand("-data-read-memory-bytes " + std::to_string(Address) + " " +
                                std::to_string(Count));
        if (A.Failed())
            return std::nullopt;
        const TMiValue* Blocks = A.Result.Results.Find("memory");
        if (Blocks == nullptr || Blocks->Items.size() != 1)
            return std::nullopt;
        auto B = BytesOfHex(Blocks->Items.front().second.Get("contents"));
        if (!B || B->size() != Count)
            return std::nullopt;
        return B;
    }
    // The ShortString at Address.
    std::optional<std::string> ShortString(std::uint64_t Address) {
        auto Length =
            Address != 0 ? Value("*(unsigned char*)" + std::to_string(Address)) : std::nullopt;
        if (!Length)
            return std::nullopt;
        return Bytes(Address + 1, *Length);
    }
    std::optional<std::string> ClassName(std::uint64_t Vmt) {
        auto Name = Word(Vmt, VmtClassName);
        return Name ? ShortString(*Name) : std::nullopt;
    }

private:
    const TGdbCommand& FCommand;
};

} // namespace

TRtlBreakpoints InsertRtlBreakpoints(const TGdbCommand& Command) {
    TRtlBreakpoints B;
    B.Raise = InsertAt(Command, RaiseRoutine);
    B.HandleError = InsertAt(Command, HandleErrorRoutine);
    B.RunError = InsertAt(Command, RunErrorRoutine);
    return B;
}

int InsertHandlerBreakpoint(const TGdbCommand& Command) {
    return InsertAt(Command, HandlerJump, true);
}

TRaised ReadRaised(const TGdbCommand& Command) {
    TCReader C(Command);
    TRaised R;
    // fpc_raiseexception(Obj, Addr, Frame): the object, then the code address.
    R.Address = C.Value("$rsi").value_or(0);
    auto Object = C.Value("$rdi");
    auto Vmt = Object ? C.Word(*Object) : std::nullopt;
    if (!Vmt)
        return R;
    R.Class = C.ClassName(*Vmt).value_or("");
    // Any object can be raised; only an Exception has a message.
    bool IsException = false;
    std::optional<std::uint64_t> Ancestor = Vmt;
    for (int I = 0; I < MaxAncestors && Ancestor && *Ancestor != 0 && !IsException; ++I) {
        IsException = C.ClassName(*Ancestor) == "Exception";
        auto Ref = C.Word(*Ancestor, VmtParentRef);
        Ancestor = Ref ? C.Word(*Ref) : std::nullopt;
    }
    if (!IsException)
        return R;
    auto Text = C.Word(*Object, ExceptionMessage);
    if (!Text)
        return R;
    if (*Text == 0) {
        R.Message = "";
        return R;
    }
    auto Length = C.Word(*Text, AnsiStringLength);
    if (!Length || static_cast<long>(*Length) < 0)
        return R;
    R.Message = C.Bytes(*Text, std::min<std::uint64_t>(*Length, MaxMessage));
    return R;
}

TRtlError ReadRtlError(const TGdbCommand& Command) {
    TCReader C(Command);
    TRtlError E;
    // HandleErrorAddrFrame(Errno, Addr, Frame) and RunError(W): the number first.
    E.Number = static_cast<int>(C.Value("$rdi & 0xffff").value_or(0));
    E.Address = C.Value("$rsi").value_or(0);
    return E;
}

bool ErrorsBecomeExceptions(const TGdbCommand& Command) {
    TCReader C(Command);
    return C.Value(std::string("*(unsigned long*)&") + ErrorProcVariable).value_or(0) != 0;
}

bool IsRtlFault(std::string_view Signal) {
    static constexpr std::array<std::string_view, 4> Faults = {"SIGFPE", "SIGSEGV", "SIGBUS",
                                                               "SIGILL"};
    for (auto F : Faults)
        if (Signal == F)
            return true;
    return false;
}

std::uint64_t AddressOf(std::string_view Text) {
    if (!Text.starts_with("0x") || Text.size() < 3)
        return 0;
    std::string Digits(Text.substr(2));
    char* End = nullptr;
    std::uint64_t V = std::strtoull(Digits.c_str(), &End, 16);
    return *End == '\0' ? V : 0;
}

} // namespace Debugger
