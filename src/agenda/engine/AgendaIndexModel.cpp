#include "agenda/engine/AgendaIndexModel.h"

AgendaIndexModel::AgendaIndexModel(std::function<const AgendaIndex &()> index, QObject *parent)
    : QAbstractTableModel(parent), index_(std::move(index)) {
    rows_ = int(index_().count());
}

int AgendaIndexModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int AgendaIndexModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant AgendaIndexModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const AgendaIndex &idx = index_();
    // Between the two halves of a change the model may count rows the index no longer has.
    if (index.row() >= idx.count())
        return QVariant();
    return index.column() == Titre ? idx.titre(index.row()) : idx.date(index.row());
}

void AgendaIndexModel::reset() {
    beginResetModel();
    rows_ = int(index_().count());
    endResetModel();
}

void AgendaIndexModel::replaceRows(long first, long removed, long inserted) {
    // Rows that changed where they stand (a record rewritten in place, one moved
    // within a run) keep their count: the lists repaint them alone.
    if (removed == inserted && removed > 0 && rows_ == int(index_().count())) {
        Q_EMIT dataChanged(this->index(int(first), 0), this->index(int(first + removed - 1), 1));
        return;
    }
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), int(first), int(first + removed - 1));
        rows_ -= int(removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), int(first), int(first + inserted - 1));
        rows_ += int(inserted);
        endInsertRows();
    }
    if (rows_ != int(index_().count()))
        reset();
}
