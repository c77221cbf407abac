// The multiline string window: every value of its form description, read back from
// a created window, and how ShowNew ties it to the active form.

#include "Scene.h"

#include "w_LumivexMultilineString.h"

#include <Vcl/FormReader.h>

#include <array>
#include <memory>

namespace VisualizerTests {
namespace {

using Lumivex::Tf_LumivexMultilineString;
using TWindowPtr = std::unique_ptr<Tf_LumivexMultilineString>;

// The window gets no owner here, so the returned pointer is what frees it. It must go out of scope
// before TearDown, which expects no form alive.
TWindowPtr ShowNew(std::u16string_view Caption = u"Watch") {
    return TWindowPtr(Tf_LumivexMultilineString::ShowNew(nullptr, Caption));
}

class MultilineWindow : public TScene {};

TEST_F(MultilineWindow, HoldsEveryValueOfItsDescription) {
    TWindowPtr W = ShowNew();
    // The name has no suffix because SetUp made sure that no other form is alive that could
    // already hold it.
    EXPECT_EQ(Utf8(W->Name()), "f_LumivexMultilineString");
    EXPECT_EQ(W->Left(), 0);
    EXPECT_EQ(W->Top(), 0);
    EXPECT_EQ(W->BorderIcons(), Vcl::BorderIconsOf({Vcl::TBorderIcon::biSystemMenu}));
    EXPECT_EQ(W->ClientWidth(), 379);
    EXPECT_EQ(W->ClientHeight(), 171);
    EXPECT_EQ(W->Color(), Vcl::clBtnFace);
    EXPECT_EQ(W->Font().Name, u"Tahoma");
    EXPECT_EQ(W->Font().Height, -11);
    EXPECT_EQ(W->Font().Charset, Vcl::DEFAULT_CHARSET);
    EXPECT_EQ(W->Font().Color, Vcl::clWindowText);
    EXPECT_EQ(W->Font().Style, 0);
    EXPECT_FALSE(W->OldCreateOrder());
    EXPECT_EQ(W->PixelsPerInch(), 96);
    EXPECT_EQ(W->TextHeight(), 13);
    EXPECT_EQ(W->OnClose.Data, W.get());
    // Comparing the code part with that of a fresh binding of FormClose shows which method is
    // bound without having to run it.
    EXPECT_EQ(W->OnClose.Code,
              Vcl::TCloseEvent::Bind<&Tf_LumivexMultilineString::FormClose>(W.get()).Code);

    // The check has to stop the test, because the next line dereferences the pointer.
    ASSERT_NE(W->m_Output, nullptr);
    Vcl::TMemo& M = *W->m_Output;
    EXPECT_EQ(Utf8(M.Name()), "m_Output");
    EXPECT_EQ(M.Owner(), W.get());
    EXPECT_EQ(M.Parent(), W.get());
    EXPECT_EQ(M.Left(), 0);
    EXPECT_EQ(M.Top(), 0);
    EXPECT_EQ(M.Width(), 379);
    EXPECT_EQ(M.Height(), 171);
    EXPECT_EQ(M.Align(), Vcl::TAlign::alClient);
    EXPECT_EQ(M.TabOrder(), 0);
    // The platform's defaults otherwise: empty, editable, wrapping, no scroll bars.
    EXPECT_EQ(M.Lines().Count(), 0);
    EXPECT_FALSE(M.ReadOnly());
    EXPECT_TRUE(M.WordWrap());
    EXPECT_EQ(M.ScrollBars(), Vcl::TScrollStyle::ssNone);

    // The memo follows the window's size.
    W->SetClientSize(500, 300);
    EXPECT_EQ(M.Width(), 500);
    EXPECT_EQ(M.Height(), 300);
}

// ShowNew replaces the caption, so the description's own one is read into a
// stand-in of the window's class.
class TCaptionProbe : public Vcl::TForm {
public:
    using Vcl::TForm::TForm;
    // The reader refuses a description of another class than the form's, so the probe must answer
    // with the window's class name.
    std::string_view ClassName() const override { return "Tf_LumivexMultilineString"; }
    // The description binds OnClose to FormClose. Without a published method of that name and
    // event type, the read would end in an error before the caption could be compared.
    const Vcl::TPublishedMethod* FindPublishedMethod(std::string_view Name) const override {
        static const std::array Table = {
            Vcl::PublishMethod<Vcl::TCloseEvent, &TCaptionProbe::FormClose>("FormClose")};
        return Vcl::FindMethod(Table, Name);
    }
    void FormClose(Rtl::TObject*, Vcl::TCloseAction&) {}
};

TEST_F(MultilineWindow, DescriptionCaptionIsMultilineString) {
    Rtl::TPackageResource R = Lumivex::MultilineStringDescriptionResource();
    EXPECT_EQ(std::string_view(R.Name), "TF_LUMIVEXMULTILINESTRING");
    TCaptionProbe Probe(nullptr);
    // The view takes its length from the resource's size, so the data needs no terminating zero.
    Vcl::ReadForm(Probe, std::string_view(reinterpret_cast<const char*>(R.Data), R.Size));
    EXPECT_EQ(Probe.Caption(), u"MultilineString");
}

TEST_F(MultilineWindow, ShowNewCaptionsAndShowsModeless) {
    // The caption mixes a Latin letter, an arrow and a character that takes two UTF-16 units, so a
    // narrowing or splitting on the way would show.
    TWindowPtr W = ShowNew(u"Items[\u00E9] \u2192 \U0001F600");
    EXPECT_EQ(W->Caption(), u"Items[\u00E9] \u2192 \U0001F600");
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->Owner(), nullptr);
}

TEST_F(MultilineWindow, EmptyCaptionGivesEmptyTitle) {
    TWindowPtr W = ShowNew(u"");
    EXPECT_EQ(W->Caption(), u"");
}

TEST_F(MultilineWindow, ShowNewWithAnOwnerLeavesTheWindowToIt) {
    auto Owner = std::make_unique<Rtl::TComponent>(nullptr);
    Tf_LumivexMultilineString* W = Tf_LumivexMultilineString::ShowNew(Owner.get(), u"a");
    Tf_LumivexMultilineString* Second = Tf_LumivexMultilineString::ShowNew(Owner.get(), u"b");
    EXPECT_EQ(W->Owner(), Owner.get());
    // Both windows come from the same description, so the second must have been renamed to live
    // beside the first.
    EXPECT_NE(W->Name(), Second->Name());
    Owner.reset();
    // Both pointers dangle by now. IsAlive compares them with the addresses of the screen's forms
    // and does not dereference them.
    EXPECT_FALSE(IsAlive(W));
    EXPECT_FALSE(IsAlive(Second));
}

TEST_F(MultilineWindow, ClosingHidesAndLeavesTheWindowUsable) {
    TWindowPtr W = ShowNew();
    W->Close();
    Win::ProcessMessages(); // a window that frees itself would go now
    ASSERT_TRUE(IsAlive(W.get()));
    EXPECT_FALSE(W->Visible());
    // Writing to the memo after the close is what a visualizer does on the next redraw of its row.
    W->m_Output->Lines().SetText(u"still\r\nwritten");
    EXPECT_EQ(W->m_Output->Lines().Count(), 2);
}

TEST_F(MultilineWindow, PopupParentIsTheActiveFormAtCreation) {
    Vcl::TForm WatchWindow(nullptr);
    WatchWindow.Show();
    TWindowPtr W = ShowNew();
    EXPECT_EQ(W->PopupParent(), &WatchWindow);
    // The new window is itself active by now, so the popup parent must have been taken from the
    // screen before the window was shown.
    EXPECT_TRUE(W->Active());

    Vcl::TForm Other(nullptr);
    Other.Show();
    // A later change of the active form must not move the window to another parent.
    EXPECT_EQ(W->PopupParent(), &WatchWindow);
}

TEST_F(MultilineWindow, NoActiveFormGivesNoPopupParent) {
    // This precondition gives the test its meaning: with a form active, the window would get a
    // popup parent.
    ASSERT_EQ(Vcl::Screen->ActiveForm(), nullptr);
    TWindowPtr W = ShowNew();
    EXPECT_EQ(W->PopupParent(), nullptr);
    EXPECT_TRUE(W->Visible());
}

TEST_F(MultilineWindow, PopupParentThatDiesIsForgotten) {
    auto WatchWindow = std::make_unique<Vcl::TForm>(nullptr);
    WatchWindow->Show();
    TWindowPtr W = ShowNew();
    // The parent dies while the window lives on, so the window has to drop its reference or it
    // would keep a dangling pointer.
    WatchWindow.reset();
    EXPECT_EQ(W->PopupParent(), nullptr);
}

} // namespace
} // namespace VisualizerTests
