/*
 * Loads package modules into an emulated IDE of a chosen version and checks what each attempt
 * leaves behind. A successful load makes Package() non-null, and the deliverables also register
 * one notifier, which unloading takes away again. A failed load throws and leaves Package() null,
 * and the type or message of the error tells the causes apart: a missing requirement, a wrong kind
 * of module, broken package data or an error raised by the module itself. The deliberately odd
 * modules come in as TEST_ macros.
 */
#include <Ide/EmulatedIde.h>
#include <Rtl/SysUtils.h>

#include <gtest/gtest.h>

#include "PackagePath.h"

#include <string>
#include <vector>

using namespace Ide;

namespace {

// Name is both the module to load and the test's name, so it has to keep to characters that
// GoogleTest accepts there. Requires is compared as a whole, order included.
struct DeliverableCase {
    const char* Name;
    TIdeVersion Version;
    const char16_t* Description;
    std::vector<std::string> Requires;
    friend void PrintTo(const DeliverableCase& C, std::ostream* Os) { *Os << C.Name; }
};

class Deliverables : public testing::TestWithParam<DeliverableCase> {};

} // namespace

TEST_P(Deliverables, LoadIntoTheirIdeWithTheirProperties) {
    const auto& C = GetParam();
    TEmulatedIde Ide(C.Version);
    Ide.LoadPackage(PackagePath(C.Name));
    const auto* P = Ide.Package();
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->DesignOnly());
    EXPECT_EQ(P->Info().Flags, 0x2u) << "the platform's design-only flag, and no other";
    EXPECT_EQ(P->VersionText(), "1.0.0.0");
    EXPECT_EQ(P->Description(), C.Description);
    EXPECT_EQ(P->Requires(), C.Requires);
    EXPECT_EQ(Ide.Services().NotifierCount(), 1);
    Ide.UnloadPackage();
    EXPECT_EQ(Ide.Services().NotifierCount(), 0);
    // The count of zero alone would not show a second removal, so the calls are counted as well.
    EXPECT_EQ(Ide.Services().RemoveNotifierCalls(), 1);
}

// Lumivex110 requires packages numbered 100, not 110. A 2006 IDE therefore meets its requirements,
// and loading it there fails later, with a cast error instead of a missing package.
INSTANTIATE_TEST_SUITE_P(
    Packages, Deliverables,
    testing::Values(DeliverableCase{"Lumivex90",
                                    TIdeVersion::d2005,
                                    u"Tarrowby Debug Visualizer for Delphi 2005",
                                    {"vclx90", "vclactnband90", "xmlrtl90", "designide90", "vcl90",
                                     "rtl90"}},
                    DeliverableCase{"Lumivex100",
                                    TIdeVersion::d2006,
                                    u"Tarrowby Debug Visualizer for Delphi 2006",
                                    {"vclx100", "vclactnband100", "xmlrtl100", "designide100",
                                     "vcl100", "rtl100"}},
                    DeliverableCase{"Lumivex110",
                                    TIdeVersion::d2007,
                                    u"Tarrowby Debug Visualizer for Delphi 2007",
                                    {"designide100", "vcl100", "rtl100"}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(PackageLoading, The2007PackageInA2006IdeFailsWithTheInterfaceCastError) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    EXPECT_THROW(Ide.LoadPackage(PackagePath("Lumivex110")), Rtl::EIntfCastError);
    EXPECT_EQ(Ide.Package(), nullptr);
    // The load fails before a notifier is added, so there is none for the clean-up to remove.
    EXPECT_EQ(Ide.Services().AddNotifierCalls(), 0);
    EXPECT_EQ(Ide.Services().RemoveNotifierCalls(), 0) << "finalization makes no host call";
}

struct RefusedCase {
    const char* Name;
    const char* Module;
    TIdeVersion Version;
    const char* Missing;
    friend void PrintTo(const RefusedCase& C, std::ostream* Os) { *Os << C.Name; }
};

class RefusedPackages : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPackages, ForARequiredPackageTheIdeDoesNotProvide) {
    const auto& C = GetParam();
    TEmulatedIde Ide(C.Version);
    try {
        Ide.LoadPackage(PackagePath(C.Module));
        // Reached only if the load did not throw. An exception of another type passes the handler
        // below and fails the test too.
        FAIL() << "loaded";
    } catch (const Rtl::EPackageError& E) {
        EXPECT_NE(std::string(E.what()).find(C.Missing), std::string::npos) << E.what();
    }
    EXPECT_EQ(Ide.Package(), nullptr);
    EXPECT_EQ(Ide.Services().AddNotifierCalls(), 0);
}

// Missing is in both rows the first entry of the module's Requires list in the table above.
INSTANTIATE_TEST_SUITE_P(Packages, RefusedPackages,
                         testing::Values(RefusedCase{"Lumivex110In2005", "Lumivex110",
                                                     TIdeVersion::d2005, "designide100"},
                                         RefusedCase{"Lumivex90In2007", "Lumivex90",
                                                     TIdeVersion::d2007, "vclx90"}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(PackageLoading, AModuleFlaggedNeitherWayIsInstalled) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    Ide.LoadPackage(TEST_NO_FLAGS_PACKAGE);
    ASSERT_NE(Ide.Package(), nullptr);
    // Not being design-only is no ground for refusal: this module loads, while the run-only one in
    // the next test does not.
    EXPECT_FALSE(Ide.Package()->DesignOnly());
}

TEST(PackageLoading, ARunOnlyModuleIsRefused) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    try {
        Ide.LoadPackage(TEST_RUN_ONLY_PACKAGE);
        FAIL() << "loaded";
    } catch (const Rtl::EPackageError& E) {
        EXPECT_NE(std::string(E.what()).find("design-time"), std::string::npos) << E.what();
    }
    EXPECT_EQ(Ide.Package(), nullptr);
}

TEST(PackageLoading, AFileThatIsNoModuleIsRefused) {
    TEmulatedIde Ide(TIdeVersion::d2007);
    EXPECT_THROW(Ide.LoadPackage(PackagePath("NoSuchPackage")), Rtl::EPackageError);
    // __FILE__ names this source text, which is no module. The same IDE object takes this second
    // attempt after the first has failed.
    EXPECT_THROW(Ide.LoadPackage(__FILE__), Rtl::EPackageError);
}

namespace {

struct TBrokenInfoCase {
    const char* Name;
    const char* Path;
    friend void PrintTo(const TBrokenInfoCase& C, std::ostream* Os) { *Os << C.Name; }
};

class BrokenPackageInfo : public testing::TestWithParam<TBrokenInfoCase> {};

} // namespace

TEST_P(BrokenPackageInfo, IsRefusedNamingTheModule) {
    TEmulatedIde Ide(TIdeVersion::d2007);
    try {
        Ide.LoadPackage(GetParam().Path);
        FAIL() << "loaded";
    } catch (const Rtl::EPackageError& E) {
        std::string Message = E.what();
        EXPECT_NE(Message.find(GetParam().Path), std::string::npos) << Message;
        EXPECT_NE(Message.find("not a valid package"), std::string::npos) << Message;
    }
    EXPECT_EQ(Ide.Package(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BrokenPackageInfo,
    testing::Values(TBrokenInfoCase{"RequiresCountedButMissing", TEST_REQUIRES_MISSING_PACKAGE},
                    TBrokenInfoCase{"RequiredPackageWithoutAName", TEST_REQUIRE_UNNAMED_PACKAGE},
                    TBrokenInfoCase{"ResourcesCountedButMissing", TEST_RESOURCES_MISSING_PACKAGE}),
    [](const auto& I) { return std::string(I.param.Name); });

// The reverse of the 2007 package in a 2006 IDE, which fails. The package is left loaded, so the
// IDE's destructor has to cope with it.
TEST(PackageLoading, The2006PackageAlsoLoadsIntoThe2007Ide) {
    TEmulatedIde Ide(TIdeVersion::d2007);
    Ide.LoadPackage(PackagePath("Lumivex100"));
    EXPECT_EQ(Ide.Services().NotifierCount(), 1);
}

// The error's type is defined in the module, whose code is gone once it is unmapped. What reaches
// the handler must therefore not depend on the module, or what() would call into unmapped memory.
TEST(PackageLoading, ARegistrationErrorOfTheModulesOwnTypeOutlivesTheModule) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    try {
        Ide.LoadPackage(TEST_FAIL_REGISTER_PACKAGE);
        FAIL() << "loaded";
    } catch (const Rtl::Exception& E) {
        EXPECT_STREQ(E.what(), "the registration failed"); // read after the unmapping
    }
    EXPECT_EQ(Ide.Package(), nullptr);
}

TEST(PackageLoading, AFinalizationErrorIsRaisedAfterTheUnmapping) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    Ide.LoadPackage(TEST_FAIL_FINALIZE_PACKAGE);
    try {
        Ide.UnloadPackage();
        FAIL() << "no error";
    } catch (const Rtl::Exception& E) {
        EXPECT_STREQ(E.what(), "the finalization failed");
    }
    EXPECT_EQ(Ide.Package(), nullptr);
    // Left loaded on purpose: the finalization fails again inside the IDE's destructor, and an
    // exception escaping from there would end the whole test program.
    Ide.LoadPackage(TEST_FAIL_FINALIZE_PACKAGE); // and an IDE shut down with it survives
}

TEST(PackageLoading, AHostErrorKeepsItsTypeThroughTheCopy) {
    TEmulatedIde Ide(TIdeVersion::d2006);
    // A copy cut down to a base class such as Rtl::Exception would not match here.
    EXPECT_THROW(Ide.LoadPackage(PackagePath("Lumivex110")), Rtl::EIntfCastError);
}
