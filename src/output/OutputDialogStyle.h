#pragma once

class QWidget;

// What the print dialog and the preview share with the other dialogs until a common helper
// exists: centring over the station window (found by its object name, since this layer lies
// below the station), the dialog font and the dialog background.
void CentreOverMainWindow(QWidget* form);
void ApplyOutputDialogStyle(QWidget* form, bool dialogBackground);
