// A package that only applications may load, to see the IDE refuse it.

#include <Rtl/Package.h>

#include <iterator>

namespace {
constexpr const char* Requires[] = {"rtl100"};
bool Registered = false;
} // namespace

// C linkage keeps the exported name unmangled and default visibility keeps it exported, so a
// loader can find it by name.
extern "C" __attribute__((visibility("default"))) const Rtl::TPackageInfoTable* GetPackageInfo() {
    // Static, so the returned pointer stays good after the call. The run-only flag is what sets
    // this package apart from a design-only one.
    static const Rtl::TPackageInfoTable Info = {Rtl::pfRunOnly,
                                                {1, 0, 0, 0},
                                                u"Run-only test package",
                                                Requires,
                                                std::size(Requires),
                                                nullptr,
                                                0};
    return &Info;
}

extern "C" __attribute__((visibility("default"))) void Register() {
    Registered = true;
}
