/*
 * Holds one day's lines and their index positions as two parallel lists, replaced together inside
 * a model reset so that attached views drop their old rows and read the new ones.
 */
#include "agenda/core/DayListModel.h"

void DayListModel::setRows(QStringList lines, QList<int> positions) {
    beginResetModel();
    lines_ = std::move(lines);
    positions_ = std::move(positions);
    endResetModel();
}

int DayListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

QVariant DayListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return lines_.at(index.row());
    case Qt::UserRole:
        // A row without a position yields -1, not an out-of-range read.
        return positions_.value(index.row(), -1);
    default:
        return QVariant();
    }
}
