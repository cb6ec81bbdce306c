#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane::testing_support {

// Points HOME and the XDG folders at a fresh temporary folder for one test, so the shared suite
// and container are the test's own.
class IsolatedHome : public ::testing::Test {
  protected:
    void SetUp() override { home_.emplace(); }
    void TearDown() override { home_.reset(); }
    const std::filesystem::path& root() const { return home_->root(); }

  private:
    std::optional<test_support::TemporaryHome> home_;
};

// Cross-process tests: the foundation's helper, under the names these tests use.
using test_support::childIndex;
using test_support::runChildProcess;
using test_support::runChildProcessesTogether;

}  // namespace tolvane::testing_support
