/*
 * Installs the fixture's own dialog script as the SCRIPT resource DIALOGS before each test body.
 */
#include "tests/support/DialogScriptTest.h"

#include "platform/formats/Resources.h"

#include <cstdint>
#include <vector>

void DialogScriptTest::SetUp() {
    platform::OverrideResource("SCRIPT", "DIALOGS",
                               std::vector<std::uint8_t>(m_script.begin(), m_script.end()));
}
