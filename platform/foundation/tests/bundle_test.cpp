/*
 * Checks how a bundle looks up its Info values and its resource files, and how the process reads
 * its id and environment. Some tests use the build's own application and extension bundles, others
 * a small bundle made inside the fixture's temporary home. Which bundle counts as main is shared
 * by the whole process.
 */
#include "platform/foundation/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "build_config.h"
#include "temp_home.h"

namespace tolvane {
namespace {

using BundleTest = TemporaryHomeTest;

TEST_F(BundleTest, ApplicationAndExtensionCarryTheBuildsInformation) {
    const Bundle& application = Bundle::application();
    const Bundle& extension = Bundle::extension();
    EXPECT_EQ(application.identifier(), "app.tolvane.mac");
    EXPECT_EQ(extension.identifier(), "app.tolvane.mac.extension");
    for (const Bundle* bundle : {&application, &extension}) {
        EXPECT_EQ(bundle->infoValue("CFBundleShortVersionString"), PropertyValue(TOLVANE_VERSION));
        EXPECT_EQ(bundle->infoValue("CFBundleVersion"), PropertyValue(TOLVANE_BUILD_NUMBER));
        EXPECT_FALSE(bundle->infoValue("NoSuchKey").has_value());
    }
    // The test program does not live in a bundle, so the build tree's bundles are used.
    EXPECT_EQ(application.bundlePath(), std::filesystem::path(TOLVANE_APP_BUNDLE_DIR));
    EXPECT_EQ(extension.bundlePath(), std::filesystem::path(TOLVANE_EXTENSION_BUNDLE_DIR));
    EXPECT_EQ(extension.resourcePath(),
              std::filesystem::path(TOLVANE_EXTENSION_BUNDLE_DIR) / "Resources");

    EXPECT_EQ(&Bundle::main(), &application);
    Bundle::setMainIsExtension(true);
    EXPECT_EQ(&Bundle::main(), &extension);
    // The choice is static and would outlive this test, so the application is made main again.
    Bundle::setMainIsExtension(false);
}

TEST_F(BundleTest, ResourceUrlsExistAndStayInsideTheResources) {
    auto root = home.root() / "Tolvane.app";
    std::filesystem::create_directories(root / "Resources");
    std::ofstream(root / "Resources" / "lid.176.ftz") << "model";
    // This file really exists where "../../outside" leads from Resources, so the lookup below must
    // fail because the path leaves the folder, not because nothing is there.
    std::ofstream(home.root() / "outside.txt") << "secret";
    Bundle bundle(root, {{"CFBundleIdentifier", PropertyValue("x.y")}});
    EXPECT_EQ(bundle.identifier(), "x.y");
    EXPECT_EQ(bundle.url("lid.176", "ftz"), root / "Resources" / "lid.176.ftz");
    EXPECT_FALSE(bundle.url("lid.176", "bin").has_value());
    EXPECT_FALSE(bundle.url("../../outside", "txt").has_value());
    EXPECT_FALSE(bundle.url("", "ftz").has_value());
    // The identifier comes from the Info values alone, so a bundle given none has no identifier.
    EXPECT_FALSE(Bundle(root, {}).identifier().has_value());
}

TEST_F(BundleTest, ProcessFacts) {
    EXPECT_EQ(ProcessInfo::processIdentifier(), static_cast<int>(getpid()));
    home.setEnvironment("TOLVANE_TEST_VALUE", "set");
    EXPECT_EQ(ProcessInfo::environment("TOLVANE_TEST_VALUE"), "set");
    // Passing nullopt removes the variable, and the lookup then gives no value instead of an empty
    // string.
    home.setEnvironment("TOLVANE_TEST_VALUE", std::nullopt);
    EXPECT_FALSE(ProcessInfo::environment("TOLVANE_TEST_VALUE").has_value());
}

}  // namespace
}  // namespace tolvane
