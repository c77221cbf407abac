#pragma once
// The form reader: builds a form from its description in the platform's textual
// form notation, as form files hold it:
//
//   object f_Main: Tf_Main
//     Caption = 'Main'#13#10'window'
//     BorderIcons = [biSystemMenu]
//     Font.Name = 'Tahoma'
//     OnClose = FormClose
//     object m_Output: TMemo
//       Align = alClient
//     end
//   end
//
// It understands what the plug-in's descriptions use: integers, strings (quoted
// pieces with '' for a quote, and #nn or #$hh character codes), identifiers, sets,
// dotted properties, nested objects of the classes it knows, and events bound to
// the root form's published methods by name. Anything else raises Rtl::EReadError
// naming the line, so that a broken description never builds half a window silently.

#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>

#include <span>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

// A method of a form class that a description may bind an event to.
struct TPublishedMethod {
    std::string_view Name;     // "FormClose"
    std::string_view TypeName; // the event shape it fits, "TCloseEvent"
    Rtl::TCodePointer Code;    // runs with the form as the event's data part
};

// Builds a table row for the member function Member of shape E.
template <class E, auto Member> TPublishedMethod PublishMethod(std::string_view Name) {
    return TPublishedMethod{Name, Rtl::TEventTypeName<E>::Value,
                            E::template Bind<Member>(nullptr).ToMethod().Code};
}

// Looks Name up in Table (ASCII case ignored); null when absent.
const TPublishedMethod* FindMethod(std::span<const TPublishedMethod> Table, std::string_view Name);

// Reads the description Text (UTF-8) into Root. The root object's class must be
// Root's class; its name becomes Root's name, made unique among the application's
// forms (the first free suffix _1, _2, ..., ASCII case ignored), as a second window
// of one class needs. Other components of Root's owner are not looked at: a name one
// of them has raises EReadError, as SetName does. Child objects are created owned by
// Root and parented by the object that encloses them. On error Root may hold part of
// the description: the caller destroys it.
void ReadForm(TCustomForm& Root, std::string_view Text);

[[noreturn]] void RaiseMissingFormComponent(const TComponent& Root, std::u16string_view Name);

// The component Name that Root owns, which must be a T: how a form binds its fields
// after reading. Raises EReadError when the description did not make it.
template <class T> T& FindFormComponent(const TComponent& Root, std::u16string_view Name) {
    if (auto* C = dynamic_cast<T*>(Root.FindComponent(Name)))
        return *C;
    RaiseMissingFormComponent(Root, Name);
}

} // namespace Vcl

#pragma GCC visibility pop
