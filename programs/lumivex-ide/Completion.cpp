#include "Completion.h"
#include "Commands.h"
#include "IdeLookup.h"
#include "Runner.h"

#include <Rtl/SysUtils.h>

#include <algorithm>

namespace LumivexIde {

namespace {

using IdeLookup::Captions;
using IdeLookup::ModifiersMenu;
using IdeLookup::StripAccessKeys;

void AddIfStarts(std::vector<std::string>& R, const std::string& Candidate, std::string_view Line) {
    if (Candidate.starts_with(Line) && std::find(R.begin(), R.end(), Candidate) == R.end())
        R.push_back(Candidate);
}

std::vector<std::u16string> ItemCaptions(const Vcl::TMenuItem* Items) {
    std::vector<std::u16string> R;
    for (const auto& C : Captions(Items))
        R.push_back(StripAccessKeys(C));
    return R;
}

// The texts a row's argument may be, from what the IDE shows now.
std::vector<std::u16string> ArgumentsOf(const TRunner& Runner, const TCommandRow& Row) {
    const auto* Ide = Runner.IdeOrNull();
    switch (Row.Completion) {
    case TCompletion::None:
        return {};
    case TCompletion::Keywords: {
        std::vector<std::u16string> R;
        for (auto W : Row.Syntax.Keywords())
            R.push_back(Rtl::Utf8ToUtf16(W));
        return R;
    }
    case TCompletion::Commands: {
        std::vector<std::u16string> R;
        for (const auto& Other : Commands())
            R.push_back(Rtl::Utf8ToUtf16(Other.Syntax.Words));
        return R;
    }
    case TCompletion::Watches:
        if (Ide != nullptr)
            return Ide->Watches().Expressions();
        return {};
    case TCompletion::MenuItems:
        if (Ide != nullptr && Ide->WatchWindow() != nullptr && Ide->WatchWindow()->PopupMenu())
            return ItemCaptions(Ide->WatchWindow()->PopupMenu()->Items());
        return {};
    case TCompletion::Modifiers:
        if (auto* Menu = ModifiersMenu(Ide))
            return ItemCaptions(Menu->Items());
        return {};
    case TCompletion::ToolButtons:
        if (Ide != nullptr && Ide->EvalDialog() != nullptr) {
            std::vector<std::u16string> R;
            for (const auto& C : Captions(Ide->EvalDialog()->ToolBar()))
                R.push_back(StripAccessKeys(C));
            return R;
        }
        return {};
    }
    return {};
}

} // namespace

std::vector<std::string> Completions(const TRunner& Runner, std::string_view Line) {
    std::vector<std::string> R;
    for (const auto& Row : Commands()) {
        std::string_view Words = Row.Syntax.Words;
        if (Words.starts_with(Line)) {
            // Still in the command's words: complete the word under the cursor.
            std::size_t End = Words.find(' ', Line.size());
            AddIfStarts(R, std::string(Words.substr(0, End)), Line);
        } else if (Line.starts_with(Words) && Line.size() > Words.size() &&
                   Line[Words.size()] == ' ') {
            for (const auto& A : ArgumentsOf(Runner, Row))
                AddIfStarts(R, std::string(Words).append(" ").append(Rtl::Utf16ToUtf8(A)), Line);
        }
    }
    return R;
}

} // namespace LumivexIde
