#include "PackageResources.h"

#include "w_LumivexMultilineString.dfm.h"
#include "w_LumivexMultilineString.h"

#include <iterator>

namespace Lumivex {
// Every form description of the units, by the name their forms look them up with.
const Rtl::TPackageResource PackageResources[] = {
    {MultilineStringResourceName.data(), MultilineStringDescription,
     sizeof MultilineStringDescription},
};
const std::size_t PackageResourceCount = std::size(PackageResources);
} // namespace Lumivex
