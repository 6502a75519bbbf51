#pragma once

// The hourglass: BeginWaitCursor shows it over the whole application until
// the matching EndWaitCursor. Calls nest.
void BeginWaitCursor();
void EndWaitCursor();

// Shows the hourglass for as long as it lives, on every path out of a scope.
class CWaitCursor {
public:
    CWaitCursor() { BeginWaitCursor(); }
    ~CWaitCursor() { EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
