#pragma once

#include <functional>

// Runs the event loop until `condition` holds; false if it never did. The
// limit is there for a hang, not for a slow or loaded machine: a test waits
// on what it means, however long that takes.
bool WaitUntil(const std::function<bool()>& condition, int hangMs = 120000);

// For a test that shows something does not happen: runs the event loop until
// a fresh timer of the shortest interval has fired a few times, so that
// every event that was posted and every timer that was due has run,
// however slowly the machine goes.
void LetDueEventsRun();
