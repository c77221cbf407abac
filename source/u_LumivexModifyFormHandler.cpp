#include "u_LumivexModifyFormHandler.h"

namespace Lumivex {} // namespace Lumivex
