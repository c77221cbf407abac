/*
 * Builds an evaluation form in code: the text of an edit box goes to an evaluator function, and
 * the text that comes back fills a read-only memo. The first toolbar button does not evaluate by
 * itself but executes the form's action, whose handler makes the call, so both routes give the
 * same result.
 */
#include <Ide/EvalDialog.h>

namespace Ide {

TEvalDialog::TEvalDialog(Rtl::TComponent* AOwner, TEvaluator Evaluate)
    : Vcl::TForm(AOwner), FEvaluate(std::move(Evaluate)) {
    SetName(u"EvalDialog");
    SetCaption(u"Evaluate/Modify");
    SetBounds(300, 200, 400, 300);

    FToolBar = new Vcl::TToolBar(this);
    FToolBar->SetName(u"ToolBar1");
    FToolBar->SetParent(this);
    FToolBar->SetBounds(0, 0, 400, 29);

    FEvalAction = new Vcl::TAction(this);
    FEvalAction->SetName(u"EvalAction");
    FEvalAction->SetOnExecute(Rtl::TNotifyEvent::Bind<&TEvalDialog::EvalActionExecute>(this));

    int Left = 0;
    for (const char16_t* Caption : {u"Evaluate", u"Modify", u"Watch", u"Inspect", u"Help"}) {
        auto* Button = new Vcl::TToolButton(this);
        Button->SetCaption(Caption);
        Button->SetLeft(Left);
        Button->SetParent(FToolBar);
        Left += Button->Width();
        // Left already includes this button, so the two are equal only for the first: with widths
        // of 23, Left is 23, then 46. Only Evaluate gets a click handler.
        if (Left == Button->Width())
            Button->OnClick = Rtl::TNotifyEvent::Bind<&TEvalDialog::EvaluateButtonClick>(this);
    }

    FExpression = new Vcl::TEdit(this);
    FExpression->SetName(u"Expression");
    FExpression->SetParent(this);
    FExpression->SetBounds(8, 40, 384, 21);

    FResultLine = new Vcl::TMemo(this);
    FResultLine->SetName(u"ResultLine");
    FResultLine->SetParent(this);
    FResultLine->SetBounds(8, 80, 384, 100);
    FResultLine->SetReadOnly(true);
}

void TEvalDialog::EvalActionExecute(Rtl::TObject*) {
    FResultLine->SetText(FEvaluate(FExpression->GetText()));
}

void TEvalDialog::EvaluateButtonClick(Rtl::TObject*) {
    FEvalAction->Execute();
}

} // namespace Ide
