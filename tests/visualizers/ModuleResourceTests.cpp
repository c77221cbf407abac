// Each package module carries the multiline window's form description as its
// resource TF_LUMIVEXMULTILINESTRING, byte for byte the description file.

#include <Rtl/Package.h>

#include <gtest/gtest.h>

#include "PackagePath.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string DescriptionFile() {
    std::ifstream In(LUMIVEX_MULTILINE_DFM, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class ModuleResource : public testing::TestWithParam<const char*> {};

TEST_P(ModuleResource, IsTheDescriptionFile) {
    Rtl::TPackageModule Module(PackagePath(GetParam()));
    const Rtl::TPackageInfoTable& Info = Module.Info();
    ASSERT_GT(Info.ResourceCount, 0u);
    // Any address inside the module finds it, the name's letter case ignored.
    const Rtl::TPackageResource* R = Rtl::FindResource(Info.Resources, "Tf_LumivexMultilineString");
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(std::string_view(R->Name), "TF_LUMIVEXMULTILINESTRING");
    std::string Expected = DescriptionFile();
    ASSERT_FALSE(Expected.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(R->Data), R->Size), Expected);
}

INSTANTIATE_TEST_SUITE_P(Packages, ModuleResource,
                         testing::Values("Lumivex90", "Lumivex100", "Lumivex110"),
                         [](const testing::TestParamInfo<const char*>& I) {
                             return std::string(I.param);
                         });

} // namespace
