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

struct TWidthCase {
    const char* Name;
    const char* Text;
    std::size_t Columns;
};

class Widths : public testing::TestWithParam<TWidthCase> {};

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
    ASSERT_FALSE(Lines.empty());
    for (const auto& L : Lines)
        EXPECT_EQ(TextWidth(L), TextWidth(Lines[0])) << "misaligned: " << L << "\n" << Picture;
}

} // namespace

TEST_P(Widths, CountTerminalColumns) {
    EXPECT_EQ(TextWidth(GetParam().Text), GetParam().Columns) << GetParam().Text;
}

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
    void TearDown() override {
        Ide.reset();
        Win::ProcessMessages();
    }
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
    Tree().SetFocusedNode(Tree().Nodes(0));
    Win::ProcessMessages();
    std::string Picture = LumivexIde::RenderWatches(*Ide);
    EXPECT_EQ(Picture, "┌─ Watch List · active ────────┐\n"
                       "│   Expression │ Value         │\n"
                       "├──────────────┼───────────────┤\n"
                       "│ ▸ 顧客.名前  │ '山田 太郎'   │\n"
                       "│   Total      │ 'ｶﾀｶﾅ ＡＢＣ' │\n"
                       "│   café       │ 'e\u0301té'         │\n"
                       "└──────────────────────────────┘\n");
    ExpectAligned(Picture);
}

TEST_F(WatchListPicture, TheRuleUnderTheHeadingsSpansTheBox) {
    Watch(u"A", u"1");
    auto Lines = LinesOf(LumivexIde::RenderWatches(*Ide));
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
    Tree().SetTopRow(4);
    Win::ProcessMessages();
    std::string Picture = LumivexIde::RenderWatches(*Ide);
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

TEST_F(WatchListPicture, AWindowOfJapaneseLinesIsAlignedAndDrawnFromOneSplit) {
    auto Window = std::make_unique<Vcl::TForm>(nullptr);
    Window->SetCaption(u"顧客.名前");
    auto* Memo = new Vcl::TMemo(Window.get()); // owned by the window
    Memo->SetParent(Window.get());
    Memo->Lines().SetText(u"山田\r\nYamada\nｶﾀｶﾅ\r\n");
    Window->Show();
    std::string Picture = LumivexIde::RenderWindows(*Ide);
    auto Lines = LinesOf(Picture);
    // The screen lists the window wherever its Z order puts it; its box is found by caption.
    auto Top = std::find_if(Lines.begin(), Lines.end(),
                            [](const std::string& L) { return L.starts_with("┌─ 顧客"); });
    ASSERT_GE(Lines.end() - Top, 5);
    std::vector<std::string> Box(Top, Top + 5);
    EXPECT_EQ(Box, (std::vector<std::string>{"┌─ 顧客.名前 · active ─┐", "│ 山田                 │",
                                             "│ Yamada               │", "│ ｶﾀｶﾅ                 │",
                                             "└──────────────────────┘"}));
    std::string Joined;
    for (const auto& L : Box)
        Joined += L + "\n";
    ExpectAligned(Joined);
    Window.reset();
}
