#pragma once

// A fresh home for one test: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME
// and XDG_RUNTIME_DIR point into a new temporary folder while the object lives; the variables are
// restored and the folder removed when it goes. Header-only, for the tests of any folder:
//
//     tolvane::test_support::TemporaryHome home;   // e.g. a fixture member
//     home.root(), home.dataHome(), ...
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::test_support {

class TemporaryHome {
  public:
    TemporaryHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tolvane-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        set("HOME", root_ / "home");
        set("XDG_DATA_HOME", root_ / "data");
        set("XDG_CONFIG_HOME", root_ / "config");
        set("XDG_CACHE_HOME", root_ / "cache");
        set("XDG_STATE_HOME", root_ / "state");
        set("XDG_RUNTIME_DIR", root_ / "run");
    }

    ~TemporaryHome() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path dataHome() const { return root_ / "data"; }
    std::filesystem::path configHome() const { return root_ / "config"; }
    std::filesystem::path cacheHome() const { return root_ / "cache"; }
    std::filesystem::path stateHome() const { return root_ / "state"; }
    std::filesystem::path runtimeDir() const { return root_ / "run"; }

    // Sets (or, with no value, unsets) another variable for the object's lifetime.
    void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
        save(name);
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    void save(const std::string& name) {
        for (const auto& entry : saved_) {
            if (entry.first == name) return;
        }
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    void set(const std::string& name, const std::filesystem::path& folder) {
        mkdir(folder.c_str(), 0700);
        setEnvironment(name, folder.string());
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tolvane::test_support
