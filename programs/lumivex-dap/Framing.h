#pragma once
// The Debug Adapter Protocol's base protocol: each message is a header of
// "Name: value" lines ended by CR LF, a blank line, and a body of exactly
// Content-Length bytes of JSON. The reader takes bytes as they come, in any pieces,
// and gives whole bodies back; a broken header is reported and skipped up to the next
// "Content-Length", so that one bad message costs only itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Dap {

// A message's body, or what was wrong with the bytes skipped instead of one.
struct TFrame {
    std::string Body;
    std::string Error;
    bool Broken() const { return !Error.empty(); }
};

class TFrameReader {
public:
    // A header longer than this, or a body announced longer than that, is broken.
    static constexpr std::size_t MaxHeader = 8 * 1024;
    static constexpr std::size_t MaxBody = 64 * 1024 * 1024;

    void Feed(std::string_view Bytes);
    // The next whole message or broken header in what was fed; nothing while the
    // bytes held make neither yet.
    std::optional<TFrame> Next();
    // At the end of the input: what is left of a message that never came whole.
    std::optional<TFrame> Finish();
    // The bytes held that make no whole message yet.
    std::size_t Pending() const { return FBuffer.size() - FStart; }

private:
    // Says why, and skips what starts at FStart up to the next "Content-Length";
    // HeaderEnd is where the broken header ends, when that is known.
    TFrame Skip(std::string Why, std::size_t HeaderEnd = std::string::npos);
    // Skipping: true once the next "Content-Length" has come and reading starts there.
    bool Resynchronize();

    std::string FBuffer;
    std::size_t FStart = 0; // where the unread bytes begin
    bool FResync = false;   // skipping to the next "Content-Length"
};

// The message with its header.
std::string FrameMessage(std::string_view Body);

} // namespace Dap
