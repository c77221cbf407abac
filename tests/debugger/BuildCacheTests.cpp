// What the build cache stands on, without the tools: its digest against the published
// test vectors, the reading of the compiler's report of the files it used, and what in
// a source or a configuration file makes a build depend on more than its files.
#include <Debugger/PascalBuild.h>
#include <Debugger/Sha256.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Debugger;

namespace {

using P = std::filesystem::path;

struct TVector {
    const char* Name;
    std::string Text;
    const char* Digest;
};

class Sha256Vectors : public testing::TestWithParam<TVector> {};

// Whole, and added in pieces of every size from 1 to 130 bytes, which cross the
// 64-byte blocks and the padding's boundary at 56 in every way.
TEST_P(Sha256Vectors, WholeAndInPieces) {
    const TVector& V = GetParam();
    EXPECT_EQ(Sha256Hex(V.Text), V.Digest);
    for (std::size_t Piece = 1; Piece <= 130 && Piece <= V.Text.size(); ++Piece) {
        TSha256 H;
        for (std::size_t At = 0; At < V.Text.size(); At += Piece)
            H.Add(std::string_view(V.Text).substr(At, Piece));
        ASSERT_EQ(H.FinishHex(), V.Digest) << "in pieces of " << Piece;
    }
}

// FIPS 180-4's examples, and runs of 'a' that end at the padding's and the block's
// boundaries.
INSTANTIATE_TEST_SUITE_P(
    Nist, Sha256Vectors,
    testing::Values(
        TVector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        TVector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        TVector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        TVector{"Bytes55", std::string(55, 'a'),
                "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        TVector{"Bytes56", std::string(56, 'a'),
                "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        TVector{"Bytes64", std::string(64, 'a'),
                "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        TVector{"Million", std::string(1'000'000, 'a'),
                "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& Info) { return Info.param.Name; });

// Free Pascal's -vt lines as 3.2 writes them; the compiler's own messages stay.
TEST(BuildInputs, TakenFromTheCompilersReport) {
    std::filesystem::path Here = std::filesystem::current_path();
    std::string Output = "Configfile search: /home/u/.fpc.cfg\n"
                         "Configfile search: /etc/fpc.cfg\n"
                         "Reading options from file /etc/fpc.cfg\n"
                         "Reading options from file /etc/fpc-extra.cfg\n"
                         "Path \"/home/u/.fppkg/units/*/\" not found\n"
                         "Free Pascal Compiler version 3.2.2\n"
                         "Compiler: /usr/lib/fpc/3.2.2/ppcx64\n"
                         "Using unit path: ./\n"
                         "Compiling /src/P.pas\n"
                         "Searching file /src/P.pas... found\n"
                         "Unitsearch: U.ppu\n"
                         "Searching file U.ppu... not found\n"
                         "Searching file /out/U.ppu... not found\n"
                         "Searching file /src/U.pas... found\n"
                         "U.pas(3,2)  Start reading includefile /src/inc/a.inc\n"
                         "Searching file /src/inc/a.inc... found\n"
                         "a.inc(2)  Back in U.pas\n"
                         "PPU Loading /usr/lib/fpc/units/system.ppu\n"
                         "Searching file /usr/lib/fpc/units/system.ppu... found\n"
                         "U.pas(7,3) Error: Identifier not found \"X\"\n"
                         "Searching file /out/P.o... found\n";
    TBuildInputs I = TakeBuildInputs(Output, "/out");
    EXPECT_EQ(Output, "Free Pascal Compiler version 3.2.2\n"
                      "Compiling /src/P.pas\n"
                      "U.pas(7,3) Error: Identifier not found \"X\"\n");
    EXPECT_EQ(I.Read, (std::vector<P>{"/etc/fpc-extra.cfg", "/etc/fpc.cfg", "/src/P.pas",
                                      "/src/U.pas", "/src/inc/a.inc", "/usr/lib/fpc/3.2.2/ppcx64",
                                      "/usr/lib/fpc/units/system.ppu"}));
    EXPECT_EQ(I.Configuration, (std::vector<P>{"/etc/fpc.cfg", "/etc/fpc-extra.cfg"}));
    // Relative paths are the working folder's; the build's own folder is left out. The
    // working folder's fpc.cfg is looked for first, unreported.
    std::vector<P> Absent = {"/home/u/.fpc.cfg", "/home/u/.fppkg/units/", Here / "U.ppu",
                             Here / "fpc.cfg"};
    std::sort(Absent.begin(), Absent.end());
    EXPECT_EQ(I.Absent, Absent);
}

// The working folder's fpc.cfg, once read, is not absent.
TEST(BuildInputs, WorkingFoldersConfiguration) {
    std::string Output = "Reading options from file fpc.cfg\n";
    TBuildInputs I = TakeBuildInputs(Output, "/out");
    P Here = std::filesystem::current_path() / "fpc.cfg";
    EXPECT_EQ(I.Read, std::vector<P>{Here});
    EXPECT_EQ(I.Configuration, std::vector<P>{Here});
    EXPECT_TRUE(I.Absent.empty());
}

struct TSourceCase {
    const char* Name;
    const char* Text;
    bool Inserts;
};

class CompileTimeText : public testing::TestWithParam<TSourceCase> {};

TEST_P(CompileTimeText, Found) {
    EXPECT_EQ(InsertsCompileTimeText(GetParam().Text), GetParam().Inserts);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CompileTimeText,
    testing::Values(TSourceCase{"Date", "const D = {$I %DATE%};", true},
                    TSourceCase{"TimeLowerCase", "S := {$i %time%};", true},
                    TSourceCase{"EnvironmentLongForm", "const U = {$INCLUDE %USER%};", true},
                    TSourceCase{"NoBlank", "{$I%HOME%}", true},
                    TSourceCase{"BlanksAndLineBreak", "{$Include \t\n %FPCVERSION%}", true},
                    TSourceCase{"ParenthesisComment", "(*$I %DATE%*)", true},
                    TSourceCase{"IncludeFile", "{$I inc/value.inc} {$INCLUDE 'a b.inc'}", false},
                    TSourceCase{"IoChecks", "{$I+} {$I-} {$IFDEF X}{$ENDIF}", false},
                    TSourceCase{"PercentElsewhere", "S := '{ %DATE% }'; {$IOCHECKS %X}", false},
                    TSourceCase{"DollarAtTheEnd", "X := $", false}),
    [](const auto& Info) { return Info.param.Name; });

struct TConfigurationCase {
    const char* Name;
    const char* Text;
    std::vector<std::string> Variables;
};

class ConfigurationVariables : public testing::TestWithParam<TConfigurationCase> {
protected:
    void SetUp() override {
        ::setenv("LVX_SET", "set", 1);
        ::setenv("LVX_CHAIN", "$LVX_INNER", 1);
        ::unsetenv("LVX_UNSET");
    }
    void TearDown() override {
        ::unsetenv("LVX_SET");
        ::unsetenv("LVX_CHAIN");
    }
};

TEST_P(ConfigurationVariables, LookedUpAsTheCompilerDoes) {
    EXPECT_EQ(ConfigurationEnvironment(GetParam().Text), GetParam().Variables);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationVariables,
    testing::Values(
        TConfigurationCase{"CompilersOwnMacros",
                           "-Fu/usr/lib/fpc/$fpcversion/units/$FPCTARGET/*\n-Fl/$FPCOS-$fpccpu",
                           {}},
        TConfigurationCase{
            "OnePerLine", "-Fu$LVX_SET$/units\n-d$LVX_UNSET$\n", {"LVX_SET", "LVX_UNSET"}},
        // An unset variable ends the line's search; a set one is replaced first.
        TConfigurationCase{"UnsetEndsTheLine", "-Fu$LVX_UNSET$/$LVX_SET$", {"LVX_UNSET"}},
        TConfigurationCase{"SetGoesOn", "-Fu$LVX_SET$/$LVX_UNSET$", {"LVX_SET", "LVX_UNSET"}},
        // A value's own "$" joins the line's text: "$LVX_INNER/x$" names one more.
        TConfigurationCase{"ValueHoldsADollar", "-Fu$LVX_CHAIN$/x$", {"LVX_CHAIN", "LVX_INNER/x"}},
        TConfigurationCase{"EmptyName", "-k$$", {}}),
    [](const auto& Info) { return Info.param.Name; });

} // namespace
