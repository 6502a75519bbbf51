#pragma once

#include "platform/formats/DialogTemplate.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/WinMessages.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QTimer;
class CDialog;

// What UpdateData hands to DoDataExchange: the dialog and the direction
// (TRUE: controls to members, FALSE: members to controls).
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Exchanges the text of a static, edit or button with a string member.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Exchanges a check box's state with an int used as BOOL (1 ticked, 0 not).
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Binds a control object to the control window with this ID, once per window.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

// A dialog made from a template of the resource script. Configure public
// members, call DoModal, read the members back afterwards: the window lives
// only while DoModal runs. Derived classes override the virtual handlers
// and register button and notification handlers (their message map) in
// their constructor with OnClicked and OnNotify. IDOK and IDCANCEL buttons
// call OnOK and OnCancel unless a handler is registered for them; the close
// box and Esc call OnCancel, except while a timer handler runs: a dialog
// that does its work in a timer ends itself.
//
// Long work inside a handler (a timer, typically) runs on the UI thread: it
// holds a platform::LongWork and calls platform::KeepResponsive() between
// steps, so the window repaints and animations move while clicks and keys
// wait.
class CDialog : public CWnd {
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Creates the window over the owner (the given parent, else the active
    // window), runs OnInitDialog and then the modal loop until EndDialog.
    // Returns the value given to EndDialog, or -1 when the template is missing.
    virtual int DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();     // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel(); // EndDialog(IDCANCEL), saving nothing

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // A window timer: OnTimer(id) every `elapseMs` milliseconds until
    // KillTimer. Setting an ID again restarts it. Returns 0 without a window.
    // There are no timer callbacks: the third argument, when given, is null.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, std::nullptr_t noCallback = nullptr);
    BOOL KillTimer(UINT_PTR id);

    int TemplateId() const { return m_templateId; }
    // The template the window was made from (null before the first window).
    const platform::DialogTemplate* Template() const { return m_template ? &*m_template : nullptr; }

    // Delivers a control's notification to the dialog whose window holds
    // the control (WM_NOTIFY). Returns the handler's result, 0 without one.
    static LRESULT SendNotify(QWidget* control, NMHDR& header);
    // The dialog object whose window (page or modal window) this is, or null.
    static CDialog* FromWindow(const QWidget* window);

    // The button with this ID was clicked (WM_COMMAND, BN_CLICKED).
    virtual void OnCommand(int id);

protected:
    virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
    virtual void OnTimer(UINT_PTR id) { (void)id; }

    // The message map: handlers for button clicks and control notifications.
    void OnClicked(int id, std::function<void()> handler);
    void OnNotify(int id, UINT code, std::function<void(NMHDR*, LRESULT*)> handler);

    // Builds the controls of the template on `window` and binds the window
    // to this object. Used by DoModal and by the property sheet for pages.
    // Unless `place`, the controls wait for PlaceControls for their places.
    bool CreateOn(QWidget* window, bool place = true);
    // Unbinds and deletes the window, stopping its timers.
    void DestroyWindow();
    QWidget* Parent() const { return m_pParent; }
    // Gives the focus to the first enabled, visible tab stop of the window;
    // an edit given the focus so has its text selected.
    void FocusFirstTabStop();

public:
    // Selects the whole text of `control` when it is an edit (the wizard's
    // pages use it too).
    static void SelectEditText(QWidget* control);

private:
    friend class ModalDialogWindow;

    int m_templateId;
    QPointer<QWidget> m_pParent;
    std::optional<platform::DialogTemplate> m_template;
    std::map<int, std::function<void()>> m_clickHandlers;
    std::map<std::pair<int, UINT>, std::function<void(NMHDR*, LRESULT*)>> m_notifyHandlers;
    std::map<UINT_PTR, QTimer*> m_timers;
    bool m_inModalLoop = false;
    bool m_ended = false;
    int m_nModalResult = -1;
};
