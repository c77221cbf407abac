#pragma once
// What the visualizer tests share: the host fixture, and whether a form still lives.

#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Win/Windows.h>

#include <HostScene.h>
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

using TScene = ::THostScene;

} // namespace VisualizerTests
