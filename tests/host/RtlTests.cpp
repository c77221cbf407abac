/*
 * Exercises the runtime layer that components rest on: two-part events, class names and checked
 * casts, events reached by name, GUID text, counted interfaces, and text and line handling.
 * TCounter receives events and TPublisher offers one under a name, so a handler can be bound,
 * written through the name lookup and read back. The interface samples report their own end
 * through a bool that belongs to the test, which therefore has to outlive the object. Each test
 * builds its own objects, so the tests can run in any order.
 */
#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>
#include <Rtl/System.h>
#include <Rtl/TypInfo.h>

#include <gtest/gtest.h>

#include <array>

using namespace Rtl;

namespace {

class TCounter : public TObject {
public:
    std::string_view ClassName() const override { return "TCounter"; }
    void Hit(TObject* Sender) {
        ++Hits;
        LastSender = Sender;
    }
    // Has the signature of Hit, so binding both to one object gives two events that differ in
    // their code part only.
    void Other(TObject*) {}
    int Hits = 0;
    TObject* LastSender = nullptr;
};

class TPublisher : public TObject {
public:
    std::string_view ClassName() const override { return "TPublisher"; }
    const TEventPropInfo* FindPublishedEvent(std::string_view Name) const override {
        // Static, so the table is built once and a pointer to one of its entries stays valid after
        // the call returns.
        static const std::array Table = {
            PublishEvent<TPublisher, &TPublisher::OnChange>("OnChange")};
        if (auto* P = FindEventProp(Table, Name))
            return P;
        // Names this class does not publish go on to the base, which keeps inherited events
        // reachable.
        return TObject::FindPublishedEvent(Name);
    }
    TNotifyEvent OnChange;
};

} // namespace

TEST(Events, BoundMemberIsCalledOnItsObject) {
    TCounter C;
    auto E = TNotifyEvent::Bind<&TCounter::Hit>(&C);
    ASSERT_TRUE(E.IsSet());
    E(&C);
    EXPECT_EQ(C.Hits, 1);
    EXPECT_EQ(C.LastSender, &C);
}

TEST(Events, OneCodeAddressPerFunctionAndComparedByData) {
    TCounter A, B;
    auto E1 = TNotifyEvent::Bind<&TCounter::Hit>(&A);
    auto E2 = TNotifyEvent::Bind<&TCounter::Hit>(&B);
    auto E3 = TNotifyEvent::Bind<&TCounter::Other>(&A);
    EXPECT_EQ(E1.Code, E2.Code);
    EXPECT_NE(E1.Code, E3.Code);
    // E1 and E3 run different functions on the same object and still compare equal. Telling
    // handlers apart therefore needs a look at Code as well.
    EXPECT_TRUE(E1 == E3) << "pairs compare by their data part alone";
    EXPECT_FALSE(E1 == E2);
}

TEST(Events, SetOnlyWhenBothPartsAreThere) {
    TCounter A;
    auto Bound = TNotifyEvent::Bind<&TCounter::Hit>(&A);
    // An event with one part missing is neither set nor empty, and code alone already counts as
    // assigned, so the three questions cannot replace each other.
    TNotifyEvent CodeOnly(Bound.Code, nullptr);
    TNotifyEvent DataOnly(nullptr, &A);
    EXPECT_FALSE(CodeOnly.IsSet());
    EXPECT_FALSE(CodeOnly.IsEmpty());
    EXPECT_FALSE(DataOnly.IsSet());
    EXPECT_TRUE(TNotifyEvent().IsEmpty());
    EXPECT_TRUE(CodeOnly.IsAssigned());
}

TEST(Events, MethodRoundTripKeepsBothParts) {
    TCounter A;
    auto E = TNotifyEvent::Bind<&TCounter::Hit>(&A);
    auto Back = TNotifyEvent::FromMethod(E.ToMethod());
    EXPECT_EQ(Back.Code, E.Code);
    EXPECT_EQ(Back.Data, E.Data);
}

TEST(ClassNames, ClassNameIsIgnoresAsciiCaseOnly) {
    TCounter C;
    EXPECT_TRUE(C.ClassNameIs("tcounter"));
    EXPECT_TRUE(C.ClassNameIs("TCOUNTER"));
    // One letter short, so a match on a mere prefix would show up here.
    EXPECT_FALSE(C.ClassNameIs("TCounte"));
    EXPECT_FALSE(C.ClassNameIs("TObject")) << "only the object's own class";
}

TEST(ClassNames, CheckedCastRaisesInvalidCast) {
    TCounter C;
    TObject* O = &C;
    EXPECT_EQ(As<TCounter>(O), &C);
    // A null pointer passes through the cast as null; only an object of the wrong class raises.
    EXPECT_EQ(As<TCounter>(static_cast<TObject*>(nullptr)), nullptr);
    EXPECT_THROW(As<TPublisher>(O), EInvalidCast);
}

TEST(PublishedEvents, ReadAndWrittenByNameWithTheShapeChecked) {
    TPublisher P;
    TCounter C;
    auto E = TNotifyEvent::Bind<&TCounter::Hit>(&C);
    // Written in lower case and read back as "OnChange" below: the name lookup ignores case.
    SetEventProp(&P, "onchange", E);
    EXPECT_EQ(P.OnChange.Code, E.Code);
    EXPECT_EQ(GetEventProp<TNotifyEvent>(&P, "OnChange").Data, &C);
    EXPECT_EQ(GetEventPropTypeName(&P, "OnChange"), "TNotifyEvent");
    EXPECT_THROW(GetMethodProp(&P, "OnMissing"), EPropertyError);
    // TCounter publishes nothing, so the name that works on TPublisher is refused here.
    EXPECT_THROW(SetMethodProp(&C, "OnChange", {}), EPropertyError);
    // The event exists, but its type name is TNotifyEvent; asking for another type name raises
    // before a handler of the wrong signature could be stored.
    EXPECT_THROW(CheckEventPropShape(&P, "OnChange", "TCloseEvent"), EPropertyError);
}

TEST(Guids, ParseAndPrint) {
    auto G = TGUID::FromString("{33B33186-3CEC-4624-970E-417A8FE14089}");
    EXPECT_EQ(G.D1, 0x33B33186u);
    // The last byte of D4 comes from the last two digits of the text, 89.
    EXPECT_EQ(G.D4[7], 0x89);
    EXPECT_EQ(G.ToString(), "{33B33186-3CEC-4624-970E-417A8FE14089}");
    // The braces are required. The next line has them and the right length, but ends in G, which
    // is no hex digit.
    EXPECT_THROW(TGUID::FromString("33B33186-3CEC-4624-970E-417A8FE14089"), EConvertError);
    EXPECT_THROW(TGUID::FromString("{33B33186-3CEC-4624-970E-417A8FE1408G}"), EConvertError);
}

namespace {

// Virtual inheritance gives a class that combines several such interfaces a single IInterface
// part, and so one reference count.
struct ISample : virtual IInterface {
    static constexpr TGUID IID = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual int Answer() = 0;
};
struct IOther : virtual IInterface {
    // Differs from the IID of ISample in the first field only, and TSample does not answer to it.
    static constexpr TGUID IID = {0x99999999, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
};

class TSample : public TInterfacedObject, public ISample {
public:
    explicit TSample(bool* Destroyed) : FDestroyed(Destroyed) {}
    ~TSample() override { *FDestroyed = true; }
    int Answer() override { return 42; }

protected:
    // The cast to ISample* has to come before the pointer is stored as void*, because the ISample
    // part may lie at another address than the whole object. Unknown IIDs go on to the base.
    // Nothing here raises the count.
    bool GetInterface(const TGUID& IID, void** Obj) override {
        if (IID == ISample::IID) {
            *Obj = static_cast<ISample*>(this);
            return true;
        }
        return TInterfacedObject::GetInterface(IID, Obj);
    }

private:
    bool* FDestroyed;
};

} // namespace

TEST(Interfaces, QueryCountsAndLastReleaseDestroys) {
    bool Destroyed = false;
    auto* S = Rtl::Create<TSample>(&Destroyed);
    // A new object starts at 0: nobody owns it until the first TInterfacePtr takes it.
    EXPECT_EQ(S->RefCount(), 0);
    {
        TInterfacePtr<IInterface> Unknown(static_cast<ISample*>(S));
        EXPECT_EQ(S->RefCount(), 1);
        auto Sample = Supports<ISample>(Unknown.Get(), ISample::IID);
        ASSERT_TRUE(Sample);
        EXPECT_EQ(Sample->Answer(), 42);
        EXPECT_EQ(S->RefCount(), 2);
        EXPECT_FALSE(Supports<IOther>(Unknown.Get(), IOther::IID));
        EXPECT_THROW(IntfCast<IOther>(Unknown.Get(), IOther::IID), EIntfCastError);
        EXPECT_EQ(S->RefCount(), 2) << "a failed query counts nothing";
    }
    // Sample and Unknown went out of scope in that order, taking the count from 2 to 1 to 0.
    EXPECT_TRUE(Destroyed);
}

namespace {

// Takes a reference to itself and drops it again while it is being built.
class TSelfReferencing : public TInterfacedObject {
public:
    explicit TSelfReferencing(bool* Destroyed) : FDestroyed(Destroyed) {
        TInterfacePtr<IInterface> Self(static_cast<IInterface*>(this));
        // Reads 2 here: one reference held by the construction itself and one by Self. Without the
        // first, Self going out of scope would drop the count to 0 and destroy a half-built
        // object.
        CountInConstructor = RefCount();
    }
    ~TSelfReferencing() override { *FDestroyed = true; }
    int CountInConstructor = 0;

private:
    bool* FDestroyed;
};

} // namespace

TEST(Interfaces, AReferenceDroppedDuringConstructionLeavesTheObjectAlive) {
    bool Destroyed = false;
    auto* S = Rtl::Create<TSelfReferencing>(&Destroyed);
    EXPECT_FALSE(Destroyed) << "the constructors run with a reference held";
    EXPECT_EQ(S->CountInConstructor, 2);
    EXPECT_EQ(S->RefCount(), 0) << "which construction gives back";
    TInterfacePtr<IInterface> Last(static_cast<IInterface*>(S));
    Last.Reset();
    EXPECT_TRUE(Destroyed);
}

TEST(Interfaces, FreeWithReferencesLeftRaisesAndKeepsTheObject) {
    bool Destroyed = false;
    auto* S = Rtl::Create<TSample>(&Destroyed);
    TInterfacePtr<IInterface> Held(static_cast<ISample*>(S));
    // Free refuses while the count is 1, so Held does not end up pointing at a destroyed object.
    EXPECT_THROW(S->Free(), EInvalidPointer);
    EXPECT_FALSE(Destroyed);
    EXPECT_EQ(S->RefCount(), 1);
    Held.Reset();
    EXPECT_TRUE(Destroyed) << "the last release still destroys it";
}

namespace Named {
class TNamedHere : public TObject {};
template <class T> class TNamedTemplate : public TObject {};
} // namespace Named

// A class that does not say its name answers its own, never its base's.
class TNamedDerived : public Named::TNamedHere {};

TEST(ClassNames, EveryClassAnswersItsOwnNameWithoutNamespaces) {
    TObject Root;
    Named::TNamedHere Here;
    TNamedDerived Derived;
    Named::TNamedTemplate<int> Instance;
    TStringList List;
    EXPECT_EQ(Root.ClassName(), "TObject");
    EXPECT_EQ(Here.ClassName(), "TNamedHere");
    EXPECT_EQ(Derived.ClassName(), "TNamedDerived");
    // The namespace is dropped, but the template argument stays part of the name.
    EXPECT_EQ(Instance.ClassName(), "TNamedTemplate<int>");
    EXPECT_EQ(List.ClassName(), "TStringList");
    EXPECT_TRUE(Derived.ClassNameIs("tnamedderived"));
    EXPECT_FALSE(Derived.ClassNameIs("TNamedHere"));
}

TEST(Text, CompareTextIgnoresAsciiCase) {
    EXPECT_EQ(CompareText(u"WatchWindow", u"WATCHWINDOW"), 0);
    EXPECT_LT(CompareText(u"a", u"B"), 0);
    EXPECT_FALSE(SameText(u"\u00e9", u"\u00c9")) << "only ASCII letters fold";
}

TEST(Text, Utf8RoundTripAndValidation) {
    // The four characters take one, two, three and four bytes in UTF-8; the last is a surrogate
    // pair in UTF-16.
    std::u16string S = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(S)), S);
    // The result is the position of the first bad byte, or npos if there is none: in "ab\xff" that
    // is 2.
    EXPECT_EQ(ValidateUtf8("ok\xc3\xa9"), std::string_view::npos);
    EXPECT_EQ(ValidateUtf8("ab\xff"), 2u);
    EXPECT_EQ(ValidateUtf8("\xc0\x80"), 0u) << "overlong form";
}

struct SplitCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* Name;
    std::u16string_view Input;
    std::vector<std::u16string> Lines;
};

class SplitLines : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, AsTheLineListReadsThem) {
    EXPECT_EQ(SplitTextLines(GetParam().Input), GetParam().Lines);
}

// CR, LF and the pair CR LF each end one line, while LF CR counts as two breaks and leaves an
// empty line between. The NUL case passes its length, 6, because a view made from the bare literal
// would already end before the NUL and test nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitLines,
    testing::Values(SplitCase{"Empty", u"", {}}, SplitCase{"NoBreak", u"a", {u"a"}},
                    SplitCase{"CrLf", u"a\r\nb", {u"a", u"b"}},
                    SplitCase{"FinalBreakAddsNoLine", u"a\r\n", {u"a"}},
                    SplitCase{"LoneCrAndLf", u"a\rb\nc", {u"a", u"b", u"c"}},
                    SplitCase{"LfCrEndsTwoLines", u"a\n\rb", {u"a", u"", u"b"}},
                    SplitCase{"NulEndsText", std::u16string_view(u"a\r\nb\0c", 6), {u"a", u"b"}}),
    [](const auto& I) { return I.param.Name; });

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList L;
    L.SetText(u"x\ny");
    EXPECT_EQ(L.Count(), 2);
    // The last line gets its break too, though the input had none.
    EXPECT_EQ(L.Text(), u"x\r\ny\r\n");
    EXPECT_THROW(L.Get(2), EListError);
}
