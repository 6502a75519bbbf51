#pragma once

#include "platform/ui/CDialog.h"

class CPropertySheet;

// One page of a property sheet, made from a child-style template. The sheet
// creates the page's window the first time the page is shown (running
// OnInitDialog once) and keeps it until the sheet closes.
class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(int templateId) : CDialog(templateId) {}

    // The page becomes current: shows the members again (UpdateData(FALSE))
    // on every activation but the first; TRUE.
    virtual BOOL OnSetActive();
    // The page is being left by Next or Back: UpdateData(TRUE); FALSE keeps it.
    virtual BOOL OnKillActive();
    // Next and Back: 0 moves one page on or back, -1 stays.
    virtual LRESULT OnWizardNext() { return 0; }
    virtual LRESULT OnWizardBack() { return 0; }
    // Finish, asked of the current page only and without OnKillActive:
    // TRUE lets the wizard end with ID_WIZFINISH.
    virtual BOOL OnWizardFinish() { return TRUE; }
    // Cancel: TRUE lets the sheet close; nothing is saved.
    virtual BOOL OnQueryCancel() { return TRUE; }

    // A page does not end like a dialog: the sheet's buttons drive it.
    void OnOK() override {}
    void OnCancel() override {}

    CPropertySheet* GetSheet() const { return m_pSheet; }

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bFirstSetActive = true;
};
