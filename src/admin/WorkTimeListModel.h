#pragma once

#include <QAbstractTableModel>

class TFormConfig;

// The rows of the stamp-record list, read on demand from the frame's listed copies: the model
// holds nothing per row. Each painted row looks its user up in the recorder's user list, so the
// user's columns show the current user record; a row whose user is missing stays blank.
class TWorkTimeListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TWorkTimeListModel(TFormConfig& owner, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of one of a row's eight columns: user ID, name, group, entry, exit, mail 1,
    // mail 2, note. Empty for a row outside the list or whose user is missing.
    QString CellText(int row, int column) const;

    // Around every rebuild or reordering of the listed copies.
    void BeginRebuild() { beginResetModel(); }
    void EndRebuild() { endResetModel(); }

private:
    TFormConfig& FOwner;
};
