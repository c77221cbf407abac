// A design-only package whose registration or finalization fails with an error type
// of its own, to see the IDE survive it after the module is gone.

#include <Rtl/Package.h>

#include <iterator>
#include <stdexcept>

namespace {

constexpr const char* Requires[] = {"rtl100"};

class EModuleOwnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const Rtl::TPackageInfoTable* GetPackageInfo() {
    static const Rtl::TPackageInfoTable Info = {Rtl::pfDesignOnly,
                                                {1, 0, 0, 0},
                                                u"Failing test package",
                                                Requires,
                                                std::size(Requires),
                                                nullptr,
                                                0};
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
