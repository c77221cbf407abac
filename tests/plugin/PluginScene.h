#pragma once
// An emulated Delphi 2007 IDE with a deliverable loaded, for tests that drive the
// plug-in through its real module.

#include <Ide/EmulatedIde.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>
#include <Win/Windows.h>

#include <HostScene.h>
#include <MenuCaptions.h>
#include <PackagePath.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class PluginScene : public THostScene {
protected:
    void SetUp() override {
        THostScene::SetUp();
        Rtl::TFormatSettings Us;
        ASSERT_TRUE(Rtl::TryGetLocaleFormatSettings(u"en-US", Us));
        Rtl::SetFormatSettings(Us);
        Ide = std::make_unique<Ide::TEmulatedIde>(Ide::TIdeVersion::d2007);
        Ide->LoadPackage(PackagePath("Lumivex110"));
    }
    void TearDown() override {
        Ide.reset();
        THostScene::TearDown();
    }

    std::unique_ptr<Ide::TEmulatedIde> Ide;
};
