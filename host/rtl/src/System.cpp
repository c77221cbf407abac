/*
 * Gives run-time support for class names, GUID text, reference-counted objects and keeping modules
 * in memory. Class names come from the C++ type information and are cached under a lock. The
 * object methods work together on one reference count: QueryInterface adds to it, Release frees at
 * zero, and destruction is refused while it is not zero.
 */
#include <Rtl/SysUtils.h>
#include <Rtl/System.h>
#include <Rtl/TypInfo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Rtl {

bool SameClassName(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (AsciiUpper(static_cast<unsigned char>(A[I])) !=
            AsciiUpper(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

std::string_view ClassNameOf(const std::type_info& Type) {
    // Demangled once per class. Keyed by the mangled text, not by the type_info,
    // which lives in a module that may be unloaded.
    static std::mutex Lock;
    // Entries are never erased, and the map keeps its elements in place when it grows, so the
    // returned views stay valid after the lock is released.
    static std::unordered_map<std::string, std::string> Names;
    std::lock_guard Guard(Lock);
    auto [It, Inserted] = Names.try_emplace(Type.name());
    if (Inserted) {
        int Status = 0;
        std::unique_ptr<char, void (*)(void*)> Demangled(
            abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), &std::free);
        // If demangling fails, the mangled text itself serves as the name.
        std::string Full = Status == 0 && Demangled ? Demangled.get() : Type.name();
        // The last name at template depth 0: namespaces and enclosing scopes go.
        std::size_t Start = 0;
        int Depth = 0;
        for (std::size_t I = 0; I < Full.size(); ++I) {
            if (Full[I] == '<' || Full[I] == '(')
                ++Depth;
            else if (Full[I] == '>' || Full[I] == ')')
                --Depth;
            else if (Depth == 0 && Full[I] == ':' && I + 1 < Full.size() && Full[I + 1] == ':')
                Start = I + 2;
        }
        It->second = Full.substr(Start);
    }
    return It->second;
}

// The base class publishes no events, so every name yields null here.
const TEventPropInfo* TObject::FindPublishedEvent(std::string_view) const {
    return nullptr;
}

void RaiseInvalidCast() {
    throw EInvalidCast(u"Invalid class typecast");
}
void RaiseIntfCastError() {
    throw EIntfCastError(u"Interface not supported");
}

std::string TGUID::ToString() const {
    // The text takes 38 characters and a terminator, which fits.
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                  D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return Buf;
}

TGUID TGUID::FromString(std::string_view Text) {
    // Never returns; the result type only lets callers write "return Fail()".
    auto Fail = [&]() -> TGUID {
        throw EConvertError(u"'" + AsciiToUtf16(Text) + u"' is not a valid GUID value");
    };
    // {8-4-4-4-12}
    if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}')
        return Fail();
    std::string Hex;
    for (std::size_t I = 1; I + 1 < Text.size(); ++I) {
        char C = Text[I];
        // Positions of the four dashes, counted with the opening brace at 0.
        if (I == 9 || I == 14 || I == 19 || I == 24) {
            if (C != '-')
                return Fail();
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(C)))
            return Fail();
        Hex += C;
    }
    // Hex now holds exactly 32 checked digits, so stoul cannot throw. The first 16 fill D1 to D3,
    // and D4 takes the rest in pairs.
    auto Byte = [&](std::size_t Pos) {
        return static_cast<std::uint8_t>(std::stoul(Hex.substr(Pos, 2), nullptr, 16));
    };
    TGUID G;
    G.D1 = static_cast<std::uint32_t>(std::stoul(Hex.substr(0, 8), nullptr, 16));
    G.D2 = static_cast<std::uint16_t>(std::stoul(Hex.substr(8, 4), nullptr, 16));
    G.D3 = static_cast<std::uint16_t>(std::stoul(Hex.substr(12, 4), nullptr, 16));
    for (std::size_t I = 0; I < 8; ++I)
        G.D4[I] = Byte(16 + 2 * I);
    return G;
}

HRESULT TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
    *Obj = nullptr;
    if (!GetInterface(IID, Obj))
        return E_NOINTERFACE;
    // This reference belongs to the caller, who gives it back through Release.
    AddRef();
    return S_OK;
}

int TInterfacedObject::Release() {
    // The count is kept in a local so that the object is not read after Free.
    int Count = --FRefCount;
    if (Count == 0)
        Free();
    return Count;
}

// Lowers the count directly, because Release would free the object on reaching zero.
void TInterfacedObject::AfterConstruction() {
    // Given back without destroying: the creator decides what holds the object now.
    --FRefCount;
}

void TInterfacedObject::BeforeDestruction() {
    if (FRefCount != 0)
        throw EInvalidPointer(u"Invalid pointer operation");
}

bool TInterfacedObject::GetInterface(const TGUID& IID, void** Obj) {
    // Knows IInterface alone; the cast gives the address of that base, which may differ from the
    // object's own.
    if (IID == IInterface::IID) {
        *Obj = static_cast<IInterface*>(this);
        return true;
    }
    return false;
}

void KeepModuleLoaded(const void* Address) {
    Dl_info Info{};
    // An address that belongs to no loaded module is ignored silently.
    if (dladdr(Address, &Info) == 0 || Info.dli_fname == nullptr)
        return;
    // RTLD_NODELETE on a handle of an already loaded object pins it for good; the
    // extra reference that dlopen counts is never given back on purpose.
    dlopen(Info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace Rtl
