#include "widgets/MessageDialogs.h"

#include "platform/AppPaths.h"
#include "records/TallyportError.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

TMessageHandler& MessageHandler()
{
    static TMessageHandler handler;
    return handler;
}

TFileDialogHandler& FileHandler()
{
    static TFileDialogHandler handler;
    return handler;
}

TColorDialogHandler& ColorHandler()
{
    static TColorDialogHandler handler;
    return handler;
}

// Nobody can answer a modal window on the headless test platform: a window test that forgot
// to install a seam stops here at once instead of hanging until its time-out. A test of the
// real boxes themselves sets TALLYPORT_REAL_DIALOGS and answers them.
void RequireInteractive(const QString& what)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        !qEnvironmentVariableIsSet("TALLYPORT_REAL_DIALOGS"))
        qFatal("%s", qPrintable(
                         QStringLiteral("modal %1 without a test seam on the offscreen platform").arg(what)));
}

QWidget* ParentFor(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

bool RunMessageBox(TMessageKind kind, const QString& text, QWidget* parent)
{
    const TMessageRequest request{kind, ApplicationTitle(), text};
    if (const TMessageHandler& handler = MessageHandler())
        return handler(request);
    RequireInteractive(QStringLiteral("message box \"%1\"").arg(text));

    const QMessageBox::Icon icon = kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    // The texts carry Windows line breaks; the box shows plain text with "\n".
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(icon, request.caption, shown, QMessageBox::NoButton, ParentFor(parent));
    box.setTextFormat(Qt::PlainText);
    if (kind == TMessageKind::Question) {
        // The questions name the buttons ("[はい]を選択してください"), so the buttons say so.
        QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
    return true;
}

// Where a dialog asked to start at initialPath really starts. A folder that does not exist
// (no documents folder on this account, a folder chosen earlier and removed since) would make
// the dialog open in the working directory, and a file saved there lands in the program's
// folder; the dialog starts in the documents folder instead, or the home folder when there is
// none, and still proposes the file name.
QString DialogStartPath(const QString& initialPath)
{
    const QFileInfo info(initialPath);
    if (info.isAbsolute() && QFileInfo(info.absolutePath()).isDir())
        return initialPath;

    QString folder = MyDocumentsDir();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath() + QLatin1Char('/');
    return folder + info.fileName();
}

QString RunFileDialog(const TFileDialogRequest& request, QWidget* parent)
{
    if (const TFileDialogHandler& handler = FileHandler())
        return handler(request);
    RequireInteractive(QStringLiteral("file dialog \"%1\"").arg(request.caption));

    QFileDialog dialog(ParentFor(parent), request.caption, DialogStartPath(request.initialPath),
                       request.filter);
    // Qt's own dialog speaks the program's language; a desktop's native one would follow the
    // system's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.kind == TFileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        QString suffix = request.defaultSuffix;
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("タリポート");
}

QString ApplicationVersionText()
{
    return QStringLiteral("0.1");
}

TMessageHandler SetMessageBoxHandler(TMessageHandler handler)
{
    TMessageHandler old = std::move(MessageHandler());
    MessageHandler() = std::move(handler);
    return old;
}

void ShowMessage(const QString& text, QWidget* parent)
{
    RunMessageBox(TMessageKind::Information, text, parent);
}

bool AskYesNo(const QString& text, QWidget* parent)
{
    return RunMessageBox(TMessageKind::Question, text, parent);
}

void ShowErrorMessage(const QString& text, QWidget* parent)
{
    RunMessageBox(TMessageKind::Error, text, parent);
}

void RunShowingErrors(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        ShowErrorMessage(ExceptionText(), parent);
    }
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler)
{
    TFileDialogHandler old = std::move(FileHandler());
    FileHandler() = std::move(handler);
    return old;
}

QString GetOpenFileNameDialog(QWidget* parent, const QString& caption, const QString& initialPath,
                              const QString& filter)
{
    return RunFileDialog({TFileDialogKind::Open, caption, initialPath, filter, QString()}, parent);
}

QString GetSaveFileNameDialog(QWidget* parent, const QString& caption, const QString& initialPath,
                              const QString& filter, const QString& defaultSuffix)
{
    return RunFileDialog({TFileDialogKind::Save, caption, initialPath, filter, defaultSuffix}, parent);
}

TColorDialogHandler SetColorDialogHandler(TColorDialogHandler handler)
{
    TColorDialogHandler old = std::move(ColorHandler());
    ColorHandler() = std::move(handler);
    return old;
}

bool ExecuteColorDialog(QWidget* parent, QColor& color)
{
    const TColorDialogRequest request{color};
    QColor chosen;
    if (const TColorDialogHandler& handler = ColorHandler()) {
        chosen = handler(request);
    } else {
        RequireInteractive(QStringLiteral("colour dialog"));
        QColorDialog dialog(color, ParentFor(parent));
        dialog.setOption(QColorDialog::DontUseNativeDialog); // as the file dialogs
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}
