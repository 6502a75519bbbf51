#pragma once

#include "engine/AppWizardLocation.h"

// The installation of the AppWizard file for Developer Studio 5.0.

// Copies the CD's Awx\DDrawAppWiz.awx over the target, leaving it with the
// archive attribute alone. Silent without Developer Studio; a failed copy
// shows the system's text.
void InstallAppWizard();
