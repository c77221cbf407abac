#pragma once
// The one fixture of every test that builds host objects: the message loop and the
// screen belong to the process, so every test starts and ends with no form alive,
// no work pending and no handler on the screen.

#include <Vcl/Forms.h>
#include <Win/Windows.h>

#include <gtest/gtest.h>

#include <cstdint>

class THostScene : public ::testing::Test {
protected:
    void SetUp() override {
        Win::ProcessMessages();
        ASSERT_EQ(Vcl::Screen->FormCount(), 0) << "an earlier test left a form alive";
        Start = Win::GetTickCount64();
    }
    void TearDown() override {
        Vcl::Screen->OnActiveFormChange = {};
        Win::ProcessMessages();
        EXPECT_EQ(Vcl::Screen->FormCount(), 0) << "the test left a form alive";
    }
    // Milliseconds since the test began.
    std::uint64_t Elapsed() const { return Win::GetTickCount64() - Start; }

    std::uint64_t Start = 0;
};
