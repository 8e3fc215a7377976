// The output windows' buttons: the output-type choice, the print menu and the preview, all on
// the light dialog colour. Sizes: 111x25, btn_set_small 67x25.
#include "Buttons.h"

namespace skin {

namespace {

} // namespace

void DrawOutput(const QDir& imgDir)
{
    // The output-type choice's OK button shows what happens next: save a file or go on to printing.
    SaveTextButton(imgDir, QStringLiteral("btn_save"), 111, 25, Role::Primary, QStringLiteral("保存"));
    SaveTextButton(imgDir, QStringLiteral("btn_select_type_printer"), 111, 25, Role::Primary,
                   QStringLiteral("印刷へ進む"));
    // Print menu.
    SaveTextButton(imgDir, QStringLiteral("btn_set_small"), 67, 25, Role::Neutral, QStringLiteral("設定"));
    SaveTextButton(imgDir, QStringLiteral("btn_preview"), 111, 25, Role::Output,
                   QStringLiteral("プレビュー"));
    SaveTextButton(imgDir, QStringLiteral("btn_print"), 111, 25, Role::Primary, QStringLiteral("印刷"));
    // Preview: page turning, with a disabled look for a single page.
    for (bool left : {true, false}) {
        const QString label = left ? QStringLiteral("前のページ") : QStringLiteral("次のページ");
        SaveButton(
            imgDir, left ? QStringLiteral("btn_preview_prev") : QStringLiteral("btn_preview_next"), 111, 25,
            0.5, 4, [](State s) { return DialogLook(Role::Primary, s); },
            [left, label](QPainter& p, const QRectF& r, const TileLook& l, State) {
                // The arrow sits on the side the page turns to.
                const qreal arrowX = left ? r.left() + 14 : r.right() - 14;
                DrawArrowTriangle(p, QPointF(arrowX, r.center().y()), 15, 0.38, 0.6, l.content, left);
                DrawCentredText(p, QPointF(r.center().x() + (left ? 7 : -7), r.center().y()), DialogFont(13),
                                label, l.content);
            },
            {State::Off, State::Over, State::On, State::Disable});
    }
}

} // namespace skin
