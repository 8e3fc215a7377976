#pragma once

#include <QString>

class QWidget;

// The boxes around a test mail, shared by the mail server page and the user dialog so that both
// speak to the administrator alike.

// False, after saying so, when address is not a mail address (caption names its field); otherwise
// asks whether to send to address and returns the answer.
bool ConfirmTestMailAddress(const QString& caption, const QString& address, QWidget* parent);
// Tells whether the test mail to address went out.
void ShowTestMailResult(bool sent, const QString& address, QWidget* parent);
