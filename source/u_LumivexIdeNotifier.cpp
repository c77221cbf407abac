#include "u_LumivexIdeNotifier.h"

namespace Lumivex {} // namespace Lumivex
