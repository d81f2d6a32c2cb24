/*
 * Searches the records held by the archive window and lists the matches, each kept as the number
 * of a line in that window. A search takes the record bytes from the browser's store, runs an
 * Archive::Filter over them and hands both bytes and hits to the list model, which builds a
 * display line when the view asks for it. Choosing a found line sends its record number back to
 * the browser. suivre has to be called before a search can find anything, since it sets the
 * browser pointer and ties the browser's reload signal to emptying the results.
 */
#include "agenda/settings/frmFiltrage.h"

#include "agenda/engine/ArchiveRecords.h"
#include "agenda/settings/frmArchives.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// A valid parent is a row of this flat list, and rows have no children, so the hits are reported
// for the root alone.
int FiltreListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(hits_.size()); }

QVariant FiltreListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(hits_.size()))
        return QVariant();
    // A hit is a record index, not a byte offset: hit 3 starts at byte 3 * EvAgenda::kLength of
    // records_.
    const qint64 a = hits_[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return Archive::ligneArchive(records_.constData() + a * EvAgenda::kLength);
    if (role == Qt::UserRole)
        return a;
    return QVariant();
}

// Bytes and hits are swapped inside one model reset because the hits index exactly these bytes;
// new hits over old records would show the wrong lines or read past the end.
void FiltreListModel::setHits(const QByteArray &records, std::vector<qint64> hits) {
    beginResetModel();
    records_ = records;
    hits_ = std::move(hits);
    endResetModel();
}

frmFiltrage::frmFiltrage() {
    setWindowTitle(QStringLiteral("Corvane - Filtrage Archives"));
    model_ = new FiltreListModel(this);

    Label1 = new QLabel(QStringLiteral("Filtre :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    setTwipsGeometry(Label1, 120, 150, 720, 285);

    txtFiltre = new QLineEdit(this);
    txtFiltre->setObjectName(QStringLiteral("txtFiltre"));
    txtFiltre->setToolTip(QStringLiteral("Taper votre recherche (vide : pas de filtre)"));
    setTwipsGeometry(txtFiltre, 900, 120, 3600, 315);

    cmdFiltrerList = new QPushButton(QStringLiteral("Filltrer"), this);
    cmdFiltrerList->setObjectName(QStringLiteral("cmdFiltrerList"));
    cmdFiltrerList->setDefault(true);
    setTwipsGeometry(cmdFiltrerList, 4620, 90, 1080, 375);

    chkAccents = new QCheckBox(QStringLiteral("Ignorer l'accentuation "), this);
    chkAccents->setObjectName(QStringLiteral("chkAccents"));
    chkAccents->setToolTip(QStringLiteral("rechercher en ignorant les accents (réunion > reunion)"));
    chkAccents->setChecked(true);
    setTwipsGeometry(chkAccents, 5820, 120, 1980, 315);

    labNbEv = new QLabel(texteFiltreVide(), this);
    labNbEv->setObjectName(QStringLiteral("labNbEv"));
    labNbEv->setStyleSheet(QStringLiteral("color: #0000ff;"));

    listFiltre = new QListView(this);
    listFiltre->setObjectName(QStringLiteral("listFiltre"));
    QFont fixed(QStringLiteral("Lucida Console"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(9.75);
    listFiltre->setFont(fixed);
    listFiltre->setUniformItemSizes(true);
    listFiltre->setSelectionMode(QAbstractItemView::SingleSelection);
    listFiltre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listFiltre->setToolTip(QStringLiteral(
        "Cliquez sur la liste pour sélectionner la ligne dans la liste complète ouverte dans Corvane - Archives"));
    listFiltre->setModel(model_);

    connect(cmdFiltrerList, &QPushButton::clicked, this, &frmFiltrage::cmdFiltrerList_Click);
    connect(txtFiltre, &QLineEdit::returnPressed, this, &frmFiltrage::cmdFiltrerList_Click);
    connect(listFiltre, &QListView::clicked, this, [this](const QModelIndex &i) { listFiltre_Click(i.row()); });
    // Arrow keys move the current row without a clicked signal, so this connection makes keyboard
    // moves select in the browser too. The clicked connection above still serves a click on the
    // row that is already current. This must come after setModel, which gives the view a new
    // selection model.
    connect(listFiltre->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid())
                    listFiltre_Click(i.row());
            });

    resize(tw(kWidth - kFrameWidth), tw(kHeight - kFrameHeight));
    setMinimumSize(tw(kMinWidth - kFrameWidth), tw(kMinHeight - kFrameHeight));
}

QString frmFiltrage::texteFiltreVide() { return QStringLiteral("Aucun élément trouvé (Filtre vide)"); }

void frmFiltrage::Form_Load() {
    model_->setHits(QByteArray(), {});
    txtFiltre->clear();
}

// The event is refused so that Qt does not act on the close itself; Forms::unload takes the window
// down. Keep that call last, as the object should not be used after it.
void frmFiltrage::closeEvent(QCloseEvent *event) {
    event->ignore();
    Forms::unload<frmFiltrage>();
}

void frmFiltrage::resizeEvent(QResizeEvent *event) {
    Form::resizeEvent(event);
    // Pixels become twips at 15 to the pixel, and the frame is added back because the design
    // measures count it. A client width of 800 gives 800 * 15 + 120 = 12120, so the list is 12120
    // - 420 = 11700 twips wide. The max with 0 below keeps a very small window from giving
    // negative sizes.
    const int W = width() * 15 + kFrameWidth;
    const int H = height() * 15 + kFrameHeight;
    // The option shows its whole caption; the count follows it.
    chkAccents->setGeometry(tw(5820), tw(120), std::max(tw(1980), chkAccents->sizeHint().width()), tw(315));
    // right() is the last pixel inside the box, hence the + 1. At its design width the box ends at
    // 5820 + 1980 = 7800, and the gap of 120 gives the minimum of 7920.
    const int gauche = std::max(7920, (chkAccents->geometry().right() + 1) * 15 + 120);
    setTwipsGeometry(labNbEv, gauche, 150, std::max(0, W - 180 - gauche), 285);
    setTwipsGeometry(listFiltre, 120, 600, std::max(0, W - 420), std::max(0, H - 1290));
}

// The typed filter stays in its box, so the same search can be run again on the newly loaded file.
void frmFiltrage::viderResultats() {
    model_->setHits(QByteArray(), {});
    labNbEv->setText(texteFiltreVide());
}

void frmFiltrage::suivre(frmArchives *browser) {
    // Without this return, a second call with the same browser would go on to disconnect and
    // reconnect it for nothing. For a different one, the old connection goes first, so that its
    // reloads cannot empty finds made in the new browser.
    if (browser_ == browser)
        return;
    if (browser_)
        disconnect(browser_, nullptr, this, nullptr);
    browser_ = browser;
    if (browser)
        connect(browser, &frmArchives::listeRechargee, this, &frmFiltrage::viderResultats);
}

void frmFiltrage::cmdFiltrerList_Click() {
    if (txtFiltre->text().isEmpty()) {
        model_->setHits(QByteArray(), {});
        labNbEv->setText(texteFiltreVide());
        return;
    }
    // The browser is never brought back: a closed browser has no lines to find.
    frmArchives *browser = browser_.data();
    // The QPointer turns null when the browser is destroyed, so this covers a browser closed since
    // as well as one that was never set.
    if (!browser) {
        model_->setHits(QByteArray(), {});
        labNbEv->setText(Archive::texteTrouves(0));
        Dialogs::msgBox(QStringLiteral("La fenêtre Corvane - Archives est fermée :\nrouvrez-la pour filtrer ses lignes."),
                        Msg::Information, QStringLiteral("Corvane - Filtrage Archives"));
        return;
    }
    // The list is hidden while the search runs and the model resets. The early returns lie above
    // this point, so they cannot leave it hidden.
    listFiltre->hide();
    const QByteArray records = browser->store().records();
    const Archive::Filter filter(txtFiltre->text(), chkAccents->isChecked());
    std::vector<qint64> hits = filter.run(records, browser->lineCount());
    // Counted before the move below, after which hits no longer holds the results.
    const qint64 n = qint64(hits.size());
    model_->setHits(records, std::move(hits));
    listFiltre->show();
    labNbEv->setText(Archive::texteTrouves(n));
}

void frmFiltrage::listFiltre_Click(int row) {
    // hitAt does not check its index, so the row is checked here. A closed or hidden browser makes
    // the click do nothing.
    if (row < 0 || row >= model_->rowCount())
        return;
    frmArchives *browser = browser_.data();
    if (!browser || !browser->isVisible())
        return;
    browser->selectionneDepuisFiltre(model_->hitAt(row));
}
