#include "u_LumivexEventHooking.h"

namespace Lumivex {} // namespace Lumivex
