#pragma once

#include <Rtl/System.h>

namespace Lumivex {
extern const Rtl::TGUID PackageServicesIID;
extern int NotifierIndex;
void Register();
void Initialization();
void Finalization();
} // namespace Lumivex
