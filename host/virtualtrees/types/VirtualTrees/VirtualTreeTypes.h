#pragma once
// The event shapes of the watch tree, without its classes: a plug-in that chains
// into the tree's events declares its handlers with these and with general types (a
// custom control for the sender, an opaque pointer for a node).

#include <Rtl/System.h>
#include <Vcl/Controls.h>

#include <cstdint>
#include <string>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace VirtualTrees {

// One row of the tree; used as a key only, never read through by its users.
using PVirtualNode = void*;
using TColumnIndex = std::int32_t;
enum class TVSTTextType : std::uint8_t { ttNormal = 0, ttStatic = 1 };

using TVSTGetTextEvent =
    Rtl::TEvent<Vcl::TCustomControl* /*Sender*/, PVirtualNode /*Node*/, TColumnIndex /*Column*/,
                TVSTTextType /*TextType*/, std::u16string& /*CellText*/>;
using TVTFocusChangingEvent =
    Rtl::TEvent<Vcl::TCustomControl* /*Sender*/, PVirtualNode /*OldNode*/, PVirtualNode /*NewNode*/,
                TColumnIndex /*OldColumn*/, TColumnIndex /*NewColumn*/, bool& /*Allowed*/>;
// A row is being freed: it is out of the tree already, its data still there.
using TVTFreeNodeEvent = Rtl::TEvent<Vcl::TCustomControl* /*Sender*/, PVirtualNode /*Node*/>;

} // namespace VirtualTrees

template <> struct Rtl::TEventTypeName<VirtualTrees::TVSTGetTextEvent> {
    static constexpr std::string_view Value = "TVSTGetTextEvent";
};
template <> struct Rtl::TEventTypeName<VirtualTrees::TVTFocusChangingEvent> {
    static constexpr std::string_view Value = "TVTFocusChangingEvent";
};
template <> struct Rtl::TEventTypeName<VirtualTrees::TVTFreeNodeEvent> {
    static constexpr std::string_view Value = "TVTFreeNodeEvent";
};

#pragma GCC visibility pop
