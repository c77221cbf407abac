// The form reader: what a description sets, binds and creates, and the errors
// that refuse everything else.

#include "Scene.h"

#include <Rtl/TypInfo.h>
#include <Vcl/FormReader.h>
#include <Vcl/StdCtrls.h>

#include <array>
#include <memory>
#include <ostream>

namespace VisualizerTests {
namespace {

// A form class with published methods of two shapes.
class TReaderForm : public Vcl::TForm {
public:
    using Vcl::TForm::TForm;
    // The reader checks the class in the description's first line against this name, ignoring
    // ASCII case: "treaderform" is accepted, while "TOtherForm" is refused.
    std::string_view ClassName() const override { return "TReaderForm"; }
    // This is how a name such as the one in "OnClose = FormClose" becomes a method. The table is
    // static, so an entry's address stays valid after the call. Each entry also carries its event
    // type, which lets the reader refuse MemoClick for OnClose and name both types in the message.
    const Vcl::TPublishedMethod* FindPublishedMethod(std::string_view Name) const override {
        static const std::array Table = {
            Vcl::PublishMethod<Vcl::TCloseEvent, &TReaderForm::FormClose>("FormClose"),
            Vcl::PublishMethod<Rtl::TNotifyEvent, &TReaderForm::MemoClick>("MemoClick")};
        return Vcl::FindMethod(Table, Name);
    }

    // Counting the calls proves that the bound event really ran. The answer caNone makes Close
    // leave the form as it is, so a test can go on using it afterwards.
    void FormClose(Rtl::TObject*, Vcl::TCloseAction& Action) {
        ++Closes;
        Action = Vcl::TCloseAction::caNone;
    }
    void MemoClick(Rtl::TObject* Sender) { ClickedBy = Sender; }

    int Closes = 0;
    Rtl::TObject* ClickedBy = nullptr;
};

class FormReader : public TScene {};

// One description covers each kind of value: negative and positive integers, strings, sets, colour
// names, booleans, dotted sub-properties, methods and nested objects. Everything below reads the
// result back from the living form.
TEST_F(FormReader, SetsEveryKindOfValueAndBuildsChildren) {
    TReaderForm Form(nullptr);
    Vcl::ReadForm(Form, R"(object Main: TReaderForm
  Left = -20
  Top = 7
  Caption = 'It''s'#13#10'two lines'#$263A
  BorderIcons = [biSystemMenu, biHelp]
  ClientWidth = 200
  ClientHeight = 100
  Color = clWindow
  Font.Name = 'Courier'
  Font.Height = -13
  Font.Charset = 0
  Font.Color = 255
  Font.Style = [fsBold, fsItalic]
  OldCreateOrder = True
  PixelsPerInch = 120
  TextHeight = 16
  OnClose = FormClose
  object Output: TMemo
    Left = 5
    Width = 50
    TabOrder = 3
    OnClick = MemoClick
  end
  object Filler: TMemo
    Align = alClient
  end
end
)");
    EXPECT_EQ(Utf8(Form.Name()), "Main");
    EXPECT_EQ(Form.Left(), -20);
    EXPECT_EQ(Form.Top(), 7);
    // The caption is built from adjoining parts: the doubled quote in 'It''s' stands for one
    // quote, #13#10 are decimal character codes for the line break, and #$263A is a hexadecimal
    // one. The parts join without any separator.
    EXPECT_EQ(Form.Caption(), u"It's\r\ntwo lines\u263A");
    EXPECT_EQ(Form.BorderIcons(),
              Vcl::BorderIconsOf({Vcl::TBorderIcon::biSystemMenu, Vcl::TBorderIcon::biHelp}));
    EXPECT_EQ(Form.ClientWidth(), 200);
    EXPECT_EQ(Form.ClientHeight(), 100);
    EXPECT_EQ(Form.Color(), Vcl::clWindow);
    EXPECT_EQ(Form.Font().Name, u"Courier");
    EXPECT_EQ(Form.Font().Height, -13);
    EXPECT_EQ(Form.Font().Charset, 0);
    EXPECT_EQ(Form.Font().Color, 255);
    // A set of styles is a bit mask, so the two listed elements must come back as the union of
    // their bits and nothing more.
    EXPECT_EQ(Form.Font().Style, static_cast<Vcl::TFontStyles>(Vcl::TFontStyle::fsBold) |
                                     static_cast<Vcl::TFontStyles>(Vcl::TFontStyle::fsItalic));
    EXPECT_TRUE(Form.OldCreateOrder());
    EXPECT_EQ(Form.PixelsPerInch(), 120);
    EXPECT_EQ(Form.TextHeight(), 16);
    // The loading state must have ended by the time ReadForm returns, for the root here and for a
    // child further down.
    EXPECT_FALSE(Form.IsLoading());

    // Children are owned by the root and parented by their enclosing object.
    auto& Output = Vcl::FindFormComponent<Vcl::TMemo>(Form, u"Output");
    EXPECT_EQ(Output.Owner(), &Form);
    EXPECT_EQ(Output.Parent(), &Form);
    EXPECT_EQ(Output.Left(), 5);
    EXPECT_EQ(Output.Width(), 50);
    EXPECT_EQ(Output.TabOrder(), 3);
    EXPECT_FALSE(Output.IsLoading());
    auto& Filler = Vcl::FindFormComponent<Vcl::TMemo>(Form, u"Filler");
    // Filler states no size of its own. Its alClient alignment gives it the whole client area of
    // 200 by 100, because Output is not aligned and so takes no space away from it.
    EXPECT_EQ(Filler.Width(), 200);
    EXPECT_EQ(Filler.Height(), 100);
    // Resizing after the read shows that the alignment stays in force and was not applied just
    // once during loading.
    Form.SetClientSize(300, 150);
    EXPECT_EQ(Filler.Width(), 300);
    EXPECT_EQ(Filler.Height(), 150);

    // Events run the root's methods, with the root as their object.
    Form.Close();
    EXPECT_EQ(Form.Closes, 1);
    // An event holds a code part and a data part. The data must be the root, since FormClose is a
    // method of the root.
    EXPECT_EQ(Form.OnClose.Data, &Form);
    Output.Click();
    // The sender is the memo that was clicked, although the method runs on the form: the event's
    // object and its sender are different things.
    EXPECT_EQ(Form.ClickedBy, &Output);
}

// Besides letter case, this description has CRLF line ends and no line break after the last END,
// so both must be accepted too.
TEST_F(FormReader, KeywordsNamesAndValuesIgnoreAsciiCase) {
    TReaderForm Form(nullptr);
    Vcl::ReadForm(Form, "OBJECT Main: treaderform\r\n  oldcreateorder = FALSE\r\n"
                        "  font.name = 'x'\r\n  onclose = formclose\r\nEND");
    EXPECT_FALSE(Form.OldCreateOrder());
    EXPECT_EQ(Form.Font().Name, u"x");
    EXPECT_TRUE(Form.OnClose.IsSet());
}

// Both forms are freed by Owner at the end of the test, which leaves the screen empty for
// TearDown. The first read takes the plain name, so the second finds "Main" in use and gets the
// suffix "_1".
TEST_F(FormReader, RootNameOfAnOwnedFormIsMadeUniqueAmongTheForms) {
    Rtl::TComponent Owner(nullptr);
    auto* First = new TReaderForm(&Owner); // owned by Owner
    auto* Second = new TReaderForm(&Owner);
    Vcl::ReadForm(*First, "object Main: TReaderForm end");
    Vcl::ReadForm(*Second, "object Main: TReaderForm end");
    EXPECT_EQ(Utf8(First->Name()), "Main");
    EXPECT_EQ(Utf8(Second->Name()), "Main_1");
}

TEST_F(FormReader, RootNameTakenByAComponentOfTheOwnerThatIsNoFormIsAClearError) {
    Rtl::TComponent Owner(nullptr);
    // A plain component takes the name first. It is no form, so the search for a unique form name
    // does not see it, and the clash surfaces when the name is set.
    auto* Other = new Rtl::TComponent(&Owner);
    Other->SetName(u"Main");
    // Owner frees this form as well, so the error thrown out of ReadForm leaves nothing behind.
    auto* Form = new TReaderForm(&Owner);
    try {
        Vcl::ReadForm(*Form, "object Main: TReaderForm end");
        FAIL() << "named " << Utf8(Form->Name());
    } catch (const Rtl::EReadError& E) {
        EXPECT_EQ(Utf8(E.Message()), "Line 1: A component named Main already exists")
            << "only the application's forms make a name unique";
    }
}

// Without an owner there is no component list in which names could clash, yet the names must still
// differ among the living forms. The third name meets both "Main" and "Main_1" when case is
// ignored, so it moves on to "_2" and keeps its own spelling.
TEST_F(FormReader, RootNameOfAnOwnerlessFormIsMadeUniqueAmongTheForms) {
    TReaderForm First(nullptr);
    TReaderForm Second(nullptr);
    TReaderForm Third(nullptr);
    Vcl::ReadForm(First, "object Main: TReaderForm end");
    Vcl::ReadForm(Second, "object Main: TReaderForm end");
    Vcl::ReadForm(Third, "object MAIN: TReaderForm end");
    EXPECT_EQ(Utf8(First.Name()), "Main");
    EXPECT_EQ(Utf8(Second.Name()), "Main_1");
    EXPECT_EQ(Utf8(Third.Name()), "MAIN_2") << "names compare ignoring ASCII case";
}

TEST_F(FormReader, MissingFormComponentIsAClearError) {
    TReaderForm Form(nullptr);
    Vcl::ReadForm(Form, "object Main: TReaderForm end");
    try {
        Vcl::FindFormComponent<Vcl::TMemo>(Form, u"m_Output");
        FAIL() << "no error";
    } catch (const Rtl::EReadError& E) {
        // The test looks for the component's name within the message and leaves the rest of the
        // wording free.
        EXPECT_NE(Utf8(E.Message()).find("m_Output"), std::string::npos) << Utf8(E.Message());
    }
}

// One refused description with the error it must give. Name becomes the suffix of the test's name,
// so it has to be unique and made of letters and digits.
struct TBadDescription {
    const char* Name;
    const char* Text;
    const char* Message; // the whole message, line included
};

// GoogleTest finds this function through the argument's namespace and shows a failing case by its
// name instead of by the bytes of the struct.
void PrintTo(const TBadDescription& C, std::ostream* Os) {
    *Os << C.Name;
}

// The parameter comes from WithParamInterface because TScene already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class FormReaderRefuses : public TScene, public testing::WithParamInterface<TBadDescription> {};

TEST_P(FormReaderRefuses, WithAMessageNamingTheLine) {
    // The form is declared outside the try block, so it outlives the failed read and is destroyed
    // when the test returns.
    TReaderForm Form(nullptr);
    try {
        Vcl::ReadForm(Form, GetParam().Text);
        FAIL() << "the description was accepted";
    } catch (const Rtl::EReadError& E) {
        EXPECT_EQ(Utf8(E.Message()), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, FormReaderRefuses,
    testing::Values(
        TBadDescription{"UnknownPropertyOfChild",
                        "object Main: TReaderForm\n  object Output: TMemo\n    Colour = 5\n"
                        "  end\nend",
                        "Line 3: Error reading Output.Colour: Class TMemo has no property Colour"},
        TBadDescription{"UnknownPropertyOfRoot", "object Main: TReaderForm\n  Font.Size = 8\nend",
                        "Line 2: Error reading Main.Font.Size: Class TReaderForm has no property "
                        "Font.Size"},
        TBadDescription{"UnknownClass",
                        "object Main: TReaderForm\n\n  object Ok: TButton\n  end\nend",
                        "Line 3: Class TButton not found"},
        TBadDescription{"OtherRootClass", "object Main: TOtherForm\nend",
                        "Line 1: The description is of class TOtherForm, not TReaderForm"},
        TBadDescription{"MissingEquals", "object Main: TReaderForm\n  Left 5\nend",
                        "Line 2: '=' expected but the number 5 found"},
        TBadDescription{"MissingEnd", "object Main: TReaderForm\n  Left = 5\n",
                        "Line 3: Property name or 'end' expected but the end of the description "
                        "found"},
        TBadDescription{"TextAfterEnd", "object Main: TReaderForm\nend\nend",
                        "Line 3: End of the description expected but 'end' found"},
        TBadDescription{"UnterminatedString", "object Main: TReaderForm\n  Caption = 'abc\nend",
                        "Line 2: Unterminated string"},
        TBadDescription{"CharacterCodeTooLarge",
                        "object Main: TReaderForm\n  Caption = #65536\nend",
                        "Line 2: Character code out of range"},
        TBadDescription{"FloatingPoint", "object Main: TReaderForm\n  Left = 1.5\nend",
                        "Line 2: Floating-point values are not supported"},
        TBadDescription{"UnexpectedCharacter", "object Main: TReaderForm\n  Left = (1)\nend",
                        "Line 2: Unexpected character '('"},
        TBadDescription{"StringForInteger", "object Main: TReaderForm\n  Left = '5'\nend",
                        "Line 2: Error reading Main.Left: Invalid property value: an integer "
                        "expected"},
        TBadDescription{"IntegerOutOfRange", "object Main: TReaderForm\n  Font.Charset = 256\nend",
                        "Line 2: Error reading Main.Font.Charset: Integer 256 out of range (0 to "
                        "255)"},
        TBadDescription{"UnknownEnumValue",
                        "object Main: TReaderForm\n  object M: TMemo\n    Align = alMiddle\n"
                        "  end\nend",
                        "Line 3: Error reading M.Align: Invalid property value alMiddle"},
        TBadDescription{"UnknownSetElement",
                        "object Main: TReaderForm\n  BorderIcons = [biSystemMenu, biClose]\nend",
                        "Line 2: Error reading Main.BorderIcons: Invalid property value biClose"},
        TBadDescription{"UnknownMethod", "object Main: TReaderForm\n  OnClose = FormClosed\nend",
                        "Line 2: Error reading Main.OnClose: Class TReaderForm has no published "
                        "method FormClosed"},
        TBadDescription{"MethodOfOtherShape",
                        "object Main: TReaderForm\n  OnClose = MemoClick\nend",
                        "Line 2: Error reading Main.OnClose: Method MemoClick is a TNotifyEvent, "
                        "the event a TCloseEvent"},
        TBadDescription{"DuplicateChildName",
                        "object Main: TReaderForm\n  object M: TMemo\n  end\n  object M: TMemo\n"
                        "  end\nend",
                        "Line 4: A component named M already exists"},
        TBadDescription{"InvalidUtf8", "object Main: TReaderForm\n  Caption = '\xC3('\nend",
                        "Line 2: Invalid UTF-8 at byte 38"}),
    [](const testing::TestParamInfo<TBadDescription>& I) { return std::string(I.param.Name); });

} // namespace
} // namespace VisualizerTests
