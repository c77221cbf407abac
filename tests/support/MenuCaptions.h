#pragma once
// What a user reads in a menu: its items' captions, in order.

#include <Vcl/Menus.h>

#include <string>
#include <vector>

inline std::vector<std::u16string> Captions(const Vcl::TMenuItem* Items) {
    std::vector<std::u16string> R;
    for (int I = 0; I < Items->Count(); ++I)
        R.push_back(Items->Items(I)->Caption());
    return R;
}
