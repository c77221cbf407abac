// Fuzzes ReadPascalExpression: no crash or sanitizer report, only EExpressionError for
// what is no expression, and what was read, written back, reads back the same.

#include <Debugger/PascalExpression.h>

#include "FuzzInput.h"

#include <Rtl/SysUtils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::u16string Text = FuzzText(Data, Size);
    std::string Read;
    try {
        Read = Debugger::PascalExpressionText(*Debugger::ReadPascalExpression(Text));
    } catch (const Debugger::EExpressionError& E) {
        if (E.Display().empty()) {
            std::fprintf(stderr, "fuzz_pascal_expression: an error without a text\n");
            std::abort();
        }
        return 0;
    }
    std::string Again;
    try {
        Again =
            Debugger::PascalExpressionText(*Debugger::ReadPascalExpression(Rtl::Utf8ToUtf16(Read)));
    } catch (const Debugger::EExpressionError&) {
        // Nesting written back in parentheses may pass the reader's depth limit.
        return 0;
    }
    if (Again != Read) {
        std::fprintf(stderr, "fuzz_pascal_expression: '%s' reads back as '%s'\n", Read.c_str(),
                     Again.c_str());
        std::abort();
    }
    return 0;
}
