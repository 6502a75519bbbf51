#pragma once

class CPropertySheet;

// The running install wizard. The Install command sets it before it adds
// the pages; a page uses it while it is active to set the wizard's buttons.
extern CPropertySheet* g_pWizardSheet;
