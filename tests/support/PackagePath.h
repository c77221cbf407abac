#pragma once
// Where the test programs find the deliverable modules: the build's package folder,
// which each such program names as LUMIVEX_PACKAGE_DIR.

#include <string>

#ifndef LUMIVEX_PACKAGE_DIR
#error "LUMIVEX_PACKAGE_DIR must name the folder of the package modules"
#endif

inline std::string PackagePath(const std::string& Name) {
    return std::string(LUMIVEX_PACKAGE_DIR) + "/" + Name + ".so";
}
