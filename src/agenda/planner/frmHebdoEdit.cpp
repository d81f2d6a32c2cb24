#include "agenda/planner/frmHebdoEdit.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// What an item of the list holds besides its text: the record number (ItemData)
// and the record as it was read when the list was filled.
constexpr int kNumero = Qt::UserRole;
constexpr int kDate = Qt::UserRole + 1;
constexpr int kHeureDebut = Qt::UserRole + 2;
constexpr int kTitre = Qt::UserRole + 3;

const QDate kOrigineOle(1899, 12, 30);

QString cheminDonnees() { return DataRoot::path(QStringLiteral("agenda\\agenda.dat")); }

bool lireEnregistrement(QFile &fichier, qint64 numero, EvAgenda *ev) {
    if (numero < 1 || !fichier.seek((numero - 1) * EvAgenda::kLength))
        return false;
    const QByteArray octets = fichier.read(EvAgenda::kLength);
    if (octets.size() != EvAgenda::kLength)
        return false;
    *ev = EvAgenda::fromBytes(octets);
    return true;
}

// A record is recognised by its date, start time and title as stored.
struct Cle {
    QDate date;
    QString heureDebut;
    QString titre;
    bool operator==(const Cle &o) const { return date == o.date && heureDebut == o.heureDebut && titre == o.titre; }
};

Cle cleDe(const EvAgenda &ev) { return {ev.date(), ev.heureDebut, ev.titre}; }

Cle cleDe(const QListWidgetItem *item) {
    return {item->data(kDate).toDate(), item->data(kHeureDebut).toString(), item->data(kTitre).toString()};
}

}  // namespace

frmHebdoEdit::frmHebdoEdit() {
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setTwipsSize(5040, 4440);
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

    const std::array<std::pair<const char *, const char *>, 3> boutons = {
        std::pair{"Aucun", "Ne rien sélectionner"}, std::pair{"Tout", "Tout sélectionner"},
        std::pair{"Inverser", "Inverser la sélection"}};
    for (int i = 0; i < 3; ++i) {
        cmdSelect[i] = new QPushButton(QString::fromUtf8(boutons[i].first), this);
        cmdSelect[i]->setObjectName(QStringLiteral("cmdSelect(%1)").arg(i));
        cmdSelect[i]->setToolTip(QString::fromUtf8(boutons[i].second));
        setTwipsGeometry(cmdSelect[i], 1560 + i * 1140, 420, 1080, 330);
    }

    LstItems = new QListWidget(this);
    LstItems->setObjectName(QStringLiteral("LstItems"));
    QFont fixe(QStringLiteral("Monospace"));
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

void frmHebdoEdit::connectPlanner(frmHebdo *planner) {
    QObject::connect(planner->menuDel, &QAction::triggered, planner, [] { ouvrirEdition(titreSuppression()); });
    QObject::connect(planner->MenuEdit, &QAction::triggered, planner, [] { ouvrirEdition(titreEdition()); });
    planner->menuDel->setEnabled(true);
    planner->MenuEdit->setEnabled(true);
}

void frmHebdoEdit::ouvrirEdition(const QString &titre) {
    frmAgenda &agenda = Forms::get<frmAgenda>();
    frmHebdo &semainier = Forms::get<frmHebdo>();
    if (!agenda.clicEnab || semainier.chargement)
        return;
    semainier.setEnabled(false);
    agenda.setEnabled(false);
    frmHebdoEdit &w = Forms::get<frmHebdoEdit>();
    w.setWindowTitle(titre);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        w.move(s->availableGeometry().center() - w.rect().center());
    w.show();
    w.RemplirListe();
}

void frmHebdoEdit::closeEvent(QCloseEvent *event) {
    event->accept();
    if (frmAgenda *agenda = Forms::find<frmAgenda>())
        agenda->setEnabled(true);
    if (frmHebdo *semainier = Forms::find<frmHebdo>())
        semainier->setEnabled(true);
    Forms::unload<frmHebdoEdit>();
}

void frmHebdoEdit::RemplirListe() {
    LstItems->clear();
    const frmHebdo &semainier = Forms::get<frmHebdo>();
    const FlexGrid *grille = semainier.MSHF;
    QFile fichier(cheminDonnees());
    if (fichier.open(QIODevice::ReadOnly)) {
        // The grid reports a block top-left first, however it was dragged.
        for (int c = grille->Col(); c <= grille->ColSel(); ++c)
            for (int r = grille->Row(); r <= grille->RowSel(); ++r)
                ajouteItems(grille->TextMatrix(r, c), fichier, grille->ColData(c));
        fichier.close();
    }
    const bool edition = modeEdition();
    cmdOk->setVisible(!edition);
    LstItems->setToolTip(edition ? QStringLiteral("Sélectionnez l'événement à éditer")
                                 : QStringLiteral("Les événements cochés seront suprrimés"));
}

void frmHebdoEdit::ajouteItems(const QString &texteCellule, QFile &fichier, qint64 jourColonne) {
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
        bool present = false;
        for (int i = 0; i < LstItems->count() && !present; ++i)
            present = LstItems->item(i)->data(kNumero).toLongLong() == numero;
        if (present)
            continue;
        EvAgenda ev;
        // A record that no longer lies on the cell's day is not the one the grid
        // was filled from (the data file changed since): it is not offered.
        if (!lireEnregistrement(fichier, numero, &ev) || kOrigineOle.daysTo(ev.date()) != jourColonne)
            continue;
        auto *item = new QListWidgetItem(morceau + u' ' + ev.titre, LstItems);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kNumero, numero);
        item->setData(kDate, ev.date());
        item->setData(kHeureDebut, ev.heureDebut);
        item->setData(kTitre, ev.titre);
    }
}

void frmHebdoEdit::cmdSelect_Click(int index) {
    for (int i = 0; i < LstItems->count(); ++i) {
        QListWidgetItem *item = LstItems->item(i);
        const bool coche = item->checkState() == Qt::Checked;
        const bool nouveau = index == 1 || (index == 2 && !coche);
        item->setCheckState(nouveau ? Qt::Checked : Qt::Unchecked);
    }
}

void frmHebdoEdit::LstItems_Click(QListWidgetItem *item) {
    frmAgenda &agenda = Forms::get<frmAgenda>();
    if (!agenda.clicEnab || !modeEdition() || !item)
        return;
    agenda.AfficheEvent(long(item->data(kNumero).toLongLong()));
    // The editor comes in front of the planner it was opened from.
    agenda.show();
    agenda.raise();
    agenda.activateWindow();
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
    if (Forms::get<frmAgenda>().cmbNameEvent->count() - coches < 1) {
        Dialogs::msgBox(QStringLiteral("Vous ne pouvez pas supprimer tous les événements\n\nGardez-en au moins un"),
                        Msg::OkOnly | Msg::Exclamation, titreSuppression());
        return;
    }
    supprimeCoches();
}

void frmHebdoEdit::supprimeCoches() {
    frmAgenda &agenda = Forms::get<frmAgenda>();
    frmHebdo &semainier = Forms::get<frmHebdo>();
    const QString procedure = QStringLiteral("supprimeCoches");

    QFile fichier(cheminDonnees());
    if (!fichier.open(QIODevice::ReadOnly)) {
        Dialogs::reportError(fichier.errorString(), procedure);
        close();
        return;
    }
    const QByteArray ancien = RecordFile::counted(fichier.readAll());
    const bool lu = fichier.error() == QFileDevice::NoError;
    fichier.close();
    if (!lu) {
        Dialogs::reportError(fichier.errorString(), procedure);
        close();
        return;
    }
    const qint64 n = ancien.size() / EvAgenda::kLength;
    auto cleEnregistrement = [&](qint64 numero) {
        return cleDe(EvAgenda::fromBytes(ancien.constData() + (numero - 1) * EvAgenda::kLength, EvAgenda::kLength));
    };

    // Each ticked item is matched with the record it was read from: in place when
    // its number still names it, else the one record elsewhere that carries it.
    struct Coche {
        QListWidgetItem *item;
        qint64 numero;  // in the file as it is now, 0 while not found
    };
    std::vector<Coche> coches;
    QSet<qint64> pris;
    for (int i = 0; i < LstItems->count(); ++i) {
        QListWidgetItem *item = LstItems->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const qint64 numero = item->data(kNumero).toLongLong();
        const bool enPlace = numero >= 1 && numero <= n && cleEnregistrement(numero) == cleDe(item);
        coches.push_back({item, enPlace ? numero : 0});
        if (enPlace)
            pris.insert(numero);
    }
    for (Coche &c : coches) {
        if (c.numero != 0)
            continue;
        std::vector<qint64> candidats;
        for (qint64 k = 1; k <= n; ++k)
            if (!pris.contains(k) && cleEnregistrement(k) == cleDe(c.item))
                candidats.push_back(k);
        if (candidats.size() != 1) {
            // Gone, or several look alike: deleting a guess could take another event.
            const QString titre = c.item->data(kTitre).toString().trimmed();
            Dialogs::msgBox(QStringLiteral("L'événement \"") + titre + QStringLiteral("\" du ")
                                + fonctionsTrov::DateTexte(c.item->data(kDate).toDate()) + QStringLiteral(" à ")
                                + c.item->data(kHeureDebut).toString().trimmed()
                                + QStringLiteral(" a changé dans l'agenda depuis l'ouverture de la liste.\n\n"
                                                 "Aucun événement n'a été supprimé.\n"
                                                 "Vérifiez la grille et recommencez."),
                            Msg::OkOnly | Msg::Exclamation, titreSuppression());
            agenda.readFich();
            semainier.RemplirGrille();
            close();
            return;
        }
        c.numero = candidats.front();
        pris.insert(c.numero);
    }

    // The record to show afterwards: the one that followed the last listed record.
    qint64 dernierListe = 0;
    for (int i = 0; i < LstItems->count(); ++i)
        dernierListe = std::max(dernierListe, LstItems->item(i)->data(kNumero).toLongLong());
    for (const Coche &c : coches)
        dernierListe = std::max(dernierListe, c.numero);

    QByteArray nouveau;
    nouveau.reserve(ancien.size());
    qint64 copiesJusquAuDernier = 0;
    for (qint64 k = 1; k <= n; ++k) {
        if (pris.contains(k))
            continue;
        nouveau.append(ancien.constData() + (k - 1) * EvAgenda::kLength, EvAgenda::kLength);
        if (k <= dernierListe)
            ++copiesJusquAuDernier;
    }
    if (nouveau.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("Vous ne pouvez pas supprimer tous les événements\n\nGardez-en au moins un"),
                        Msg::OkOnly | Msg::Exclamation, titreSuppression());
        return;
    }

    // The new file passes through agenda.tmp and takes agenda.dat's place in one step.
    const QString scratch = DataRoot::path(QStringLiteral("agenda\\agenda.tmp"));
    QString erreur;
    const bool remplace = agenda.engine().replaceDataFile(scratch, nouveau, &erreur);
    QFile::remove(scratch);
    if (!remplace) {
        Dialogs::reportError(erreur, procedure);
        close();
        return;
    }

    agenda.readFich();
    semainier.show();
    semainier.RemplirGrille();
    agenda.AfficheEvent(long(copiesJusquAuDernier + 1));
    scheduleAgendaUpload();
    close();
}
