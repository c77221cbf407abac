// The entry points of a package module, the same for every deliverable. They are
// the only symbols a module exports.

#include "PackageProperties.h"
#include "PackageResources.h"
#include "u_Lumivex.h"

#include <LumivexVersion.h>
#include <Rtl/Package.h>

#define LUMIVEX_ENTRY extern "C" __attribute__((visibility("default")))

// Plain data, read by the host before any code of the module runs.
LUMIVEX_ENTRY const Rtl::TPackageInfoTable* GetPackageInfo() {
    static const Rtl::TPackageInfoTable Info = {
        Rtl::pfDesignOnly,
        // The project's version, four-part as the platform writes a package's.
        {LUMIVEX_VERSION_MAJOR, LUMIVEX_VERSION_MINOR, LUMIVEX_VERSION_PATCH,
         LUMIVEX_VERSION_TWEAK},
        Lumivex::PackageDescription,
        Lumivex::PackageRequires,
        Lumivex::PackageRequiresCount,
        Lumivex::PackageResources,
        Lumivex::PackageResourceCount,
    };
    return &Info;
}

// Start-up only sets the unit state to its initial values.
LUMIVEX_ENTRY void Initialize() {
    Lumivex::Initialization();
}

LUMIVEX_ENTRY void Register() {
    Lumivex::Register();
}

// Unit finalization in reverse order of start-up: u_Lumivex first, and the only
// one that does anything.
LUMIVEX_ENTRY void Finalize() {
    Lumivex::Finalization();
}
