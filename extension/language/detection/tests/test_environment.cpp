// Every test of this binary runs with HOME and the XDG folders in a temporary folder of its own,
// and without a model path from the caller's environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TemporaryHome : public ::testing::Environment {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/tolvane-detection-home-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root_ = made;
        setenv("HOME", root_.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path folder = root_ / name;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(name, folder.c_str(), 1);
        }
        unsetenv("TOLVANE_FASTTEXT_MODEL");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

  private:
    std::filesystem::path root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace
