#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The editor's list of one day's events: each row a line of text and the index
// position it names (Qt::UserRole; -1 for a line that names no record). The
// rows are set in one go, so a day holding every event of the agenda fills in
// time proportional to its rows.
class DayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row; `positions` has one entry per line.
    void setRows(QStringList lines, QList<int> positions);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList lines_;
    QList<int> positions_;
};
