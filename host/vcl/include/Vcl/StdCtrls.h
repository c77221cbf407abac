#pragma once
// Edit boxes and memos: windowed controls whose text lives in their window.

#include <Vcl/Controls.h>

#include <string>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Vcl {

class TCustomEdit : public TWinControl {
public:
    using TWinControl::TWinControl;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

class TMemo;

// The memo's lines, read from and written to its text.
class TMemoStrings : public Rtl::TStrings {
public:
    explicit TMemoStrings(TMemo& AMemo) : FMemo(AMemo) {}
    int Count() const override;
    std::u16string Get(int Index) const override;
    void Clear() override;
    void Add(std::u16string_view S) override;
    std::u16string Text() const override;
    // Every line at once, from one split of the text: a caller that walks the lines
    // with Count and Get has the whole text split again at every step.
    std::vector<std::u16string> ToStringArray() const;
    // Every line break (CR LF, CR or LF) goes into the window as CR LF.
    void SetText(std::u16string_view Value) override;

private:
    TMemo& FMemo;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(*this) {}

    // Only CR LF breaks a line, as in an edit control; a final line break adds no
    // empty line. The memo's own text (SetText) goes in verbatim.
    TMemoStrings& Lines() { return FLines; }
    const TMemoStrings& Lines() const { return FLines; }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }

private:
    TMemoStrings FLines;
    bool FReadOnly = false;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    int FTabOrder = -1;
};

} // namespace Vcl

#pragma GCC visibility pop
