#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

// Every message box and file dialog of the program goes through this module. Tests install a
// handler that answers instead of the user (DialogGuard of tests/common/WidgetGuards.h), so no
// test ever waits on a modal window.

// The application title: the caption of every message box.
QString ApplicationTitle();
// The edition's version text that follows " ver." in the windows' captions.
QString ApplicationVersionText();

enum class TMessageKind
{
    Information, // plain box, OK button, no icon
    Question,    // Yes/No box, no icon
    Error,       // the program's error box for a failed action, OK button
};

struct TMessageRequest
{
    TMessageKind kind;
    QString caption;
    QString text;
};

// Answers a box in place of the user: the result is Yes (true) or No (false) for questions and
// is ignored for the other kinds. An empty handler restores the real boxes. Returns the handler
// that was installed before.
using TMessageHandler = std::function<bool(const TMessageRequest&)>;
TMessageHandler SetMessageBoxHandler(TMessageHandler handler);

// Plain box with an OK button, no icon, captioned with the application title.
void ShowMessage(const QString& text, QWidget* parent = nullptr);
// Yes/No question captioned with the application title; true for Yes.
bool AskYesNo(const QString& text, QWidget* parent = nullptr);
// The error box for an action that failed with an exception.
void ShowErrorMessage(const QString& text, QWidget* parent = nullptr);
// Runs a button's action; an exception it throws ends in the error box over parent instead of
// the event loop.
void RunShowingErrors(QWidget* parent, const std::function<void()>& action);

enum class TFileDialogKind
{
    Open,
    Save
};

struct TFileDialogRequest
{
    TFileDialogKind kind;
    QString caption;
    // Proposed file, or folder to start in. The dialog never starts in a folder that does not
    // exist: it proposes the same name in the documents folder then, else in the home folder.
    QString initialPath;
    QString filter;        // Qt form: "CSVファイル (*.csv)"
    QString defaultSuffix; // appended to a typed name without extension (save only)
};

// Answers a file dialog in place of the user: the chosen path, or empty for Cancel.
using TFileDialogHandler = std::function<QString(const TFileDialogRequest&)>;
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);

// The chosen existing file, or empty when cancelled.
QString GetOpenFileNameDialog(QWidget* parent, const QString& caption, const QString& initialPath,
                              const QString& filter);
// The chosen file to write (asking before overwriting an existing one), or empty when cancelled.
QString GetSaveFileNameDialog(QWidget* parent, const QString& caption, const QString& initialPath,
                              const QString& filter, const QString& defaultSuffix);

struct TColorDialogRequest
{
    QColor initial; // the colour the dialog opens with
};

// Answers a colour dialog in place of the user: the chosen colour, or an invalid QColor for
// Cancel.
using TColorDialogHandler = std::function<QColor(const TColorDialogRequest&)>;
TColorDialogHandler SetColorDialogHandler(TColorDialogHandler handler);

// The platform's colour dialog opened with color; on OK color takes the choice and the result
// is true, on Cancel color stays as it was.
bool ExecuteColorDialog(QWidget* parent, QColor& color);
