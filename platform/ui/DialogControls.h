#pragma once

#include "platform/formats/DialogTemplate.h"

#include <QFont>
#include <QRect>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

// How dialogs are made from their templates: the dialog font, dialog units,
// the control windows and their IDs. CDialog and CPropertyPage use this; a
// product never needs it, tests sometimes do.
namespace platform {

// The look of the era: Qt's "Windows" style, its palette and the dialog
// font for the whole application, with "MS Sans Serif" mapped to a font of
// the same build (Liberation Sans). Runs once; every dialog calls it before
// it is shown, and a program may call it at start.
void UseClassicLook();

// The dialog font of a template and the dialog base units measured from it:
// a horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
// The font is measured when a size is first asked for, not when the metrics
// are made: measuring loads the font database, which a window that draws no
// text, or a dialog before its OnInitDialog, should not wait for.
class DialogMetrics {
public:
    DialogMetrics(std::string_view fontName, int pointSize);
    explicit DialogMetrics(const DialogTemplate& t) : DialogMetrics(t.fontName, t.pointSize) {}
    // The font alone, unmeasured.
    static QFont FontFor(std::string_view fontName, int pointSize);

    const QFont& Font() const { return m_font; }
    int BaseX() const;
    int BaseY() const;
    int ToPixelsX(int dluX) const;
    int ToPixelsY(int dluY) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    void Measure() const;

    QFont m_font;
    mutable bool m_measured = false;
    mutable int m_baseX = 6;
    mutable int m_baseY = 13;
};

// The common controls (the progress bar, the animation, the tree view) are
// made by a factory registered under the class name of the template
// ("msctls_progress32", "SysAnimate32", "SysTreeView32"): each control class
// registers its own, so this builder knows none of them. The factory gets
// the parent and the control's template and returns the widget; the layer
// then places it, gives it its ID and applies WS_DISABLED / NOT WS_VISIBLE.
// A class without a factory (one whose control class the program does not
// link) gets a plain placeholder QWidget. Registering again replaces the
// factory.
using ControlFactory = std::function<QWidget*(QWidget* parent, const ControlTemplate& t)>;
void RegisterControlClass(const std::string& className, ControlFactory factory);

// Makes every control of a template, in template order (which is the tab
// order). Unless `place`, the controls keep their template rectangles until
// PlaceControls gives them their places in pixels.
void CreateControls(QWidget* parent, const DialogTemplate& t, const DialogMetrics& metrics,
                    bool place = true);
// Places every control of `parent` that CreateControls left unplaced.
void PlaceControls(QWidget* parent, const DialogMetrics& metrics);

// The ID of a control window (-1 for IDC_STATIC or a widget without one).
int ControlId(const QWidget* control);
void SetControlId(QWidget* control, int id);
// The window class name of a control ("Button", "Edit", "Static", "SysTreeView32", ...).
std::string ControlClass(const QWidget* control);
// The descendant of `window` with this ID, or null; one on the page a
// wizard shows comes before one on a page it hides.
QWidget* FindControl(const QWidget* window, int id);

// The text of a static, edit, button or group box, and setting it. The
// program's narrow strings travel as UTF-8.
std::string GetControlText(const QWidget* control);
void SetControlText(QWidget* control, std::string_view text);

} // namespace platform
