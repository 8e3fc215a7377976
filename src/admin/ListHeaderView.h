#pragma once

#include <QHeaderView>

// The column header of the administrator window's two lists (stamp records, users): flat
// light-grey cells with black captions in the dialog font, drawn over the themed header so that
// thin gaps of it show between the cells. While the left button is held after a press on a
// column, that column's caption moves one pixel right and down; a press beyond the last column
// moves none.
class TListHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TListHeaderView(QWidget* parent = nullptr);

    // The cells' colour, 0x00DDDDDD.
    static QColor CellColor();

    bool Pressed() const { return FPressed; }
    // Logical index of the column under the press; -1 when the press hit no column.
    int PressedColumn() const { return FPressedColumn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawListHeader();

    bool FPressed = false;
    int FPressedColumn = -1;
};
