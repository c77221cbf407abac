/*
 * Gets, sets and type-checks an object's event properties by name. The accessors share one lookup,
 * which asks the object's own FindPublishedEvent for a table row and raises EPropertyError when
 * none comes back. The row's Get and Set then work on that instance.
 */
#include <Rtl/SysUtils.h>
#include <Rtl/TypInfo.h>

namespace Rtl {

// The result points into Table, so the table's storage must outlive it.
const TEventPropInfo* FindEventProp(std::span<const TEventPropInfo> Table, std::string_view Name) {
    for (const auto& P : Table)
        if (SameClassName(P.Name, Name))
            return &P;
    return nullptr;
}

namespace {

const TEventPropInfo& RequireEventProp(TObject* Instance, std::string_view Name) {
    // A null Instance raises just as an unknown name does, so callers may dereference it
    // afterwards.
    const TEventPropInfo* P = Instance ? Instance->FindPublishedEvent(Name) : nullptr;
    if (P == nullptr)
        throw EPropertyError(u"Property " + AsciiToUtf16(Name) + u" does not exist");
    return *P;
}

} // namespace

TMethod GetMethodProp(TObject* Instance, std::string_view Name) {
    return RequireEventProp(Instance, Name).Get(*Instance);
}

void SetMethodProp(TObject* Instance, std::string_view Name, const TMethod& Value) {
    RequireEventProp(Instance, Name).Set(*Instance, Value);
}

std::string_view GetEventPropTypeName(TObject* Instance, std::string_view Name) {
    return RequireEventProp(Instance, Name).TypeName;
}

const TEventPropInfo& CheckEventPropShape(TObject* Instance, std::string_view Name,
                                          std::string_view TypeName) {
    const TEventPropInfo& P = RequireEventProp(Instance, Name);
    if (P.TypeName != TypeName)
        throw EPropertyError(u"Property " + AsciiToUtf16(Name) + u" is of type " +
                             AsciiToUtf16(P.TypeName) + u", not " + AsciiToUtf16(TypeName));
    return P;
}

} // namespace Rtl
