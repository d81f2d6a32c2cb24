/*
 * Shows the events found in the planner's selected cells as a checkable list, either to delete the
 * ticked ones or to open a clicked one in the editor. The opening call disables the planner and
 * the editor, then fills the list from the agenda file; closing the window enables them again.
 * Each list item carries the record as it was read, so a deletion can find it again even if record
 * numbers have moved. A deletion that succeeds ends by asking for the next event to be shown and
 * scheduling an upload.
 */
#include "agenda/planner/frmHebdoEdit.h"

#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "common/fonctionsTrov.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// What an item of the list holds besides its text: the record number (ItemData)
// and the record as it was read when the list was filled.
constexpr int kNumero = Qt::UserRole;
constexpr int kDate = Qt::UserRole + 1;
constexpr int kHeureDebut = Qt::UserRole + 2;
constexpr int kTitre = Qt::UserRole + 3;

// Day zero of OLE dates: the days counted from here give the day number that cells carry, so 1
// January 1900 is 2.
const QDate kOrigineOle(1899, 12, 30);

// The raw date number is kept beside the QDate: this one identifies the record to the engine, the
// other is for the message text.
constexpr int kDateOle = Qt::UserRole + 4;

// The record an item was read from, as the engine finds it again.
AgendaRecords::RecordRef refDe(const QListWidgetItem *item) {
    // The title and start time go in as read, untrimmed; only the message shown to the user trims
    // them.
    return {{item->data(kDateOle).toDouble(), item->data(kHeureDebut).toString(), item->data(kTitre).toString()},
            long(item->data(kNumero).toLongLong())};
}

}  // namespace

frmHebdoEdit::frmHebdoEdit() {
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setTwipsSize(5040, 4440);
    // Freezes the size just set, so it has to follow setTwipsSize.
    setFixedSize(size());
    buildControls();

    for (int i = 0; i < 3; ++i)
        connect(cmdSelect[i], &QPushButton::clicked, this, [this, i] { cmdSelect_Click(i); });
    connect(LstItems, &QListWidget::itemClicked, this, &frmHebdoEdit::LstItems_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmHebdoEdit::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmHebdoEdit::close);
}

void frmHebdoEdit::buildControls() {
    Label1 = new QLabel(QStringLiteral("Liste des événements dans la sélection"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont gras = Label1->font();
    gras.setBold(true);
    Label1->setFont(gras);
    setTwipsGeometry(Label1, 120, 90, 4800, 255);

    Label2 = new QLabel(QStringLiteral("Sélection ->"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(Label2, 120, 435, 1320, 300);

    // The order is the index cmdSelect_Click receives: 0 none, 1 all, 2 invert.
    const std::array<std::pair<const char *, const char *>, 3> boutons = {
        std::pair{"Aucun", "Ne rien sélectionner"}, std::pair{"Tout", "Tout sélectionner"},
        std::pair{"Inverser", "Inverser la sélection"}};
    for (int i = 0; i < 3; ++i) {
        cmdSelect[i] = new QPushButton(QString::fromUtf8(boutons[i].first), this);
        cmdSelect[i]->setObjectName(QStringLiteral("cmdSelect(%1)").arg(i));
        cmdSelect[i]->setToolTip(QString::fromUtf8(boutons[i].second));
        // Left edges fall at 1560, 2700 and 3840; the last button ends at 4920, flush with the
        // list's right edge (120 + 4800).
        setTwipsGeometry(cmdSelect[i], 1560 + i * 1140, 420, 1080, 330);
    }

    LstItems = new QListWidget(this);
    LstItems->setObjectName(QStringLiteral("LstItems"));
    QFont fixe(QStringLiteral("Monospace"));
    // The hint lets Qt pick another typewriter face where no "Monospace" family exists.
    fixe.setStyleHint(QFont::TypeWriter);
    LstItems->setFont(fixe);
    setTwipsGeometry(LstItems, 120, 840, 4800, 2910);

    cmdOk = new QPushButton(QStringLiteral("Supprimer !"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    setTwipsGeometry(cmdOk, 2040, 3885, 1335, 375);
    cmdCancel = new QPushButton(QStringLiteral("Annuler"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setTwipsGeometry(cmdCancel, 3585, 3885, 1335, 375);
}

// The title and the cells must be set before RemplirListe runs, since it reads the cells and
// adapts the window to the mode.
void frmHebdoEdit::ouvrir(const QString &titre, const QList<Cellule> &cellules) {
    AgendaSession::shared().requestEditor();
    // The planner and the editor wait while the list is open.
    AgendaSession::shared().setWindowsEnabled(AgendaSession::Planner | AgendaSession::Editor, false);
    frmHebdoEdit &w = Forms::get<frmHebdoEdit>();
    w.setWindowTitle(titre);
    w.cellules_ = cellules;
    if (const QScreen *s = QGuiApplication::primaryScreen())
        w.move(s->availableGeometry().center() - w.rect().center());
    w.show();
    w.RemplirListe();
}

// Undoes the disabling done in ouvrir, so every way out must go through close(). The methods here
// that call close() do nothing on the window afterwards.
void frmHebdoEdit::closeEvent(QCloseEvent *event) {
    event->accept();
    AgendaSession::shared().setWindowsEnabled(AgendaSession::Editor | AgendaSession::Planner, true);
    Forms::unload<frmHebdoEdit>();
}

void frmHebdoEdit::RemplirListe() {
    LstItems->clear();
    const auto enregistrements = AgendaEngine::shared().reader();
    // If the agenda cannot be opened the list stays empty, but the button and tooltip are still
    // set for the mode.
    if (enregistrements->isOpen()) {
        for (const Cellule &cellule : cellules_)
            ajouteItems(cellule.texte, *enregistrements, cellule.jour);
    }
    const bool edition = modeEdition();
    // In edit mode a click on an item is the choice, so there is nothing to confirm.
    cmdOk->setVisible(!edition);
    LstItems->setToolTip(edition ? QStringLiteral("Sélectionnez l'événement à éditer")
                                 : QStringLiteral("Les événements cochés seront suprrimés"));
}

// Turns a cell text into items. "R12, 15, " loses its R, splits into "12", "15" and an empty
// piece, and yields records 12 and 15. The text must end with ", ", otherwise its last number
// would be dropped.
void frmHebdoEdit::ajouteItems(const QString &texteCellule, AgendaEngine::Reader &enregistrements, qint64 jourColonne) {
    if (texteCellule.isEmpty())
        return;
    QString texte = texteCellule;
    texte.remove(u'R');
    QStringList morceaux = texte.split(QStringLiteral(", "));
    morceaux.removeLast();  // the empty piece after the final ", "
    for (const QString &morceau : morceaux) {
        bool ok = false;
        const qint64 numero = morceau.toLongLong(&ok);
        if (!ok)
            continue;
        // The same record may be listed in more than one selected cell; it gets a single item.
        bool present = false;
        for (int i = 0; i < LstItems->count() && !present; ++i)
            present = LstItems->item(i)->data(kNumero).toLongLong() == numero;
        if (present)
            continue;
        EvAgenda ev;
        // A record that no longer lies on the cell's day is not the one the grid
        // was filled from (the data file changed since): it is not offered.
        if (!enregistrements.record(long(numero), &ev) || kOrigineOle.daysTo(ev.date()) != jourColonne)
            continue;
        // Giving the list as parent both appends the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(morceau + u' ' + ev.titre, LstItems);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kNumero, numero);
        item->setData(kDate, ev.date());
        item->setData(kDateOle, ev.dateEv);
        item->setData(kHeureDebut, ev.heureDebut);
        item->setData(kTitre, ev.titre);
    }
}

void frmHebdoEdit::cmdSelect_Click(int index) {
    for (int i = 0; i < LstItems->count(); ++i) {
        QListWidgetItem *item = LstItems->item(i);
        const bool coche = item->checkState() == Qt::Checked;
        // Index 0 matches neither condition, so everything ends up unticked.
        const bool nouveau = index == 1 || (index == 2 && !coche);
        item->setCheckState(nouveau ? Qt::Checked : Qt::Unchecked);
    }
}

void frmHebdoEdit::LstItems_Click(QListWidgetItem *item) {
    AgendaSession &session = AgendaSession::shared();
    session.requestEditor();
    if (!session.clicksEnabled() || !modeEdition() || !item)
        return;
    // The editor comes in front of the planner it was opened from.
    session.requestShowEvent(long(item->data(kNumero).toLongLong()), true);
    close();
}

void frmHebdoEdit::cmdOk_Click() {
    if (modeEdition())
        return;
    if (LstItems->count() == 0) {
        close();  // nothing listed, nothing to delete
        return;
    }
    int coches = 0;
    for (int i = 0; i < LstItems->count(); ++i)
        coches += LstItems->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // With 3 records, ticking 2 leaves one and passes; ticking 3 is refused. This count comes from
    // the index, so the engine's own answer is checked again after the call (wouldEmpty).
    if (AgendaEngine::shared().index().count() - coches < 1) {
        Dialogs::msgBox(QStringLiteral("Vous ne pouvez pas supprimer tous les événements\n\nGardez-en au moins un"),
                        Msg::OkOnly | Msg::Exclamation, titreSuppression());
        return;
    }
    supprimeCoches();
}

void frmHebdoEdit::supprimeCoches() {
    AgendaSession &session = AgendaSession::shared();
    session.requestEditor();

    // Each ticked item names the record it was read from; the engine finds each
    // one again (the file may have changed since the list was filled).
    QList<QListWidgetItem *> coches;
    // Filled in step with coches, so that the position the engine returns in gone also finds the
    // item to name in the message.
    QList<AgendaRecords::RecordRef> refs;
    for (int i = 0; i < LstItems->count(); ++i) {
        QListWidgetItem *item = LstItems->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        coches << item;
        refs << refDe(item);
    }
    const AgendaEngine::DeleteOutcome r = AgendaEngine::shared().deleteRecords(refs);
    if (r.gone >= 0) {
        // Gone, or several look alike: deleting a guess could take another event.
        const QListWidgetItem *item = coches.at(r.gone);
        const QString titre = item->data(kTitre).toString().trimmed();
        Dialogs::msgBox(QStringLiteral("L'événement \"") + titre + QStringLiteral("\" du ")
                            + fonctionsTrov::DateTexte(item->data(kDate).toDate()) + QStringLiteral(" à ")
                            + item->data(kHeureDebut).toString().trimmed()
                            + QStringLiteral(" a changé dans l'agenda depuis l'ouverture de la liste.\n\n"
                                             "Aucun événement n'a été supprimé.\n"
                                             "Vérifiez la grille et recommencez."),
                        Msg::OkOnly | Msg::Exclamation, titreSuppression());
        // Nothing was deleted on this path, so the refill is requested explicitly instead of being
        // left to the change signal.
        session.requestIndexReread();
        session.requestRefill();
        close();
        return;
    }
    if (r.wouldEmpty) {
        Dialogs::msgBox(QStringLiteral("Vous ne pouvez pas supprimer tous les événements\n\nGardez-en au moins un"),
                        Msg::OkOnly | Msg::Exclamation, titreSuppression());
        // The list stays open here, so the user can untick an event and try again.
        return;
    }
    if (!r.ok) {
        Dialogs::reportError(r.error, QStringLiteral("supprimeCoches"));
        close();
        return;
    }

    // The record to show afterwards: the one that followed the last listed record.
    qint64 dernierListe = 0;
    for (int i = 0; i < LstItems->count(); ++i)
        dernierListe = std::max(dernierListe, LstItems->item(i)->data(kNumero).toLongLong());
    // The engine may have found a record under a different number than the one listed, so the
    // numbers actually deleted count too.
    for (long n : r.numbers)
        dernierListe = std::max(dernierListe, qint64(n));
    qint64 supprimesAvant = 0;
    for (long n : r.numbers)
        supprimesAvant += n <= dernierListe ? 1 : 0;

    // The planner refills from the engine's change signal.
    session.requestIndexReread();
    // Adds the deleted records back to the index's count to get the number of records before the
    // deletion.
    const qint64 ancienNombre = AgendaEngine::shared().index().count() + r.numbers.size();
    Forms::get<frmHebdo>().show();
    // Records after a deleted one move down. With 10 records, 4, 6 and 7 listed, and 4 and 6
    // deleted: min(7, 10) - 2 + 1 = 6, the new number of the former record 8.
    session.requestShowEvent(long(std::min(dernierListe, ancienNombre) - supprimesAvant + 1));
    scheduleAgendaUpload();
    close();
}
