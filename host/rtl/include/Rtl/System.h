#pragma once
// The root of the class model: objects that answer their class name, event method
// pairs (a code address and the object it runs on), GUIDs and reference-counted
// interfaces.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

struct TEventPropInfo;

// ASCII letter case is ignored; other characters compare exactly.
bool SameClassName(std::string_view A, std::string_view B);

// The platform name of a C++ class: its own name without namespaces ("TComponent"
// for Rtl::TComponent, "TComponentRef<TForm>" for a template). The one place class
// names come from, so that no class answers with its base's name.
std::string_view ClassNameOf(const std::type_info& Type);

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The object's own class name. Override only to answer a name that is not the
    // C++ class's own (a stand-in for a class of another module).
    virtual std::string_view ClassName() const { return ClassNameOf(typeid(*this)); }
    // The class-name test of the platform: the object's own class only, ASCII case ignored.
    bool ClassNameIs(std::string_view Name) const { return SameClassName(ClassName(), Name); }

    // The published event of that name (ASCII case ignored), or null; see TypInfo.h.
    virtual const TEventPropInfo* FindPublishedEvent(std::string_view Name) const;

    // Run by Create once the constructors are done, and by Free before the first
    // destructor, as the platform does; each class adds what must happen then.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
    // Destroys the object the platform's way: BeforeDestruction first, so that every
    // destructor already sees the object as being destroyed. An error raised there
    // leaves the object alive.
    void Free() {
        BeforeDestruction();
        delete this;
    }
};

// Constructs a T as the platform's constructor call does: AfterConstruction runs
// once the whole object is built.
template <class T, class... A> T* Create(A&&... Args) {
    T* Obj = new T(std::forward<A>(Args)...);
    Obj->AfterConstruction();
    return Obj;
}

// The platform's checked cast: null stays null, a wrong kind raises EInvalidCast.
[[noreturn]] void RaiseInvalidCast();

template <class T, class U> T* As(U* Obj) {
    if (Obj == nullptr)
        return nullptr;
    if (auto* Result = dynamic_cast<T*>(Obj))
        return Result;
    RaiseInvalidCast();
}

// A code address of any event shape; it is cast back to its shape before a call.
using TCodePointer = void (*)();

// An untyped event method pair, as run-time type information reads and writes it.
struct TMethod {
    TCodePointer Code = nullptr;
    TObject* Data = nullptr;

    bool IsSet() const { return Code != nullptr && Data != nullptr; }
    bool IsEmpty() const { return Code == nullptr && Data == nullptr; }
};

template <class T> struct TMemberClass;
template <class C, class R, class... A> struct TMemberClass<R (C::*)(A...)> { using Type = C; };

// A typed event method pair. Pairs are copied by value and compared by their data part.
template <class... Args> class TEvent {
public:
    using TCode = void (*)(TObject* Self, Args...);

    TCode Code = nullptr;
    TObject* Data = nullptr;

    constexpr TEvent() = default;
    constexpr TEvent(TCode ACode, TObject* AData) : Code(ACode), Data(AData) {}

    // Binds a member function; each function gets one code address in its module.
    // Bind members of named classes only: GCC 12 gives the thunk of a member of a
    // class in an unnamed namespace an external name that two files of one program
    // can share, and the linker then keeps one of the two.
    template <auto Member> static TEvent Bind(typename TMemberClass<decltype(Member)>::Type* Self) {
        return TEvent(&Thunk<Member>, Self);
    }

    static TEvent FromMethod(const TMethod& M) {
        return TEvent(reinterpret_cast<TCode>(M.Code), M.Data);
    }
    TMethod ToMethod() const { return TMethod{reinterpret_cast<TCodePointer>(Code), Data}; }

    bool IsSet() const { return Code != nullptr && Data != nullptr; }
    bool IsEmpty() const { return Code == nullptr && Data == nullptr; }
    // Whether the platform would call it: its code part is set.
    bool IsAssigned() const { return Code != nullptr; }

    void operator()(Args... A) const { Code(Data, std::forward<Args>(A)...); }

    friend bool operator==(const TEvent& L, const TEvent& R) { return L.Data == R.Data; }

private:
    template <auto Member> static void Thunk(TObject* Self, Args... A) {
        using C = typename TMemberClass<decltype(Member)>::Type;
        (static_cast<C*>(Self)->*Member)(std::forward<Args>(A)...);
    }
};

// The name of an event shape, for the shape check of published events.
template <class E> struct TEventTypeName;

using TNotifyEvent = TEvent<TObject*>;
template <> struct TEventTypeName<TNotifyEvent> {
    static constexpr std::string_view Value = "TNotifyEvent";
};

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::uint8_t D4[8] = {};

    friend bool operator==(const TGUID&, const TGUID&) = default;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string ToString() const;
    // Parses the braced form; raises EConvertError on anything else.
    static TGUID FromString(std::string_view Text);
};

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// Interfaces derive virtually from IInterface so that an object has one reference
// count and one identity however many interfaces it implements.
struct IInterface {
    static constexpr TGUID IID = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~IInterface() = default;
};

// A reference-counted object, made with Create. Its constructors run with one
// reference held, so that references taken and dropped there do not destroy it;
// AfterConstruction gives that one back and leaves a count of zero. The last Release
// destroys it; Free while references are left raises EInvalidPointer.
class TInterfacedObject : public TObject, public virtual IInterface {
public:
    HRESULT QueryInterface(const TGUID& IID, void** Obj) final;
    int AddRef() final { return ++FRefCount; }
    int Release() final;
    int RefCount() const { return FRefCount; }

    void AfterConstruction() override;
    void BeforeDestruction() override;

protected:
    // The object's interface table: sets *Obj to the interface for IID and answers
    // whether it has one. Classes that implement more interfaces extend it.
    virtual bool GetInterface(const TGUID& IID, void** Obj);

private:
    int FRefCount = 1; // the construction guard, until AfterConstruction
};

// An owning interface reference, released when it goes out of scope.
template <class I> class TInterfacePtr {
public:
    TInterfacePtr() = default;
    explicit TInterfacePtr(I* P) : FPtr(P) {
        if (FPtr)
            FPtr->AddRef();
    }
    TInterfacePtr(const TInterfacePtr& O) : TInterfacePtr(O.FPtr) {}
    TInterfacePtr(TInterfacePtr&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
    TInterfacePtr& operator=(TInterfacePtr O) noexcept {
        std::swap(FPtr, O.FPtr);
        return *this;
    }
    ~TInterfacePtr() { Reset(); }

    // Adopts a reference that QueryInterface has already counted.
    static TInterfacePtr Adopt(I* P) {
        TInterfacePtr R;
        R.FPtr = P;
        return R;
    }
    void Reset() {
        if (auto* P = std::exchange(FPtr, nullptr))
            P->Release();
    }
    I* Get() const { return FPtr; }
    I* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    I* FPtr = nullptr;
};

// Queries an interface by the given identifier; empty when it is not supported.
template <class I> TInterfacePtr<I> Supports(IInterface* Obj, const TGUID& IID) {
    void* P = nullptr;
    if (Obj == nullptr || Obj->QueryInterface(IID, &P) != S_OK || P == nullptr)
        return {};
    return TInterfacePtr<I>::Adopt(static_cast<I*>(P));
}

// The platform's interface cast: raises EIntfCastError when it is not supported.
[[noreturn]] void RaiseIntfCastError();
template <class I> TInterfacePtr<I> IntfCast(IInterface* Obj, const TGUID& IID) {
    auto R = Supports<I>(Obj, IID);
    if (!R)
        RaiseIntfCastError();
    return R;
}

// Keeps the module that contains Address mapped for the rest of the process, even
// after the host unloads it; for code that must stay callable from foreign chains.
void KeepModuleLoaded(const void* Address);

} // namespace Rtl

#pragma GCC visibility pop
