#include "PackageResources.h"

#include "w_LumivexMultilineString.dfm.h"

#include <iterator>

namespace Lumivex {
// Every form description of the units, by the name their forms look them up with.
const Rtl::TPackageResource PackageResources[] = {
    {"TF_LUMIVEXMULTILINESTRING", MultilineStringDescription, sizeof MultilineStringDescription},
};
const std::size_t PackageResourceCount = std::size(PackageResources);
} // namespace Lumivex
