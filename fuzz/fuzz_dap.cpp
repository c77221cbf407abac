// Fuzzes what lumivex-dap reads from its client: bytes in any pieces give the same
// messages as at once, a message framed by us reads back as itself, and every body is
// a request or a refusal with a reason, whose arguments read or refuse by kind.

#include <Framing.h>
#include <Protocol.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_dap: %s\n", What);
    std::abort();
}

std::vector<std::string> Frames(std::string_view Bytes, std::size_t Piece) {
    Dap::TFrameReader R;
    std::vector<std::string> Got;
    for (std::size_t At = 0; At < Bytes.size(); At += Piece) {
        R.Feed(Bytes.substr(At, Piece));
        while (auto F = R.Next())
            Got.push_back(F->Broken() ? "!" + F->Error : F->Body);
    }
    if (auto F = R.Finish())
        Got.push_back("!" + F->Error);
    return Got;
}

void ReadArguments(const std::string& Body) {
    try {
        Dap::TRequest Request = Dap::ReadRequest(Body);
        Dap::TArguments A(Request);
        for (const char* Name : {"program", "expression", "args", "line", "source"}) {
            try {
                (void)A.OptionalString(Name);
            } catch (const Dap::EArgumentError&) {
            }
            try {
                (void)A.Strings(Name);
            } catch (const Dap::EArgumentError&) {
            }
            try {
                (void)A.OptionalInteger(Name);
            } catch (const Dap::EArgumentError&) {
            }
            try {
                for (const auto& B : A.Objects(Name))
                    (void)B.Bool("verified", false);
            } catch (const Dap::EArgumentError&) {
            }
        }
        (void)Dap::Serialized(Dap::Response(Request, Request.Arguments));
    } catch (const Dap::EBadRequest&) {
        // Refused with a reason, as it should be.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);

    auto Whole = Frames(Bytes, Bytes.size() + 1);
    std::size_t Piece = Size == 0 ? 1 : 1 + Data[0] % 7;
    if (Frames(Bytes, Piece) != Whole)
        Fail("the messages depend on how the bytes were split");

    auto Back = Frames(Dap::FrameMessage(Bytes), 4096);
    if (Back.size() != 1 || Back[0] != Bytes)
        Fail("a framed message does not read back as itself");

    for (const auto& Body : Whole)
        if (!Body.starts_with("!"))
            ReadArguments(Body);
    ReadArguments(std::string(Bytes));
    return 0;
}
