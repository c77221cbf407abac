// Ends with a form that the application still owns, with its window, its text and
// a running timer: the form goes only after main returns, while the libraries'
// statics are destroyed, and must still find its window there.

#include <Vcl/ExtCtrls.h>
#include <Vcl/Forms.h>

#include <cstdlib>

namespace {

class TLastForm : public Vcl::TForm {
public:
    using TForm::TForm;
    ~TLastForm() override {
        if (GetText() != u"Still here")
            std::_Exit(2);
    }
    void Tick(Rtl::TObject*) {}
};

} // namespace

int main() {
    auto* Form = new TLastForm(Vcl::Application);
    Form->Handle();
    Form->SetCaption(u"Still here");
    Form->Show();
    auto* Timer = new Vcl::TTimer(Form);
    Timer->SetOnTimer(Rtl::TNotifyEvent::Bind<&TLastForm::Tick>(Form));
    return 0;
}
