#include "Framing.h"

#include <charconv>
#include <utility>

namespace Dap {

namespace {

constexpr std::string_view LengthField = "Content-Length";
constexpr std::string_view HeaderEnd = "\r\n\r\n";

bool SameLetters(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        char X = A[I] >= 'A' && A[I] <= 'Z' ? static_cast<char>(A[I] - 'A' + 'a') : A[I];
        char Y = B[I] >= 'A' && B[I] <= 'Z' ? static_cast<char>(B[I] - 'A' + 'a') : B[I];
        if (X != Y)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
        S.remove_suffix(1);
    return S;
}

// Printable for a message: control bytes as escapes, at most 60 characters.
std::string Shown(std::string_view S) {
    std::string R;
    for (char C : S.substr(0, 60)) {
        if (C == '\r')
            R += "\\r";
        else if (C == '\n')
            R += "\\n";
        else if (static_cast<unsigned char>(C) < 0x20)
            R += "\\x" + std::string(1, "0123456789abcdef"[(C >> 4) & 15]) +
                 "0123456789abcdef"[C & 15];
        else
            R += C;
    }
    if (S.size() > 60)
        R += "...";
    return R;
}

} // namespace

void TFrameReader::Feed(std::string_view Bytes) {
    // What was read is dropped once it is most of the buffer, so that a long session
    // does not keep every message.
    if (FStart > 0 && FStart * 2 >= FBuffer.size()) {
        FBuffer.erase(0, FStart);
        FStart = 0;
    }
    FBuffer.append(Bytes);
}

TFrame TFrameReader::Skip(std::string Why, std::size_t HeaderEnd) {
    // A message's header starts with its length, as every client writes it; the next
    // one is where reading can start again. A header that starts with its length has
    // its other lines as its own (a second length among them); one that starts with
    // junk may have a whole header after the junk.
    bool OwnLines =
        HeaderEnd != std::string::npos &&
        SameLetters(std::string_view(FBuffer).substr(FStart, LengthField.size()), LengthField);
    FStart = OwnLines ? HeaderEnd : FStart + 1;
    FResync = true;
    return TFrame{{}, std::move(Why)};
}

bool TFrameReader::Resynchronize() {
    // Looked for in what has come so far, whatever pieces it came in, so that where
    // reading starts again does not depend on them.
    std::size_t Next = FBuffer.find(LengthField, FStart);
    if (Next != std::string::npos) {
        FStart = Next;
        FResync = false;
        return true;
    }
    // A field name cut at the end of what came may be completed by what comes.
    std::size_t Keep = std::min(Pending(), LengthField.size() - 1);
    FStart = FBuffer.size() - Keep;
    while (FStart < FBuffer.size() &&
           !std::string_view(LengthField).starts_with(std::string_view(FBuffer).substr(FStart)))
        ++FStart;
    return false;
}

std::optional<TFrame> TFrameReader::Next() {
    if (FResync && !Resynchronize())
        return std::nullopt;
    // Blank lines between messages are no message.
    while (FStart < FBuffer.size() && (FBuffer[FStart] == '\r' || FBuffer[FStart] == '\n'))
        ++FStart;
    if (Pending() == 0)
        return std::nullopt;
    std::string_view Rest = std::string_view(FBuffer).substr(FStart);
    std::size_t End = Rest.find(HeaderEnd);
    if (End == std::string_view::npos) {
        if (Rest.size() > MaxHeader)
            return Skip("a header without its end in " + std::to_string(MaxHeader) +
                        " bytes: " + Shown(Rest));
        return std::nullopt;
    }
    const std::size_t BrokenEnd = FStart + End;
    if (End > MaxHeader)
        return Skip("a header longer than " + std::to_string(MaxHeader) + " bytes: " + Shown(Rest));
    std::string_view Header = Rest.substr(0, End);
    std::optional<std::size_t> Length;
    for (std::size_t At = 0; At <= Header.size();) {
        std::size_t LineEnd = std::min(Header.find("\r\n", At), Header.size());
        std::string_view Line = Header.substr(At, LineEnd - At);
        At = LineEnd + 2;
        std::size_t Colon = Line.find(':');
        if (Colon == std::string_view::npos || Colon == 0)
            return Skip("a header line that is no \"Name: value\": " + Shown(Line), BrokenEnd);
        std::string_view Name = Line.substr(0, Colon);
        std::string_view Value = Trim(Line.substr(Colon + 1));
        if (!SameLetters(Name, LengthField))
            continue; // Content-Type and the like say nothing we need
        std::size_t N = 0;
        auto [P, Ec] = std::from_chars(Value.data(), Value.data() + Value.size(), N);
        if (Value.empty() || Ec != std::errc() || P != Value.data() + Value.size())
            return Skip("a Content-Length that is no number: " + Shown(Line), BrokenEnd);
        if (N > MaxBody)
            return Skip("a Content-Length of " + std::string(Value) + " bytes, more than " +
                            std::to_string(MaxBody),
                        BrokenEnd);
        if (Length && *Length != N)
            return Skip("two different Content-Length fields: " + Shown(Header), BrokenEnd);
        Length = N;
    }
    if (!Length)
        return Skip("a header without Content-Length: " + Shown(Header), BrokenEnd);
    std::size_t BodyStart = End + HeaderEnd.size();
    if (Rest.size() - BodyStart < *Length)
        return std::nullopt;
    TFrame F{std::string(Rest.substr(BodyStart, *Length)), {}};
    FStart += BodyStart + *Length;
    return F;
}

std::optional<TFrame> TFrameReader::Finish() {
    std::string Rest = FBuffer.substr(FStart);
    FBuffer.clear();
    FStart = 0;
    // What was skipped has been reported already.
    bool Skipping = std::exchange(FResync, false);
    if (Skipping || Rest.find_first_not_of("\r\n \t") == std::string::npos)
        return std::nullopt;
    return TFrame{{}, "the input ended inside a message: " + Shown(Rest)};
}

std::string FrameMessage(std::string_view Body) {
    std::string R = "Content-Length: ";
    R.append(std::to_string(Body.size())).append(HeaderEnd).append(Body);
    return R;
}

} // namespace Dap
