#include <ToolsApi/ToolsAPI.h>

namespace ToolsApi {

IInterface* BorlandIDEServices = nullptr;

bool TNotifierObject::GetInterface(const TGUID& IID, void** Obj) {
    if (IID == IOTANotifier::IID) {
        *Obj = static_cast<IOTANotifier*>(this);
        return true;
    }
    return TInterfacedObject::GetInterface(IID, Obj);
}

} // namespace ToolsApi
