#include "agenda/core/frmAlerteProg.h"

#include "agenda/core/AlertScheduler.h"
#include "common/fonctionsTrov.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

const std::array<int, 9> frmAlerteProg::kMinutesAvant = {5, 15, 30, 60, 120, 240, 1440, 2880, 10080};

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h) {
    auto *lab = new QLabel(text, parent);
    lab->setObjectName(name);
    static_cast<Form *>(parent)->setTwipsGeometry(lab, l, t, w, h);
    return lab;
}

}  // namespace

frmAlerteProg::frmAlerteProg() {
    setObjectName(QStringLiteral("frmAlerteProg"));
    setWindowTitle(QStringLiteral("Programmer une alerte pour un Rendez-vous"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setTwipsSize(5505, 3855);
    setFixedSize(size());

    labTitre = label(this, "labTitre", QString(), 120, 120, 5535, 615);
    labTitre->setStyleSheet("color: rgb(0,0,255);");
    labTitre->setWordWrap(true);
    Label3 = label(this, "Label3", QStringLiteral("Programmer une alerte :"), 120, 960, 3000, 255);
    Label3->setStyleSheet("font-weight: bold;");

    groupe = new QButtonGroup(this);
    const char *captions[9] = {"5 ", "15", "30", "1", "2", "4", "1 jour avant", "2 jours avant", "1 semaine avant"};
    const int lefts[3] = {240, 2160, 3840};
    const int tops[3] = {1320, 1560, 1800};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("OptRappel(%1)").arg(i));
        setTwipsGeometry(b, lefts[i / 3], tops[i % 3], i < 6 ? 600 : 1600, 240);
        groupe->addButton(b, i);
        OptRappel[size_t(i)] = b;
    }
    label(this, "labMinutes", QStringLiteral("minutes avant"), 840, 1560, 1200, 240);
    label(this, "labHeures", QStringLiteral("heure(s) avant"), 2760, 1560, 1200, 240);
    OptRappel[3]->setChecked(true);
    connect(groupe, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            OptRappel_Click(id);
    });

    Label4 = label(this, "Label4",
                   QStringLiteral("Voulez-vous programmer une alerte correspondant à ces paramètres ?"), 120, 2160,
                   5300, 255);
    Label4->setStyleSheet("font-weight: bold;");
    Label5 = label(this, "Label5", QStringLiteral("pour le"), 1200, 2550, 900, 255);
    txtDate = new QLineEdit(this);
    txtDate->setObjectName("txtDate");
    txtDate->setReadOnly(true);
    txtDate->setAlignment(Qt::AlignCenter);
    setTwipsGeometry(txtDate, 2160, 2520, 900, 285);
    Label6 = label(this, "Label6", QStringLiteral("à"), 3120, 2550, 400, 255);
    txtHeure = new QLineEdit(this);
    txtHeure->setObjectName("txtHeure");
    txtHeure->setReadOnly(true);
    txtHeure->setAlignment(Qt::AlignCenter);
    setTwipsGeometry(txtHeure, 3600, 2520, 900, 285);

    cmdYes = new QPushButton(QStringLiteral("Oui"), this);
    cmdYes->setObjectName("cmdYes");
    cmdYes->setToolTip(QStringLiteral("Une alerte va être crée selon vos paramètres"));
    setTwipsGeometry(cmdYes, 960, 3240, 1215, 375);
    cmdNo = new QPushButton(QStringLiteral("Non"), this);
    cmdNo->setObjectName("cmdNo");
    cmdNo->setToolTip(QStringLiteral("Aucune alerte crée (uniquement le rendez-vous)"));
    setTwipsGeometry(cmdNo, 3120, 3240, 1215, 375);
    connect(cmdYes, &QPushButton::clicked, this, &frmAlerteProg::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmAlerteProg::cmdNo_Click);

    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

frmAlerteProg::~frmAlerteProg() = default;

void frmAlerteProg::remplir(const EvAgenda &rdv) {
    labTitre->setText(rdv.titre);
    evDate = fonctionsTrov::DateTexte(rdv.date());
    evHeure = rdv.heureDebut;
    evComment = QStringLiteral("Rendez-vous ") + evDate + QStringLiteral(" de ") + evHeure + QStringLiteral(" à ")
                + rdv.heureFin + QStringLiteral("\r\n") + rdv.commentaire;
    OptRappel_Click(groupe->checkedId() >= 0 ? groupe->checkedId() : 3);
}

frmAlerteProg::Proposition frmAlerteProg::proposer(int index, const QString &date, const QString &heure) {
    Proposition p;
    const QDate d = fonctionsTrov::TexteDate(date);
    const int minutes = kMinutesAvant[size_t(std::clamp(index, 0, 8))];
    if (index >= 6) {
        p.date = fonctionsTrov::DateTexte(d.addDays(-minutes / 1440));
        p.heure = heure;
        return p;
    }
    p.heure = fonctionsTrov::soustraire(heure, minutes);
    p.date = fonctionsTrov::DateTexte(fonctionsTrov::HeureEnSec(heure) < qint64(minutes) * 60 ? d.addDays(-1) : d);
    return p;
}

void frmAlerteProg::OptRappel_Click(int index) {
    if (evDate.isEmpty())
        return;
    const Proposition p = proposer(index, evDate, evHeure);
    txtDate->setText(p.date);
    txtHeure->setText(p.heure);
}

frmAlerteProg::Choix frmAlerteProg::choix() const {
    Choix c;
    c.titre = labTitre->text();
    c.commentaire = evComment;
    c.date = fonctionsTrov::TexteDate(txtDate->text());
    // The record stores "hh:mm:ss": "7:00:00" as shown becomes "07:00:00".
    QString h = txtHeure->text();
    fonctionsTrov::VerifHeure(h, true);
    c.heure = h;
    return c;
}

void frmAlerteProg::cmdYes_Click() {
    if (ferme_)
        return;
    if (scheduler)
        scheduler->alerteProgYes();
    fermer();
}

void frmAlerteProg::cmdNo_Click() { fermer(); }

void frmAlerteProg::fermer() {
    if (ferme_)
        return;
    ferme_ = true;
    hide();
    if (scheduler)
        scheduler->alerteProgClosed();
    if (Forms::find<frmAlerteProg>() == this)
        Forms::unload<frmAlerteProg>();
    else
        deleteLater();
}

void frmAlerteProg::closeEvent(QCloseEvent *event) {
    event->accept();
    fermer();
}
