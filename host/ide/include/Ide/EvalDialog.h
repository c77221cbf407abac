#pragma once
// The Evaluate/Modify dialog: an expression box, a result line, the evaluate action
// and a tool bar.

#include <Ide/WatchTexts.h>

#include <Vcl/ActnList.h>
#include <Vcl/ComCtrls.h>
#include <Vcl/Forms.h>
#include <Vcl/StdCtrls.h>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TEvalDialog : public Vcl::TForm {
public:
    // Evaluate asks the debugger; it must outlive the dialog.
    TEvalDialog(Rtl::TComponent* AOwner, TEvaluator Evaluate);

    Vcl::TEdit* Expression() const { return FExpression; }
    Vcl::TMemo* ResultLine() const { return FResultLine; }
    Vcl::TAction* EvalAction() const { return FEvalAction; }
    Vcl::TToolBar* ToolBar() const { return FToolBar; }

    // The IDE's evaluate handler: the result is in the result line when it returns.
    void EvalActionExecute(Rtl::TObject* Sender);
    void EvaluateButtonClick(Rtl::TObject* Sender);

private:
    TEvaluator FEvaluate;
    Vcl::TEdit* FExpression; // these are owned by this form
    Vcl::TMemo* FResultLine;
    Vcl::TAction* FEvalAction;
    Vcl::TToolBar* FToolBar;
};

} // namespace Ide

#pragma GCC visibility pop
