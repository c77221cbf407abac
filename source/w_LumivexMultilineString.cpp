#include "w_LumivexMultilineString.h"

#include "w_LumivexMultilineString.dfm.h"

#include <Rtl/SysUtils.h>
#include <Vcl/FormReader.h>

#include <array>
#include <memory>

namespace Lumivex {

const Vcl::TPublishedMethod*
Tf_LumivexMultilineString::FindPublishedMethod(std::string_view Name) const {
    static const std::array Table = {
        Vcl::PublishMethod<Vcl::TCloseEvent, &Tf_LumivexMultilineString::FormClose>("FormClose")};
    if (auto* M = Vcl::FindMethod(Table, Name))
        return M;
    return Vcl::TForm::FindPublishedMethod(Name);
}

Rtl::TPackageResource MultilineStringDescriptionResource() {
    // Any address inside this module finds the module's own resources.
    if (const auto* R = Rtl::FindResource(MultilineStringDescription, MultilineStringResourceName))
        return *R;
    return {MultilineStringResourceName.data(), MultilineStringDescription,
            sizeof MultilineStringDescription};
}

Tf_LumivexMultilineString* Tf_LumivexMultilineString::ShowNew(Rtl::TComponent* AOwner,
                                                              std::u16string_view ACaption) {
    const Rtl::TPackageResource Description = MultilineStringDescriptionResource();
    // Ours until it is complete: a broken description leaves nothing behind.
    std::unique_ptr<Tf_LumivexMultilineString> Form(new Tf_LumivexMultilineString(AOwner));
    Vcl::ReadForm(
        *Form, std::string_view(reinterpret_cast<const char*>(Description.Data), Description.Size));
    Form->m_Output = &Vcl::FindFormComponent<Vcl::TMemo>(*Form, u"m_Output");
    Form->SetCaption(ACaption);
    // Fixed now: the window stays in front of the form that was active when it opened.
    Form->SetPopupParent(Vcl::Screen->ActiveForm());
    Form->Show();
    return Form.release(); // now AOwner's, or the caller's when AOwner is null
}

void Tf_LumivexMultilineString::FormClose(Rtl::TObject*, Vcl::TCloseAction& Action) {
    Action = Vcl::TCloseAction::caHide;
}

} // namespace Lumivex
