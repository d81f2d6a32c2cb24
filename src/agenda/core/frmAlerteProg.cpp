/*
 * Asks whether an appointment should also get an alert, and works out its date and hour from one
 * of nine lead times. remplir has to come first: it stores the appointment's date and hour, and
 * until then a change of option computes nothing. Each option then goes through proposer, whose
 * result fills two read-only boxes that choix reads back. Yes calls the scheduler before closing;
 * Yes, No and the title-bar close all end in fermer, which does its work once and disposes of the
 * window.
 */
#include "agenda/core/frmAlerteProg.h"

#include "agenda/core/AlertScheduler.h"
#include "agenda/engine/AgendaSession.h"
#include "common/fonctionsTrov.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

// Lead times in minutes, in the order of the option buttons and their captions. From index 6 on
// they are whole days (1440 is one day, 10080 seven), and proposer relies on that boundary.
const std::array<int, 9> frmAlerteProg::kMinutesAvant = {5, 15, 30, 60, 120, 240, 1440, 2880, 10080};

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h) {
    auto *lab = new QLabel(text, parent);
    lab->setObjectName(name);
    // The cast is unchecked: parent must really be a Form.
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
    // The first six captions are bare numbers; labMinutes and labHeures give the unit for their
    // whole column. The last three carry their own.
    const char *captions[9] = {"5 ", "15", "30", "1", "2", "4", "1 jour avant", "2 jours avant", "1 semaine avant"};
    const int lefts[3] = {240, 2160, 3840};
    const int tops[3] = {1320, 1560, 1800};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("OptRappel(%1)").arg(i));
        // Filled column by column: option 4 is in column 4 / 3 = 1 and row 4 % 3 = 1, so at 2160,
        // 1560.
        setTwipsGeometry(b, lefts[i / 3], tops[i % 3], i < 6 ? 600 : 1600, 240);
        groupe->addButton(b, i);
        OptRappel[size_t(i)] = b;
    }
    labMinutes = label(this, "labMinutes", QStringLiteral("minutes avant"), 840, 1560, 1200, 240);
    labHeures = label(this, "labHeures", QStringLiteral("heure(s) avant"), 2760, 1560, 1200, 240);
    // Checked before the signal is connected, so the default of 60 minutes triggers no computation
    // while there is no appointment yet.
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

    // Needs every control to exist, and settles the window's final size, which the centring below
    // depends on.
    fitTexts();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Held with the agenda windows as a group.
    AgendaSession::shared().follow(this, AgendaSession::AlerteProg);
}

frmAlerteProg::~frmAlerteProg() {
    // The hide done by the base class destructor no longer reaches this class's hideEvent, so a
    // window destroyed while visible reports itself closed here.
    if (isVisible())
        AgendaSession::shared().setAppointmentQuestionOpen(false);
}

// The session knows whether the question is on the screen (a minimised one still is).
void frmAlerteProg::showEvent(QShowEvent *event) {
    Form::showEvent(event);
    // Minimising and restoring send spontaneous events, which leave the session's flag alone.
    if (!event->spontaneous())
        AgendaSession::shared().setAppointmentQuestionOpen(true);
}

void frmAlerteProg::hideEvent(QHideEvent *event) {
    Form::hideEvent(event);
    if (!event->spontaneous())
        AgendaSession::shared().setAppointmentQuestionOpen(false);
}

namespace {

// The width a read-only box needs to show `sample` whole, frame and margins included.
int lineEditWidthFor(QLineEdit *box, const QString &sample) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    // initFrom fills only the general fields of the option; the frame width that the style adds
    // further down has to be given by hand.
    opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    const QMargins marges = box->textMargins() + box->contentsMargins();
    // 2 px of the box's own margin each side, 2 more for the cursor.
    const int texte = box->fontMetrics().horizontalAdvance(sample) + 4 + 2 + marges.left() + marges.right();
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(texte, box->height()), box).width();
}

}  // namespace

// Works in a fixed order: row height, the columns from left to right, the widths of the date row,
// the window width, then the rows from top to bottom. Each step uses the results of those before
// it, so moving one up would make it read sizes not yet settled.
void frmAlerteProg::fitTexts() {
    // The design places stay the least each control gets; larger fonts push
    // the columns right and the rows down, and the window grows to hold them.
    const int marge = tw(120);
    const int ecart = 6;
    auto largeur = [](QWidget *w) { return w->sizeHint().width(); };
    auto hauteur = [](QWidget *w, int minimum) { return std::max(minimum, w->sizeHint().height()); };

    // One height for all nine options and both unit labels, so the rows stay level across the
    // columns.
    int ligne = tw(240);
    for (QRadioButton *b : OptRappel)
        ligne = std::max(ligne, b->sizeHint().height());
    ligne = std::max({ligne, labMinutes->sizeHint().height(), labHeures->sizeHint().height()});

    // Three columns of three options; the first two name their unit on the middle row.
    const int designGauche[3] = {tw(240), tw(2160), tw(3840)};
    const int designHaut = tw(1320);
    QLabel *unite[2] = {labMinutes, labHeures};
    const int designUnite[2] = {tw(840), tw(2760)};
    int x = 0;
    for (int c = 0; c < 3; ++c) {
        // x is the first place left free by the column before: a column designed at 144 starts at
        // 160 when x has reached 160, and stays at 144 when x is smaller.
        const int gauche = std::max(designGauche[c], x);
        int larg = 0;
        for (int r = 0; r < 3; ++r)
            larg = std::max(larg, largeur(OptRappel[size_t(c * 3 + r)]));
        for (int r = 0; r < 3; ++r)
            OptRappel[size_t(c * 3 + r)]->setGeometry(gauche, designHaut + r * ligne, larg, ligne);
        x = gauche + larg;
        if (c < 2) {
            const int u = std::max(designUnite[c], x);
            unite[c]->setGeometry(u, designHaut + ligne, largeur(unite[c]), ligne);
            x = u + largeur(unite[c]);
        }
        // The gap is added after the last column too, which is why the window width below takes 2
        // * ecart off x again.
        x += 2 * ecart;
    }
    // "pour le <date> à <heure>", each box as wide as the longest text it shows.
    const int h = std::max({tw(285), txtDate->sizeHint().height(), Label5->sizeHint().height()});
    txtDate->resize(std::max(tw(900), lineEditWidthFor(txtDate, QStringLiteral("00/00/0000"))), h);
    txtHeure->resize(std::max(tw(900), lineEditWidthFor(txtHeure, QStringLiteral("00:00:00"))), h);
    Label5->resize(largeur(Label5), h);
    Label6->resize(largeur(Label6), h);
    // Each item of the row starts at its design place or just after the item before it, whichever
    // is further right, so a wide date box pushes the hour along.
    const int xDate = std::max(tw(2160), tw(1200) + Label5->width() + ecart);
    const int xA = std::max(tw(3120), xDate + txtDate->width() + ecart);
    const int xHeure = std::max(tw(3600), xA + Label6->width() + ecart);

    const int largeurLigneDate = std::max(tw(5505), xHeure + txtHeure->width() + marge);
    // The widest of three needs wins: the date row, the option columns and the heading, each with
    // its margin.
    const int largeurFenetre = std::max({largeurLigneDate, x - 2 * ecart + marge, largeur(Label3) + 2 * marge});
    // In a widened window the date row and the buttons stay centred as designed.
    const int recentrage = (largeurFenetre - largeurLigneDate) / 2;
    const int interieur = largeurFenetre - 2 * marge;

    labTitre->setGeometry(marge, tw(120), interieur, std::max(tw(615), labTitre->heightForWidth(interieur)));
    Label3->setGeometry(marge, std::max(tw(960), labTitre->geometry().bottom() + 1 + ecart), largeur(Label3),
                        hauteur(Label3, tw(255)));
    // The options and unit labels all move by the same amount, which keeps their spacing: with the
    // heading's bottom at 90 and the design top at 88, they go down 90 + 6 - 88 = 8 px.
    if (Label3->geometry().bottom() + ecart > designHaut)  // a taller title pushes the options down
        for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (qobject_cast<QRadioButton *>(w) || w == labMinutes || w == labHeures)
                w->move(w->x(), w->y() + Label3->geometry().bottom() + ecart - designHaut);
    // Read after the shift above. Option 2 is the bottom row of the first column, and all columns
    // end level.
    const int finOptions = OptRappel[2]->geometry().bottom() + 1;

    // The question goes on two lines when the window is too narrow for it.
    Label4->setWordWrap(largeur(Label4) > interieur);
    // Starts from the real bottom of the options, so a shift there carries on to the question, the
    // date row and the buttons in turn.
    const int hautQuestion = std::max(tw(2160), finOptions + ecart);
    Label4->setGeometry(marge, hautQuestion, interieur,
                        std::max(tw(255), Label4->wordWrap() ? Label4->heightForWidth(interieur) : hauteur(Label4, 0)));

    const int hautDate = std::max(tw(2520), Label4->geometry().bottom() + 1 + ecart);
    Label5->move(tw(1200) + recentrage, hautDate);
    txtDate->move(xDate + recentrage, hautDate);
    Label6->move(xA + recentrage, hautDate);
    txtHeure->move(xHeure + recentrage, hautDate);

    // The buttons keep their places under the date row, the window's bottom margin with them.
    const int hautBoutons = std::max(tw(3240), hautDate + h + 2 * ecart);
    const int hautBouton = hauteur(cmdYes, tw(375));
    // Measured against the design width and not the date row, since the buttons keep their design
    // widths and are not pushed right by wider texts.
    const int recentrageBoutons = (largeurFenetre - tw(5505)) / 2;
    cmdYes->setGeometry(tw(960) + recentrageBoutons, hautBoutons, tw(1215), hautBouton);
    cmdNo->setGeometry(tw(3120) + recentrageBoutons, hautBoutons, tw(1215), hautBouton);
    // The bottom margin of the design: 3855 - 3240 - 375 leaves 240 twips.
    const int basDesign = tw(3855) - tw(3240) - tw(375);
    setFixedSize(largeurFenetre, std::max(tw(3855), hautBoutons + hautBouton + basDesign));
}

void frmAlerteProg::remplir(const EvAgenda &rdv) {
    labTitre->setText(rdv.titre);
    // Kept as text, the form proposer takes. A non-empty evDate is also the sign that an
    // appointment has been loaded.
    evDate = fonctionsTrov::DateTexte(rdv.date());
    evHeure = rdv.heureDebut;
    // The alert's comment opens with a line such as "Rendez-vous 12/05/2031 de 09:00:00 à
    // 10:00:00", followed by the appointment's own comment.
    evComment = QStringLiteral("Rendez-vous ") + evDate + QStringLiteral(" de ") + evHeure + QStringLiteral(" à ")
                + rdv.heureFin + QStringLiteral("\r\n") + rdv.commentaire;
    // Called directly because an option that was already selected emits no signal. With none
    // selected, checkedId is -1 and the 60-minute option is used.
    OptRappel_Click(groupe->checkedId() >= 0 ? groupe->checkedId() : 3);
}

frmAlerteProg::Proposition frmAlerteProg::proposer(int index, const QString &date, const QString &heure) {
    Proposition p;
    const QDate d = fonctionsTrov::TexteDate(date);
    // The clamp keeps the lookup inside the table: a negative index counts as 5 minutes, and 9 or
    // more as a week.
    const int minutes = kMinutesAvant[size_t(std::clamp(index, 0, 8))];
    // Whole days move only the date: index 8 gives 10080 / 1440 = 7 days earlier at the same hour.
    if (index >= 6) {
        p.date = fonctionsTrov::DateTexte(d.addDays(-minutes / 1440));
        p.heure = heure;
        return p;
    }
    p.heure = fonctionsTrov::soustraire(heure, minutes);
    // The date steps back when the lead is longer than the time elapsed since midnight. For
    // 01:30:00 and 120 minutes, 5400 < 7200 gives the day before; for 02:00:00, 7200 < 7200 is
    // false and the day stays. One day is enough, as the longest lead reaching this line is 240
    // minutes.
    p.date = fonctionsTrov::DateTexte(fonctionsTrov::HeureEnSec(heure) < qint64(minutes) * 60 ? d.addDays(-1) : d);
    return p;
}

void frmAlerteProg::OptRappel_Click(int index) {
    // No appointment loaded yet, so there is nothing to count back from.
    if (evDate.isEmpty())
        return;
    const Proposition p = proposer(index, evDate, evHeure);
    txtDate->setText(p.date);
    txtHeure->setText(p.heure);
}

// Takes the date and hour from the boxes, so the answer is what the user saw, and it must be asked
// for while the window still exists.
frmAlerteProg::Choix frmAlerteProg::choix() const {
    Choix c;
    c.titre = labTitre->text();
    c.commentaire = evComment;
    c.date = fonctionsTrov::TexteDate(txtDate->text());
    // The record stores "hh:mm:ss": "7:00:00" as shown becomes "07:00:00".
    QString h = txtHeure->text();
    // Called for its effect on h, which it rewrites in place; its result is not used.
    fonctionsTrov::VerifHeure(h, true);
    c.heure = h;
    return c;
}

void frmAlerteProg::cmdYes_Click() {
    // A second click arriving after the close has begun must not ask the scheduler for the alert
    // again.
    if (ferme_)
        return;
    // Comes before fermer, which disposes of the window and with it the values choix returns.
    if (scheduler)
        scheduler->alerteProgYes();
    fermer();
}

void frmAlerteProg::cmdNo_Click() { fermer(); }

void frmAlerteProg::fermer() {
    if (ferme_)
        return;
    // Raised before the rest, so a click or close event arriving during the steps below returns at
    // once.
    ferme_ = true;
    // Hiding first runs hideEvent, so the session already counts the question as closed when the
    // scheduler is told.
    hide();
    if (scheduler)
        scheduler->alerteProgClosed();
    // Unloads through Forms only when this is the window it holds; otherwise another one would be
    // removed, so this one deletes itself later.
    if (Forms::find<frmAlerteProg>() == this)
        Forms::unload<frmAlerteProg>();
    else
        deleteLater();
}

// Closing from the title bar counts as No: the scheduler hears of the close but not of a Yes.
void frmAlerteProg::closeEvent(QCloseEvent *event) {
    event->accept();
    fermer();
}
