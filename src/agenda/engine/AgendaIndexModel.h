#pragma once
#include "agenda/engine/AgendaEngine.h"

#include <QAbstractTableModel>
#include <functional>

// The record index as one list model that the editor's two lists share: column 0
// the titles as stored (cmbNameEvent), column 1 the date and title (cmbDate).
// It holds no text of its own: each row is read from the index when shown.
//
// After each reading of the data file the owner tells it what changed:
// replaceRows() when only some rows did (AgendaEngine::lastIndexChange()),
// reset() otherwise; a reading that changed nothing needs neither.
class AgendaIndexModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Titre = 0, Date = 1 };

    explicit AgendaIndexModel(std::function<const AgendaIndex &()> index, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Every row anew.
    void reset();
    // Rows [first, first + removed) gave way to `inserted` rows.
    void replaceRows(long first, long removed, long inserted);

private:
    std::function<const AgendaIndex &()> index_;
    int rows_ = 0;
};
