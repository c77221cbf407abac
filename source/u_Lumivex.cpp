#include "u_Lumivex.h"

namespace Lumivex {} // namespace Lumivex
