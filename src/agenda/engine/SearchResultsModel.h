#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>
#include <functional>

// One search result list (the editor's ListResult, the planner's cmbSearch) as a
// list model. A result row holds its record number alone: its line is drawn from
// the record when shown, so a search listing every event keeps no text per line.
// Other rows ("Aucun événement trouvé.") are plain items with their own text and
// data, added by appendItem() or through the usual list and combo box calls
// (insert, set data, remove), which every row answers as an item would.
//
// The item data (Qt::UserRole) of a result row is its record number plus
// `dataOffset`: -1 for the editor's list (the index position), 0 for the planner's.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // `line(numero)`: the line of record `numero` (from 1).
    SearchResultsModel(std::function<QString(int numero)> line, int dataOffset, QObject *parent = nullptr);

    // Result rows for these record numbers, after the last row.
    void appendResults(const QList<int> &numeros);
    // A plain row.
    void appendItem(const QString &texte, const QVariant &data = QVariant());
    // No row left.
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool setItemData(const QModelIndex &index, const QMap<int, QVariant> &roles) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A row: a record number (>= 1), or -1 - k for plain item k.
    QList<qint32> rows_;
    QList<QMap<int, QVariant>> items_;
    std::function<QString(int)> line_;
    int dataOffset_;

    // The row as a plain item (a result row becomes one when its data is set).
    QMap<int, QVariant> &itemOf(int row);
    qint32 newItem(const QMap<int, QVariant> &roles);
};
