/*
 * Runs the installer against a fake PackageKit and compares the recorded bus calls in order. An
 * install takes two transactions: the first resolves package names to full ids, the second
 * installs those ids. The first callback tells whether the install got under way and the optional
 * second one tells how it ended. Tests that start several fakes in turn must unregister each
 * before the next.
 */
#include "platform/packages/packagekit_installer.h"

#include <gtest/gtest.h>

#include "bus_fixture.h"
#include "fake_packagekit.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace {

using test_support::FakePackageKit;
using Code = LanguagePackError::Code;

class PackageKitInstallerTest : public test_support::PrivateBusTest {
  protected:
    // Installs `packages` and waits for the answer.
    std::optional<LanguagePackError> install(const std::vector<std::string>& packages) {
        // The installer and the captured locals live on this stack frame, so the wait for the
        // answer has to happen before the function returns.
        PackageKitInstaller installer(TranslationService::shared(), *client);
        bool answered = false;
        std::optional<LanguagePackError> result;
        installer.install(
            packages,
            [&](std::optional<LanguagePackError> error) {
                EXPECT_FALSE(answered) << "answered twice";
                answered = true;
                result = std::move(error);
            },
            nullptr);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // An empty result means success only if this check passed.
        EXPECT_TRUE(waitFor([&] { return answered; }));
        return result;
    }
};

// 65544 is 8 + 65536, one bit for each of the two filters.
const QString resolveCall = QStringLiteral("Resolve 65544 apertium-eng-spa");  // ~installed, newest
const QString installCall = QStringLiteral("InstallPackages 2 apertium-eng-spa;0.8.2-1;all;debian");

TEST_F(PackageKitInstallerTest, ResolvesThenInstallsTheTablesPackage) {
    struct Case {
        FakePackageKit::Install install;
        std::optional<Code> expected;
    };
    const std::vector<Case> cases = {
        {FakePackageKit::Install::authorized, std::nullopt},
        {FakePackageKit::Install::finishesAtOnce, std::nullopt},
        {FakePackageKit::Install::refused, Code::refused},
        {FakePackageKit::Install::callFails, Code::failed},
    };
    for (const auto& c : cases) {
        // A new fake for each case, so its recorded calls start empty and the full sequence can be
        // compared.
        FakePackageKit fake(*service);
        fake.install = c.install;
        ASSERT_TRUE(fake.start());
        auto error = install({"apertium-eng-spa"});
        EXPECT_EQ(error ? std::optional(error->code) : std::nullopt, c.expected)
            << int(c.install) << (error ? error->message : "");
        // The sequence is the same for all outcomes, since refusal and failure arise only at the
        // last call. The interactive hint has to come before the install on its transaction, as it
        // allows the service to ask the user for authorization.
        EXPECT_EQ(fake.calls, (QStringList{"CreateTransaction", resolveCall, "CreateTransaction",
                                           "SetHints interactive=true", installCall}));
        // Frees the bus name and the object path on the shared connection, so that the fake of the
        // next case can register them.
        service->unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        service->unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"),
                                  QDBusConnection::UnregisterTree);
    }
}

TEST_F(PackageKitInstallerTest, PackageUnknownToTheServiceIsUnavailable) {
    FakePackageKit fake(*service);
    // This name begins with the wanted one, so a prefix match would accept it. Only an exact name
    // counts, and without one no second transaction is opened.
    fake.available = {QStringLiteral("apertium-eng-spa-extra;1;all;debian")};  // a near name
    ASSERT_TRUE(fake.start());
    auto error = install({"apertium-eng-spa"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, Code::unavailable);
    EXPECT_EQ(fake.calls, (QStringList{"CreateTransaction", resolveCall}));
}

TEST_F(PackageKitInstallerTest, NamesOutsideTheTableAreNeverSent) {
    FakePackageKit fake(*service);
    ASSERT_TRUE(fake.start());
    // An empty list is an error too, not an install with nothing to do.
    const std::vector<std::vector<std::string>> lists = {
        {"bash"}, {"apertium-eng-spa;rm"},     {""}, {"apertium"},
        {},       {"apertium-eng-spa", "bash"}};  // one bad name spoils the whole list
    for (const auto& list : lists) {
        auto error = install(list);
        ASSERT_TRUE(error) << list.size();
        EXPECT_EQ(error->code, Code::unavailable);
    }
    // Not even CreateTransaction was called: the names are checked before the bus is used.
    EXPECT_TRUE(fake.calls.isEmpty());
}

// Two packages resolve and install together, behind one authorization; when one of them cannot
// be had, neither is installed.
TEST_F(PackageKitInstallerTest, SeveralPackagesAreOneInstallOrNone) {
    {
        FakePackageKit fake(*service);
        ASSERT_TRUE(fake.start());
        // The repeated name is dropped and the order of first appearance kept: three names go in,
        // two are resolved and two ids installed.
        EXPECT_EQ(install({"apertium-fr-es", "apertium-eng-spa", "apertium-fr-es"}), std::nullopt);
        EXPECT_EQ(fake.calls,
                  (QStringList{"CreateTransaction", "Resolve 65544 apertium-fr-es,apertium-eng-spa",
                               "CreateTransaction", "SetHints interactive=true",
                               "InstallPackages 2 apertium-fr-es;0.9.2-1;all;debian,"
                               "apertium-eng-spa;0.8.2-1;all;debian"}));
        service->unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        service->unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"),
                                  QDBusConnection::UnregisterTree);
    }
    FakePackageKit fake(*service);
    fake.available = {QStringLiteral("apertium-eng-spa;0.8.2-1;all;debian")};
    ASSERT_TRUE(fake.start());
    auto error = install({"apertium-fr-es", "apertium-eng-spa"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, Code::unavailable);
    // The message has to name the package that could not be found, not just report that the list
    // failed.
    EXPECT_NE(error->message.find("apertium-fr-es"), std::string::npos) << error->message;
    EXPECT_TRUE(fake.calls.filter(QStringLiteral("InstallPackages")).isEmpty());
}

// Once under way, the install's end is told once more: installed, or the daemon's own reason.
TEST_F(PackageKitInstallerTest, TheEndOfAnInstallUnderWayIsTold) {
    struct Case {
        FakePackageKit::Install install;
        // Empty when the install ends well; otherwise the code that the second callback must
        // carry.
        std::optional<Code> end;
        std::string message;
    };
    const std::vector<Case> cases = {
        {FakePackageKit::Install::installs, std::nullopt, ""},
        {FakePackageKit::Install::failsLater, Code::failed, "No space left on device"},
    };
    for (const auto& c : cases) {
        FakePackageKit fake(*service);
        fake.install = c.install;
        ASSERT_TRUE(fake.start());
        PackageKitInstaller installer(TranslationService::shared(), *client);
        // Both callbacks write to one log, which shows their order as well as their number.
        std::vector<std::string> calls;
        std::optional<LanguagePackError> end;
        installer.install(
            {"apertium-eng-spa"},
            [&](std::optional<LanguagePackError> error) {
                calls.push_back(error ? "start failed" : "started");
            },
            [&](std::optional<LanguagePackError> error) {
                calls.push_back("ended");
                end = std::move(error);
            });
        EXPECT_TRUE(waitFor([&] { return calls.size() == 2; }));
        // The wait above stops at two entries, so this pause gives a surplus callback time to
        // appear before the log is compared.
        QTest::qWait(20);
        EXPECT_EQ(calls, (std::vector<std::string>{"started", "ended"})) << int(c.install);
        EXPECT_EQ(end ? std::optional(end->code) : std::nullopt, c.end);
        EXPECT_EQ(end ? end->message : "", c.message);
        service->unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        service->unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"),
                                  QDBusConnection::UnregisterTree);
    }
}

TEST_F(PackageKitInstallerTest, MissingServiceIsAnError) {
    // No fake is created in this test, so the service name has no owner on the bus.
    auto error = install({"apertium-eng-spa"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, Code::serviceMissing) << error->message;
}

}  // namespace
}  // namespace tolvane
