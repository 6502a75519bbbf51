#pragma once

class QWidget;
class CDeleting;

// The Uninstall button's command: refuses without a recorded installation,
// asks for confirmation, runs the removal and reports its success. Its
// message boxes are owned by `owner`, the main window. It does not mark the
// main window busy.
void OnUninstallCommand(QWidget* owner);

// The same with the removal dialog given, so a caller can watch it.
void OnUninstallCommand(QWidget* owner, CDeleting& deleting);
