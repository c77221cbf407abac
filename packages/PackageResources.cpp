#include "PackageResources.h"

namespace Lumivex {
// Filled as the units gain form descriptions.
const Rtl::TPackageResource PackageResources[] = {{"", nullptr, 0}};
const std::size_t PackageResourceCount = 0;
} // namespace Lumivex
