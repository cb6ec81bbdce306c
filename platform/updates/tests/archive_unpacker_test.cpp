/*
 * Builds small archives in memory and checks what the unpacker and the installer leave on disk.
 * Unpacking is all or nothing: a refused archive must leave the destination as empty as it was,
 * even when its first entries were fine. The last two tests go one level up, where stage unpacks
 * into a folder beside the installed bundle and swapIn then puts the result in its place, so stage
 * has to succeed before swapIn can be called. An empty optional means success in unpack and
 * swapIn, while stage returns either the staged folder or an error text.
 */
#include "platform/updates/archive_unpacker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/testing/temp_home.h"
#include "platform/updates/bundle_installer.h"
#include "platform/updates/testing/update_fixtures.h"

namespace tolvane {
namespace {

using test_support::ArchiveEntrySpec;
using test_support::makeTarGz;

class ArchiveUnpackerTest : public ::testing::Test {
  protected:
    // The destination has to exist before a test runs, because is_empty throws on a missing path.
    void SetUp() override {
        destination = home.root() / "dest";
        std::filesystem::create_directories(destination);
    }
    test_support::TemporaryHome home;
    std::filesystem::path destination;
};

TEST_F(ArchiveUnpackerTest, UnpacksFilesFoldersAndInnerLinksWithSafePermissions) {
    // The second entry starts with "./" yet must land in the same Tolvane.app folder as the
    // others. Its mode 04777 loses the set-id bit and the write bits of group and others, which
    // leaves 0755.
    const std::string archive = makeTarGz({
        {ArchiveEntrySpec::directory, "Tolvane.app", "", 0755},
        {ArchiveEntrySpec::file, "./Tolvane.app/bin/Tolvane", "program", 04777},
        {ArchiveEntrySpec::file, "Tolvane.app/Resources/a.txt", "text", 0644},
        {ArchiveEntrySpec::symlink, "Tolvane.app/Resources/b", "../bin/Tolvane", 0777},
    });
    ASSERT_EQ(ArchiveUnpacker::unpack(archive, destination), std::nullopt);
    auto tree = test_support::snapshot(destination);
    EXPECT_EQ(tree["Tolvane.app/bin/Tolvane"], "file:program");
    EXPECT_EQ(tree["Tolvane.app/Resources/a.txt"], "file:text");
    EXPECT_EQ(tree["Tolvane.app/Resources/b"], "link:../bin/Tolvane");
    struct stat info {};
    ASSERT_EQ(::stat((destination / "Tolvane.app/bin/Tolvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // set-id and world write gone, exec kept
}

TEST_F(ArchiveUnpackerTest, RefusesEverythingThatReachesOutsideAndWritesNothing) {
    // This harmless entry comes first in each case, so an unpacker that writes as it reads would
    // leave ok.txt behind and fail the emptiness check.
    const ArchiveEntrySpec inside{ArchiveEntrySpec::file, "Tolvane.app/ok.txt", "fine", 0644};
    struct Case {
        const char* name;
        std::vector<ArchiveEntrySpec> entries;
    };
    // In the chain whose first link comes later, x leads to z and z to ".", so x is Tolvane.app
    // itself. Then x/y/../../.. climbs from Tolvane.app/y to Tolvane.app, to the destination and
    // to the folder above it. As b is listed before x and z, it can be judged only once all the
    // links are known. The link to Other.app stays in the destination but is still refused: the
    // limit for links is the bundle folder.
    const Case cases[] = {
        {"dot-dot", {inside, {ArchiveEntrySpec::file, "../evil.txt", "x"}}},
        {"inner dot-dot", {inside, {ArchiveEntrySpec::file, "Tolvane.app/../../evil.txt", "x"}}},
        {"absolute", {inside, {ArchiveEntrySpec::file, "/tmp/evil.txt", "x"}}},
        {"absolute link", {inside, {ArchiveEntrySpec::symlink, "Tolvane.app/l", "/etc"}}},
        {"climbing link", {inside, {ArchiveEntrySpec::symlink, "Tolvane.app/l", "../../x"}}},
        {"through a link",
         {inside,
          {ArchiveEntrySpec::symlink, "Tolvane.app/l", "."},
          {ArchiveEntrySpec::file, "Tolvane.app/l/x", "x"}}},
        // Each link stays inside on its own; followed as the file system follows them, b leads
        // to the folder that holds the bundle.
        {"chain of links",
         {inside,
          {ArchiveEntrySpec::symlink, "Tolvane.app/a", ".."},
          {ArchiveEntrySpec::symlink, "Tolvane.app/b", "a/../.."}}},
        {"chain whose first link comes later",
         {inside,
          {ArchiveEntrySpec::symlink, "Tolvane.app/b", "x/y/../../.."},
          {ArchiveEntrySpec::symlink, "Tolvane.app/x", "z"},
          {ArchiveEntrySpec::symlink, "Tolvane.app/z", "."}}},
        {"link to the bundle's parent",
         {inside, {ArchiveEntrySpec::symlink, "Tolvane.app/a", ".."}}},
        {"link into another top folder",
         {inside, {ArchiveEntrySpec::symlink, "Tolvane.app/a", "../Other.app"}}},
        {"loop",
         {inside,
          {ArchiveEntrySpec::symlink, "Tolvane.app/a", "b"},
          {ArchiveEntrySpec::symlink, "Tolvane.app/b", "a"}}},
        {"hard link", {inside, {ArchiveEntrySpec::hardlink, "Tolvane.app/h", "/etc/passwd"}}},
        {"fifo", {inside, {ArchiveEntrySpec::fifo, "Tolvane.app/p", ""}}},
    };
    for (const auto& c : cases) {
        // A value here is the refusal. check needs only the archive bytes, so it can give its
        // verdict without a destination, and unpack must agree with it.
        EXPECT_TRUE(ArchiveUnpacker::check(makeTarGz(c.entries))) << c.name;
        EXPECT_TRUE(ArchiveUnpacker::unpack(makeTarGz(c.entries), destination)) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(destination)) << c.name;
        // Both dot-dot names would land here: from the destination, ../evil.txt and
        // Tolvane.app/../../evil.txt each reach the home root.
        EXPECT_FALSE(std::filesystem::exists(home.root() / "evil.txt")) << c.name;
    }
    // Input that is no archive, or is empty, must be an error and not pass as an archive with no
    // entries.
    EXPECT_TRUE(ArchiveUnpacker::unpack("not an archive", destination));
    EXPECT_TRUE(ArchiveUnpacker::unpack("", destination));
}

TEST_F(ArchiveUnpackerTest, ChainsOfLinksThatStayInTheBundleAreUnpacked) {
    // Followed step by step, current leads to Tolvane.app/lib/bin/Tolvane, lib leads to
    // Resources/up, and up leads back to Tolvane.app, so the chain ends at bin/Tolvane. The links
    // are listed before those they pass through, and being unresolved at that moment must not
    // count against them.
    const std::string archive = makeTarGz({
        {ArchiveEntrySpec::file, "Tolvane.app/bin/Tolvane", "program", 0755},
        {ArchiveEntrySpec::symlink, "Tolvane.app/Resources/current", "../lib/bin/Tolvane"},
        {ArchiveEntrySpec::symlink, "Tolvane.app/lib", "Resources/up"},
        {ArchiveEntrySpec::symlink, "Tolvane.app/Resources/up", ".."},
        {ArchiveEntrySpec::symlink, "Tolvane.app/self", "."},
    });
    ASSERT_EQ(ArchiveUnpacker::unpack(archive, destination), std::nullopt);
    EXPECT_EQ(std::filesystem::canonical(destination / "Tolvane.app/Resources/current"),
              std::filesystem::canonical(destination / "Tolvane.app/bin/Tolvane"));
}

TEST_F(ArchiveUnpackerTest, StagingBesideTheBundleThenSwappingReplacesItWhole) {
    const auto bundle = test_support::makeInstalledBundle(home.root() / "prefix", "1.0.0");
    auto staged = BundleInstaller::stage(test_support::makeBundleArchive("1.1.0"), bundle);
    ASSERT_TRUE(std::holds_alternative<BundleInstaller::Staged>(staged));
    const auto& folder = std::get<BundleInstaller::Staged>(staged);
    // Sharing the parent folder keeps the staged copy on the bundle's file system, where a rename
    // can put it in place; a rename cannot cross file systems.
    EXPECT_EQ(folder.folder.parent_path(), bundle.parent_path());
    // Staging alone must not touch the installed version.
    EXPECT_EQ(test_support::snapshot(bundle)["Resources/version.txt"], "file:1.0.0");
    ASSERT_EQ(BundleInstaller::swapIn(folder, bundle), std::nullopt);
    EXPECT_EQ(test_support::snapshot(bundle)["Resources/version.txt"], "file:1.1.0");
    // Only the bundle is left in its folder: the staging folder and the old copy are gone.
    EXPECT_EQ(test_support::snapshot(bundle.parent_path()).count("Tolvane.app"), 1u);
    size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(bundle.parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(ArchiveUnpackerTest, AnArchiveWithoutTheBundleFolderIsRefusedAndLeavesNothing) {
    const auto bundle = test_support::makeInstalledBundle(home.root() / "prefix", "1.0.0");
    // The snapshot covers the whole prefix, so a staging folder left behind by the failed stage
    // would show up as a difference.
    const auto before = test_support::snapshot(home.root() / "prefix");
    auto staged =
        BundleInstaller::stage(makeTarGz({{ArchiveEntrySpec::file, "Other.app/x", "x"}}), bundle);
    EXPECT_TRUE(std::holds_alternative<std::string>(staged));
    EXPECT_EQ(test_support::snapshot(home.root() / "prefix"), before);
}

}  // namespace
}  // namespace tolvane
