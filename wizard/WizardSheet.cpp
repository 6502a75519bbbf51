/*
 * Defines the shared sheet pointer, null until set; pages test it first.
 */
#include "wizard/WizardSheet.h"

CPropertySheet* g_pWizardSheet = nullptr;
