#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A fixture whose dialogs come from the test's own script: the script stands
// in for the program's during each test; the test harness takes it away
// again when the test ends, as it does every override.
class DialogScriptTest : public ::testing::Test {
protected:
    explicit DialogScriptTest(std::string_view script) : m_script(script) {}
    void SetUp() override;

private:
    std::string m_script;
};
