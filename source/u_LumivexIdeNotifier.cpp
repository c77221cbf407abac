/*
 * Empty default bodies for the IDE's notifications; neither one given Cancel writes it, so the
 * caller's value stands.
 */
#include "u_LumivexIdeNotifier.h"

namespace Lumivex {

void TIdeNotifierObject::AfterCompile(bool) {}

void TIdeNotifierObject::BeforeCompile(ToolsApi::IOTAProject*, bool&) {}

void TIdeNotifierObject::FileNotification(ToolsApi::TOTAFileNotification, const std::u16string&,
                                          bool&) {}

} // namespace Lumivex
