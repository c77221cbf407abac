// The scenario reader on any text: it reads the script or refuses it naming the file
// and a line of it, and nothing else escapes. Escaping any text and reading it back
// gives the same text.

#include "Commands.h"
#include "TextEscapes.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const int Lines = static_cast<int>(std::count(Text.begin(), Text.end(), '\n')) + 1;
    try {
        Scenario::TScript Script = LumivexIde::ParseScript("fuzz.ide", Text);
        for (const auto& C : Script.Commands)
            if (C.Line < 1 || C.Line > Lines)
                std::abort();
    } catch (const Scenario::EScriptError& E) {
        std::string_view What = E.what();
        if (E.FileName() != "fuzz.ide" || What.rfind("fuzz.ide:", 0) != 0 || E.Line() < 0 ||
            E.Line() > Lines)
            std::abort();
    }

    std::u16string Wide = Rtl::Utf8ToUtf16(Text);
    std::u16string Back = Scenario::Unescape(Rtl::Utf8ToUtf16(Scenario::Escape(Wide)));
    if (Back != Wide)
        std::abort();
    return 0;
}
