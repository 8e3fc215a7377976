#pragma once

#include "records/Enums.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class TFormConfig;
class TImageButton;

// The administrator window's page of mail subject and body with the live preview.
class TTabSheetMailContent : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetMailContent(TFormConfig& owner, QWidget* parent = nullptr);

    // Fills the page and its preview from the settings.
    void LoadMailContent();
    // Attaches (true) or detaches (false) the change handlers of the subject and the body.
    void SetMailContentEvents(bool Enable);
    // Stores subject and body into the settings, then fills the page again.
    void MailContentUpdateEvent();
    // Both templates with their keywords replaced for a sample user.
    void ShowMailPreview();
    void ImgBtnInitDefaultMailContentClick();
    // Puts the keyword of the clicked button (by its Tag) at the caret of the focused template.
    void ImgBtnInsertReplaceStrClick();
    void InsertReplaceStr(int tag);

    // The keyword a keyword button inserts, by its Tag; empty for an unknown Tag.
    static QString ReplaceStrOfTag(int tag);

    QLineEdit* EditMailSubject = nullptr;
    QPlainTextEdit* MemoMailContent = nullptr;
    QGroupBox* GBMailPreview = nullptr;
    QLineEdit* EditMailSubjectPreview = nullptr;
    QPlainTextEdit* MemoMailContentPreview = nullptr;
    TImageButton* ImgBtnInitDefaultMailContent = nullptr;
    QGroupBox* GBInsertReplaceStr = nullptr;
    TImageButton* ImgBtnInsertReplaceStrUserID = nullptr;
    TImageButton* ImgBtnInsertReplaceStrUserName = nullptr;
    TImageButton* ImgBtnInsertReplaceStrGroup = nullptr;
    TImageButton* ImgBtnInsertReplaceStrInOutStr = nullptr;
    TImageButton* ImgBtnInsertReplaceStrInOutDate = nullptr;
    TImageButton* ImgBtnInsertReplaceStrInOutWeek = nullptr;
    TImageButton* ImgBtnInsertReplaceStrInOutTime = nullptr;

private:
    // The body as the settings hold it: lines joined with CR LF.
    QString MemoText() const;
    bool RefuseUnstorableText();

    TFormConfig& FOwner;
    QList<QMetaObject::Connection> FEvents;
};
