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
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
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
// title-bar face beside the window icon and three frame buttons (minimise, maximise, close),
// with a margin at each end. Window managers draw titles in a face of their own, commonly larger
// than the toolkit's, and square buttons as tall as a title bar: a box sized for the toolkit's
// face alone still gets its title cut to "タリ…ト".
int TitleWidth(const QWidget& box)
{
    constexpr int kTitlePixels = 16; // the title face's height on common desktops, at the least
    constexpr int kFrameButton = 28; // a title bar's height, and so its buttons' width, at the least
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (QFontInfo(font).pixelSize() < kTitlePixels)
        font.setPixelSize(kTitlePixels);
    const QFontMetrics metrics(font);
    const int frameButton = std::max(metrics.height() + 8, kFrameButton);
    return metrics.horizontalAdvance(box.windowTitle()) + 4 * frameButton + 2 * metrics.height();
}

// The characters of a sentence's end that may not stand alone on the last line of a wrapped
// paragraph ("す。", "ました").
constexpr int kLoneTail = 3;

// Whether text, laid out as a word-wrapped label lays it out at width in font, leaves a
// paragraph's last kLoneTail characters or fewer alone on its last line.
bool LeavesLoneTail(const QString& text, const QFont& font, int width)
{
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        QTextLine last;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            last = line;
            ++lines;
        }
        layout.endLayout();
        if (lines > 1 && paragraph.mid(last.textStart(), last.textLength()).trimmed().size() <= kLoneTail)
            return true;
    }
    return false;
}

// The width a label gives its word-wrapped text (its contents less its margin and indent).
int LabelTextWidth(const QLabel& label)
{
    int width = label.contentsRect().width() - 2 * label.margin();
    if (label.indent() > 0 && (label.alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        width -= label.indent();
    return width;
}

// Qt's box works its size out only as it is shown, after its place was chosen from the size it
// had before and from where the window system last reported the owner (the station, moved to
// the screen's middle as it first appears, is still reported at the top left). So the size is
// finished here, as wide as the title needs, and the box is then centred over its owner.
// The size comes from the box's contents alone, and the box keeps it: a size the window system
// reports for it in passing (while a window manager frames it, or answers a move late) is put
// right, never taken for the box's own.
class TMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        FitText();
        FitTitle();
        FFitted = true;
        CentreOver(this, parentWidget());
    }

    bool event(QEvent* event) override
    {
        // A later layout pass sizes the box again from its contents alone.
        const bool result = QMessageBox::event(event);
        if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) && FFitted &&
            isVisible())
            FitTitle();
        return result;
    }

private:
    // Qt wraps a long text at a width of its own, which can leave the last "す" or "ました" of a
    // sentence alone on a line: the text's label widens until no paragraph ends so, as far as
    // the screen allows, and the box is sized again around it.
    void FitText()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap())
            return;
        if (layout())
            layout()->activate();
        const int textWidth = LabelTextWidth(*label);
        const int around = width() - textWidth;
        const int limit = screen() ? screen()->availableGeometry().width() * 9 / 10 - around : textWidth;
        int fitting = textWidth;
        while (fitting < limit && LeavesLoneTail(label->text(), label->font(), fitting))
            fitting += 4;
        if (fitting == textWidth)
            return;
        label->setMinimumWidth(label->width() + fitting - textWidth);
        setText(text()); // sizes the box again
    }

    // The size Qt fixed from the contents (its width raised to the title's), and the box back at
    // it. The box's current size is no measure: the window system may have reported another.
    void FitTitle()
    {
        QSize fitted = minimumSize() == maximumSize() ? minimumSize() : size();
        fitted = fitted.expandedTo(QSize(TitleWidth(*this), 0));
        if (layout()) {
            const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fitted.width())
                                                             : layout()->totalMinimumSize().height();
            fitted.setHeight(std::max(fitted.height(), needed));
        }
        if (fitted != minimumSize() || fitted != maximumSize())
            setFixedSize(fitted);
        else if (size() != fitted)
            resize(fitted);
    }

    bool FFitted = false;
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
