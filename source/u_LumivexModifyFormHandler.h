#pragma once

namespace Lumivex {} // namespace Lumivex
