/*
 * Serves one list holding two kinds of row through the usual Qt model calls. An entry of rows_
 * that is zero or more gets its text from line_ when asked, while a negative one leads to a role
 * map kept in items_. Writing to a result row first turns it into a stored item, so both kinds
 * take edits alike. Changes to the rows are announced by begin and end calls, which attached views
 * need to stay in step.
 */
#include "agenda/engine/SearchResultsModel.h"

SearchResultsModel::SearchResultsModel(std::function<QString(int)> line, int dataOffset, QObject *parent)
    : QAbstractListModel(parent), line_(std::move(line)), dataOffset_(dataOffset) {}

void SearchResultsModel::appendResults(const QList<int> &numeros) {
    if (numeros.isEmpty())
        return;
    const int premier = int(rows_.size());
    // The last row is inclusive: three numbers added to five rows announce rows 5 to 7. An empty
    // list would give a last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), premier, premier + int(numeros.size()) - 1);
    rows_.reserve(rows_.size() + numeros.size());
    for (const int n : numeros)
        rows_.append(qint32(n));
    endInsertRows();
}

void SearchResultsModel::appendItem(const QString &texte, const QVariant &data) {
    QMap<int, QVariant> roles{{Qt::DisplayRole, texte}};
    if (data.isValid())
        roles.insert(Qt::UserRole, data);
    const int premier = int(rows_.size());
    beginInsertRows(QModelIndex(), premier, premier);
    rows_.append(newItem(roles));
    endInsertRows();
}

void SearchResultsModel::clear() {
    // Removed rather than reset, as an item list empties: a combo box keeps its typed text.
    const bool some = !rows_.isEmpty();
    if (some)
        beginRemoveRows(QModelIndex(), 0, int(rows_.size()) - 1);
    // Given back at once: the list of a search over every event is no longer kept.
    rows_ = QList<qint32>();
    // items_ can go only because no row is left that refers to it.
    items_ = QList<QMap<int, QVariant>>();
    if (some)
        endRemoveRows();
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    const qint32 r = rows_[index.row()];
    if (r < 0) {
        // Display and edit are one text, as for a list item.
        const QMap<int, QVariant> &item = items_[-1 - r];
        return item.value(role == Qt::EditRole ? Qt::DisplayRole : role);
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return line_(r);
    case Qt::UserRole:
        return int(r) + dataOffset_;
    default:
        return QVariant();
    }
}

// The reference returned points into items_ and may not outlive the next newItem(), which can move
// the storage.
QMap<int, QVariant> &SearchResultsModel::itemOf(int row) {
    qint32 &r = rows_[row];
    if (r >= 0) {
        // A result row that takes other data keeps its line and data as they show now.
        r = newItem({{Qt::DisplayRole, line_(r)}, {Qt::UserRole, int(r) + dataOffset_}});
    }
    return items_[-1 - r];
}

// Gives the code to store in rows_: the size read after the append makes the item at index 0 give
// -1 and the one at index 2 give -3, which data() turns back with -1 - r.
qint32 SearchResultsModel::newItem(const QMap<int, QVariant> &roles) {
    items_.append(roles);
    return qint32(-items_.size());
}

bool SearchResultsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    return setItemData(index, {{role, value}});
}

// Merges the given roles into those the row already has. If both display and edit text are given,
// the edit text wins, as the map hands it over later.
bool SearchResultsModel::setItemData(const QModelIndex &index, const QMap<int, QVariant> &roles) {
    if (!index.isValid() || index.row() >= rows_.size())
        return false;
    QMap<int, QVariant> &item = itemOf(index.row());
    QList<int> changed;
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        const int role = it.key() == Qt::EditRole ? Qt::DisplayRole : it.key();
        item.insert(role, it.value());
        changed << role;
        if (role == Qt::DisplayRole)
            changed << Qt::EditRole;
    }
    Q_EMIT dataChanged(index, index, changed);
    return true;
}

bool SearchResultsModel::insertRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || row > rows_.size() || count < 1)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Each new row gets an empty item of its own, so setting one leaves the others alone.
    for (int i = 0; i < count; ++i)
        rows_.insert(row + i, newItem({}));
    endInsertRows();
    return true;
}

bool SearchResultsModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rows_.size())
        return false;
    if (row == 0 && count == rows_.size()) {
        clear();
        return true;
    }
    // Plain items of removed rows stay stored until the list is emptied: there are a few at most.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Only rows_ shrinks: taking entries out of items_ would shift the indexes that the remaining
    // negative codes stand for.
    rows_.remove(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
