#pragma once

// The foundation's tests use the shared helper; this fixture gives every test a fresh home.
#include <gtest/gtest.h>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane {

class TemporaryHomeTest : public ::testing::Test {
  protected:
    test_support::TemporaryHome home;
};

}  // namespace tolvane
