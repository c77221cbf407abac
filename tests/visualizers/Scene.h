#pragma once
// What the visualizer tests share: the screen and the message loop belong to the
// process, so every test starts and ends with no form alive and nothing pending.

#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Win/Windows.h>

#include <TestText.h>

#include <gtest/gtest.h>

#include <string>

namespace VisualizerTests {

// Whether Form is one of the screen's living forms.
inline bool IsAlive(const Vcl::TCustomForm* Form) {
    for (int I = 0; I < Vcl::Screen->FormCount(); ++I)
        if (Vcl::Screen->Forms(I) == Form)
            return true;
    return false;
}

class TScene : public ::testing::Test {
protected:
    void SetUp() override {
        Win::ProcessMessages();
        ASSERT_EQ(Vcl::Screen->FormCount(), 0) << "an earlier test left a form alive";
    }
    void TearDown() override {
        Win::ProcessMessages();
        EXPECT_EQ(Vcl::Screen->FormCount(), 0) << "the test left a form alive";
    }
};

} // namespace VisualizerTests
