/*
 * Defines the one services pointer, null until something sets it.
 */
#include <ToolsApi/ToolsAPI.h>

namespace ToolsApi {

IInterface* BorlandIDEServices = nullptr;

} // namespace ToolsApi
