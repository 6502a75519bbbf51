/*
 * Gives assistive technology a tree for windows that draw their buttons as a picture: the frame at
 * the top, one child for each entry of its item list. Qt asks the installed factory for a frame's
 * interface, which makes the child interfaces on demand. Children hold only the frame and an
 * index, and read name, rectangle and focus from the frame at each call, so a replaced list shows
 * through at once. Presses go back to the frame through the event loop.
 */
#include "platform/ui/FrameAccessibility.h"

#include "platform/ui/FrameWnd.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <mutex>

namespace platform {

namespace {

// The mapped point is the client area's top left corner, inside the drawn frame. With it at (105,
// 105), an item from left 10 to right 30 starts at x = 115 and is 20 wide, its right edge
// excluded.
QRect ScreenRect(const CFrameWnd* frame, const win::RECT& rc) {
    const QPoint client =
        frame->mapToGlobal(QPoint(frame->FrameThickness(), frame->FrameThickness()));
    return QRect(client + QPoint(rc.left, rc.top), QSize(rc.right - rc.left, rc.bottom - rc.top));
}

// One item of a frame's picture, as assistive technology sees it: a push
// button with a name, a place on the screen and the action "Press".
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(CFrameWnd* frame, int index) : m_frame(frame), m_index(index) {}

    // An interface can outlive its entry: the QPointer turns null with the frame, and a shorter
    // list leaves high indexes without an item. After four items are replaced by two, index 3 is
    // invalid.
    bool isValid() const override {
        return m_frame && m_index < static_cast<int>(m_frame->AccessibleItems().size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_frame ? m_frame->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_frame ? QAccessible::queryAccessibleInterface(m_frame.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return QString::fromStdString(m_frame->AccessibleItems()[m_index].name);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? ScreenRect(m_frame, m_frame->AccessibleItems()[m_index].rect) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // Focus needs the window to hold the keyboard too; the hot-tracked flag below follows the
        // frame's current item even without it.
        s.focused = m_frame->hasFocus() && m_frame->AccessibleFocus() == m_index;
        s.hotTracked = m_frame->AccessibleFocus() == m_index;
        s.invisible = !m_frame->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the action part lies at its own address, which a
        // plain `this` as void* would miss.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList{"Return", "Space"} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (action != pressAction() || !isValid())
            return;
        // The command may run a modal loop: it runs once the caller is done.
        QPointer<CFrameWnd> frame = m_frame;
        // The lambda takes copies instead of `this`, as this interface may be gone when the timer
        // fires. PressAccessibleItem checks the index again, because the list may have changed
        // meanwhile.
        const int index = m_index;
        QTimer::singleShot(0, frame.data(), [frame, index] {
            if (frame)
                frame->PressAccessibleItem(index);
        });
    }

private:
    QPointer<CFrameWnd> m_frame;
    int m_index;
};

// The frame window: a window whose children are its items.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(CFrameWnd* frame)
        : QAccessibleWidget(frame, QAccessible::Window), m_frame(frame) {}
    ~FrameAccessible() override {
        // Registered interfaces belong to Qt's cache, so they are released by id, not with delete.
        for (QAccessible::Id id : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(m_frame->AccessibleItems().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Interfaces are made up to the index asked for, so position and item index agree: a first
        // child(2) makes 0, 1 and 2. They are kept when the list shrinks, and each index gives the
        // same pointer again, which indexOfChild compares.
        while (static_cast<int>(m_items.size()) <= index)
            m_items.push_back(QAccessible::registerAccessibleInterface(
                new ItemAccessible(m_frame, static_cast<int>(m_items.size()))));
        return QAccessible::accessibleInterface(m_items[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Where rectangles overlap, the lower index wins.
        for (int i = 0; i < childCount(); ++i)
            if (ScreenRect(m_frame, m_frame->AccessibleItems()[i].rect).contains(x, y))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return m_frame->hasFocus() ? child(m_frame->AccessibleFocus()) : nullptr;
    }

private:
    CFrameWnd* m_frame;
    mutable std::vector<QAccessible::Id> m_items;
};

std::function<void(QAccessibleInterface*)>& AnnouncementWatcher() {
    static std::function<void(QAccessibleInterface*)> watcher;
    return watcher;
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Frames are QWidgets without a meta-object of their own.
    auto* widget = qobject_cast<QWidget*>(object);
    if (auto* frame = dynamic_cast<CFrameWnd*>(widget))
        return new FrameAccessible(frame);
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void InstallFrameAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(Factory); });
}

void WatchAnnouncements(std::function<void(QAccessibleInterface* item)> watcher) {
    AnnouncementWatcher() = std::move(watcher);
}

void AnnounceItemsAdded(CFrameWnd* frame) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame);
    if (!window)
        return;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleEvent event(window->child(i), QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&event);
    }
}

void AnnounceFocusedItem(CFrameWnd* frame, int index) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame);
    // An index outside the list gives null here, and then neither the watcher nor Qt hears of it.
    QAccessibleInterface* item = window ? window->child(index) : nullptr;
    if (!item)
        return;
    if (AnnouncementWatcher())
        AnnouncementWatcher()(item);
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform
