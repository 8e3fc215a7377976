#pragma once

#include "records/Enums.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TFormConfig;
class TImageButton;

// The administrator window's page of mail server settings. Every change of a control is
// stored into the settings at once and the page is filled again from them, so the settings
// alone decide what the page shows and which controls are enabled.
class TTabSheetMailConfig : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetMailConfig(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page from the settings.
    void LoadMailConfig();
    // Attaches (true) or detaches (false) the change handlers of every control.
    void SetMailConfigEvents(bool Enable);
    // Stores the whole page into the settings, then fills it again.
    void MailConfigUpdateEvent();
    void ChkBUseSmtpSslClick();
    void ChkBUsePop3SslClick();
    // Sends a test mail to the sender's own address with the stored settings.
    void ImgBtnSendTestMailClick();

    QGroupBox* GBSendMail = nullptr;
    QGroupBox* GBConfigSMTP = nullptr;
    QGroupBox* GBConfigSMTPAuth = nullptr;
    QGroupBox* GBConfigPopBeforeSMTP = nullptr;
    QGroupBox* GBSendRetryMail = nullptr;
    QCheckBox* ChkBSendMail = nullptr;
    QLineEdit* EditSmtpAddress = nullptr;
    QLineEdit* EditSMTPPort = nullptr;
    QCheckBox* ChkBUseSmtpSsl = nullptr;
    QLabel* lblFromAddress = nullptr;
    QLineEdit* EditFromAddress = nullptr;
    QLineEdit* EditSenderName = nullptr;
    QCheckBox* ChkBSmtpAuth = nullptr;
    QLineEdit* EditSmtpAccount = nullptr;
    QLineEdit* EditSmtpPassword = nullptr;
    QCheckBox* ChkBUsePop3 = nullptr;
    QLineEdit* EditPop3Address = nullptr;
    QLineEdit* EditPop3Port = nullptr;
    QCheckBox* ChkBUsePop3Ssl = nullptr;
    QLineEdit* EditPop3Account = nullptr;
    QLineEdit* EditPop3Password = nullptr;
    QCheckBox* ChkBSendRetryMail = nullptr;
    QComboBox* CBMailRetryCount = nullptr;
    TImageButton* ImgBtnSendTestMail = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QList<QLineEdit*> Edits() const;
    bool RefuseUnstorableText();
    // Sizes the labels and tick boxes to their texts in the font the page has now (the
    // window gives its pages their font after they were built).
    void FitTexts();

    TFormConfig& FOwner;
    QList<QMetaObject::Connection> FEvents;
};
