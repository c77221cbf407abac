#pragma once
// What each package states of itself: its services identifier, description and
// required host packages. Each deliverable's one file defines these; everything
// else of a module is the same for all three.

#include <Rtl/System.h>

#include <cstddef>

namespace Lumivex {
extern const char16_t* const PackageDescription;
extern const char* const PackageRequires[];
extern const std::size_t PackageRequiresCount;
} // namespace Lumivex
