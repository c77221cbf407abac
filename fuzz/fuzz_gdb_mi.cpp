// Fuzzes what the IDE reads from gdb: an MI line is a record or a syntax error, never
// a crash; a c-string reads back as it was quoted; and a value's text, whatever gdb
// printed, becomes a display without a crash.

#include <Debugger/DisplayFormatter.h>
#include <Debugger/GdbMi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_gdb_mi: %s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

    try {
        (void)Debugger::ParseMiRecord(Text);
    } catch (const Debugger::EMiSyntaxError&) {
        // Rejected with a reason, as it should be.
    }

    const std::string Quoted = Debugger::QuoteMiCString(Text);
    std::size_t Used = 0;
    if (Debugger::ParseMiCString(Quoted, Used) != Text || Used != Quoted.size())
        Fail("a quoted c-string does not read back as itself");

    Debugger::TDisplayContext Context;
    Context.DecimalSeparator = Size % 2 == 0 ? u'.' : u',';
    for (const char16_t* Modifier : {u"", u"X", u"D", u"C", u"S", u"F5"})
        (void)Debugger::GdbValueToDisplay(Text, "V", Context,
                                          Debugger::ParseDisplayModifier(Modifier));
    (void)Debugger::GdbErrorToDisplay(Text);
    return 0;
}
