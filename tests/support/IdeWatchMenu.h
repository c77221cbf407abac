#pragma once
// The watch list window's context menu as the emulated IDE defines it, read from a
// window of its own making that no plug-in has touched, and the same menu with the
// plug-in's two commands after the IDE's "Copy Watch &Value". For tests that link
// the emulated IDE.

#include <Ide/WatchList.h>
#include <Ide/WatchTexts.h>
#include <Ide/WatchWindow.h>

#include "MenuCaptions.h"

#include <algorithm>
#include <string>
#include <vector>

inline const std::vector<std::u16string>& IdeWatchMenu() {
    static const std::vector<std::u16string> Menu = [] {
        Ide::TWatchList Watches;
        Ide::TWatchTexts Texts;
        Ide::TWatchWindow Pristine(nullptr, Watches, Texts);
        return Captions(Pristine.WatchMenu()->Items());
    }();
    return Menu;
}

inline const std::vector<std::u16string>& AttachedWatchMenu() {
    static const std::vector<std::u16string> Menu = [] {
        std::vector<std::u16string> R = IdeWatchMenu();
        auto Copy = std::find(R.begin(), R.end(), u"Copy Watch &Value");
        if (Copy != R.end())
            R.insert(Copy + 1, {u"Show as TDateTime", u"Show Multiline String"});
        return R;
    }();
    return Menu;
}
