#include "admin/ListHeaderView.h"

TListHeaderView::TListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}
