#pragma once
// The base of the plug-in's IDE notifier: the IDE notifier operations as virtual
// operations that do nothing, for a descendant to override the ones it needs.

#include <ToolsApi/ToolsAPI.h>

#include <string>

namespace Lumivex {

class TIdeNotifierObject : public ToolsApi::TNotifierObject,
                           public virtual ToolsApi::IOTAIDENotifier {
public:
    void AfterCompile(bool Succeeded) override;
    void BeforeCompile(ToolsApi::IOTAProject* Project, bool& Cancel) override;
    void FileNotification(ToolsApi::TOTAFileNotification NotifyCode, const std::u16string& FileName,
                          bool& Cancel) override;
};

} // namespace Lumivex
