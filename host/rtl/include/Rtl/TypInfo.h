#pragma once
// Published events, read and written by name with their shape checked, as
// run-time type information offers them.

#include <Rtl/System.h>

#include <span>
#include <string_view>
#include <type_traits>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

struct TEventPropInfo {
    std::string_view Name;     // "OnGetText"
    std::string_view TypeName; // the event's shape, "TVSTGetTextEvent"
    TMethod (*Get)(const TObject& Instance);
    void (*Set)(TObject& Instance, const TMethod& Value);
};

// A class publishes its events by overriding TObject::FindPublishedEvent: it looks
// in its own table (FindEventProp) and then asks its base class.
// Looks Name up in Table (ASCII case ignored); null when absent.
const TEventPropInfo* FindEventProp(std::span<const TEventPropInfo> Table, std::string_view Name);

// Raise EPropertyError when Instance has no published event of that name.
TMethod GetMethodProp(TObject* Instance, std::string_view Name);
void SetMethodProp(TObject* Instance, std::string_view Name, const TMethod& Value);
// The shape name of the published event, or EPropertyError.
std::string_view GetEventPropTypeName(TObject* Instance, std::string_view Name);

// Typed access: the event's shape must be E, else EPropertyError. The check returns
// the event's row, for the access to go through without a second look-up.
const TEventPropInfo& CheckEventPropShape(TObject* Instance, std::string_view Name,
                                          std::string_view TypeName);

template <class E> E GetEventProp(TObject* Instance, std::string_view Name) {
    return E::FromMethod(
        CheckEventPropShape(Instance, Name, TEventTypeName<E>::Value).Get(*Instance));
}
template <class E> void SetEventProp(TObject* Instance, std::string_view Name, const E& Value) {
    CheckEventPropShape(Instance, Name, TEventTypeName<E>::Value).Set(*Instance, Value.ToMethod());
}

// Builds a table row for an event field of class C.
template <class C, auto Field> TEventPropInfo PublishEvent(std::string_view Name) {
    using E = std::remove_cvref_t<decltype(std::declval<C&>().*Field)>;
    return TEventPropInfo{
        Name, TEventTypeName<E>::Value,
        [](const TObject& I) { return (static_cast<const C&>(I).*Field).ToMethod(); },
        [](TObject& I, const TMethod& V) { static_cast<C&>(I).*Field = E::FromMethod(V); }};
}

// Builds a table row for an event of class C read through Getter and written
// through Setter, for a class that acts on its event being set.
template <class C, auto Getter, auto Setter> TEventPropInfo PublishEvent(std::string_view Name) {
    using E = std::remove_cvref_t<decltype((std::declval<const C&>().*Getter)())>;
    return TEventPropInfo{
        Name, TEventTypeName<E>::Value,
        [](const TObject& I) { return (static_cast<const C&>(I).*Getter)().ToMethod(); },
        [](TObject& I, const TMethod& V) { (static_cast<C&>(I).*Setter)(E::FromMethod(V)); }};
}

} // namespace Rtl

#pragma GCC visibility pop
