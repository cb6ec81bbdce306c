// The installed tree as a desktop meets it: `cmake --install` into a fresh prefix, then the desktop
// entries checked by the freedesktop validator and the icon they name found by a theme lookup.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QIcon>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/testing/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Runs a command given as an argument vector and returns its exit status.
int run(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        line += '\'';
        for (char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "' ";
    }
    const int status = std::system((line + ">/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "installed_tree_test";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

class InstalledTree : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new tolvane::test_support::TemporaryHome();
        installStatus_ =
            run({TOLVANE_CMAKE_COMMAND, "--install", std::getenv("TOLVANE_TEST_BINARY_DIR"),
                 "--prefix", (prefix_->root() / "prefix").string()});
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    static fs::path prefix() { return prefix_->root() / "prefix"; }

    static inline tolvane::test_support::TemporaryHome* prefix_ = nullptr;
    static inline int installStatus_ = -1;
};

TEST_F(InstalledTree, DesktopEntriesAreValid) {
    ASSERT_EQ(installStatus_, 0);
    for (const char* entry : {"tolvane.desktop", "app.tolvane.mail.desktop"}) {
        const fs::path path = prefix() / "share/applications" / entry;
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(run({"desktop-file-validate", path.string()}), 0) << path;
    }
}

TEST_F(InstalledTree, ThemeLookupFindsTheApplicationIcon) {
    ASSERT_EQ(installStatus_, 0);
    application();
    EXPECT_TRUE(fs::exists(prefix() / "share/icons/hicolor/scalable/apps/tolvane.svg"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const auto png = prefix() / "share/icons/hicolor" /
                         (std::to_string(size) + "x" + std::to_string(size)) / "apps/tolvane.png";
        EXPECT_TRUE(fs::exists(png)) << png;
    }

    // The system's hicolor folder brings the theme's index; the icon itself comes only from the
    // prefix, so without the prefix the lookup finds nothing.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    EXPECT_TRUE(QIcon::fromTheme(QStringLiteral("tolvane")).isNull());

    QIcon::setThemeSearchPaths({QString::fromStdString((prefix() / "share/icons").string()),
                                QStringLiteral("/usr/share/icons")});
    const QIcon icon = QIcon::fromTheme(QStringLiteral("tolvane"));
    ASSERT_FALSE(icon.isNull());
    const QPixmap pixmap = icon.pixmap(48, 48);
    ASSERT_FALSE(pixmap.isNull());
    // Drawn, not blank: the icon's blue square fills the middle.
    EXPECT_NE(pixmap.toImage().pixelColor(24, 24).alpha(), 0);
}

}  // namespace
