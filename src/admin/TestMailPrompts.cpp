/*
 * Shows the two message boxes around a test mail: a format check with a yes/no question before
 * sending, and a report of the outcome afterwards.
 */
#include "admin/TestMailPrompts.h"

#include "mail/MailAddress.h"
#include "widgets/MessageDialogs.h"

bool ConfirmTestMailAddress(const QString& caption, const QString& address, QWidget* parent)
{
    // A malformed address ends here without asking, so the caller sends nothing.
    if (!IsMailAddress(address)) {
        ShowMessage(QStringLiteral("「") + caption +
                        QStringLiteral("」に入力されたメールアドレスの形式が正しくありません"),
                    parent);
        return false;
    }
    return AskYesNo(QStringLiteral("「") + address +
                        QStringLiteral("」にテストメールを送信してよろしいですか？"),
                    parent);
}

void ShowTestMailResult(bool sent, const QString& address, QWidget* parent)
{
    ShowMessage(sent ? QStringLiteral("「") + address + QStringLiteral("」にテストメールを送信しました")
                     : QStringLiteral("送信に失敗しました。設定に誤りがある可能性があります"),
                parent);
}
