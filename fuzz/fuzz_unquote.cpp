// Fuzzes UnquoteDebuggerString: no crash or sanitizer report, line breaks only as
// CR LF, a non-empty result ends in CR LF, and the result is what replacing the
// markers and splitting with the line list gives.

#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>
#include <u_LumivexHandler.h>

#include "FuzzInput.h"
#include "UnquoteByParts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_unquote: %s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::u16string Text = FuzzText(Data, Size);

    const std::u16string R = Lumivex::UnquoteDebuggerString(Text);

    for (std::size_t I = 0; I < R.size(); ++I) {
        if (R[I] == u'\r' && (I + 1 == R.size() || R[I + 1] != u'\n'))
            Fail("a carriage return without a line feed");
        if (R[I] == u'\n' && (I == 0 || R[I - 1] != u'\r'))
            Fail("a line feed without a carriage return");
    }
    if (!R.empty() && !R.ends_with(u"\r\n"))
        Fail("a non-empty result that does not end in CR LF");
    if (R.empty() != (Text.empty() || Text[0] == u'\0'))
        Fail("an empty result for a text with a line, or the other way round");
    if (R != UnquoteByParts(Text))
        Fail("differs from replacing the markers and splitting into lines");
    return 0;
}
