#pragma once

#include <QHeaderView>

// The column header of the administrator window's two lists.
class TListHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TListHeaderView(QWidget* parent = nullptr);
};
