/*
 * Destroys and moves components and checks who is told of it, in which order, and that names and
 * references stay consistent. The probes append to a log that the test owns, from their
 * destructors as well as from Notification, so one expected vector fixes both the listeners and
 * the sequence. That log has to outlive each probe writing to it. The later tests apply the same
 * scheme to TComponentRef, which must become null when its component ends, however references,
 * holders and owners come and go.
 */
#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Rtl;

namespace {

// Records what it hears and when it dies into a shared log.
class TProbe : public TComponent {
public:
    TProbe(TComponent* AOwner, std::u16string AName, std::vector<std::string>& ALog)
        : TComponent(AOwner), Log(ALog) {
        SetName(AName);
    }
    // Runs before the base destructors, so this entry precedes any notice that they send: deleting
    // B logs "destroy B" first and "C hears B" after it.
    ~TProbe() override { Log.push_back("destroy " + Utf16ToUtf8(Name())); }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // Insertions reach the base class but leave no entry, so the expected logs hold removals
        // only.
        if (Operation == TOperation::opRemove)
            Log.push_back(Utf16ToUtf8(Name()) + " hears " + Utf16ToUtf8(AComponent->Name()));
    }
    std::vector<std::string>& Log;
};

} // namespace

TEST(Components, OwnerDestroysLastCreatedFirst) {
    std::vector<std::string> Log;
    auto* Owner = new TComponent(nullptr);
    new TProbe(Owner, u"A", Log);
    new TProbe(Owner, u"B", Log);
    new TProbe(Owner, u"C", Log);
    delete Owner;
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy C", "destroy B", "destroy A"}))
        << "components nobody watches leave silently while the owner dies";
}

// Listeners are told in reverse order of creation, so C comes before A.
TEST(Components, RemovalIsAnnouncedToAllOfTheOwnersComponents) {
    std::vector<std::string> Log;
    TComponent Owner(nullptr);
    new TProbe(&Owner, u"A", Log);
    auto* B = new TProbe(&Owner, u"B", Log);
    new TProbe(&Owner, u"C", Log);
    delete B;
    // B itself is past its own destructor by then and hears nothing.
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy B", "C hears B", "A hears B"}));
    // Three were created and B has left the list by itself, which keeps the owner from destroying
    // it a second time.
    EXPECT_EQ(Owner.ComponentCount(), 2);
}

TEST(Components, WatchedComponentIsAnnouncedEvenWhileItsOwnerDies) {
    std::vector<std::string> Log;
    auto* Owner = new TComponent(nullptr);
    auto* A = new TProbe(Owner, u"A", Log);
    new TProbe(Owner, u"B", Log);
    // Has no owner and lives on the stack, so it survives the owner's end. Its own "destroy X" is
    // logged only after the comparison.
    TProbe Outsider(nullptr, u"X", Log);
    A->FreeNotification(&Outsider);
    delete Owner;
    // B goes silently; A is watched, so it is announced to what is left of the
    // owner's components before it dies, and the outsider hears of it as it dies.
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy B", "A hears A", "destroy A", "X hears A"}));
}

TEST(Components, FreeNotificationWorksBothWaysAndCanBeUndone) {
    std::vector<std::string> Log;
    auto* A = new TProbe(nullptr, u"A", Log);
    auto* B = new TProbe(nullptr, u"B", Log);
    auto* C = new TProbe(nullptr, u"C", Log);
    A->FreeNotification(B);
    A->FreeNotification(C);
    // The link was made through A and is undone through C, which works because both ends record
    // it. Only B is left to hear of A.
    C->RemoveFreeNotification(A);
    delete A;
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy A", "B hears A"}));
    Log.clear();
    // Neither B nor C may still hold a link to A here, or their destruction would reach into a
    // freed component.
    delete B;
    delete C;
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy B", "destroy C"}));
}

// A sibling asked to watch a component while it leaves the owner is still of that
// owner then, so no link is made: once moved, its end is not heard.
class TMoveWatcher : public TProbe {
public:
    using TProbe::TProbe;
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TProbe::Notification(AComponent, Operation);
        // An opRemove from a component that is not being destroyed means that it changes owner.
        // Without this test the watcher would also try to link itself to a dying one.
        if (Operation == TOperation::opRemove && !AComponent->IsDestroying())
            AComponent->FreeNotification(this);
    }
};

TEST(Components, FreeNotificationDuringAMoveLinksNoSiblings) {
    std::vector<std::string> Log;
    TComponent Owner(nullptr);
    TComponent Elsewhere(nullptr);
    new TMoveWatcher(&Owner, u"W", Log);
    auto* A = new TProbe(&Owner, u"A", Log);
    // Taking A out of its old owner announces opRemove there, to A itself as well. The later
    // delete adds only "destroy A"; a link made during the move would add a second "W hears A"
    // after it.
    Elsewhere.InsertComponent(A);
    delete A;
    EXPECT_EQ(Log, (std::vector<std::string>{"A hears A", "W hears A", "destroy A"}));
}

TEST(Components, FindComponentLooksAtDirectComponentsIgnoringCase) {
    TComponent Owner(nullptr);
    auto* Child = new TComponent(&Owner);
    Child->SetName(u"EvalAction");
    auto* Grandchild = new TComponent(Child);
    Grandchild->SetName(u"Deep");
    EXPECT_EQ(Owner.FindComponent(u"EVALACTION"), Child);
    // Deep belongs to Child, and the search does not descend into the components of components.
    EXPECT_EQ(Owner.FindComponent(u"Deep"), nullptr);
    EXPECT_EQ(Owner.FindComponent(u""), nullptr);
}

TEST(Components, DuplicateOrInvalidNameRaisesComponentError) {
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    A->SetName(u"Lumivex_Component");
    auto* B = new TComponent(&Owner);
    // Names are compared without regard to case among the components of one owner. A rejected name
    // changes nothing, so B is still unnamed after both attempts.
    EXPECT_THROW(B->SetName(u"LUMIVEX_COMPONENT"), EComponentError);
    EXPECT_THROW(B->SetName(u"1abc"), EComponentError);
    EXPECT_TRUE(B->Name().empty());
    A->SetName(u"lumivex_component"); // renaming itself in another case is fine
    EXPECT_EQ(A->Name(), u"lumivex_component");
}

TEST(Components, IndexOutOfRangeRaisesListError) {
    TComponent Owner(nullptr);
    // Valid indices run from 0 to the count less one, so an empty owner has none.
    EXPECT_THROW(Owner.Components(0), EListError);
}

namespace {

// Records whether it was already marked as being destroyed when its own destructor ran.
class TDestroyingProbe : public TComponent {
public:
    TDestroyingProbe(TComponent* AOwner, bool& ASeen) : TComponent(AOwner), Seen(ASeen) {}
    ~TDestroyingProbe() override { Seen = IsDestroying(); }
    bool& Seen;
};

} // namespace

TEST(Components, FreeMarksTheComponentBeingDestroyedBeforeItsFirstDestructor) {
    bool Seen = false;
    (new TDestroyingProbe(nullptr, Seen))->Free();
    EXPECT_TRUE(Seen);
    TComponent Owner(nullptr);
    new TDestroyingProbe(&Owner, Seen);
    // The first half left this true; without the reset the second check could pass on the old
    // value.
    Seen = false;
    Owner.DestroyComponents();
    EXPECT_TRUE(Seen) << "an owner frees what it owns the same way";
}

// --- TComponentRef ----------------------------------------------------------------------

namespace {

// A component that holds a reference to another, as a handler holds the controls
// of its form.
class THolder : public TComponent {
public:
    using TComponent::TComponent;
    TComponentRef<TComponent> Ref;
};

class ComponentRef : public testing::Test {
protected:
    // A fixture member outlives the locals of the test body, whose probes may still write to it.
    std::vector<std::string> Log;
};

} // namespace

TEST_F(ComponentRef, ReadsLikeAPointerAndClearsWhenTheComponentIsDestroyed) {
    auto* C = new TProbe(nullptr, u"C", Log);
    TComponentRef<TProbe> Ref = C;
    EXPECT_EQ(Ref.Get(), C);
    EXPECT_EQ(Ref->Name(), u"C");
    EXPECT_EQ(&*Ref, C);
    EXPECT_TRUE(Ref == C);
    delete C;
    EXPECT_EQ(Ref, nullptr);
    EXPECT_FALSE(Ref);
}

TEST_F(ComponentRef, AHolderDestroyedFirstLeavesNoRegistrationBehind) {
    auto* C = new TProbe(nullptr, u"C", Log);
    { TComponentRef<TProbe> Ref = C; }
    auto* Holder = new THolder(nullptr);
    // The reference above ended with its scope; this one ends as a member of its holder. Both must
    // withdraw their registration while the component lives on.
    Holder->Ref = C;
    delete Holder;
    delete C; // would reach the references if they had stayed registered
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy C"}));
}

TEST_F(ComponentRef, KeepsHearingOfAComponentThatMovesToAnotherOwner) {
    TComponent Form(nullptr);
    auto* Holder = new THolder(&Form);
    auto* C = new TProbe(&Form, u"C", Log);
    Holder->Ref = C; // siblings: the owner's broadcast alone would not follow C
    auto* Other = new TComponent(nullptr);
    Other->InsertComponent(C);
    EXPECT_EQ(Holder->Ref.Get(), C) << "a move is no end";
    // Other owns C by now and destroys it too. Holder still belongs to Form, so only the
    // reference's own registration can bring it the news.
    delete Other;
    EXPECT_EQ(Holder->Ref.Get(), nullptr);
}

TEST_F(ComponentRef, ReassignedItHearsOnlyOfTheNewComponent) {
    auto* A = new TProbe(nullptr, u"A", Log);
    auto* B = new TProbe(nullptr, u"B", Log);
    TComponentRef<TProbe> Ref = A;
    // Assigning withdraws the registration with A before A dies; otherwise its end would clear a
    // reference that already points to B.
    Ref = B;
    delete A;
    EXPECT_EQ(Ref.Get(), B);
    Ref = nullptr;
    Ref = B;
    delete B;
    EXPECT_EQ(Ref.Get(), nullptr);
}

TEST_F(ComponentRef, SeveralReferencesToOneComponentEachHearOnTheirOwn) {
    auto* C = new TProbe(nullptr, u"C", Log);
    TComponentRef<TProbe> First = C;
    // A copy registers itself rather than sharing the registration of its source, as do the three
    // copies in the vector below.
    TComponentRef<TProbe> Second = First;
    std::vector<TComponentRef<TProbe>> More(3, First);
    First = nullptr;
    EXPECT_EQ(Second.Get(), C) << "dropping one leaves the others";
    delete C;
    EXPECT_EQ(Second.Get(), nullptr);
    for (const auto& R : More)
        EXPECT_EQ(R.Get(), nullptr);
}

namespace {

// When it hears that its target goes, it frees the holders of other references.
class TCascade : public TComponent {
public:
    TCascade() : TComponent(nullptr) {}
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove && AComponent == Target) {
            Holders.clear();
            // Other is null before the delete begins, so a nested call of Notification could not
            // free it twice.
            delete std::exchange(Other, nullptr);
        }
    }
    TComponent* Target = nullptr;
    TComponent* Other = nullptr;
    std::vector<std::unique_ptr<THolder>> Holders;
};

} // namespace

TEST_F(ComponentRef, SurvivesReferencesAndComponentsDestroyedDuringANotification) {
    auto* C = new TProbe(nullptr, u"C", Log);
    auto* D = new TProbe(nullptr, u"D", Log);
    // Before registers ahead of the cascade and After behind it, so references on either side of
    // the entries that vanish during the notification are checked.
    TComponentRef<TProbe> Before = C;
    TCascade Cascade;
    Cascade.Target = C;
    Cascade.Other = D;
    C->FreeNotification(&Cascade);
    for (int I = 0; I < 3; ++I) {
        Cascade.Holders.push_back(std::make_unique<THolder>(nullptr));
        Cascade.Holders.back()->Ref = C;
    }
    TComponentRef<TProbe> ToD = D;
    TComponentRef<TProbe> After = C;
    delete C;
    EXPECT_EQ(Before.Get(), nullptr);
    EXPECT_EQ(After.Get(), nullptr);
    EXPECT_EQ(ToD.Get(), nullptr) << "D went during C's notification";
    // D is freed from within the base destructors of C, after the probe's destructor logged C,
    // hence this order.
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy C", "destroy D"}));
}
