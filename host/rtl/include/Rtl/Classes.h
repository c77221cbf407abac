#pragma once
// Components (ownership, names, removal notifications) and line lists.

#include <Rtl/System.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

enum class TOperation { opInsert, opRemove };

enum class TComponentStateFlag : std::uint8_t {
    csLoading = 1,
    csDestroying = 2,
    csFreeNotification = 4,
};

// A component is owned by its Owner, which destroys it (the owned components in
// reverse order of insertion) when it is destroyed itself. When an owned component
// leaves its owner, the owner tells all of its components (Notification with
// opRemove), so that plain references to it can be cleared. Components of other
// owners learn the same through FreeNotification.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    // Marks the component and all it owns as being destroyed, before any destructor.
    void BeforeDestruction() override { Destroying(); }

    TComponent* Owner() const { return FOwner; }
    const std::u16string& Name() const { return FName; }
    // Raises EComponentError for a name that is no identifier or that another
    // component of the same owner already has (ASCII case ignored).
    void SetName(std::u16string_view NewName);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Raises EListError for an index out of range.
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    // Among the directly owned components only, ASCII case ignored; null for "".
    TComponent* FindComponent(std::u16string_view AName) const;

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // AComponent (of any owner) will call Notification(AComponent, opRemove) on this
    // component when it is destroyed, and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    bool IsDestroying() const { return HasState(TComponentStateFlag::csDestroying); }
    bool IsLoading() const { return HasState(TComponentStateFlag::csLoading); }
    void SetLoading(bool Value);
    // Marks this component and all it owns as being destroyed.
    void Destroying();

    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    bool HasState(TComponentStateFlag F) const {
        return (FState & static_cast<std::uint8_t>(F)) != 0;
    }
    void SetState(TComponentStateFlag F, bool On);
    void ValidateRename(TComponent* AComponent, std::u16string_view CurName,
                        std::u16string_view NewName) const;
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr; // the owner outlives us: it destroys us first
    std::u16string FName;
    std::vector<TComponent*> FComponents;   // owned
    std::vector<TComponent*> FFreeNotifies; // not owned; each entry clears itself on removal
    std::uint8_t FState = 0;
};

// For Notification overrides: clears each of the references that points to the
// component being removed, so that none is used after it is gone.
template <class... T> void ForgetRemoved(TComponent* Removed, T*&... References) {
    ((static_cast<TComponent*>(References) == Removed ? void(References = nullptr) : void()), ...);
}

// What hears of the end of the component that one TComponentRef refers to. It is a
// component of no owner: a free notification between components of one owner is
// left to that owner's broadcast, which a component that moves to another owner
// leaves behind, while one with an ownerless partner always holds. So the link goes
// on hearing of its target wherever the target moves, and hears only of its end.
class TComponentRefLink final : public TComponent {
public:
    TComponentRefLink() : TComponent(nullptr) {}
    ~TComponentRefLink() override { SetTarget(nullptr); }

    TComponent* Target() const { return FTarget; }
    // Unregisters from the old target and registers with the new one.
    void SetTarget(TComponent* ATarget);

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FTarget = nullptr; // cleared by the target's removal notification
};

// A weak reference to a component: null once the component is destroyed, by
// whomever and whatever its owner by then. Assigning registers for the component's
// free notification and unregisters from the one before; so does destruction. Read
// it like a pointer. Copies refer to the same component and hear of it on their own.
template <class T> class TComponentRef {
public:
    TComponentRef() = default;
    TComponentRef(T* AComponent) { Assign(AComponent); } // NOLINT: reads like a pointer
    TComponentRef(const TComponentRef& Other) { Assign(Other.Get()); }
    TComponentRef& operator=(const TComponentRef& Other) {
        Assign(Other.Get());
        return *this;
    }
    TComponentRef& operator=(T* AComponent) {
        Assign(AComponent);
        return *this;
    }

    T* Get() const { return FLink ? static_cast<T*>(FLink->Target()) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); } // NOLINT: reads like a pointer

private:
    void Assign(T* AComponent) {
        // The link is made on first need and kept for reassignments.
        if (AComponent != nullptr && !FLink)
            FLink = std::make_unique<TComponentRefLink>();
        if (FLink)
            FLink->SetTarget(AComponent);
    }

    std::unique_ptr<TComponentRefLink> FLink;
};

// Whether Name is a valid identifier: a letter or underscore, then letters, digits
// and underscores (ASCII).
bool IsValidIdent(std::u16string_view Name);

// A list of lines. Text joins the lines, each followed by CR LF; setting Text splits
// at CR LF, CR or LF (a line feed then a carriage return ends two lines), adds no
// empty line for a final break, and stops at a NUL character.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::u16string Get(int Index) const = 0;
    virtual void Clear() = 0;
    virtual void Add(std::u16string_view S) = 0;
    virtual std::u16string Text() const;
    virtual void SetText(std::u16string_view Value);

    std::u16string operator[](int Index) const { return Get(Index); }
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FLines.size()); }
    // Raises EListError for an index out of range.
    std::u16string Get(int Index) const override;
    void Put(int Index, std::u16string_view S);
    void Clear() override { FLines.clear(); }
    void Add(std::u16string_view S) override { FLines.emplace_back(S); }
    void SetText(std::u16string_view Value) override;
    const std::vector<std::u16string>& Lines() const { return FLines; }

private:
    std::vector<std::u16string> FLines;
};

// Splits Value into lines by the rules of TStrings::SetText.
std::vector<std::u16string> SplitTextLines(std::u16string_view Value);

} // namespace Rtl

#pragma GCC visibility pop
