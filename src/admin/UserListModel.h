#pragma once

#include <QAbstractTableModel>

class TFormConfig;

// The rows of the user page's list, read on demand from the frame's listed copies of the users;
// the model holds no row of its own. The page resets it around every rebuild of the copies.
// Group names are looked up in the recorder's group list when a row is drawn, so a renamed
// group shows its new name.
class TUserListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        ColUserID,
        ColUserName,
        ColGroup,
        ColCardID,
        ColMail_1,
        ColMail_2,
        ColumnCount
    };

    explicit TUserListModel(TFormConfig& owner, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of one cell (LVUserInfoListData); empty outside the listed users.
    QString CellText(int row, int column) const;

    // Holds the model in its reset state while the listed copies are rebuilt or reordered; the
    // view reads the rows again when it goes, also when the rebuild raised.
    class TResetScope
    {
    public:
        explicit TResetScope(TUserListModel& model) : FModel(model) { FModel.beginResetModel(); }
        ~TResetScope() { FModel.endResetModel(); }
        TResetScope(const TResetScope&) = delete;
        TResetScope& operator=(const TResetScope&) = delete;

    private:
        TUserListModel& FModel;
    };

private:
    TFormConfig& FOwner;
};
