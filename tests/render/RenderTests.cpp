/*
 * Checks the text pictures that the renderers draw of the emulated IDE: watch list, windows,
 * evaluation dialog and debugger views. The first tests cover how many terminal columns a text
 * takes, since cutting, padding and alignment depend on it. A fixture then shows a watch list,
 * fills it and processes messages before a picture is taken. Its tests compare whole pictures or
 * check two rules that hold at every tried width: no line is wider than the screen, and the lines
 * of a box are equally wide. Widths are measured with TextWidth throughout, because byte counts of
 * UTF-8 text say nothing about columns.
 */
#include "DebugRender.h"
#include "Render.h"
#include "TextWidth.h"

#include <Ide/EmulatedIde.h>
#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Vcl/StdCtrls.h>
#include <Win/Windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using LumivexIde::CharWidth;
using LumivexIde::TextWidth;

namespace {

// Text is UTF-8 and Columns the width expected of it; Name becomes the last part of the test's
// name.
struct TWidthCase {
    const char* Name;
    const char* Text;
    std::size_t Columns;
};

class Widths : public testing::TestWithParam<TWidthCase> {};

// The line break that ends a picture adds no empty line, and an empty picture gives no lines.
std::vector<std::string> LinesOf(const std::string& Picture) {
    std::vector<std::string> R;
    std::istringstream In(Picture);
    for (std::string L; std::getline(In, L);)
        R.push_back(L);
    return R;
}

// Every line of a box, its edges included, is as wide as the box's top line.
void ExpectAligned(const std::string& Picture) {
    auto Lines = LinesOf(Picture);
    // Without this an empty picture would pass, as the loop would have nothing to compare.
    ASSERT_FALSE(Lines.empty());
    for (const auto& L : Lines)
        EXPECT_EQ(TextWidth(L), TextWidth(Lines[0])) << "misaligned: " << L << "\n" << Picture;
}

} // namespace

TEST_P(Widths, CountTerminalColumns) {
    EXPECT_EQ(TextWidth(GetParam().Text), GetParam().Columns) << GetParam().Text;
}

// Widths add up per character: in the mixed expression "Kunde." takes 6 columns, the two kanji 4,
// " = " 3 and the quoted name 6, which makes 19. Bytes that form no valid character count one
// each, so a sequence cut after two bytes between a and b gives 4. Some literals are split because
// a hex escape would otherwise swallow the b after it as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Render, Widths,
    testing::Values(
        TWidthCase{"Empty", "", 0}, TWidthCase{"Ascii", "Customer.Name", 13},
        TWidthCase{"PrecomposedAccent", "caf\u00e9", 4},
        TWidthCase{"CombiningAcute", "cafe\u0301", 4}, TWidthCase{"Hiragana", "ひらがな", 8},
        TWidthCase{"Katakana", "カタカナ", 8}, TWidthCase{"Kanji", "顧客名", 6},
        TWidthCase{"CombiningVoicedMarkOnKana", "か\u3099", 2},
        TWidthCase{"HalfwidthKatakana", "ｶﾀｶﾅ", 4}, TWidthCase{"FullwidthForms", "ＡＢＣ１", 8},
        TWidthCase{"IdeographicSpace", "\u3000", 2}, TWidthCase{"HangulSyllables", "한글", 4},
        TWidthCase{"ZeroWidthSpace", "a\u200bb", 2}, TWidthCase{"Emoji", "\U0001F600", 2},
        TWidthCase{"MixedExpression", "Kunde.名前 = '山田'", 19},
        TWidthCase{"BoxDrawing", "┌─┐│", 4},
        TWidthCase{"BrokenByteTakesOneColumn",
                   "a\xff"
                   "b",
                   3},
        TWidthCase{"CutSequenceTakesAColumnPerByte",
                   "a\xe6\x97"
                   "b",
                   4},
        TWidthCase{"EncodedSurrogateTakesAColumnPerByte", "\xed\xa0\x80", 3}),
    [](const testing::TestParamInfo<TWidthCase>& Info) { return Info.param.Name; });

// Mostly values at the edges of the ranges, where a table that is off by one shows: 0x02FF takes a
// column and 0x0300 none, 0x10FF takes one and 0x1100 two.
TEST(Render, CharWidthIsUnicodesAndOneColumnForNoCodePoint) {
    EXPECT_EQ(CharWidth(0x10FF), 1);   // Georgian, before the Hangul leading consonants
    EXPECT_EQ(CharWidth(0x1100), 2);   // Hangul Choseong Kiyeok
    EXPECT_EQ(CharWidth(0x115F), 2);   // the choseong filler
    EXPECT_EQ(CharWidth(0x0300), 0);   // the first combining mark
    EXPECT_EQ(CharWidth(0x02FF), 1);   // the last modifier letter before it
    EXPECT_EQ(CharWidth(0xFF01), 2);   // fullwidth exclamation mark
    EXPECT_EQ(CharWidth(0xFF61), 1);   // halfwidth ideographic full stop
    EXPECT_EQ(CharWidth(0x00AD), 1);   // the soft hyphen shows
    EXPECT_EQ(CharWidth(0x20000), 2);  // CJK extension B
    EXPECT_EQ(CharWidth(0x10FFFF), 1); // the last code point
    // What a broken sequence would decode to takes a column, as a broken byte does.
    EXPECT_EQ(CharWidth(0xD800), 1);     // a lone surrogate
    EXPECT_EQ(CharWidth(0x110000), 1);   // past the last code point
    EXPECT_EQ(CharWidth(0xFFFFFFFF), 1); // not near any
}

namespace {

// A 2007 IDE whose watch list is shown and drawn, as after "ide 2007".
class WatchListPicture : public testing::Test {
protected:
    void SetUp() override {
        Ide->WatchWindow()->Show();
        Win::ProcessMessages();
    }
    // Messages run once more after the IDE is gone, so that none is left over for the next test.
    void TearDown() override {
        Ide.reset();
        Win::ProcessMessages();
    }
    // The value is set before the watch is added, so the row has it from its first paint. That
    // paint happens in ProcessMessages, before the caller can ask for a picture.
    void Watch(const std::u16string& Expression, const std::u16string& Value) {
        Ide->WatchTexts().SetText(Expression, Value);
        Ide->WatchWindow()->AddWatch(Expression);
        Win::ProcessMessages();
    }
    VirtualTrees::TVirtualStringTree& Tree() { return *Ide->WatchWindow()->WatchTree(); }

    std::unique_ptr<Ide::TEmulatedIde> Ide =
        std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2007);
};

} // namespace

TEST_F(WatchListPicture, JapaneseExpressionsAndValuesKeepTheBoxAligned) {
    Watch(u"顧客.名前", u"'山田 太郎'");
    Watch(u"Total", u"'ｶﾀｶﾅ ＡＢＣ'");
    Watch(u"café", u"'e\u0301t\u00e9'");
    // The focused row is the one drawn with the arrow.
    Tree().SetFocusedNode(Tree().Nodes(0));
    Win::ProcessMessages();
    std::string Picture = LumivexIde::RenderWatches(*Ide, 80);
    // The widest value, with four halfwidth and three fullwidth letters, takes 1 + 4 + 1 + 6 + 1 =
    // 13 columns and sets the column's width. The name in the first row takes 9, one less than the
    // heading "Expression", so one space is added. Counting bytes or code points would shift the
    // right edge in these rows.
    EXPECT_EQ(Picture, "┌─ Watch List · active ────────┐\n"
                       "│   Expression │ Value         │\n"
                       "├──────────────┼───────────────┤\n"
                       "│ ▸ 顧客.名前  │ '山田 太郎'   │\n"
                       "│   Total      │ 'ｶﾀｶﾅ ＡＢＣ' │\n"
                       "│   café       │ 'e\u0301té'         │\n"
                       "└──────────────────────────────┘\n");
    ExpectAligned(Picture);
}

// The positions of the two separators are compared as widths of the text before them. Byte offsets
// would differ, since a rule character takes three bytes and a space one. The search in the
// headings starts at byte 1 to pass over the box's left edge.
TEST_F(WatchListPicture, TheRuleUnderTheHeadingsSpansTheBox) {
    Watch(u"A", u"1");
    auto Lines = LinesOf(LumivexIde::RenderWatches(*Ide, 80));
    ASSERT_GE(Lines.size(), 3u);
    EXPECT_TRUE(Lines[2].starts_with("├─")) << Lines[2];
    EXPECT_TRUE(Lines[2].ends_with("─┤")) << Lines[2];
    // The cross stands under the headings' separator.
    EXPECT_EQ(TextWidth(Lines[1].substr(0, Lines[1].find("│", 1))),
              TextWidth(Lines[2].substr(0, Lines[2].find("┼"))));
}

TEST_F(WatchListPicture, OnlyTheRowsOnScreenAreDrawnAndTheViewSaysWhich) {
    for (int I = 1; I <= 30; ++I)
        Watch(u"W" + Rtl::AsciiToUtf16(std::to_string(I)), u"値");
    Tree().SetViewportRows(3);
    // Rows count from 0 here and from 1 in the picture, so top row 4 with three rows in view shows
    // W5 to W7 and the foot says 5–7.
    Tree().SetTopRow(4);
    Win::ProcessMessages();
    std::string Picture = LumivexIde::RenderWatches(*Ide, 80);
    // The title decides the width: it needs 25 columns, while the headings would do with 24, so
    // the value column gets one column more than "Value" takes.
    EXPECT_EQ(Picture, "┌─ Watch List · active ─┐\n"
                       "│   Expression │ Value  │\n"
                       "├──────────────┼────────┤\n"
                       "│   W5         │ 値     │\n"
                       "│   W6         │ 値     │\n"
                       "│   W7         │ 値     │\n"
                       "│   rows 5–7 of 30      │\n"
                       "└───────────────────────┘\n");
    ExpectAligned(Picture);
}

namespace {

// A plain form with a memo, as the plug-in's multiline window is to the screen: a
// form that is not the IDE's own. The memo as high as the plug-in's (13 lines).
class TMemoWindow {
public:
    TMemoWindow(const std::u16string& Caption, const std::u16string& Text)
        : FWindow(std::make_unique<Vcl::TForm>(nullptr)) {
        FWindow->SetCaption(Caption);
        auto* Memo = new Vcl::TMemo(FWindow.get()); // owned by the window
        Memo->SetParent(FWindow.get());
        // The height is what counts: 171 pixels hold the 13 lines that the picture of a long text
        // shows.
        Memo->SetBounds(0, 0, 379, 171);
        Memo->Lines().SetText(Text);
        FWindow->Show();
    }
    // The form is freed first and messages run afterwards, so the screen is settled before the
    // next picture.
    ~TMemoWindow() {
        FWindow.reset();
        Win::ProcessMessages();
    }

private:
    std::unique_ptr<Vcl::TForm> FWindow;
};

// The box whose top line starts so, among the screen's, which lists forms in Z order.
std::vector<std::string> BoxOf(const std::string& Picture, const std::string& Top) {
    auto Lines = LinesOf(Picture);
    // If no line starts with Top, First is the end, the second search finds nothing either and the
    // result is empty. A box without its bottom line gives an empty result as well.
    auto First = std::find_if(Lines.begin(), Lines.end(),
                              [&](const std::string& L) { return L.starts_with(Top); });
    auto Last =
        std::find_if(First, Lines.end(), [](const std::string& L) { return L.starts_with("└"); });
    return Last == Lines.end() ? std::vector<std::string>{}
                               : std::vector<std::string>(First, Last + 1);
}

// Turns the lines of one box back into a picture, for ExpectAligned and for failure messages.
std::string Joined(const std::vector<std::string>& Lines) {
    std::string R;
    for (const auto& L : Lines)
        R += L + "\n";
    return R;
}

} // namespace

TEST_F(WatchListPicture, AWindowOfJapaneseLinesIsAligned) {
    // The text mixes both kinds of line break on purpose: each ends a line, and the last adds no
    // empty one. The title is the widest part, so the lines are padded to it.
    TMemoWindow Window(u"顧客.名前", u"山田\r\nYamada\nｶﾀｶﾅ\r\n");
    auto Box = BoxOf(LumivexIde::RenderWindows(*Ide, 80), "┌─ 顧客");
    EXPECT_EQ(Box, (std::vector<std::string>{"┌─ 顧客.名前 · active ─┐", "│ 山田                 │",
                                             "│ Yamada               │", "│ ｶﾀｶﾅ                 │",
                                             "└──────────────────────┘"}));
    ExpectAligned(Joined(Box));
}

// ---- Fitting the screen ------------------------------------------------------------

namespace {

struct TDrawnCase {
    const char* Name;
    std::u16string Text;
    std::size_t Columns;
    std::string Drawn;
};

class Drawn : public testing::TestWithParam<TDrawnCase> {};

} // namespace

// The second check holds the width itself, so a case whose expected text is too wide fails too.
TEST_P(Drawn, ShowsTheTextCutToItsRoom) {
    const auto& C = GetParam();
    std::string Got = LumivexIde::Drawn(C.Text, C.Columns);
    EXPECT_EQ(Got, C.Drawn);
    EXPECT_LE(TextWidth(Got), C.Columns) << Got;
}

// The ellipsis takes one column of the room. Four kanji need 8: in 5 columns two fit before it, in
// 4 just one, which leaves a column unused because a wide character is not halved. Escapes are
// kept whole in the same way: "ab" and a control character would take 8, so in 5 columns the
// escape is dropped entirely. A combining mark takes no column and stays or goes with its letter.
INSTANTIATE_TEST_SUITE_P(
    Render, Drawn,
    testing::Values(TDrawnCase{"FitsWhole", u"Customer", 8, "Customer"},
                    TDrawnCase{"CutWithAnEllipsis", u"Customer", 7, "Custom…"},
                    TDrawnCase{"OneColumnIsTheEllipsis", u"Customer", 1, "…"},
                    TDrawnCase{"WideCharacterNotHalved", u"山田太郎", 4, "山…"},
                    TDrawnCase{"WideCharacterThatFitsBeforeTheEllipsis", u"山田太郎", 5, "山田…"},
                    TDrawnCase{"CombiningMarkAtTheEdgeStays", u"cafe\u0301", 4, "cafe\u0301"},
                    TDrawnCase{"CombiningMarkGoesWithItsLetter", u"cafe\u0301s", 4, "caf…"},
                    TDrawnCase{"BackslashDrawnOnce", u"'C:\\Temp'", 80, "'C:\\Temp'"},
                    TDrawnCase{"ControlCharactersEscaped", u"a\r\nb\tc\x01\x7F", 80,
                               "a\\r\\nb\\tc\\u0001\\u007F"},
                    TDrawnCase{"C1ControlEscaped",
                               u"\x9B"
                               u"2J",
                               80, "\\u009B2J"},
                    TDrawnCase{"EscapeNotHalved", u"ab\x01", 5, "ab…"},
                    TDrawnCase{"SurrogatePairIsOneCharacter", u"\U0001F600!", 3, "\U0001F600!"},
                    TDrawnCase{"LoneSurrogateIsTheReplacementCharacter",
                               std::u16string{u'a', char16_t(0xD800), u'b'}, 80, "a\uFFFDb"}),
    [](const testing::TestParamInfo<TDrawnCase>& Info) { return Info.param.Name; });

// Fit takes text that is already drawn, so it escapes nothing and passes a broken byte on as one
// column. Pad does not cut: a text wider than the room comes back whole, so a caller that needs a
// limit has to use Fit first.
TEST(Render, FitCutsDrawnTextAndPadFillsIt) {
    EXPECT_EQ(LumivexIde::Fit("Expression", 10), "Expression");
    EXPECT_EQ(LumivexIde::Fit("Expression", 7), "Expres…");
    EXPECT_EQ(LumivexIde::Fit("顧客名前", 5), "顧客…");
    EXPECT_EQ(LumivexIde::Fit("a\xff"
                              "bcd",
                              3),
              "a\xff…");
    EXPECT_EQ(LumivexIde::Pad("顧客", 6), "顧客  ");
    EXPECT_EQ(LumivexIde::Pad("Customer", 4), "Customer");
}

namespace {

// The same scene at each width: every line of every picture fits, and the box
// stays a box.
class PicturesAt : public WatchListPicture, public testing::WithParamInterface<std::size_t> {
protected:
    std::size_t Columns() const { return GetParam(); }
    void ExpectFits(const std::string& Picture) {
        // Lines may be shorter than the screen; the limit is an upper one.
        for (const auto& L : LinesOf(Picture))
            EXPECT_LE(TextWidth(L), Columns()) << L << "\n" << Picture;
    }
};

} // namespace

TEST_P(PicturesAt, EveryLineFitsTheScreen) {
    // The contents are far longer than the room, so that the loop below can demand an ellipsis in
    // each of the three pictures. Wide characters are among them, where a cut can miss the limit
    // by one column.
    Watch(u"Customers[0].Address", u"'" + std::u16string(500, u'x') + u"'");
    Watch(u"Customers[0].Orders[12].Lines[3].Article.Description.Text", u"'Bolt'");
    Watch(u"顧客", u"'" + std::u16string(300, u'名') + u"'");
    TMemoWindow Window(u"A caption " + std::u16string(200, u'c'),
                       u"short\r\n" + std::u16string(300, u'l'));
    Ide->ShowEvalDialog().Expression()->SetText(u"Customers[0].Address" +
                                                std::u16string(100, u'.'));
    Ide->EvalDialog()->EvalAction()->Execute();
    Win::ProcessMessages();
    for (const auto& Picture :
         {LumivexIde::RenderWatches(*Ide, Columns()), LumivexIde::RenderEval(*Ide, Columns()),
          LumivexIde::RenderWindows(*Ide, Columns())}) {
        ExpectFits(Picture);
        EXPECT_NE(Picture.find("…"), std::string::npos) << Picture;
    }
    // The menus need not be cut, so just their width is checked. The windows are aligned box by
    // box, because ExpectAligned measures against the first line and boxes may differ in width.
    ExpectFits(LumivexIde::RenderMenus(*Ide, Columns()));
    for (const auto& Box : LumivexIde::RenderWindowBoxes(*Ide, Columns()))
        ExpectAligned(Box);
}

// The debugger's windows too: long arguments, values and source lines are cut, a
// frame's place stays in view.
TEST_P(PicturesAt, TheDebuggersWindowsFitTheScreen) {
    using namespace LumivexIde;
    std::string Long(300, 'a');
    // The first frame's argument is too long for any of the widths, so it is the part that has to
    // give way, not the place after it.
    std::string Stack = RenderCallStack(
        {{"Inner('" + Long + "')", "Nested.pas:43"}, {"Nested", "Nested.pas:71"}}, 0, Columns());
    ExpectFits(Stack);
    ExpectAligned(Stack);
    // At 20 columns there is too little room to demand the whole place, so it is looked for from
    // 50 upwards.
    if (Columns() >= 50) {
        EXPECT_NE(Stack.find("Nested.pas:43 │"), std::string::npos) << Stack;
    }
    Debugger::TVariable V;
    V.Name = "Text";
    V.Display = u"'" + std::u16string(300, u'x') + u"'";
    TSourceView View;
    View.File = "Nested.pas";
    // The long line also holds a tab, and it is the line with both the execution mark and a
    // breakpoint, so the marks have to fit beside a cut text.
    View.Lines = {"begin", "  Text := '" + Long + "';\t{ tab }", "end."};
    View.Last = 3;
    View.Execution = 2;
    View.Breakpoints = {2};
    Debugger::TBreakpoint B{1, "Nested.pas", 43, 42};
    for (const auto& Picture : {RenderLocals("Inner", {V}, Columns()),
                                RenderSource(View, Columns()), RenderBreakpoints({B}, Columns())}) {
        ExpectFits(Picture);
        ExpectAligned(Picture);
    }
}

// Each width runs both tests above under a name such as 80Columns.
INSTANTIATE_TEST_SUITE_P(Render, PicturesAt, testing::Values(20, 50, 80, 132),
                         [](const testing::TestParamInfo<std::size_t>& Info) {
                             return std::to_string(Info.param) + "Columns";
                         });

// Edges, separator, spaces and focus mark take 9 of the 50 columns, which leaves 41. The longest
// expression needs 27 and the long value far more, so they share: 20 for the expressions and 21
// for the values, each cut with an ellipsis.
TEST_F(WatchListPicture, AtFiftyColumnsTheValuesGetWhatTheExpressionsLeave) {
    Watch(u"Path", u"'C:\\Temp\\Lumivex'");
    Watch(u"Customers[0].Address.Street", u"'" + std::u16string(1000, u'x') + u"'");
    Watch(u"Started", u"39448.75");
    EXPECT_EQ(LumivexIde::RenderWatches(*Ide, 50),
              "┌─ Watch List · active ──────────────────────────┐\n"
              "│   Expression           │ Value                 │\n"
              "├────────────────────────┼───────────────────────┤\n"
              "│   Path                 │ 'C:\\Temp\\Lumivex'     │\n"
              "│   Customers[0].Addres… │ 'xxxxxxxxxxxxxxxxxxx… │\n"
              "│   Started              │ 39448.75              │\n"
              "└────────────────────────────────────────────────┘\n");
}

// The expressions are shorter than their heading, so their column stays at its 10 columns. Of the
// 71 that the frame leaves, the values get 61: the quote, 59 letters and the ellipsis.
TEST_F(WatchListPicture, AtEightyColumnsShortExpressionsLeaveTheValuesTheRest) {
    Watch(u"Path", u"'C:\\Temp\\Lumivex'");
    Watch(u"Long", u"'" + std::u16string(1000, u'x') + u"'");
    EXPECT_EQ(
        LumivexIde::RenderWatches(*Ide, 80),
        "┌─ Watch List · active ────────────────────────────────────────────────────────┐\n"
        "│   Expression │ Value                                                         │\n"
        "├──────────────┼───────────────────────────────────────────────────────────────┤\n"
        "│   Path       │ 'C:\\Temp\\Lumivex'                                             │\n"
        "│   Long       │ '" +
            std::string(59, 'x') +
            "… │\n"
            "└──────────────────────────────────────────────────────────────────────────────┘\n");
}

// ---- A multiline window ------------------------------------------------------------

TEST_F(WatchListPicture, AWindowShowsTheLinesItsHeightHolds) {
    std::u16string Text;
    for (int I = 1; I <= 100000; ++I)
        Text += u"Line " + Rtl::AsciiToUtf16(std::to_string(I)) + u"\r\n";
    TMemoWindow Window(u"Lines", Text);
    auto Box = BoxOf(LumivexIde::RenderWindows(*Ide, 50), "┌─ Lines");
    ASSERT_EQ(Box.size(), 16u) << Joined(Box);
    EXPECT_EQ(Box[1], "│ Line 1               │");
    EXPECT_EQ(Box[13], "│ Line 13              │");
    EXPECT_EQ(Box[14], "│ lines 1–13 of 100000 │");
    ExpectAligned(Joined(Box));
}

// One line of about a million characters fits the memo's height, so there is no foot and the box
// has three lines. The limit on the picture's size, in bytes, makes sure the cut text is not
// carried along.
TEST_F(WatchListPicture, AWindowOfOneLongLineCutsItAtTheEdge) {
    TMemoWindow Window(u"Long", std::u16string(1 << 20, u'y'));
    std::string Picture = LumivexIde::RenderWindows(*Ide, 50);
    auto Box = BoxOf(Picture, "┌─ Long");
    ASSERT_EQ(Box.size(), 3u) << Picture;
    EXPECT_EQ(Box[1], "│ " + std::string(45, 'y') + "… │");
    EXPECT_LT(Picture.size(), 2048u);
}

TEST_F(WatchListPicture, TheDialogsResultShowsTheLinesOfItsMemo) {
    // The value has real line breaks instead of a quoted literal, nine lines in all, two more than
    // the memo can show.
    Ide->WatchTexts().SetText(u"Note", u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    Ide->ShowEvalDialog().Expression()->SetText(u"Note");
    Ide->EvalDialog()->EvalAction()->Execute();
    Win::ProcessMessages();
    auto Lines = LinesOf(LumivexIde::RenderEval(*Ide, 50));
    // Its 100 pixels hold 7 lines of the dialog's font; the box is as wide as the
    // tool bar's line.
    ASSERT_EQ(Lines.size(), 14u);
    EXPECT_EQ(Lines[5], "│   1" + std::string(42, ' ') + "│");
    EXPECT_EQ(Lines[11], "│   7" + std::string(42, ' ') + "│");
    EXPECT_EQ(Lines[12], "│   lines 1–7 of 9" + std::string(29, ' ') + "│");
}
