// The administrator window's pictures: the menu bar's background and buttons (on the station's
// navy), the buttons of its pages and of its dialogs (on the light window colour 0xF8F7F5).
//
// Sizes (width x height) the windows lay the buttons out with:
//   menu: page buttons 116x55, mail buttons 86x23, manual/FAQ 86x25, close 34x34 (the
//         station's), background bgMenu.png 3000x80
//   pages and dialogs: 111x25 unless listed here; btn_search 98x98; btn_config_csv_output and
//         btn_config_csv_input 116x25; btn_config_list_print 129x25; the four backup-page buttons
//         160x25; the seven keyword buttons 86x25; btn_user_mail_test 86x25; btn_arrow_prev and
//         btn_arrow_next 32x25
#include "Buttons.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

namespace skin {

namespace {

// --- icons -----------------------------------------------------------------------------------

QPen IconPen(const QColor& colour, qreal size, qreal ratio = 12)
{
    QPen pen(colour, qMax(1.5, size / ratio));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void DrawClock(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    p.setPen(IconPen(colour, size));
    p.setBrush(Qt::NoBrush);
    const qreal r = size / 2 - size / 24;
    p.drawEllipse(c, r, r);
    p.drawLine(c, c + QPointF(0, -r * 0.62));
    p.drawLine(c, c + QPointF(r * 0.45, r * 0.2));
}

void DrawPerson(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal head = size * 0.2;
    p.drawEllipse(QPointF(c.x(), c.y() - size * 0.2), head, head);
    QPainterPath body;
    const QRectF shoulders(c.x() - size * 0.36, c.y() + size * 0.06, size * 0.72, size * 0.7);
    body.moveTo(shoulders.left(), c.y() + size * 0.46);
    body.arcTo(shoulders, 180, -180);
    body.closeSubpath();
    p.drawPath(body);
}

void DrawPeople(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    QColor back = colour;
    back.setAlphaF(0.7);
    DrawPerson(p, c + QPointF(-size * 0.22, -size * 0.04), size * 0.8, back);
    DrawPerson(p, c + QPointF(size * 0.22, -size * 0.04), size * 0.8, back);
    DrawPerson(p, c + QPointF(0, size * 0.06), size * 0.9, colour);
}

void DrawArchive(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    p.setPen(IconPen(colour, size));
    p.setBrush(Qt::NoBrush);
    const QRectF lid(c.x() - size * 0.45, c.y() - size * 0.38, size * 0.9, size * 0.22);
    const QRectF box(c.x() - size * 0.38, lid.bottom(), size * 0.76, size * 0.55);
    p.drawRoundedRect(lid, size * 0.04, size * 0.04);
    p.drawRoundedRect(box, size * 0.04, size * 0.04);
    // An arrow into the box.
    const qreal x = c.x();
    p.drawLine(QPointF(x, box.top() + size * 0.1), QPointF(x, box.bottom() - size * 0.12));
    p.drawLine(QPointF(x - size * 0.12, box.bottom() - size * 0.24), QPointF(x, box.bottom() - size * 0.12));
    p.drawLine(QPointF(x + size * 0.12, box.bottom() - size * 0.24), QPointF(x, box.bottom() - size * 0.12));
}

void DrawMagnifier(QPainter& p, const QPointF& c, qreal size, const QColor& colour)
{
    p.setPen(IconPen(colour, size, 9));
    p.setBrush(Qt::NoBrush);
    const QPointF lens = c + QPointF(-size * 0.1, -size * 0.1);
    const qreal r = size * 0.3;
    p.drawEllipse(lens, r, r);
    const qreal d = r / std::sqrt(2.0);
    p.drawLine(lens + QPointF(d, d), c + QPointF(size * 0.42, size * 0.42));
}

// --- the menu bar ----------------------------------------------------------------------------

const QColor kMenuTop{0x3A, 0x4A, 0x8A};
const QColor kMenuBottom{0x2C, 0x39, 0x6C};

// Tiles on the navy bar: a lighter tile at rest, lit under the mouse, white with navy content
// while pressed or while its page is on show.
TileLook MenuTile(State state)
{
    switch (state) {
    case State::Off:
        return {QColor(0x46, 0x58, 0x9C),
                QColor(0x3A, 0x4A, 0x88),
                QColor(0x5C, 0x6E, 0xB4),
                QColor(0xDC, 0xE2, 0xF6),
                1,
                {}};
    case State::Over:
        return {QColor(0x5A, 0x6E, 0xB8),
                QColor(0x4A, 0x5D, 0xA4),
                QColor(0xB4, 0xC2, 0xF2),
                kTextLight,
                1.5,
                {}};
    default:
        return {QColor(0xFF, 0xFF, 0xFF),
                QColor(0xE9, 0xEE, 0xFA),
                QColor(0xFF, 0xFF, 0xFF),
                QColor(0x2C, 0x39, 0x6C),
                1,
                {}};
    }
}

void DrawMenuBackground(const QDir& dir)
{
    QImage image(3000, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    Prepare(p);
    QLinearGradient back(0, 0, 0, 80);
    back.setColorAt(0, kMenuTop);
    back.setColorAt(1, kMenuBottom);
    p.fillRect(image.rect(), back);
    // A thin accent along the bottom edge, where the pages begin.
    p.fillRect(QRectF(0, 77, 3000, 3), QColor(0x22, 0xA3, 0x6F));
    // A faint divider between the page buttons and the manual/FAQ group (x 501..563, 661..667
    // are free); the bar is laid at x -1, so the picture's x is the window's x + 1.
    p.setPen(QPen(QColor(0x6A, 0x7C, 0xC0, 150), 1));
    for (qreal x : {533.5, 665.5, 889.5})
        p.drawLine(QPointF(x, 16), QPointF(x, 64));
    p.end();
    SavePng(image, dir, QStringLiteral("bgMenu.png"));
}

void DrawMenuButtons(const QDir& dir)
{
    struct Page
    {
        QString base, label;
        Icon icon;
    };
    const Page pages[] = {
        {QStringLiteral("btn_work_time"), QStringLiteral("打刻データ"), DrawClock},
        {QStringLiteral("btn_user_info"), QStringLiteral("ユーザー情報"), DrawPerson},
        {QStringLiteral("btn_group_info"), QStringLiteral("グループ情報"), DrawPeople},
        {QStringLiteral("btn_admin_config"), QStringLiteral("管理者設定"), DrawGear},
        {QStringLiteral("btn_backup"), QStringLiteral("バックアップ"), DrawArchive},
    };
    for (const Page& page : pages) {
        SaveButton(dir, page.base, 116, 55, 1, 6, MenuTile,
                   [page](QPainter& p, const QRectF& r, const TileLook& l, State) {
                       page.icon(p, QPointF(r.center().x(), r.top() + 18), 22, l.content);
                       DrawCentredText(p, QPointF(r.center().x(), r.top() + 40), DialogFont(14), page.label,
                                       l.content);
                   });
    }
    const std::pair<QString, QString> mails[] = {
        {QStringLiteral("btn_mail_config"), QStringLiteral("メール送信設定")},
        {QStringLiteral("btn_mail_content"), QStringLiteral("メール内容設定")},
    };
    for (const auto& [base, label] : mails) {
        SaveButton(dir, base, 86, 23, 0.5, 4, MenuTile,
                   [label](QPainter& p, const QRectF& r, const TileLook& l, State) {
                       DrawCentredText(p, r.center(), DialogFont(11.5), label, l.content);
                   });
    }
    const std::tuple<QString, QString, Icon> links[] = {
        {QStringLiteral("btn_config_manual"), QStringLiteral("マニュアル"), DrawBook},
        {QStringLiteral("btn_config_qa"), QStringLiteral("よくある質問"), DrawQuestion},
    };
    for (const auto& [base, label, icon] : links) {
        SaveButton(dir, base, 86, 25, 0.5, 4, MenuTile,
                   [label, icon](QPainter& p, const QRectF& r, const TileLook& l, State) {
                       // Icon at the left, the label centred in the room that is left.
                       const qreal iconSize = 13;
                       icon(p, QPointF(r.left() + 4 + iconSize / 2, r.center().y()), iconSize, l.content);
                       const qreal textLeft = r.left() + 4 + iconSize + 2;
                       DrawCentredText(p, QPointF((textLeft + r.right() - 2) / 2, r.center().y()),
                                       DialogFont(11), label, l.content);
                   });
    }
}

// --- pages and dialogs -----------------------------------------------------------------------

void DrawPageButtons(const QDir& dir)
{
    SaveButton(
        dir, QStringLiteral("btn_search"), 98, 98, 1, 10,
        [](State s) { return DialogLook(Role::Primary, s); },
        [](QPainter& p, const QRectF& r, const TileLook& l, State) {
            DrawMagnifier(p, QPointF(r.center().x(), r.top() + r.height() * 0.4), r.height() * 0.42,
                          l.content);
            DrawCentredText(p, QPointF(r.center().x(), r.top() + r.height() * 0.8), DialogFont(17),
                            QStringLiteral("検索"), l.content);
        });

    struct Text
    {
        const char* base;
        int w;
        Role role;
        const char* label;
    };
    const Text texts[] = {
        // record lists, group page
        {"btn_config_add", 111, Role::Primary, "追加"},
        {"btn_config_edit", 111, Role::Primary, "編集"},
        {"btn_config_delete", 111, Role::Danger, "削除"},
        {"btn_config_csv_output", 116, Role::Output, "CSV出力"},
        {"btn_config_csv_input", 116, Role::Output, "CSV取込"},
        {"btn_config_list_print", 129, Role::Output, "一覧印刷"},
        // administrator settings
        {"btn_config_password", 111, Role::Primary, "パスワード設定"},
        {"btn_config_load_logo", 111, Role::Primary, "画像読込"},
        {"btn_config_set", 111, Role::Primary, "設定"},
        // backup page
        {"btn_config_backup_to", 160, Role::Primary, "ファイルへバックアップ"},
        {"btn_config_restore_from", 160, Role::Primary, "ファイルから復元"},
        {"btn_config_restore_select", 160, Role::Primary, "選択したデータを復元"},
        {"btn_config_delete_select", 160, Role::Danger, "選択したデータを削除"},
        // mail pages
        {"btn_config_default", 111, Role::Neutral, "初期値に戻す"},
        // user dialog, import dialog
        {"btn_user_read_card", 111, Role::Primary, "カード読取"},
        {"btn_user_delete_card", 111, Role::Neutral, "カード消去"},
        {"btn_import", 111, Role::Primary, "インポート"},
    };
    for (const Text& t : texts) {
        const QString label = QString::fromUtf8(t.label);
        // Long labels take a slightly smaller face so that they keep a margin.
        const qreal font = label.size() >= 7 && t.w <= 111 ? 13 : 14;
        SaveTextButton(dir, QString::fromLatin1(t.base), t.w, 25, t.role, label, false, font);
    }
    SaveTextButton(dir, QStringLiteral("btn_config_mail_test"), 111, 25, Role::Primary,
                   QStringLiteral("テスト送信"), true);
    SaveTextButton(dir, QStringLiteral("btn_user_mail_test"), 86, 25, Role::Secondary,
                   QStringLiteral("テスト送信"), false, 13);

    // The keywords a mail template can hold, one button each.
    const std::pair<const char*, const char*> keywords[] = {
        {"btn_config_user_id", "ユーザーID"}, {"btn_config_name", "氏名"}, {"btn_config_group", "グループ"},
        {"btn_config_inout", "入退室"},       {"btn_config_date", "日付"}, {"btn_config_time", "時刻"},
        {"btn_config_weekday", "曜日"},
    };
    for (const auto& [base, label] : keywords)
        SaveTextButton(dir, QString::fromLatin1(base), 86, 25, Role::Secondary, QString::fromUtf8(label),
                       false, 13);

    for (bool left : {true, false}) {
        SaveButton(
            dir, left ? QStringLiteral("btn_arrow_prev") : QStringLiteral("btn_arrow_next"), 32, 25, 0.5, 4,
            [](State s) { return DialogLook(Role::Secondary, s); },
            [left](QPainter& p, const QRectF& r, const TileLook& l, State) {
                DrawArrowTriangle(p, r.center(), 22, 0.4, 0.5, l.content, left);
            });
    }
}

} // namespace

void DrawAdmin(const QDir& imgDir)
{
    DrawMenuBackground(imgDir);
    DrawMenuButtons(imgDir);
    DrawPageButtons(imgDir);
}

} // namespace skin
