/*
 * Implements the ownership tree of components and the lists of text lines. An owner keeps its
 * components in a list and destroys them with itself, while free notifications tie together
 * components that do not share an owner. News of an insertion or removal travels down the tree
 * through Notification, which on a removal also undoes such ties. Both relations are stored on two
 * sides, FOwner against the owner's FComponents and FFreeNotifies against the partner's, so the
 * two sides must change together. The string lists read text through SplitTextLines.
 */
#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>

#include <algorithm>

namespace Rtl {

// Only ASCII letters, digits and the underscore count, and no digit may lead: "Edit1" passes,
// "1Edit" and an empty name do not. The empty test must come first, since Name[0] needs a
// character.
bool IsValidIdent(std::u16string_view Name) {
    auto Alpha = [](char16_t C) {
        return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
    };
    if (Name.empty() || !Alpha(Name[0]))
        return false;
    return std::all_of(Name.begin() + 1, Name.end(),
                       [&](char16_t C) { return Alpha(C) || (C >= u'0' && C <= u'9'); });
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

// The order matters: the whole subtree is marked first, so that whoever is notified below can see
// what is going away, and the owner is left last, after the children are gone.
TComponent::~TComponent() {
    Destroying();
    // Whoever asked to hear of our end hears it now; they only compare the pointer.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        // Both sides of the tie are dropped before the call, so the loop gets shorter whatever
        // Other does in its handler.
        FFreeNotifies.pop_back();
        std::erase(Other->FFreeNotifies, this);
        Other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::SetState(TComponentStateFlag F, bool On) {
    if (On)
        FState |= static_cast<std::uint8_t>(F);
    else
        FState &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(F));
}

void TComponent::Destroying() {
    if (IsDestroying())
        return;
    // Set before the children are visited; with the early return above, a repeated call does not
    // walk the subtree again.
    SetState(TComponentStateFlag::csDestroying, true);
    for (TComponent* C : FComponents)
        C->Destroying();
}

void TComponent::SetLoading(bool Value) {
    SetState(TComponentStateFlag::csLoading, Value);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        RaiseListIndexError(Index);
    return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (FOwner == nullptr)
        return -1;
    auto It = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
    return It == FOwner->FComponents.end() ? -1
                                           : static_cast<int>(It - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(std::u16string_view AName) const {
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName))
            return C;
    return nullptr;
}

// Names are unique within one owner, letter case ignored, but any number of components may have an
// empty name. A change of case alone, "edit1" to "Edit1", is no conflict.
void TComponent::ValidateRename(TComponent* AComponent, std::u16string_view CurName,
                                std::u16string_view NewName) const {
    if (NewName.empty() || SameText(CurName, NewName))
        return;
    TComponent* Existing = FindComponent(NewName);
    if (Existing != nullptr && Existing != AComponent)
        throw EComponentError(u"A component named " + std::u16string(NewName) + u" already exists");
}

// The first comparison is exact, so a change of letter case is still stored. The checks come
// before the assignment, so a refused name leaves the old one in place.
void TComponent::SetName(std::u16string_view NewName) {
    if (FName == NewName)
        return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(u"''" + std::u16string(NewName) +
                              u"'' is not a valid component name");
    if (FOwner != nullptr)
        FOwner->ValidateRename(this, FName, NewName);
    FName = NewName;
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    // With no owner set, the component's destructor does not call back into this list, which lets
    // DestroyComponents take it out first and free it afterwards.
    AComponent->FOwner = nullptr;
    std::erase(FComponents, AComponent);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent->FOwner != nullptr)
        AComponent->FOwner->RemoveComponent(AComponent);
    // Passing an empty current name makes the component's own name count as new, so it is compared
    // with the names already under this owner.
    ValidateRename(AComponent, u"", AComponent->FName);
    Insert(AComponent);
    Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // Sent while AComponent is still in the list, so that it hears of its own removal along with
    // its siblings.
    Notification(AComponent, TOperation::opRemove);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    // Last created first. A component that others watch (FreeNotification) leaves
    // through RemoveComponent so that all its siblings hear of it; the others are
    // taken out silently, as the platform does.
    while (!FComponents.empty()) {
        // Read again on each pass, because freeing one component may take others out of the list.
        TComponent* Instance = FComponents.back();
        if (Instance->HasState(TComponentStateFlag::csFreeNotification))
            RemoveComponent(Instance);
        else
            Remove(Instance);
        Instance->Free();
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this)
        return;
    // Components of one owner hear of each other through the owner's broadcast, also
    // while one of them is leaving that owner.
    const bool SameOwner = FOwner != nullptr && AComponent->FOwner == FOwner;
    if (!SameOwner) {
        // Searching one list is enough, as a tie is entered on both sides together; asking twice
        // adds nothing.
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) ==
            FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            AComponent->FFreeNotifies.push_back(this);
        }
    }
    // Set for siblings too, although they get no list entry: the flag makes DestroyComponents
    // choose the removal that is broadcast.
    SetState(TComponentStateFlag::csFreeNotification, true);
    AComponent->SetState(TComponentStateFlag::csFreeNotification, true);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    std::erase(FFreeNotifies, AComponent);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent != nullptr)
        RemoveFreeNotification(AComponent);
    // Backwards, and tolerant of components that leave while we walk.
    for (int I = ComponentCount() - 1; I >= 0; --I) {
        // If three components shrink to one during the call at index 2, the next index, 1, is
        // pulled back to 0; if none are left it becomes -1 and the walk ends.
        if (I >= ComponentCount())
            I = ComponentCount() - 1;
        if (I < 0)
            break;
        FComponents[static_cast<std::size_t>(I)]->Notification(AComponent, Operation);
    }
}

void TComponentRefLink::SetTarget(TComponent* ATarget) {
    if (ATarget == FTarget)
        return;
    // The old tie must go while FTarget still names the old partner.
    if (FTarget != nullptr)
        RemoveFreeNotification(FTarget);
    FTarget = ATarget;
    if (FTarget != nullptr)
        FTarget->FreeNotification(this);
}

void TComponentRefLink::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Having no owner, the link hears only of its partners' destruction.
    if (Operation == TOperation::opRemove && AComponent == FTarget)
        FTarget = nullptr;
}

// CR, LF and CR LF each end one line, and the text stops at the first null character. "a\r\n\r\nb"
// gives "a", "" and "b"; a break at the very end adds no empty line, and empty text gives no
// lines.
std::vector<std::u16string> SplitTextLines(std::u16string_view Value) {
    std::vector<std::u16string> Lines;
    std::size_t P = 0;
    std::size_t End = Value.find(u'\0');
    if (End == std::u16string_view::npos)
        End = Value.size();
    while (P < End) {
        std::size_t Start = P;
        while (P < End && Value[P] != u'\r' && Value[P] != u'\n')
            ++P;
        Lines.emplace_back(Value.substr(Start, P - Start));
        if (P < End && Value[P] == u'\r')
            ++P;
        if (P < End && Value[P] == u'\n')
            ++P;
    }
    return Lines;
}

// The last line gets a break too, so a trailing empty line survives SetText: "a" and "" are
// written as "a\r\n\r\n" and read back as two lines.
std::u16string TStrings::Text() const {
    std::u16string R;
    for (int I = 0; I < Count(); ++I) {
        R += Get(I);
        R += u"\r\n";
    }
    return R;
}

void TStrings::SetText(std::u16string_view Value) {
    Clear();
    for (auto& L : SplitTextLines(Value))
        Add(L);
}

std::u16string TStringList::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FLines[static_cast<std::size_t>(Index)];
}

void TStringList::Put(int Index, std::u16string_view S) {
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    FLines[static_cast<std::size_t>(Index)] = S;
}

void TStringList::SetText(std::u16string_view Value) {
    // The new lines are complete before the old ones are replaced, so Value may point into a line
    // of this list.
    FLines = SplitTextLines(Value);
}

} // namespace Rtl
