#include "platform/ui/DialogControls.h"

#include "platform/formats/Resources.h"
#include "platform/ui/PathEllipsisLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <map>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kIdProperty = "velmora_ctrl_id";
constexpr const char* kClassProperty = "velmora_ctrl_class";

std::map<std::string, ControlFactory>& Factories() {
    static std::map<std::string, ControlFactory> factories;
    return factories;
}

int MulDiv(int a, int b, int c) {
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

QString FromNarrow(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A static text's '&' marks a mnemonic that moves the focus to the next
// control; Qt shows the mark only on a label that has a buddy.
void SetBuddies(QWidget* parent) {
    QLabel* pending = nullptr;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (pending && w->focusPolicy() != Qt::NoFocus) {
            pending->setBuddy(w);
            pending = nullptr;
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains('&'))
            pending = label;
    }
}

// A static text names the control that follows it in the template, as the
// system tells assistive technology: a list, tree or edit without a name of
// its own takes the text as its name, and a figure that follows a caption
// ("Space Required :") is labelled by it. Buttons and group boxes carry
// their own names.
void NameByLabels(QWidget* parent) {
    QLabel* label = nullptr;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        auto* next = qobject_cast<QLabel*>(w);
        if (label && next) {
            if (label->text().trimmed().endsWith(':') && !label->buddy())
                label->setBuddy(next);
        } else if (label && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w) &&
                   w->focusPolicy() != Qt::NoFocus) {
            if (!label->buddy())
                label->setBuddy(w);
            if (w->accessibleName().isEmpty())
                w->setAccessibleName(QString(label->text()).remove('&'));
        }
        label = next;
    }
}

QWidget* MakeBuiltIn(QWidget* parent, const ControlTemplate& t, std::string& className) {
    const QString text = FromNarrow(t.text);
    if (t.kind == "LTEXT" || t.kind == "RTEXT" || t.kind == "CTEXT") {
        className = "Static";
        if (t.HasStyle("SS_PATHELLIPSIS")) {
            // A path on one line, shortened in its middle when it does not fit.
            auto* path = new PathEllipsisLabel(text, parent);
            path->setTextFormat(Qt::PlainText);
            path->setAlignment((t.kind == "RTEXT" ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            return path;
        }
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        // Windows wraps left-aligned and centred statics at word breaks; a
        // right-aligned one stays on its line.
        const Qt::Alignment h = t.kind == "LTEXT"   ? Qt::AlignLeft
                                : t.kind == "RTEXT" ? Qt::AlignRight
                                                    : Qt::AlignHCenter;
        label->setAlignment(h | Qt::AlignTop);
        label->setWordWrap(t.kind != "RTEXT");
        return label;
    }
    if (t.kind == "EDITTEXT") {
        className = "Edit";
        auto* edit = new QLineEdit(text, parent);
        edit->setFrame(t.HasStyle("WS_BORDER"));
        return edit;
    }
    if (t.kind == "PUSHBUTTON" || t.kind == "DEFPUSHBUTTON") {
        className = "Button";
        auto* button = new QPushButton(text, parent);
        button->setDefault(t.kind == "DEFPUSHBUTTON");
        button->setAutoDefault(true);
        return button;
    }
    if (t.kind == "AUTOCHECKBOX" || t.kind == "CHECKBOX") {
        className = "Button";
        return new QCheckBox(text, parent);
    }
    if (t.kind == "GROUPBOX") {
        className = "Button";
        auto* box = new QGroupBox(text, parent);
        // A group box only frames its neighbours: it takes no clicks and sits
        // below them, as on Windows.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    if (t.kind == "CONTROL" && t.className == "Static") {
        className = "Static";
        // A picture names its bitmap resource in its text; one whose bitmap
        // the resources lack stays an empty frame.
        auto* frame = new QLabel(parent);
        if (t.HasStyle("SS_SUNKEN"))
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (t.HasStyle("SS_BITMAP"))
            if (auto bytes = FindResource("BITMAP", ResourceName(t.text))) {
                QImage picture;
                if (picture.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "BMP"))
                    frame->setPixmap(QPixmap::fromImage(picture));
            }
        return frame;
    }
    return nullptr;
}

} // namespace

void UseClassicLook() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (QStyle* style = QStyleFactory::create("Windows")) {
                QApplication::setStyle(style);
                QApplication::setPalette(style->standardPalette());
            }
            // Message boxes and other stock windows speak in the dialog font too.
            QApplication::setFont(DialogMetrics::FontFor("MS Sans Serif", 8));
        }
    });
}

QFont DialogMetrics::FontFor(std::string_view fontName, int pointSize) {
    QFont font(FromNarrow(fontName));
    // Point sizes are taken at 96 dots per inch whatever the screen says, so
    // a dialog has the same pixel size everywhere (8 points are 11 pixels).
    int pixels = MulDiv(pointSize, 96, 72);
    if (fontName == "MS Sans Serif") {
        // The stand-in face runs wider than the old bitmap face: one pixel
        // smaller, the templates' texts fit the boxes they were drawn for.
        font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
        pixels = MulDiv(pointSize, 96 * 15, 72 * 16);
    }
    font.setPixelSize(std::max(1, pixels));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

DialogMetrics::DialogMetrics(std::string_view fontName, int pointSize)
    : m_font(FontFor(fontName, pointSize)) {}

void DialogMetrics::Measure() const {
    if (m_measured)
        return;
    m_measured = true;
    const QFontMetrics fm(m_font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = fm.horizontalAdvance(alphabet);
    m_baseX = std::max(1, (width / 26 + 1) / 2);
    m_baseY = std::max(1, fm.height());
}

int DialogMetrics::BaseX() const {
    Measure();
    return m_baseX;
}
int DialogMetrics::BaseY() const {
    Measure();
    return m_baseY;
}

int DialogMetrics::ToPixelsX(int dluX) const {
    return MulDiv(dluX, BaseX(), 4);
}
int DialogMetrics::ToPixelsY(int dluY) const {
    return MulDiv(dluY, BaseY(), 8);
}

QRect DialogMetrics::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

void RegisterControlClass(const std::string& className, ControlFactory factory) {
    Factories()[className] = std::move(factory);
}

namespace {

// A control's template rectangle, in dialog units, while it waits for its
// place in pixels.
constexpr const char* kUnplacedProperty = "velmora_ctrl_unplaced";

void Place(QWidget* w, const QRect& units, const DialogMetrics& metrics) {
    w->setGeometry(metrics.ToPixels(units.x(), units.y(), units.width(), units.height()));
    // A bitmap picture takes the size of its bitmap, whatever the template
    // says, as on Windows.
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull())
        w->resize(label->sizeHint());
}

QWidget* MakeControl(QWidget* parent, const ControlTemplate& t, const DialogMetrics& metrics,
                     bool place) {
    std::string className = t.className;
    QWidget* w = nullptr;
    if (t.kind == "CONTROL") {
        auto it = Factories().find(t.className);
        if (it != Factories().end() && it->second)
            w = it->second(parent, t);
    }
    if (!w)
        w = MakeBuiltIn(parent, t, className);
    if (!w) {
        // A class nobody registered: a plain window that holds its place.
        w = new QWidget(parent);
    } else if (w->parentWidget() != parent) {
        w->setParent(parent);
    }
    w->setProperty(kClassProperty, QString::fromStdString(className));
    SetControlId(w, t.id);
    w->setFont(metrics.Font());
    if (place)
        Place(w, QRect(t.x, t.y, t.cx, t.cy), metrics);
    else {
        w->setProperty(kUnplacedProperty, QRect(t.x, t.y, t.cx, t.cy));
        // A size of its own for now, or showing it would measure its text.
        w->setGeometry(0, 0, 0, 0);
    }
    if (!t.HasStyle("WS_TABSTOP") && w->focusPolicy() != Qt::NoFocus &&
        !qobject_cast<QLineEdit*>(w))
        w->setFocusPolicy(Qt::ClickFocus);
    w->setEnabled(!t.HasStyle("WS_DISABLED"));
    w->setVisible(!t.HasStyle("NOT WS_VISIBLE"));
    if (qobject_cast<QGroupBox*>(w))
        w->lower();
    return w;
}

} // namespace

void CreateControls(QWidget* parent, const DialogTemplate& t, const DialogMetrics& metrics,
                    bool place) {
    QWidget* previous = nullptr;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = MakeControl(parent, c, metrics, place);
        if (previous && w->focusPolicy() & Qt::TabFocus)
            QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() & Qt::TabFocus)
            previous = w;
    }
    SetBuddies(parent);
    NameByLabels(parent);
}

void PlaceControls(QWidget* parent, const DialogMetrics& metrics) {
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant units = w->property(kUnplacedProperty);
        if (!units.isValid())
            continue;
        w->setProperty(kUnplacedProperty, QVariant());
        // A size or a place the control was given meanwhile stays, as it
        // would have had the control been placed first: an animation
        // takes the size of its clip when it is opened.
        const QRect given = w->geometry();
        Place(w, units.toRect(), metrics);
        if (given.size() != QSize(0, 0))
            w->resize(given.size());
        if (given.topLeft() != QPoint(0, 0))
            w->move(given.topLeft());
    }
}

int ControlId(const QWidget* control) {
    if (!control)
        return -1;
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.toInt() : -1;
}

void SetControlId(QWidget* control, int id) {
    control->setProperty(kIdProperty, id);
}

std::string ControlClass(const QWidget* control) {
    return control ? control->property(kClassProperty).toString().toStdString() : std::string();
}

QWidget* FindControl(const QWidget* window, int id) {
    if (!window || id == -1)
        return nullptr;
    // A wizard holds every page it has shown, each with its own controls of
    // the same IDs: the page on show comes first.
    auto onShownPage = [window](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (p->isHidden())
                return false;
        return true;
    };
    QWidget* hiddenMatch = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (ControlId(w) != id)
            continue;
        if (onShownPage(w))
            return w;
        if (!hiddenMatch)
            hiddenMatch = w;
    }
    return hiddenMatch;
}

std::string GetControlText(const QWidget* control) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(control))
        text = label->text();
    else if (auto* edit = qobject_cast<const QLineEdit*>(control))
        text = edit->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(control))
        text = box->title();
    else if (control)
        text = control->windowTitle();
    return text.toStdString();
}

void SetControlText(QWidget* control, std::string_view text) {
    const QString s = FromNarrow(text);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(s);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(s);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(s);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(s);
    else if (control)
        control->setWindowTitle(s);
}

} // namespace platform
