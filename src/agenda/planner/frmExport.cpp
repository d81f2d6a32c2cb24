/*
 * Builds the agenda's export window and runs an export from checked dates to a written file, along
 * with the small window that explains the formats. "Exporter" leads to lancerExport, which checks
 * the dates, asks for a file and hands its path to the writer of the chosen format. RTF, HTML and
 * CSV share ecrireExport, which reads the agenda, has a callback build the bytes and then writes
 * them; the text format goes straight to ExchangeFormat. The controls hold the settings:
 * selection() reads them afresh for each writer, and a hidden chkComment stands for text mode. The
 * windows are disabled while a writer runs and must be enabled again before this one is unloaded.
 */
#include "agenda/planner/frmExport.h"

#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/ExchangeFormat.h"
#include "common/ControlPlacer.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"

#include <QCheckBox>
#include <algorithm>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>

namespace {

// The agenda windows stay disabled while an export runs, and come back on every way out.
class ExportEnCours {
public:
    // The guard calls back into the form when it ends, so it must end before the form is unloaded;
    // lancerExport gives it a block of its own for that.
    explicit ExportEnCours(frmExport &f) : f_(f) { f_.activeForms(false); }
    ~ExportEnCours() { f_.activeForms(true); }
    ExportEnCours(const ExportEnCours &) = delete;
    ExportEnCours &operator=(const ExportEnCours &) = delete;

private:
    frmExport &f_;
};

// A day column's date, when it is one the date check accepts.
bool dateDeColonne(qint64 jour, QDate *d) {
    const QDate date = fonctionsTrov::OleVersDate(double(jour));
    // 1753 itself passes. On false *d is left untouched, and Form_Load then leaves the box's text
    // as it was.
    if (!date.isValid() || date.year() < 1753)
        return false;
    *d = date;
    return true;
}

// The style sheet in the desktop's plain-text editor, else with its associated program.
void ouvrirDansEditeur(const QString &chemin) {
    // Candidates are tried in the order given and the first one found on this system is used.
    for (const Launcher::Candidate &c : Launcher::candidatesFor(QStringLiteral("notepad"))) {
        const QString exe = QStandardPaths::findExecutable(c.program);
        if (!exe.isEmpty()) {
            Launcher::startExecutable(exe, QStringList{chemin});
            return;
        }
    }
    Launcher::openDocument(chemin);
}

}  // namespace

// ---- frmExport ----

frmExport::frmExport() {
    setWindowTitle(QStringLiteral("Exporter l'Agenda  -> document .rtf .html ou .csv"));
    // Fixed single border, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Client area without title bar and borders: 5400 - 90 = 5310 by 4980 - 405 = 4575 twips.
    setFixedSize(tw(kWidth - kFrameWidth), tw(kHeight - kFrameHeight));
    // Sizes are given for the classic 8-point dialog font: keep the text within them.
    QFont f = font();
    // A size in pixels does not follow the screen's DPI as points would; 8 points at 96 DPI are
    // 10.67 pixels, hence 11.
    f.setPixelSize(11);
    setFont(f);
    // Comes after setFont, because the controls inherit the window's font and fitFormatFrame
    // measures their captions in it.
    buildControls();
    // Held with the agenda windows; opened during a hold, it opens disabled.
    AgendaSession::shared().follow(this, AgendaSession::Export);
}

// Creates the controls first, then fits the format frame, then connects the signals. That order
// matters: fitFormatFrame uses labProg and every control of the frame, and ticking the default
// format before connecting keeps its handler from running.
void frmExport::buildControls() {
    auto bold = [](QLabel *lab) {
        QFont f = lab->font();
        f.setBold(true);
        lab->setFont(f);
        return lab;
    };
    const QString blue = QStringLiteral("color: rgb(0,0,255);");
    // Places are left, top, width and height in twips, relative to the placer's parent.
    const ControlPlacer at(this);

    labDesc = at.label(QStringLiteral("labDesc"), QStringLiteral("L'agenda. va être exporté vers un fichier rtf ou csv"),
                       {120, 120, 5055, 435});
    labDesc->setWordWrap(true);
    labDesc->setStyleSheet(blue);

    Label3 = bold(at.label(QStringLiteral("Label3"), QStringLiteral("Dates de l'exportation :"), {120, 600, 2895, 255}));
    Label4 = at.label(QStringLiteral("Label4"), QStringLiteral("Entre le"), {360, 960, 735, 255});
    Label5 = at.label(QStringLiteral("Label5"), QStringLiteral("et le"), {2640, 960, 495, 255});
    const char *names[2] = {"txtDate(0)", "txtDate(1)"};
    const QString texts[2] = {QStringLiteral("dateDeb"), QStringLiteral("dateFin")};
    const QString tips[2] = {QStringLiteral("du jj/mm/aaaa"), QStringLiteral("au jj/mm/aaaa")};
    const int lefts[2] = {1140, 3180};
    // Index 0 is the start date and 1 the end date, as Form_Load, selection() and lancerExport
    // expect. The texts set here stay until Form_Load puts in the planner's dates.
    for (int i = 0; i < 2; ++i) {
        txtDate[i] = at.textBox(QString::fromLatin1(names[i]), texts[i], {lefts[i], 915, 1335, 315});
        txtDate[i]->setAlignment(Qt::AlignCenter);
        txtDate[i]->setToolTip(tips[i]);
    }

    Label2 = bold(at.label(QStringLiteral("Label2"), QStringLiteral("Exporter :"), {120, 1440, 2895, 255}));
    chkAlerte = at.checkBox(QStringLiteral("chkAlerte"), QStringLiteral("les Alertes"), {360, 1740, 2175, 255});
    chkAlerte->setToolTip(QStringLiteral("Tient compte des Alertes"));
    chkRdv = at.checkBox(QStringLiteral("chkRdv"), QStringLiteral("les Rendez-Vous"), {2640, 1740, 2535, 255});
    chkRdv->setToolTip(QStringLiteral("Tient compte des Rendez-vous"));
    chkCalen = at.checkBox(QStringLiteral("chkCalen"), QStringLiteral("le calendrier associé"), {360, 2100, 2175, 255});
    chkCalen->setToolTip(QStringLiteral("Expote un calendrier entre les dates définies ci-dessus"));
    chkCalen->setChecked(true);
    // This box also marks the mode: textMode() tests whether it is hidden, so hiding it for
    // another reason would turn the export into a text export.
    chkComment = at.checkBox(QStringLiteral("chkComment"), QStringLiteral("les commentaires"), {360, 2460, 2175, 255});

    cmdCancel = at.button(QStringLiteral("cmdCancel"), QStringLiteral("Annuler"), {2280, 2760, 1215, 375});
    cmdOk = at.button(QStringLiteral("cmdOk"), QStringLiteral("Exporter"), {3600, 2760, 1575, 375});
    cmdOk->setToolTip(
        QStringLiteral("Exporter vers un fichier .rtf (le chemin de sauvegarde va vous être demandé)"));

    Frame1 = at.place(new QGroupBox(QStringLiteral("Format de l''exportation"), this), QStringLiteral("Frame1"),
                      {120, 3360, 5055, 645});
    // Six controls share the frame's two rows: a notch smaller than the window's font.
    QFont small = Frame1->font();
    // Set before the children are created, so that they inherit the smaller type and their size
    // hints are measured with it.
    small.setPixelSize(10);
    Frame1->setFont(small);
    const ControlPlacer inFrame = at.inside(Frame1);
    const char *optNames[3] = {"optFormatExport(0)", "optFormatExport(1)", "optFormatExport(2)"};
    const QString optTexts[3] = {QStringLiteral(".rtf"), QStringLiteral(".html"), QStringLiteral(".csv")};
    const int optLefts[3] = {120, 810, 1575};
    // The index is the format: 0 RTF, 1 HTML, 2 CSV. lancerExport and optFormatExport_Click rely
    // on this order. Sharing Frame1 as parent makes the three buttons exclude one another.
    for (int i = 0; i < 3; ++i)
        optFormatExport[i] = inFrame.place(new QRadioButton(optTexts[i], Frame1), QString::fromLatin1(optNames[i]),
                                           {optLefts[i], 225, 735, 210});
    // HTML is the starting format, which agrees with the two HTML boxes being visible from the
    // start.
    optFormatExport[1]->setChecked(true);
    chkTabComptes = inFrame.checkBox(QStringLiteral("chkTabComptes"), QStringLiteral("tableau des comptes"),
                                     {2400, 225, 2595, 210});
    chkOpenCssDir = inFrame.checkBox(QStringLiteral("chkOpenCssDir"), QStringLiteral("ouvrir le dossier css"),
                                     {120, 420, 1935, 210});
    labInfoExport = inFrame.label(QStringLiteral("labInfoExport"), QStringLiteral("Cliquez ici pour plus d'infos export"),
                                  {2100, 420, 2895, 210});
    labInfoExport->setStyleSheet(blue + QStringLiteral(" background: transparent;"));
    labInfoExport->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse release is caught in eventFilter.
    labInfoExport->installEventFilter(this);

    labProg = at.label(QStringLiteral("labProg"), QString(), {120, 4020, 5055, 255});
    labProg->setStyleSheet(blue);
    fitFormatFrame();

    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(optFormatExport[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of format toggles two buttons, the one switched off and the one switched
            // on; only the second is acted on.
            if (on)
                optFormatExport_Click(i);
        });
}

// Gives both rows the height of the tallest control. With contents starting at 14 and controls 16
// high, the rows go to y = 16 and 34, and y ends at 52, to which the bottom border is added for
// the frame's new height.
void frmExport::fitFormatFrame() {
    // The frame's two rows go under its title, inside its border, whatever the
    // style draws: the frame grows to hold them, the progress line follows it.
    static constexpr int kGap = 2;
    const QRect inside = Frame1->contentsRect();
    // QRect::bottom() is the last row inside the rectangle, hence the - 1: a frame 43 high whose
    // contents end at row 39 has a border of 3.
    const int bas = Frame1->height() - inside.bottom() - 1;  // the border under the contents
    const QList<QWidget *> rows[2] = {{optFormatExport[0], optFormatExport[1], optFormatExport[2], chkTabComptes},
                                      {chkOpenCssDir, labInfoExport}};
    int hauteur = 0;
    for (const auto &row : rows)
        for (QWidget *w : row)
            hauteur = std::max(hauteur, w->sizeHint().height());
    int y = inside.top() + kGap;
    for (const auto &row : rows) {
        // Left to right, each control whole and clear of the one before it.
        int gauche = inside.left();
        for (QWidget *w : row) {
            // A control keeps its designed x unless the one before reaches past it: with a design
            // of 54 and a neighbour that leaves 62 as the first free place, it goes to 62.
            const int x = std::max(w->x(), gauche);
            // inside.right() + 1 - x is the room left up to the border; a wider caption is cut
            // there instead of crossing the frame.
            const int largeur = std::min(w->sizeHint().width(), inside.right() + 1 - x);
            w->setGeometry(x, y, largeur, hauteur);
            gauche = x + largeur + kGap;
        }
        y += hauteur + kGap;
    }
    Frame1->resize(Frame1->width(), y + bas);
    // The line only ever moves down: a frame that stays short leaves it at its designed place.
    labProg->move(labProg->x(), std::max(labProg->y(), Frame1->geometry().bottom() + 1 + kGap));
    // Grows the window when the moved line would touch its lower edge, and never shrinks it.
    if (labProg->geometry().bottom() + kGap >= height())
        setFixedSize(width(), labProg->geometry().bottom() + 1 + kGap);
}

void frmExport::Form_Load() {
    // The dates of the week the planner shows (loading the planner when it is not yet).
    const AgendaSession::Week semaine = AgendaSession::shared().shownWeek();
    QDate d;
    // The two dates are handled apart, so one column without an acceptable date does not keep the
    // other from being filled in.
    if (dateDeColonne(semaine.premierJour, &d))
        txtDate[0]->setText(fonctionsTrov::DateTexte(d));
    if (dateDeColonne(semaine.dernierJour, &d))
        txtDate[1]->setText(fonctionsTrov::DateTexte(d));
}

void frmExport::ouvrir(bool texte) {
    // A window already open is reused. Opening it without `texte` does not undo text mode; only
    // unloading brings the full layout back.
    frmExport &f = Forms::get<frmExport>();
    f.showExport();
    if (texte)
        f.switchToTextMode();
}

void frmExport::showExport() {
    // Centred once per window object, so a window the user has moved stays where it is when shown
    // again.
    if (!centred_) {
        centred_ = true;
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void frmExport::switchToTextMode() {
    // The client height becomes 3480 - 405 = 3075 twips. The format frame, placed at 3360, and the
    // progress line under it fall below the edge and need no hiding.
    setFixedSize(width(), tw(kTextModeHeight - kFrameHeight));
    // Both buttons move up from 2760 into the row that chkComment leaves free.
    cmdCancel->move(cmdCancel->x(), tw(2400));
    cmdOk->move(cmdOk->x(), tw(2400));
    cmdOk->setText(QStringLiteral("Exporter en .txt"));
    cmdOk->setToolTip(QStringLiteral("Exporte dans un fichier texte (standard .csv)"));
    // The box keeps its tick while hidden, but ecrireTxt does not pass the calendar choice on.
    chkCalen->hide();
    chkComment->hide();
    setWindowTitle(QStringLiteral("Exporter l'Agenda -> fichier.txt"));
    labDesc->resize(tw(5175), labDesc->height());
    labDesc->setText(QStringLiteral("Les données, en clair dans un fichier texte, pourront être importées (rôle de "
                                    "sauvegarde)"));
}

// isHidden() is true only after an explicit hide. Testing isVisible() instead would report text
// mode for a full window that is not on screen yet.
bool frmExport::textMode() const { return chkComment->isHidden(); }

ExportDocuments::Selection frmExport::selection() const {
    ExportDocuments::Selection s;
    // Read from the boxes again, not from the strings lancerExport checked. The boxes are disabled
    // while a writer runs, so the user cannot change them in between.
    s.debut = fonctionsTrov::TexteDate(txtDate[0]->text().trimmed());
    s.fin = fonctionsTrov::TexteDate(txtDate[1]->text().trimmed());
    s.alertes = chkAlerte->isChecked();
    s.rendezVous = chkRdv->isChecked();
    s.commentaires = chkComment->isChecked();
    s.calendrier = chkCalen->isChecked();
    s.tableauComptes = chkTabComptes->isChecked();
    return s;
}

// ---- Handlers ----

void frmExport::cmdOk_Click() {
    // The RTF and text writers do not fill texteSortie; without this it would still hold the page
    // or CSV text of an earlier try.
    texteSortie.clear();
    lancerExport();
}

void frmExport::cmdCancel_Click() { Forms::unload<frmExport>(); }

void frmExport::optFormatExport_Click(int index) {
    // A box hidden here keeps its tick, and selection() still reads it.
    chkTabComptes->setVisible(index == 1);
    chkOpenCssDir->setVisible(index == 1);
}

void frmExport::labInfoExport_Click() {
    frmInfoExport &info = Forms::get<frmInfoExport>();
    info.show();
    info.raise();
}

bool frmExport::eventFilter(QObject *watched, QEvent *event) {
    // The event type is tested before the cast, since only mouse events may be read as
    // QMouseEvent. Returning true ends the handling of the click; other events go on to Form.
    if (watched == labInfoExport && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        labInfoExport_Click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void frmExport::closeEvent(QCloseEvent *event) {
    // Qt's own closing is refused and the window is left to Forms::unload, the same way out as
    // "Annuler".
    event->ignore();
    // Not in the middle of an export: its windows are disabled meanwhile.
    if (isEnabled())
        Forms::unload<frmExport>();
}

// ---- The dispatcher ----

void frmExport::activeForms(bool flag) {
    AgendaSession::shared().setWindowsEnabled(AgendaSession::Editor | AgendaSession::Planner | AgendaSession::Export,
                                              flag, flag);
    // A control disabled by its own call stays disabled when its window is enabled again, so the
    // same list has to be run with true afterwards; ExportEnCours sees to both calls.
    for (QWidget *w : std::initializer_list<QWidget *>{txtDate[0], txtDate[1], chkAlerte, chkRdv, chkCalen, chkComment,
                                                       cmdOk, cmdCancel})
        w->setEnabled(flag);
}

// The steps up to the choice of file return false before any window is disabled or any file
// touched, and leave this window open for another try.
bool frmExport::lancerExport() {
    // The export switches the agenda windows off and on again: not while an alert holds them.
    if (AgendaSession::shared().agendaHeldByAlert()) {
        Dialogs::msgBox(QStringLiteral("Une alerte est en cours.\nFermez-la avant d'exporter."),
                        Msg::OkOnly | Msg::Exclamation, QStringLiteral("Agenda : Exportation"));
        return false;
    }
    // 1. Both dates are checked, each bad one with its own box.
    QString texteDebut = txtDate[0]->text();
    QString texteFin = txtDate[1]->text();
    const bool debutOk = fonctionsTrov::VerifDate(texteDebut, false);
    const bool finOk = fonctionsTrov::VerifDate(texteFin, false);
    if (!debutOk || !finOk)
        return false;

    // 2. Equal dates are a one-day export.
    if (fonctionsTrov::TexteDate(texteFin) < fonctionsTrov::TexteDate(texteDebut)) {
        Dialogs::msgBox(QStringLiteral("La date de début doit être \nplus petite ou égale à celle de fin"),
                        Msg::OkOnly);
        return false;
    }

    // 3. The format.
    QString extension = QStringLiteral(".txt");
    // Text mode is tested first because the format buttons still exist there, with HTML ticked by
    // default.
    if (!textMode()) {
        if (optFormatExport[0]->isChecked())
            extension = QStringLiteral(".rtf");
        else if (optFormatExport[2]->isChecked())
            extension = QStringLiteral(".csv");
        else
            extension = QStringLiteral(".html");
    }

    // 4. The file.
    const QString chemin = SaveFileAs(extension, false);
    if (chemin.isEmpty())
        return false;

    // Declared outside the block because the result is needed after the guard has enabled the
    // windows again.
    bool ecrit = false;
    {
        // 5. to 8.: the agenda windows wait, and come back however the writer ends.
        ExportEnCours enCours(*this);
        if (extension == QStringLiteral(".txt"))
            ecrit = ecrireTxt(chemin);
        else if (extension == QStringLiteral(".rtf"))
            ecrit = exportRtf(chemin);
        else if (extension == QStringLiteral(".csv"))
            ecrit = exportCsv(chemin);
        else
            ecrit = exportHtml(chemin);
        // Only a whole file of the chosen format is opened.
        if (ecrit && chemin.endsWith(extension, Qt::CaseInsensitive))
            Launcher::openDocument(chemin);
    }
    labProg->clear();
    // 9. A failed export leaves the window open, so another file can be chosen.
    if (ecrit)
        Forms::unload<frmExport>();
    return ecrit;
}

QString frmExport::SaveFileAs(const QString &Extens, bool Ouvrir) {
    // The slashes of the date cannot stand in a file name: 05/03/2024 with ".csv" proposes
    // "Export_05 03 2024.csv".
    const QString propose =
        QString(QStringLiteral("Export_") + fonctionsTrov::DateTexte(Clock::today()) + Extens).replace(u'/', u' ');
    for (;;) {
        QString chemin = Ouvrir ? Dialogs::openFile(QString(), QDir::currentPath(), propose)
                                : Dialogs::saveFile(QString(), QDir::currentPath(), propose, QString(), false);
        // A file to open is returned as chosen, with no suffix added and no question about
        // overwriting.
        if (chemin.isEmpty() || Ouvrir)
            return chemin;
        // A name typed without the format's suffix gets it: the file is then opened by the right program.
        if (!Extens.isEmpty() && !chemin.endsWith(Extens, Qt::CaseInsensitive))
            chemin += Extens;
        // Tested after the suffix is added: for "agenda" typed with ".csv", it is an existing
        // "agenda.csv" that would be overwritten.
        if (!QFileInfo::exists(chemin))
            return chemin;
        const Msg::Answer r =
            Dialogs::msgBox(chemin + QStringLiteral("\n\nCe fichier existe déjà.\nEcraser le fichier existant ?"),
                            Msg::YesNoCancel, QStringLiteral("Agenda : Enregistrement d'un fichier .rtf"));
        if (r == Msg::Yes)
            return chemin;
        // "Non" goes round the loop and asks for another name; any other answer gives up, and the
        // empty string tells the caller so.
        if (r != Msg::No)
            return QString();
    }
}

// ---- The writers ----

void frmExport::progression(const QString &texte) {
    labProg->setText(texte);
    // The writer keeps the event loop waiting, so a plain setText would show only once it has
    // ended; repaint() draws the line at once.
    labProg->repaint();
}

bool frmExport::lireAgenda(QList<EvAgenda> *records) {
    QString erreur;
    if (ExportDocuments::lireAgenda(records, &erreur))
        return true;
    Dialogs::reportError(erreur, QStringLiteral("tableEvents"));
    return false;
}

bool frmExport::ecrireTxt(const QString &chemin) {
    const ExportDocuments::Selection s = selection();
    // Only the dates and the two kinds of event are carried over; comments, calendar and accounts
    // table have no part in the text export.
    ExchangeFormat::SelectionExport sel;
    sel.debut = s.debut;
    sel.fin = s.fin;
    sel.rendezVous = s.rendezVous;
    sel.alertes = s.alertes;
    const ExchangeFormat::ResultatExport r = ExchangeFormat::exporterTexte(chemin, sel);
    if (!r.ok) {
        Dialogs::reportError(r.erreur, QStringLiteral("ecrireTxt"));
        return false;
    }
    // Asked only after a successful write, so a failed export does not use up the one showing.
    if (!avisTableurMontre_) {
        Dialogs::msgBox(ExchangeFormat::avisTableur(), Msg::OkOnly, QStringLiteral("Corvane"));
        avisTableurMontre_ = true;
    }
    return true;
}

// Static because the window is unloaded after each successful export: a plain member would bring
// the notice back every time.
bool frmExport::avisTableurMontre_ = false;

bool frmExport::avisTableurMontre() { return avisTableurMontre_; }

void frmExport::oublierAvisTableur() { avisTableurMontre_ = false; }

// The file is written last, once the agenda is read and all bytes are built, so a failure in
// either step leaves an existing file at `chemin` as it was.
bool frmExport::ecrireExport(const QString &chemin, const QString &procedure, const Document &document) {
    QList<EvAgenda> records;
    if (!lireAgenda(&records))
        return false;
    QByteArray octets;
    // No message here: the callback has shown its own before returning false.
    if (!document(records, selection(), [this](const QString &t) { progression(t); }, &octets))
        return false;
    QString erreur;
    if (!ExportDocuments::ecrireFichier(chemin, octets, &erreur)) {
        Dialogs::reportError(erreur, procedure);
        return false;
    }
    return true;
}

bool frmExport::exportRtf(const QString &chemin) {
    return ecrireExport(chemin, QStringLiteral("exportRtf"),
                        [this](const QList<EvAgenda> &records, const ExportDocuments::Selection &s,
                               const ExportDocuments::Progression &p, QByteArray *octets) {
                            const ExportDocuments::Resultat r =
                                ExportDocuments::documentRtf(records, s, Clock::today(), p);
                            // Stored before the success test, so tabRdv takes what documentRtf
                            // returned even when the document is refused.
                            tabRdv = r.tabRdv;
                            if (!r.ok) {
                                Dialogs::msgBox(r.erreur, Msg::OkOnly);
                                return false;
                            }
                            *octets = r.octets;
                            return true;
                        });
}

bool frmExport::enteteHtml(QString *tete) {
    const ExportDocuments::Feuille f = ExportDocuments::lireOuCreerFeuille();
    if (!f.ok) {
        Dialogs::reportError(f.erreur, QStringLiteral("enteteHtml"));
        return false;
    }
    const QString chemin = QDir::toNativeSeparators(f.chemin);
    // The answer only decides whether the sheet is shown; the export goes on either way.
    const Msg::Answer r = Dialogs::msgBox(
        QStringLiteral("L'exportation dépend du fichier style.css que vous pouvez modifier.\r\n") + chemin
            + QStringLiteral("\r\n\r\nVoulez-vous voir ce fichier ?"),
        Msg::YesNo, QStringLiteral("Corvane : Exporter en html"));
    // f.tete has already been read, so an edit made in the editor now does not change the head
    // used for this page.
    if (r == Msg::Yes)
        ouvrirDansEditeur(f.chemin);
    // Does not depend on the answer above. absolutePath() drops the file name, so the folder is
    // opened and not the sheet.
    if (chkOpenCssDir->isChecked())
        Launcher::openDocument(QFileInfo(f.chemin).absolutePath());
    *tete = f.tete;
    return true;
}

bool frmExport::exportHtml(const QString &chemin) {
    // The head comes first, so its question is settled, or its failure known, before the agenda is
    // read.
    QString tete;
    if (!enteteHtml(&tete))
        return false;
    return ecrireExport(chemin, QStringLiteral("exportHtml"),
                        [this, &tete](const QList<EvAgenda> &records, const ExportDocuments::Selection &s,
                                      const ExportDocuments::Progression &p, QByteArray *octets) {
                            // The day table must be filled before texteHtml, which builds the page
                            // from it.
                            tabRdv = ExportDocuments::tableEvents(records, s, p).tabRdv;
                            // texteSortie keeps the page as built; the character set step goes
                            // only into the bytes of the file.
                            texteSortie = ExportDocuments::texteHtml(tete, s, tabRdv, p);
                            *octets = ExportDocuments::octetsHtml(ExportDocuments::avecJeuDeCaracteres(texteSortie));
                            return true;
                        });
}

bool frmExport::exportCsv(const QString &chemin) {
    return ecrireExport(chemin, QStringLiteral("exportCsv"),
                        [this](const QList<EvAgenda> &records, const ExportDocuments::Selection &s,
                               const ExportDocuments::Progression &p, QByteArray *octets) {
                            tabRdv = ExportDocuments::tableEvents(records, s, p).tabRdv;
                            // Unlike the HTML page, the CSV text goes to the byte conversion
                            // exactly as kept in texteSortie.
                            texteSortie = ExportDocuments::texteCsv(s, tabRdv, p);
                            *octets = ExportDocuments::octetsCsv(texteSortie);
                            return true;
                        });
}

// ---- frmInfoExport ----

frmInfoExport::frmInfoExport() {
    setWindowTitle(QStringLiteral("Infos - Exportation"));
    // A fixed dialog kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The same title bar and border allowance as the export window, leaving 6060 by 2790 twips;
    // the OK button ends at 2340 + 375 = 2715.
    setFixedSize(tw(6150 - 90), tw(3195 - 405));
    QFont f(QStringLiteral("Lucida Console"));
    f.setPointSizeF(8.25);
    setFont(f);
    labInfos = new QLabel(this);
    labInfos->setObjectName(QStringLiteral("labInfos"));
    setTwipsGeometry(labInfos, 120, 120, 5895, 2175);
    labInfos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    setTwipsGeometry(OKButton, 2400, 2340, 1215, 375);
    connect(OKButton, &QPushButton::clicked, this, [] { Forms::unload<frmInfoExport>(); });
}

QString frmInfoExport::texteInfos() {
    return QStringList{QStringLiteral(".rtf : S'ouvre avec WordPad ou logiciel Word/libreOffice"),
                       QString(),
                       QString(),
                       QStringLiteral(".csv : s'ouvre avec excel/libreOffice,"),
                       QStringLiteral("   format : texte guillemets et séparateur ;"),
                       QString(),
                       QString(),
                       QStringLiteral(".html : s'ouvre avec un navigateur web."),
                       QStringLiteral("   (s'ouvrir aussi avec excel/libreOffice"),
                       QStringLiteral("   L'export tient compte du fichier style.css")}
        .join(QStringLiteral("\r\n"));
}

// texteInfos() joins its lines with CR LF; the label gets plain line feeds.
void frmInfoExport::Form_Load() { labInfos->setText(QString(texteInfos()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))); }
