#pragma once
// The resources every package module carries (its form descriptions).

#include <Rtl/Package.h>

#include <cstddef>

namespace Lumivex {
extern const Rtl::TPackageResource PackageResources[];
extern const std::size_t PackageResourceCount;
} // namespace Lumivex
