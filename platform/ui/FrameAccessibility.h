#pragma once

#include "platform/ui/WindowTypes.h"

#include <functional>
#include <string>

class CFrameWnd;
class QAccessibleInterface;

namespace platform {

// A part of a frame window's picture that acts as a button: its name and
// its rectangle in client coordinates. A window that draws its buttons as a
// picture has no child windows for assistive technology to find, so it
// describes them with these (as a window of the era answered WM_GETOBJECT).
struct AccessibleItem {
    std::string name;
    win::RECT rect;
};

// Makes Qt's accessibility ask the frame windows for their items: each
// frame is a window whose children are its items, push buttons with their
// names that can be pressed. Runs once; every frame window calls it.
void InstallFrameAccessibility();

// Tells assistive technology that the item `index` of `frame` has the
// keyboard focus now, so a screen reader reads its name.
void AnnounceFocusedItem(CFrameWnd* frame, int index);

// Tells assistive technology that `frame` has (new) items, so a screen
// reader that read the window before finds them.
void AnnounceItemsAdded(CFrameWnd* frame);

// For tests: Qt passes announcements on only while a screen reader listens,
// which none does on the offscreen platform; the watcher sees each one.
void WatchAnnouncements(std::function<void(QAccessibleInterface* item)> watcher);

} // namespace platform
