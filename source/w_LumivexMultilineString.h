#pragma once
// The multiline string window: a tool window with one memo, into which its
// visualizer writes a watch's string value as plain text. Built from its form
// description, the resource TF_LUMIVEXMULTILINESTRING.

#include <Rtl/Package.h>
#include <Vcl/Forms.h>
#include <Vcl/StdCtrls.h>

#include <string_view>

namespace Lumivex {

class Tf_LumivexMultilineString : public Vcl::TForm {
public:
    const Vcl::TPublishedMethod* FindPublishedMethod(std::string_view Name) const override;

    // Creates a window from the description, captioned ACaption, tied to the screen's
    // active form (none when no form is active) and shown modeless. The window is
    // owned by AOwner, or by the caller when AOwner is null. Raises EReadError when
    // the description is broken.
    static Tf_LumivexMultilineString* ShowNew(Rtl::TComponent* AOwner,
                                              std::u16string_view ACaption);

    // Closing only hides the window; its visualizer destroys it.
    void FormClose(Rtl::TObject* Sender, Vcl::TCloseAction& Action);

    // Owned by this form: the description makes it one of the form's components.
    Vcl::TMemo* m_Output = nullptr;

private:
    // ShowNew is the only way to make one: the description completes the window.
    explicit Tf_LumivexMultilineString(Rtl::TComponent* AOwner) : Vcl::TForm(AOwner) {}
};

// The form description resource: the one a package module carries, else (code linked
// statically, as tests are, lies in no package module) the compiled-in copy, which
// holds the same bytes.
inline constexpr std::string_view MultilineStringResourceName = "TF_LUMIVEXMULTILINESTRING";
Rtl::TPackageResource MultilineStringDescriptionResource();

} // namespace Lumivex
