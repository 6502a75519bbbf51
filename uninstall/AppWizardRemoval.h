#pragma once

#include <string>

// Deleting the AppWizard file from Developer Studio 5.0's template
// directory, found by the same rule that put it there.
struct AppWizardRemoval {
    enum class Result {
        NoDevStudio, // no Developer Studio key for this user: nothing to do
        NoLocation,  // the key has no readable "Install Dirs" value
        Deleted,
        Failed, // the file could not be deleted; the last error tells why
    };
    Result result = Result::NoDevStudio;
    std::string file; // with Deleted and Failed: the file's path
};

AppWizardRemoval DeleteAppWizardFile();

// Whether Developer Studio 5.0 is registered for this user.
bool HasDevStudio();
