#include "u_LumivexHandler.h"

namespace Lumivex {} // namespace Lumivex
