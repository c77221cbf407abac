// The base protocol's framing and the request reader: whole messages out of bytes in
// any pieces, a broken header skipped with its reason and the next message read, and
// requests read once into what the handlers take.

#include <Framing.h>
#include <Protocol.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dap::FrameMessage;
using Dap::TFrameReader;

// Everything the reader gives for Input fed in pieces of Piece bytes (0: at once),
// then the end of the input: bodies as they are, broken ones as "!" and the reason.
std::vector<std::string> Read(const std::string& Input, std::size_t Piece = 0) {
    TFrameReader R;
    std::vector<std::string> Got;
    // Empties the reader after each feed, because one piece can complete several messages. An
    // empty result from Next means that more bytes are needed, not that the input is over.
    auto Drain = [&] {
        while (auto F = R.Next())
            Got.push_back(F->Broken() ? "!" + F->Error : F->Body);
    };
    if (Piece == 0) {
        R.Feed(Input);
        Drain();
    } else {
        // The last piece may be shorter than the others: substr cuts the count at the end of
        // Input, so At only has to stay below its size.
        for (std::size_t At = 0; At < Input.size(); At += Piece) {
            R.Feed(std::string_view(Input).substr(At, Piece));
            Drain();
        }
    }
    // Asked only after everything was drained, so what is left here is an unfinished message. It
    // is listed like a broken one, which lets a test see it in the size of the result.
    if (auto F = R.Finish())
        Got.push_back("!" + F->Error);
    return Got;
}

// Framed by the same FrameMessage that is tested, so the tests using these show that writer and
// reader agree. The exact bytes are fixed by OutputFramesItsBodyByBytes.
const std::string One = FrameMessage(R"({"seq":1,"type":"request","command":"initialize"})");
const std::string Two = FrameMessage(R"({"seq":2,"type":"request","command":"threads"})");

TEST(Framing, MessageSplitAcrossReadsAtEveryByteComesWhole) {
    // One is 71 bytes, a header of 22 and a body of 49. Pieces of 1 split the header, its line
    // ends and the body everywhere. Pieces of 16 make the fifth one hold the last 7 bytes of One
    // and the first 9 of Two, so bytes beyond a message must be kept for the next.
    for (std::size_t Piece : {1, 2, 3, 7, 16}) {
        SCOPED_TRACE("pieces of " + std::to_string(Piece));
        EXPECT_EQ(Read(One + Two, Piece),
                  (std::vector<std::string>{R"({"seq":1,"type":"request","command":"initialize"})",
                                            R"({"seq":2,"type":"request","command":"threads"})"}));
    }
}

TEST(Framing, TwoMessagesInOneReadAreTwo) {
    EXPECT_EQ(Read(One + Two).size(), 2u);
}

TEST(Framing, LargeMessageComesWholeWithItsMultibyteText) {
    // The two characters at the end take three bytes each. A length counted in characters would be
    // 4 too small and cut the body short.
    std::string Body = R"({"text":")" + std::string(3 * 1024 * 1024, 'x') + "日本\"}";
    auto Got = Read(FrameMessage(Body), 65536);
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0], Body);
}

TEST(Framing, HeaderFieldsOtherThanTheLengthAndLetterCaseDoNotMatter) {
    EXPECT_EQ(Read("content-length: 2\r\nContent-Type: application/vscode-jsonrpc; "
                   "charset=utf-8\r\n\r\n{}"),
              (std::vector<std::string>{"{}"}));
}

TEST(Framing, OutputFramesItsBodyByBytes) {
    // The body has 9 characters but 10 bytes, as é takes two in UTF-8.
    EXPECT_EQ(FrameMessage("{\"a\":\"é\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"é\"}");
}

struct TBrokenCase {
    const char* Name;
    std::string Input;
    std::string Reason; // the start of the reported reason
    // Found by GoogleTest through the argument's type, so a failure shows the case's name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const TBrokenCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BrokenHeader : public testing::TestWithParam<TBrokenCase> {};

// Each broken input is reported, and the good message after it is still read.
TEST_P(BrokenHeader, IsReportedAndTheNextMessageIsRead) {
    // One follows with nothing between, so the reader has to find the start of the good message
    // itself. After "junk" the line reads "junkContent-Length: 49": no length field by that name,
    // yet the message must still come out.
    auto Got = Read(GetParam().Input + One);
    // Stops the test here on a wrong count, since both elements are indexed below.
    ASSERT_EQ(Got.size(), 2u) << testing::PrintToString(Got);
    EXPECT_TRUE(Got[0].starts_with("!" + GetParam().Reason)) << Got[0];
    EXPECT_EQ(Got[1], R"({"seq":1,"type":"request","command":"initialize"})");
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores. HeaderTooLong does reach a blank line, but beyond the limit, and so has another
// reason than a header whose end never came.
INSTANTIATE_TEST_SUITE_P(
    Framing, BrokenHeader,
    testing::Values(TBrokenCase{"NoLength", "Content-Type: x\r\n\r\n",
                                "a header without Content-Length"},
                    TBrokenCase{"LengthNoNumber", "Content-Length: ten\r\n\r\n",
                                "a Content-Length that is no number"},
                    TBrokenCase{"NegativeLength", "Content-Length: -5\r\n\r\n",
                                "a Content-Length that is no number"},
                    TBrokenCase{"LengthTooLarge", "Content-Length: 99999999999\r\n\r\n",
                                "a Content-Length of 99999999999 bytes"},
                    TBrokenCase{"TwoLengths", "Content-Length: 2\r\nContent-Length: 3\r\n\r\n",
                                "two different Content-Length fields"},
                    TBrokenCase{"LineWithoutColon", "hello\r\n\r\n", "a header line that is no"},
                    TBrokenCase{"JunkBeforeHeader", "junk", "a header without Content-Length"},
                    TBrokenCase{"JunkLineBeforeHeader", "junk\r\n", "a header line that is no"},
                    TBrokenCase{"HeaderTooLong", std::string(TFrameReader::MaxHeader + 10, 'a'),
                                "a header longer than 8192 bytes"}),
    [](const testing::TestParamInfo<TBrokenCase>& I) { return I.param.Name; });

TEST(Framing, HeaderWithoutItsEndIsSkippedOnceItIsTooLong) {
    TFrameReader R;
    // Exactly the limit is still only an incomplete header: its end may yet come, so nothing is
    // reported.
    R.Feed(std::string(TFrameReader::MaxHeader, 'a'));
    EXPECT_FALSE(R.Next().has_value());
    R.Feed("aa");
    auto F = R.Next();
    ASSERT_TRUE(F.has_value());
    EXPECT_TRUE(F->Error.starts_with("a header without its end in 8192 bytes")) << F->Error;
    // The skipped bytes must not spoil what follows or be reported a second time: the next result
    // is already the good message.
    R.Feed(One);
    F = R.Next();
    ASSERT_TRUE(F.has_value());
    EXPECT_FALSE(F->Broken()) << F->Error;
}

TEST(Framing, InputEndingInsideAMessageIsReported) {
    // The header promises 10 bytes and 6 come. Next can only wait for the rest, so the report
    // comes from Finish.
    auto Got = Read(One + "Content-Length: 10\r\n\r\n{\"seq\"");
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_TRUE(Got[1].starts_with("!the input ended inside a message")) << Got[1];
}

TEST(Framing, BlankLinesBetweenMessagesAreNoMessage) {
    // Both kinds of line end are tried. The one after Two also checks that Finish takes a trailing
    // blank line for no unfinished message; an error would raise the count.
    EXPECT_EQ(Read(One + "\r\n\n" + Two + "\r\n").size(), 2u);
}

// ---- The request reader ----------------------------------------------------------

struct TBadRequestCase {
    const char* Name;
    std::string Body;
    bool HasSeq; // the error can be answered
    std::string Reason;
    friend void PrintTo(const TBadRequestCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BadRequest : public testing::TestWithParam<TBadRequestCase> {};

TEST_P(BadRequest, IsRefusedWithItsReason) {
    // Caught by hand because the exception's Seq and text are checked too. An exception of another
    // type is not caught here and fails the test.
    try {
        Dap::ReadRequest(GetParam().Body);
        FAIL() << "read as a request";
    } catch (const Dap::EBadRequest& E) {
        EXPECT_EQ(E.Seq.has_value(), GetParam().HasSeq);
        EXPECT_TRUE(std::string(E.what()).starts_with(GetParam().Reason)) << E.what();
    }
}

// "-1e587411" is well-formed JSON, but too large for a double; it must end in the same error as
// broken text. A "seq" of "3" is not converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Protocol, BadRequest,
    testing::Values(
        TBadRequestCase{"InvalidJson", "{\"seq\": 3, \"type\": ", false,
                        "a message that is no JSON"},
        TBadRequestCase{"NotAnObject", "[1, 2]", false, "a message that is no JSON object"},
        TBadRequestCase{"NumberOutOfRange", "-1e587411", false, "a message that is no JSON"},
        TBadRequestCase{"NoType", R"({"seq":3,"command":"next"})", true, "a message without"},
        TBadRequestCase{"NoCommand", R"({"seq":3,"type":"request"})", true,
                        "a request without a \"command\""},
        TBadRequestCase{"NoSeq", R"({"type":"request","command":"next"})", false,
                        "a request without a whole-number \"seq\""},
        TBadRequestCase{"SeqNotANumber", R"({"seq":"3","type":"request","command":"next"})", false,
                        "a request without a whole-number \"seq\""},
        TBadRequestCase{"ArgumentsNotAnObject",
                        R"({"seq":3,"type":"request","command":"next","arguments":[1]})", true,
                        "next: \"arguments\" must be an object"},
        // A response from the client answers nothing we asked: it is not answered.
        TBadRequestCase{"Response", R"({"seq":3,"type":"response","command":"x"})", false,
                        "a message of type \"response\""}),
    [](const testing::TestParamInfo<TBadRequestCase>& I) { return I.param.Name; });

TEST(Protocol, RequestIsReadWithItsArguments) {
    auto R = Dap::ReadRequest(
        R"({"seq":7,"type":"request","command":"launch","arguments":{"program":"a.pas",)"
        R"("args":["x","y"],"stopOnEntry":true,"n":3}})");
    Dap::TArguments A(R);
    EXPECT_EQ(R.Seq, 7);
    EXPECT_EQ(R.Command, "launch");
    EXPECT_EQ(A.String("program"), "a.pas");
    EXPECT_EQ(A.Strings("args"), (std::vector<std::string>{"x", "y"}));
    // The default is the opposite of the value sent, so true can only come from the message.
    EXPECT_TRUE(A.Bool("stopOnEntry", false));
    EXPECT_EQ(A.Integer("n"), 3);
    // A missing optional string is empty and a missing list has no elements, while a missing
    // Integer throws, as the next test shows.
    EXPECT_FALSE(A.OptionalString("cwd").has_value());
    EXPECT_TRUE(A.Strings("none").empty());
}

TEST(Protocol, ArgumentOfAnotherKindOrMissingNamesTheRequestAndTheArgument) {
    auto R = Dap::ReadRequest(
        R"({"seq":1,"type":"request","command":"launch","arguments":{"program":5,"args":[1]}})");
    Dap::TArguments A(R);
    // The inner handler checks the text and throws again, since EXPECT_THROW must still see the
    // exception leave the block.
    EXPECT_THROW(
        {
            try {
                A.String("program");
            } catch (const Dap::EArgumentError& E) {
                EXPECT_STREQ(E.what(), "launch: the argument 'program' must be a string");
                throw;
            }
        },
        Dap::EArgumentError);
    // The argument is a list, but its element is a number: one wrong element refuses the whole
    // list.
    EXPECT_THROW(A.Strings("args"), Dap::EArgumentError);
    EXPECT_THROW(A.Integer("missing"), Dap::EArgumentError);
}

TEST(Protocol, ErrorResponseCarriesTheMessage) {
    auto E = Dap::ErrorResponse(4, "next", "the program has ended");
    EXPECT_EQ(E["success"], false);
    EXPECT_EQ(E["request_seq"], 4);
    EXPECT_EQ(E["message"], "the program has ended");
}

TEST(Protocol, TextThatIsNoUtf8IsReplacedNotRefused) {
    // The byte e9 starts a longer UTF-8 sequence that never follows. It becomes U+FFFD, the bytes
    // ef bf bd, and the text around it stays.
    Dap::TJson M = {{"output", std::string("caf\xe9")}};
    EXPECT_EQ(Dap::Serialized(M), "{\"output\":\"caf\xef\xbf\xbd\"}");
}

} // namespace
