#pragma once

#include "platform/base/WinTypes.h"

class QWidget;

// Tells the user that there is no installation to remove, right after the
// settings read that found none, with that read's result: "No installation
// detected!" when nothing is recorded, or, when the settings file itself
// cannot be read, that and where it is, since an installation may well be
// recorded there.
void ShowNoInstallation(QWidget* owner, DWORD readResult);
