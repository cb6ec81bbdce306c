/*
 * Builds small trees of application bundles in a temporary home and checks how extensions are
 * found, how their ticks are stored and how the mail program is located. The fixture supplies the
 * home and its root path, and touch() fills it with empty files, which is enough because finding
 * goes by path and, for the mail program, by permissions. The settings tests write to
 * MailClientPaths::settingsFile(), which one of them checks to lie under that home. The last test
 * follows one extension from being found, through a failed load, to staying unticked.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "mail_client/extension_catalogue.h"
#include "mail_client/extension_controller.h"
#include "mail_client/extension_settings.h"
#include "mail_client/mail_client_paths.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/mailclient/mail_client_connection.h"

namespace tolvane {
namespace {

using namespace mail_client;

// Creates an empty file with its missing parent folders, and empties one that is already there.
// The helper returns void because ASSERT_TRUE needs that; a failed open is recorded, but it leaves
// the helper alone and the calling test goes on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class ExtensionCatalogueTest : public ::testing::Test {
  protected:
    test_support::TemporaryHome home;
    // Initialised from home, so it must stay declared after it.
    QString root = QString::fromStdString(home.root().string());
};

TEST_F(ExtensionCatalogueTest, FindsModulesInTheBundleLayoutOnly) {
    touch(root + "/a/Tolvane.app/PlugIns/TolvaneExtension.appex/TolvaneExtension.so");
    touch(root + "/a/Other.app/PlugIns/Wrong.appex/Different.so");  // name does not match
    touch(root + "/a/NotABundle/PlugIns/X.appex/X.so");             // folder is not a .app
    touch(root + "/a/Mail.app/tolvane-mail");                       // no plug-ins at all
    touch(root + "/b/Tolvane.app/PlugIns/TolvaneExtension.appex/TolvaneExtension.so");  // repeat
    touch(root + "/b/Extra.app/PlugIns/Helper.appex/Helper.so");
    // The order of the folders matters: the bundle repeated under /b is dropped in favour of the
    // one under /a, which the module path below confirms. The missing /none adds nothing and is no
    // error.
    const auto found = ExtensionCatalogue::discover({root + "/a", root + "/b", root + "/none"});
    ASSERT_EQ(found.size(), 2u);
    // The identifier joins the bundle and plug-in folder names and leaves out PlugIns and the
    // search folder, so the copies under /a and /b share one identifier.
    EXPECT_EQ(found[0].identifier, "Tolvane.app/TolvaneExtension.appex");
    EXPECT_EQ(found[0].displayName, "TolvaneExtension (Tolvane)");
    EXPECT_EQ(found[0].modulePath,
              root + "/a/Tolvane.app/PlugIns/TolvaneExtension.appex/TolvaneExtension.so");
    EXPECT_EQ(found[1].identifier, "Extra.app/Helper.appex");
}

TEST_F(ExtensionCatalogueTest, SearchesBesideTheProgramsBundleUnlessOverridden) {
    home.setEnvironment("TOLVANE_MAIL_APPLICATIONS_DIR", std::nullopt);
    // An empty first argument means no override. A program folder ending in .app gives the folder
    // holding the bundle, while /opt/t/bin gives lib/tolvane next to bin.
    EXPECT_EQ(MailClientPaths::applicationsDirectories({}, "/opt/t/lib/tolvane/Mail.app"),
              QStringList{"/opt/t/lib/tolvane"});
    EXPECT_EQ(MailClientPaths::applicationsDirectories({}, "/opt/t/bin"),
              QStringList{"/opt/t/lib/tolvane"});
    EXPECT_EQ(MailClientPaths::applicationsDirectories("/x", "/opt/t/bin"), QStringList{"/x"});
    home.setEnvironment("TOLVANE_MAIL_APPLICATIONS_DIR", std::string("/from-env"));
    EXPECT_EQ(MailClientPaths::applicationsDirectories({}, "/opt/t/bin"), QStringList{"/from-env"});
}

TEST_F(ExtensionCatalogueTest, TheApplicationFindsTheMailProgramBesideItsOwnBundle) {
    const std::filesystem::path app = home.root() / "lib/tolvane/Tolvane.app";
    std::filesystem::create_directories(app);
    EXPECT_FALSE(MailClientConnection::programBesideApplication(app));
    touch(root + "/lib/tolvane/Mail.app/tolvane-mail");
    EXPECT_FALSE(MailClientConnection::programBesideApplication(app));  // not executable
    // This replaces the whole permission set, so the file ends up readable and executable by its
    // owner and no longer writable.
    QFile::setPermissions(root + "/lib/tolvane/Mail.app/tolvane-mail",
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(MailClientConnection::programBesideApplication(app),
              home.root() / "lib/tolvane/Mail.app/tolvane-mail");
}

TEST_F(ExtensionCatalogueTest, EveryExtensionIsOffUntilTickedAndTheTickIsRemembered) {
    const QString file = MailClientPaths::settingsFile();
    EXPECT_TRUE(file.startsWith(QString::fromStdString(home.configHome().string())));
    {
        // The inner scope ends this object before the file is read again, so the result below
        // comes from disk and not from memory. Unticking Helper takes it out of the list, which
        // leaves one identifier.
        ExtensionSettings settings(file);
        EXPECT_FALSE(settings.isEnabled("Tolvane.app/TolvaneExtension.appex"));
        EXPECT_TRUE(settings.setEnabled("Tolvane.app/TolvaneExtension.appex", true));
        EXPECT_TRUE(settings.setEnabled("Extra.app/Helper.appex", true));
        EXPECT_TRUE(settings.setEnabled("Extra.app/Helper.appex", false));
    }
    ExtensionSettings reread(file);
    EXPECT_EQ(reread.enabledIdentifiers(), QStringList{"Tolvane.app/TolvaneExtension.appex"});
}

TEST_F(ExtensionCatalogueTest, ASettingsFileThatIsNotJsonCountsAsNothingTickedAndIsKept) {
    const QString file = MailClientPaths::settingsFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"EnabledExtensions\": [\"Tolvane.app/Tolv");
    // Closing flushes the half-written JSON to disk before the settings read it.
    broken.close();
    ExtensionSettings settings(file);
    EXPECT_TRUE(settings.enabledIdentifiers().isEmpty());
    // A tick is not written over a file that may still hold the user's other settings.
    EXPECT_FALSE(settings.setEnabled("A.app/B.appex", true));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"EnabledExtensions\": [\"Tolvane.app/Tolv"));
}

TEST_F(ExtensionCatalogueTest, AModuleThatCannotBeLoadedStaysUnticked) {
    touch(root + "/apps/Broken.app/PlugIns/Broken.appex/Broken.so");  // empty file: not ELF
    ExtensionController controller({root + "/apps"}, MailClientPaths::settingsFile());
    // The empty module is still listed, since discovery goes by the layout; the load fails later,
    // when it is switched on.
    ASSERT_EQ(controller.installed().size(), 1u);
    QString error;
    EXPECT_FALSE(controller.setEnabled("Broken.app/Broken.appex", true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(controller.isEnabled("Broken.app/Broken.appex"));
    EXPECT_EQ(controller.activeHost(), nullptr);
}

}  // namespace
}  // namespace tolvane
