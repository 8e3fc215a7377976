// Every page of the administrator window and every dialog it opens (the output dialogs among
// them) rendered at the dialog font: no caption is cut, no text runs into a neighbouring
// control, every group box's title sits in its frame, and a whole card ID fits where it is
// shown. Pictures of each window go to build/tests/admin/pictures/layout_*.png.
#include "AdminFixture.h"
#include "admin/FormEditAdminPassword.h"
#include "admin/FormEditWorkTimeData.h"
#include "admin/TabSheetAdminConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetMailConfig.h"
#include "admin/TabSheetMailContent.h"
#include "admin/TabSheetWorkTime.h"
#include "admin/UserListModel.h"
#include "output/FormPreviewMetafileList.h"
#include "output/FormPrintMenu.h"
#include "output/FormSelectOutputType.h"
#include "output/PrintPages.h"
#include "output/ThPrintManager.h"
#include "records/ThConfigInfo.h"
#include "records/ThStringList.h"
#include "records/ThWorkTimeInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace AdminTest;

namespace {

const QString kHexDigits = QStringLiteral("0123456789ABCDEF");

// The widest card ID the font can show: its widest hexadecimal digit sixteen times.
QString WidestCardID(const QFontMetrics& metrics)
{
    QChar widest = kHexDigits.front();
    for (QChar digit : kHexDigits)
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    return QString(16, widest);
}

int TextAdvance(const QFontMetrics& metrics, const QString& text)
{
    int advance = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        advance = std::max(advance, metrics.horizontalAdvance(line));
    return advance;
}

QString Describe(const QWidget* widget, const QString& text)
{
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return name + QStringLiteral(" \"") + text + QStringLiteral("\"");
}

// The room a label gives its text: its contents less its margin and its indent (a framed label
// with no indent set indents by half an "x", as the label does itself).
QRect LabelTextRoom(const QLabel* label)
{
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const int m = label->margin();
    return label->contentsRect().adjusted(m + indent, m, -(m + indent), -m);
}

// Where a control draws its text, in its parent's coordinates; empty for a control that shows
// no text of its own. Faults of the control itself (a text wider or taller than its room, a
// title outside its box) are appended to faults.
QRect DrawnText(QWidget* widget, QStringList& faults)
{
    const QFontMetrics metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
            return {};
        const QRect room = LabelTextRoom(label);
        const QSize size(TextAdvance(metrics, text),
                         metrics.height() * int(text.count(QLatin1Char('\n')) + 1));
        if (size.width() > room.width() || size.height() > room.height())
            faults << Describe(label, text) + QStringLiteral(" needs %1×%2, has %3×%4")
                                                  .arg(size.width())
                                                  .arg(size.height())
                                                  .arg(room.width())
                                                  .arg(room.height());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, room)
            .intersected(label->rect())
            .translated(label->pos());
    }
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
        const QRect contents = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        const int advance = TextAdvance(metrics, option.text);
        if (advance > contents.width() || metrics.height() > button->height())
            faults << Describe(button, option.text) + QStringLiteral(" needs %1×%2, has %3×%4")
                                                          .arg(advance)
                                                          .arg(metrics.height())
                                                          .arg(contents.width())
                                                          .arg(button->height());
        return QRect(0, 0, std::min(contents.left() + advance + 2, button->width()), button->height())
            .translated(button->pos());
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        QStyle* style = box->style();
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        if (!box->rect().contains(title) || title.width() < TextAdvance(metrics, option.text))
            faults << Describe(box, option.text) + QStringLiteral(" title cut by its box");
        // The title belongs on the frame's top line: the first line drawn right of the title,
        // looking down from the box's top, must cross the title's height. A few columns are
        // looked at, as the title's own padding may reach past its rectangle.
        const QImage image = box->grab().toImage();
        int line = -1;
        for (int x = title.right() + 4; x < std::min(title.right() + 40, image.width() - 4); ++x) {
            const int ground = image.pixelColor(x, 0).lightness();
            for (int y = 1; y < std::min(image.height(), title.bottom() + metrics.height()); ++y) {
                if (std::abs(image.pixelColor(x, y).lightness() - ground) > 20) {
                    if (line < 0 || y < line)
                        line = y;
                    break;
                }
            }
        }
        if (line < title.top() || line > title.bottom())
            faults << Describe(box, option.text) +
                          QStringLiteral(" title outside its frame (title %1..%2, frame line at %3)")
                              .arg(title.top())
                              .arg(title.bottom())
                              .arg(line);
        return title.translated(box->pos());
    }
    return {};
}

// Every visible control of root whose text is cut, leaves its parent, or runs into a visible
// sibling control (a sibling's text where it has one, else its whole rectangle). Plain panels
// behind controls are no neighbours.
QStringList LayoutFaults(QWidget* root)
{
    QStringList faults;
    std::vector<std::pair<QWidget*, QRect>> placed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        placed.emplace_back(widget, DrawnText(widget, faults));
    }
    for (const auto& [widget, drawn] : placed) {
        if (drawn.isEmpty())
            continue;
        const QString text = widget->property("text").toString().isEmpty()
                                 ? widget->property("title").toString()
                                 : widget->property("text").toString();
        if (!widget->parentWidget()->rect().contains(drawn))
            faults << Describe(widget, text) + QStringLiteral(" leaves its parent");
        for (const auto& [other, otherDrawn] : placed) {
            if (other == widget || other->parentWidget() != widget->parentWidget() ||
                other->metaObject() == &QWidget::staticMetaObject)
                continue;
            const bool hasText = !otherDrawn.isEmpty();
            if (!hasText && qobject_cast<QLabel*>(other) && !static_cast<QLabel*>(other)->text().isEmpty())
                continue; // a wrapped or rich text: its room is its own
            const QRect area = hasText ? otherDrawn : other->geometry();
            // A check box laid on an untitled box's top line is that box's caption.
            auto* box = qobject_cast<QGroupBox*>(other);
            if (box && box->title().isEmpty() && qobject_cast<QCheckBox*>(widget) &&
                std::abs(drawn.center().y() - area.top()) <= drawn.height() / 2 + 4)
                continue;
            if (drawn.intersects(area))
                faults << Describe(widget, text) + QStringLiteral(" runs into ") + Describe(other, QString());
        }
    }
    return faults;
}

class DialogLayout : public AdminFixture
{
protected:
    // Pictures and faults of a window as it is on show.
    void Check(QWidget* window, const QString& name)
    {
        Snapshot(window, QStringLiteral("layout_") + name);
        const QStringList faults = LayoutFaults(window);
        EXPECT_TRUE(faults.isEmpty())
            << name.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
};

TEST_F(DialogLayout, EveryPageOfTheAdministratorWindow)
{
    AddUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("0123456789ABCDEF"),
            QStringLiteral("taro@example.com"));
    InsideConfig([&] {
        const std::pair<QWidget*, const char*> pages[] = {
            {FormConfig->TabSheetWorkTime, "page_work_time"},
            {FormConfig->TabSheetUserInfo, "page_user_info"},
            {FormConfig->TabSheetGroupInfo, "page_group_info"},
            {FormConfig->TabSheetAdminConfig, "page_admin_config"},
            {FormConfig->TabSheetMailConfig, "page_mail_config"},
            {FormConfig->TabSheetMailContent, "page_mail_content"},
            {FormConfig->TabSheetBackup, "page_backup"},
        };
        for (const auto& [page, name] : pages) {
            FormConfig->PCConfig->setCurrentWidget(page);
            FormConfig->RefreshMenuImages();
            QApplication::processEvents();
            Snapshot(FormConfig, QStringLiteral("layout_window_") + QLatin1String(name));
            Check(page, QLatin1String(name));
        }
    });
}

TEST_F(DialogLayout, EveryDialogOfTheAdministratorWindowAndTheOutput)
{
    const int group = AddGroup(QStringLiteral("1組"));
    AddUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), QStringLiteral("0123456789ABCDEF"),
            QStringLiteral("taro@example.com"), QString(), group);
    TFormEditWorkTimeData editWorkTime;
    TFormEditAdminPassword editPassword;
    TFormSelectOutputType selectOutput;
    TFormPrintMenu printMenu;
    TFormPreviewMetafileList preview;

    auto checkAndCancel = [this](QDialog* dialog, const QString& name) {
        Modals->Queue([this, dialog, name] {
            Check(dialog, name);
            dialog->reject();
        });
    };
    InsideConfig([&] {
        TThUserInfo newUser;
        checkAndCancel(FormEditUserInfo, QStringLiteral("user_add"));
        FormEditUserInfo->ShowModal(newUser, Recorder(), true);
        auto stored = std::make_unique<TThUserInfo>(*StoredUser(QStringLiteral("U001")));
        checkAndCancel(FormEditUserInfo, QStringLiteral("user_edit"));
        FormEditUserInfo->ShowModal(*stored, Recorder(), true);

        TThGroupInfo newGroup;
        checkAndCancel(FormEditGroupInfo, QStringLiteral("group"));
        FormEditGroupInfo->ShowModal(newGroup, Recorder());

        TThUserInfo noUser;
        TThWorkTimeInfo record;
        bool sendMail = false;
        checkAndCancel(&editWorkTime, QStringLiteral("work_time_add"));
        editWorkTime.ShowModal(noUser, record, Recorder(), sendMail);
        checkAndCancel(&editWorkTime, QStringLiteral("work_time_edit"));
        editWorkTime.ShowModal(*stored, record, Recorder(), sendMail);

        TthStringList csv;
        csv.SetText(QStringLiteral("ユーザーID,氏名,グループ,カードID,メール１,メール２\r\n"
                                   "U002,佐藤花子,1組,FEDCBA9876543210,hanako@example.com,\r\n"));
        checkAndCancel(FormImportUserInfo, QStringLiteral("import"));
        FormImportUserInfo->ShowModal(csv, Recorder());

        QString password;
        checkAndCancel(&editPassword, QStringLiteral("admin_password"));
        editPassword.ShowModal(password);

        thOutputType outputType = otNotCalculation;
        checkAndCancel(&selectOutput, QStringLiteral("select_output_csv"));
        selectOutput.ShowModal(outputType, otCSVFile);
        checkAndCancel(&selectOutput, QStringLiteral("select_output_printer"));
        selectOutput.ShowModal(outputType, otPrinter);

        checkAndCancel(&printMenu, QStringLiteral("print_menu"));
        printMenu.ShowModal(
            QStringList{QStringLiteral("\"U001\",\"山田太郎\",\"1組\",\"0123456789ABCDEF\",\"\",\"\"")});

        TThPrintManager pages;
        MakeUserInfoPages(QStringList{QStringLiteral("\"U001\",\"山田太郎\",\"1組\",\"\",\"\",\"\"")}, true,
                          pages);
        Modals->Queue([&] {
            Check(&preview, QStringLiteral("preview"));
            preview.close();
        });
        preview.ShowModal(pages);
    });
}

// The room a line edit gives its text: inside its frame and text margins, less the edit's own
// two pixels at each side.
int EditTextWidth(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * 2;
}

// Two cards that differ in their last digit must be told apart where a pupil is registered:
// the dialog's card field and the list's card column at its default width show all sixteen
// digits of the widest card ID the font can show.
TEST_F(DialogLayout, AWholeCardIDFitsTheDialogAndTheListColumn)
{
    const QString dialogID = WidestCardID(FormEditUserInfo->lblCardID->fontMetrics());
    AddUser(QStringLiteral("U001"), QStringLiteral("山田太郎"), dialogID);
    auto user = std::make_unique<TThUserInfo>(*StoredUser(QStringLiteral("U001")));
    InsideConfig([&] {
        Modals->Queue([&] {
            QLabel* field = FormEditUserInfo->lblCardID;
            EXPECT_EQ(field->text(), dialogID);
            EXPECT_LE(field->fontMetrics().horizontalAdvance(dialogID), LabelTextRoom(field).width());
            Snapshot(FormEditUserInfo, QStringLiteral("layout_user_widest_card"));
            FormEditUserInfo->reject();
        });
        FormEditUserInfo->ShowModal(*user, Recorder(), true);

        // A new data file's width, as the page sets it at opening.
        QTableView* list = UserPage().LVUserInfoList;
        EXPECT_EQ(list->columnWidth(TUserListModel::ColCardID),
                  TThConfigInfo(QString(), QString()).WidthUserCardId());
        const QModelIndex cell = UserPage().UserListModel()->index(0, TUserListModel::ColCardID);
        const QVariant cellFont = cell.data(Qt::FontRole);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = cellFont.isValid() ? cellFont.value<QFont>() : list->font();
        const QString listID = WidestCardID(QFontMetrics(option.font));
        option.fontMetrics = QFontMetrics(option.font);
        option.rect = list->visualRect(cell);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = listID;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.textElideMode = list->textElideMode();
        option.widget = list;
        QStyle* style = list->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QRect text =
            style->subElementRect(QStyle::SE_ItemViewItemText, &option, list).adjusted(margin, 0, -margin, 0);
        EXPECT_EQ(option.fontMetrics.elidedText(listID, Qt::ElideRight, text.width()), listID)
            << "cell text room " << text.width() << ", ID needs "
            << option.fontMetrics.horizontalAdvance(listID);
        FormConfig->PCConfig->setCurrentWidget(FormConfig->TabSheetUserInfo);
        FormConfig->RefreshMenuImages();
        Snapshot(FormConfig, QStringLiteral("layout_window_user_widest_card"));

        // The import dialog shows the card of each line of the file, too.
        QLineEdit* importCard = FormImportUserInfo->EditCardID;
        EXPECT_LE(importCard->fontMetrics().horizontalAdvance(WidestCardID(importCard->fontMetrics())),
                  EditTextWidth(importCard));
    });
}

} // namespace
