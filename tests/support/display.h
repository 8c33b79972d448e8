// A reachable X display for graphics tests.
//
// When DISPLAY is set the tests use it. Otherwise the first caller starts a private Xvfb
// (`-displayfd`, so the server picks a free display number itself), points DISPLAY at it and
// stops it when the process exits. Test processes run in parallel under ctest, so every process
// gets its own server instead of sharing one through xvfb-run.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kx::testing {

// The display name in use (":N"), or an empty string when none could be had; then
// displayError() says why.
const std::string& ensureDisplay();
const std::string& displayError();

// Base for test suites that open windows: every test fails at once, with the reason, when there is
// no display.
class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(ensureDisplay().empty()) << displayError(); }
};

}  // namespace kx::testing
