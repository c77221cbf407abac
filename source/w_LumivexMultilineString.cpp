#include "w_LumivexMultilineString.h"

namespace Lumivex {} // namespace Lumivex
