// The ,M display: the address gdb names, the bytes read there, and the answers of gdb
// that each step may meet, scripted in place of gdb.
#include <Debugger/MemoryDump.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Debugger;

namespace {

// The ,M dump reads memory at the address gdb names; only that address may reach the
// command, whatever else gdb writes around it.
struct TAddressCase {
    const char* Name;
    const char* Value;
    // The word expected back as gdb wrote it, or empty when the value holds no whole hexadecimal
    // word.
    const char* Address;
};

class AddressOfValue : public testing::TestWithParam<TAddressCase> {};

TEST_P(AddressOfValue, IsTheHexadecimalWordOnly) {
    EXPECT_EQ(GdbAddressOf(GetParam().Value), GetParam().Address);
}

// A word counts only if it is hexadecimal from end to end: in "X0x10 0x20" the first 0x10 is the
// tail of another word, so 0x20 is taken, and "0x12zz" yields nothing instead of 0x12. The text
// around the address, such as "; delete" or "--all 1", has to be dropped because the result
// becomes part of a gdb command.
INSTANTIATE_TEST_SUITE_P(
    Gdb, AddressOfValue,
    testing::Values(TAddressCase{"Bare", "0x4c1230", "0x4c1230"},
                    TAddressCase{"TypedPointer", "(^TPOINT) 0x4c1230 <U_$P$TYPES_$$_POINT>",
                                 "0x4c1230"},
                    TAddressCase{"Procedure", "{procedure (void)} 0x401000 <FILL>", "0x401000"},
                    TAddressCase{"TextAfterIt", "{procedure} 0x401000 <FILL>; delete", "0x401000"},
                    TAddressCase{"InsideAWord", "X0x10 0x20", "0x20"},
                    TAddressCase{"NoDigits", "0x", ""}, TAddressCase{"NotHex", "0x12zz", ""},
                    TAddressCase{"Nil", "nil", ""}, TAddressCase{"Empty", "", ""},
                    TAddressCase{"OptionBefore", "--all 1 0x10", "0x10"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MemoryDumpDisplay, TwoDigitsABlankBetween) {
    // The length is passed because the third byte is NUL: built from the literal alone, the string
    // would end after F9 FF.
    EXPECT_EQ(MemoryDumpDisplay(std::string("\xF9\xFF\x00\x0A", 4)), u"F9 FF 00 0A");
    EXPECT_EQ(MemoryDumpDisplay(""), u"");
}

// gdb's answers to the three steps, in order, as MI result records.
struct TDumpCase {
    const char* Name;
    const char* Address; // to -data-evaluate-expression "@(E)"
    const char* Size;    // to -data-evaluate-expression "sizeof(E)"
    const char* Memory;  // to -data-read-memory-bytes
    // The bytes, or the message shown in their place when a step fails.
    const char16_t* Display;
    const char* Read; // the read command sent, or empty when none is
};

class MemoryDump : public testing::TestWithParam<TDumpCase> {};

TEST_P(MemoryDump, AsTheStepsAnswer) {
    const TDumpCase& C = GetParam();
    std::vector<std::string> Sent;
    // Answers by position alone, whatever the command says. The command is stored first, so the
    // first call sees a size of 1 and gets Answers[0]; a fourth call gets an error instead of
    // reading past the array.
    auto Gdb = [&](const std::string& Command) {
        Sent.push_back(Command);
        const char* Answers[] = {C.Address, C.Size, C.Memory};
        TGdbAnswer A;
        A.Result = ParseMiRecord(Sent.size() <= 3 ? Answers[Sent.size() - 1] : "^error");
        return A;
    };
    EXPECT_EQ(MemoryDumpOf("Pt", Gdb), C.Display);
    // Asserted rather than expected, because Sent[0] does not exist if nothing was sent.
    ASSERT_GE(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], "-data-evaluate-expression \"@(Pt)\"");
    // A failed address step may end the dump before the size is asked for, so the second command
    // is checked only when there is one.
    if (Sent.size() >= 2) {
        EXPECT_EQ(Sent[1], "-data-evaluate-expression \"sizeof(Pt)\"");
    }
    // With fewer than three commands this compares an empty string, so a row that expects a read
    // fails if none was sent, and a row with an empty Read fails if a third command went out.
    EXPECT_EQ(Sent.size() == 3 ? Sent[2] : std::string(), C.Read);
}

constexpr const char* PointAddress = R"(^done,value="(^TPOINT) 0x4c1230 <U_$P$TYPES_$$_POINT>")";
constexpr const char* FourBytes =
    R"(^done,memory=[{begin="0x4c1230",offset="0x0",end="0x4c1234",contents="f9ff000a"}])";

// The size sent is capped: 100000 becomes a read of 256, while the display follows the bytes that
// came back, here four. In the last two rows the read is sent and succeeds, but "f9z0" is not
// hexadecimal and "f9f" is a byte and a half, so nothing of either is shown.
INSTANTIATE_TEST_SUITE_P(
    Gdb, MemoryDump,
    testing::Values(TDumpCase{"Bytes", PointAddress, R"(^done,value="4")", FourBytes,
                              u"F9 FF 00 0A", "-data-read-memory-bytes 0x4c1230 4"},
                    TDumpCase{"LargeValueReadsTheFirst256", PointAddress, R"(^done,value="100000")",
                              FourBytes, u"F9 FF 00 0A", "-data-read-memory-bytes 0x4c1230 256"},
                    TDumpCase{"UnknownIdentifier",
                              R"(^error,msg="No symbol \"Pt\" in current context.")", "", "",
                              u"E2003 Undeclared identifier: 'Pt'", ""},
                    TDumpCase{"NoAddress", R"(^done,value="5")", R"(^done,value="4")", "",
                              u"Inaccessible value", ""},
                    TDumpCase{"Unreadable", PointAddress, R"(^done,value="4")",
                              R"(^error,msg="Cannot access memory at address 0x4c1230")",
                              u"Inaccessible value", "-data-read-memory-bytes 0x4c1230 4"},
                    TDumpCase{"ContentsNotHex", PointAddress, R"(^done,value="2")",
                              R"(^done,memory=[{begin="0x4c1230",contents="f9z0"}])",
                              u"Inaccessible value", "-data-read-memory-bytes 0x4c1230 2"},
                    TDumpCase{"ContentsHalfAByte", PointAddress, R"(^done,value="2")",
                              R"(^done,memory=[{begin="0x4c1230",contents="f9f"}])",
                              u"Inaccessible value", "-data-read-memory-bytes 0x4c1230 2"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
