// Test packages of one source, to see the IDE refuse or survive them: a run-only one
// (RUN_ONLY), one flagged neither way (NO_FLAGS), and design-only ones whose registration
// (FAIL_IN_REGISTER) or finalization (FAIL_IN_FINALIZE) fails with an error type of their own,
// and ones whose package information is broken: a count of required packages without the
// list (REQUIRES_MISSING), a required package without a name (REQUIRE_UNNAMED), a count of
// resources without the list (RESOURCES_MISSING).

#include <Rtl/Package.h>

#include <iterator>
#include <stdexcept>

namespace {

#if defined(REQUIRE_UNNAMED)
constexpr const char* Requires[] = {"rtl100", nullptr};
#else
constexpr const char* Requires[] = {"rtl100"};
#endif

#if defined(REQUIRES_MISSING)
constexpr const char* const* RequiresList = nullptr;
#else
constexpr const char* const* RequiresList = Requires;
#endif

#if defined(RESOURCES_MISSING)
constexpr std::size_t ResourceCount = 1;
#else
constexpr std::size_t ResourceCount = 0;
#endif

#if defined(RUN_ONLY)
constexpr std::uint32_t Flags = Rtl::pfRunOnly;
#elif defined(NO_FLAGS)
constexpr std::uint32_t Flags = 0;
#else
constexpr std::uint32_t Flags = Rtl::pfDesignOnly;
#endif

class EModuleOwnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const Rtl::TPackageInfoTable* GetPackageInfo() {
    static const Rtl::TPackageInfoTable Info = {Flags,        {1, 0, 0, 0},        u"Test package",
                                                RequiresList, std::size(Requires), nullptr,
                                                ResourceCount};
    return &Info;
}

extern "C" __attribute__((visibility("default"))) void Register() {
#ifdef FAIL_IN_REGISTER
    throw EModuleOwnError("the registration failed");
#endif
}

extern "C" __attribute__((visibility("default"))) void Finalize() {
#ifdef FAIL_IN_FINALIZE
    throw EModuleOwnError("the finalization failed");
#endif
}
