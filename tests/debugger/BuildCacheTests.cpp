// What the build cache stands on, without the tools: its digest against the published
// test vectors, and the reading of the compiler's report of the files it used.
#include <Debugger/PascalBuild.h>
#include <Debugger/Sha256.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace Debugger;

namespace {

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
    using P = std::filesystem::path;
    EXPECT_EQ(I.Read,
              (std::vector<P>{"/etc/fpc.cfg", "/src/P.pas", "/src/U.pas", "/src/inc/a.inc",
                              "/usr/lib/fpc/3.2.2/ppcx64", "/usr/lib/fpc/units/system.ppu"}));
    // Relative paths are the working folder's; the build's own folder is left out.
    std::vector<P> Absent = {"/home/u/.fpc.cfg", "/home/u/.fppkg/units/", Here / "U.ppu"};
    std::sort(Absent.begin(), Absent.end());
    EXPECT_EQ(I.Absent, Absent);
}

} // namespace
