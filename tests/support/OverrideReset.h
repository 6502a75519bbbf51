#pragma once

#include <gtest/gtest.h>

// The platform lets a test change a few settings for the whole process: the
// program's own file name, a drive's free space or time precision, unnamed
// files, the worker threads, resources, failing timers, a palette display,
// the announcement watcher and the desktop's opener. These put each back as
// the program starts; ResetEveryOverride only links where windows do.
void ResetFileOverrides();
void ResetEveryOverride();

// After each test, once its fixture is gone, puts every override back with
// `reset`: a test that forgets one cannot leak it into the next.
class OverrideReset : public ::testing::EmptyTestEventListener {
public:
    explicit OverrideReset(void (*reset)()) : m_reset(reset) {}
    void OnTestEnd(const ::testing::TestInfo&) override { m_reset(); }

private:
    void (*m_reset)();
};
