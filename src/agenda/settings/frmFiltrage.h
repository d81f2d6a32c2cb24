#pragma once
#include "common/Forms.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QPointer>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class frmArchives;

// The lines found by the filter: the display line of each record found, from
// the records as they stood when the filter ran; the hidden value (UserRole) is
// the record's line in the browser's list.
class FiltreListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setHits(const QByteArray &records, std::vector<qint64> hits);
    qint64 hitAt(int row) const { return hits_[size_t(row)]; }

private:
    QByteArray records_;
    std::vector<qint64> hits_;
};

// "Corvane - Filtrage Archives": finds the archive browser's records whose title
// or comment holds a text, accents folded on request; a click on a found line
// adds that line to the browser's selection. Destroyed when closed.
class frmFiltrage : public Form {
    Q_OBJECT
public:
    frmFiltrage();
    void Form_Load() override;

    QLabel *Label1;
    QLineEdit *txtFiltre;
    QPushButton *cmdFiltrerList;
    QCheckBox *chkAccents;
    QLabel *labNbEv;
    QListView *listFiltre;
    FiltreListModel &model() { return *model_; }

    void cmdFiltrerList_Click();
    // A click on found line `row`.
    void listFiltre_Click(int row);
    // The browser loaded another file: the finds no longer point at its lines.
    void viderResultats();
    // The browser whose lines are filtered (its opener joins the two): its
    // reloads empty the finds; once it is closed nothing is found in it.
    void suivre(frmArchives *browser);

    static QString texteFiltreVide();  // "Aucun élément trouvé (Filtre vide)"

    static constexpr int kWidth = 14475, kHeight = 5250, kMinWidth = 10200, kMinHeight = 2990;
    static constexpr int kFrameWidth = 120, kFrameHeight = 510;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    FiltreListModel *model_ = nullptr;
    QPointer<frmArchives> browser_;
};
