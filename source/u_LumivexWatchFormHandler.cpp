#include "u_LumivexWatchFormHandler.h"

namespace Lumivex {} // namespace Lumivex
