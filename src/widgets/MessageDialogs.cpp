#include "widgets/MessageDialogs.h"

#include "platform/AppPaths.h"
#include "records/TallyportError.h"
#include "widgets/FormConventions.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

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

// The window a box or dialog belongs to: the nearest window on show among parent's window and
// the windows that one belongs to (a window still being prepared reports before it is shown),
// else the active window.
QWidget* ParentFor(QWidget* parent)
{
    for (QWidget* w = parent ? parent->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w->isVisible())
            return w;
    }
    return QApplication::activeWindow();
}

// How wide a box must be for a window manager to show its whole title: the caption in a bold
// title-bar font beside the window icon and three frame buttons (minimise, maximise, close),
// with a margin at each end. A narrower box gets its title cut to "タ…ト".
int TitleWidth(const QWidget& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int frameButton = metrics.height() + 6;
    return metrics.horizontalAdvance(box.windowTitle()) + 4 * frameButton + 2 * metrics.height();
}

// Qt's box works its size out only as it is shown, after its place was chosen from the size it
// had before and from where the window system last reported the owner (the station, moved to
// the screen's middle as it first appears, is still reported at the top left). So the size is
// finished here, as wide as the title needs, and the box is then centred over its owner.
class TMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        FitTitle();
        CentreOverOwner();
    }

    bool event(QEvent* event) override
    {
        // A later layout pass sizes the box again from its contents alone.
        const bool result = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            FitTitle();
        return result;
    }

private:
    void FitTitle()
    {
        const int needed = TitleWidth(*this);
        if (width() < needed)
            setFixedSize(needed, height());
    }

    // Centred over the owner, kept on the owner's screen.
    void CentreOverOwner()
    {
        const QWidget* owner = parentWidget();
        if (!owner || !owner->isVisible())
            return;
        CentreOver(this, owner);
        if (const QScreen* screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            QRect placed = frameGeometry();
            placed.moveRight(qMin(placed.right(), area.right()));
            placed.moveBottom(qMin(placed.bottom(), area.bottom()));
            placed.moveLeft(qMax(placed.left(), area.left()));
            placed.moveTop(qMax(placed.top(), area.top()));
            move(placed.topLeft());
        }
    }
};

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
    TMessageBox box(icon, request.caption, shown, QMessageBox::NoButton, ParentFor(parent));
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

// Qt's file list formats sizes and dates with the system's locale, which only the environment
// the program was started in decides, not the program's own (Japanese, ApplicationSetup.h): the
// dialog's views show the list through this model, which writes them in the program's locale.
class TFileListInProgramLocale : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // The model's columns: name, size, type, date modified. Folders have no size.
        if (index.column() == 1 && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == 3) {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt opens its file dialog at a size of its own (some 636 x 412), where the list shows the name
// and the size and only the start of the type and the date. When the dialog is about to appear
// and its list has its width, the dialog is widened so that every column of the list shows, as
// far as the screen allows.
class TWidenForEveryColumn : public QObject
{
public:
    TWidenForEveryColumn(QDialog& dialog, QTreeView& list) : QObject(&dialog), FDialog(dialog), FList(list)
    {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &FDialog && event->type() == QEvent::Show) {
            FDialog.removeEventFilter(this);
            Widen();
        }
        return false;
    }

private:
    void Widen()
    {
        const QHeaderView* header = FList.header();
        int needed = 2 * FList.frameWidth() + FList.verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < header->count(); ++column) {
            if (!header->isSectionHidden(column))
                needed += header->sectionSize(column);
        }
        const int grow = needed - FList.width();
        if (grow <= 0)
            return;
        int width = FDialog.width() + grow;
        if (const QScreen* screen = FDialog.screen())
            width = std::min(width, screen->availableGeometry().width());
        FDialog.resize(std::max(width, FDialog.width()), FDialog.height());
    }

    QDialog& FDialog;
    QTreeView& FList;
};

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
    dialog.setProxyModel(new TFileListInProgramLocale(&dialog));
    // Qt sizes the detail columns for English texts ("128.88 GB", "10/29/81 02:02PM"); the
    // Japanese ones are wider.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(details->font());
        const int margin = 2 * metrics.height();
        details->header()->resizeSection(1,
                                         metrics.horizontalAdvance(QStringLiteral("1,023 バイト")) + margin);
        details->header()->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("CSV ドキュメント")) +
                                                margin);
        details->header()->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("2026/12/14 15:30")) +
                                                margin);
        new TWidenForEveryColumn(dialog, *details);
    }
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
