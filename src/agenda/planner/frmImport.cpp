/*
 * Brings the events of a text file into the agenda through a small window. A chosen file is
 * checked by ImportMerge, and an accepted one that holds events fills the two dates and switches
 * the options on. The import then checks the dates, holds the agenda's windows, lets ImportMerge
 * merge the file, reloads the session without an FTP download and asks for an upload. That request
 * goes through a handler kept at file level, so nothing here depends on who does the sending.
 */
#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/frmImport.h"

#include "agenda/engine/ImportMerge.h"
#include "agenda/planner/frmExport.h"
#include "agenda/settings/FtpMirror.h"
#include "common/ControlPlacer.h"
#include "common/fonctionsTrov.h"
#include "platform/Dialogs.h"
#include "platform/Memory.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <optional>

namespace {

// Built on first use, so a handler can be set at start-up whatever the order in which files
// initialise their globals.
std::function<void()> &uploadHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

// Does nothing while no handler is set: calling an empty std::function would throw.
void scheduleAgendaUpload() {
    if (uploadHandler())
        uploadHandler()();
}

// There is one slot: a new handler replaces the earlier one.
void setAgendaUploadHandler(std::function<void()> handler) { uploadHandler() = std::move(handler); }

// buildControls must run before the connections, the event filter and the mirror's state, because
// the control pointers have no value until then.
frmImport::frmImport() {
    setWindowTitle(QStringLiteral("Agenda : Importer des événement"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setTwipsSize(5700, 4560);
    setFixedSize(size());
    buildControls();

    connect(CmdSource, &QPushButton::clicked, this, &frmImport::CmdSource_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmImport::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImport::close);
    // A QLabel has no clicked signal, so clicks on the help text are caught in eventFilter.
    labDesc->installEventFilter(this);

    // A window created while the agenda windows are held joins them switched off.
    AgendaSession::shared().follow(this, AgendaSession::Import);
    // No import while an upload of the agenda waits.
    FtpMirror &mirror = FtpMirror::instance();
    // `which` can carry several command groups at once, so the flag is tested rather than
    // compared. With `this` as context the connection ends with the window, and the lambda can't
    // run on a destroyed cmdOk.
    connect(&mirror, &FtpMirror::commandsEnabledChanged, this, [this](FtpMirror::Commands which, bool on) {
        if (which.testFlag(FtpMirror::Replacements))
            cmdOk->setEnabled(on);
    });
    if (const auto on = mirror.commandEnabled(FtpMirror::Replacements))
        cmdOk->setEnabled(*on);
}

// The import's passes over a large file free a heap of small blocks that the
// allocator would otherwise keep: the process goes back near its size before it.
frmImport::~frmImport() { Memory::releaseFreed(); }

// Rectangles read left, top, width, height: the first date box runs from 960 to 2220, which leaves
// room for the "et le" label at 2400.
void frmImport::buildControls() {
    const ControlPlacer at(this);
    auto gras = [](QLabel *lab) {
        QFont f = lab->font();
        f.setBold(true);
        lab->setFont(f);
        return lab;
    };
    auto bleu = [](QLabel *lab) { lab->setStyleSheet(QStringLiteral("color: rgb(0,0,255);")); };

    labDesc = at.label(QStringLiteral("labDesc"),
                       QStringLiteral("Importation d'événements dans l'agenda.    Cliquez ici pour plus d'information"),
                       {120, 120, 5460, 435});
    labDesc->setWordWrap(true);
    labDesc->setCursor(Qt::PointingHandCursor);
    bleu(labDesc);

    Label1 = gras(at.label(QStringLiteral("Label1"), QStringLiteral("Choisissez un fichier :"), {120, 660, 3000, 255}));

    CmdSource = at.button(QStringLiteral("CmdSource"), QString(), QStyle::SP_DirOpenIcon, {120, 960, 495, 375});
    CmdSource->setToolTip(QStringLiteral("Choisissez le répertoire Source"));

    txtPath = at.textBox(QStringLiteral("txtPath"), QStringLiteral("Chemin du fichier à importer"), {720, 990, 4860, 315});
    txtPath->setReadOnly(true);

    labNbEv = at.label(QStringLiteral("labNbEv"), QString(), {120, 1440, 5460, 465});

    Label[0] = gras(at.label(QStringLiteral("Label(0)"), QStringLiteral("Dates des événements à importer :"),
                             {120, 1980, 4000, 255}));
    Label[1] = at.label(QStringLiteral("Label(1)"), QStringLiteral("Entre le"), {120, 2310, 840, 255});
    Label[2] = at.label(QStringLiteral("Label(2)"), QStringLiteral("et le"), {2400, 2310, 600, 255});
    Label[3] = gras(at.label(QStringLiteral("Label(3)"), QStringLiteral("Importer :"), {120, 2790, 2000, 255}));

    const std::array<std::pair<const char *, const char *>, 2> dates = {
        std::pair{"dateDeb", "du jj/mm/aaaa"}, std::pair{"dateFin", "au jj/mm/aaaa"}};
    for (int i = 0; i < 2; ++i) {
        txtDate[i] = at.textBox(QStringLiteral("txtDate%1").arg(i), QString::fromLatin1(dates[i].first),
                                {i == 0 ? 960 : 3000, 2280, 1260, 315});
        txtDate[i]->setAlignment(Qt::AlignCenter);
        txtDate[i]->setToolTip(QString::fromLatin1(dates[i].second));
    }

    auto check = [&](const char *name, const QString &text, const QString &tip, bool coche, int l, int t, int w) {
        QCheckBox *c = at.checkBox(QString::fromLatin1(name), text, {l, t, w, 285});
        c->setToolTip(tip);
        c->setChecked(coche);
        return c;
    };
    chkAlerte = check("chkAlerte", QStringLiteral("les Alertes"), QStringLiteral("Tient compte des Alertes"), false,
                      120, 3090, 1900);
    chkRdv = check("chkRdv", QStringLiteral("les Rendez-Vous"), QStringLiteral("Tient compte des Rendez-vous"), true,
                   2160, 3090, 2200);
    chkDoubl = check("chkDoubl", QStringLiteral("Ignorer les doublons"),
                     QStringLiteral("N'importe pas l'événement s'il existe déjà dans l'agenda (même nom, même date)"),
                     true, 120, 3405, 3500);

    cmdOk = at.button(QStringLiteral("cmdOk"), QStringLiteral("Importer"), {2760, 3960, 1335, 375});
    cmdOk->setToolTip(QStringLiteral("Importer dans l'agenda"));
    cmdCancel = at.button(QStringLiteral("cmdCancel"), QStringLiteral("Annuler"), {4245, 3960, 1335, 375});

    labProg = at.label(QStringLiteral("labProg"), QString(), {120, 4020, 2580, 255});
    bleu(labProg);

    // Until a file has passed the check, only the file button, the help and Cancel act.
    for (QWidget *w : {static_cast<QWidget *>(Label[0]), static_cast<QWidget *>(Label[1]),
                       static_cast<QWidget *>(Label[2]), static_cast<QWidget *>(Label[3]),
                       static_cast<QWidget *>(txtDate[0]), static_cast<QWidget *>(txtDate[1]),
                       static_cast<QWidget *>(chkAlerte), static_cast<QWidget *>(chkRdv),
                       static_cast<QWidget *>(chkDoubl), static_cast<QWidget *>(cmdOk)})
        w->setEnabled(false);
}

void frmImport::ouvrir() {
    frmImport &w = Forms::get<frmImport>();
    // Centred only when it is not on screen yet; a call while it is open brings it forward and
    // leaves it where the user put it.
    if (!w.isVisible()) {
        if (const QScreen *s = QGuiApplication::primaryScreen())
            w.move(s->availableGeometry().center() - w.rect().center());
    }
    w.show();
    w.raise();
    w.activateWindow();
}

void frmImport::closeEvent(QCloseEvent *event) {
    event->accept();
    Forms::unload<frmImport>();
}

bool frmImport::eventFilter(QObject *watched, QEvent *event) {
    // The type is tested before the cast, since only a mouse event may be read as a QMouseEvent.
    if (watched == labDesc && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        labDesc_Click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void frmImport::labDesc_Click() {
    Dialogs::msgBox(ImportMerge::aideFormat(), Msg::OkOnly, ImportMerge::titreAideFormat());
}

QString frmImport::choisirFichier() { return frmExport::SaveFileAs(QStringLiteral(".txt"), true); }

void frmImport::focusChemin() {
    if (isVisible())
        txtPath->setFocus(Qt::OtherFocusReason);
}

// Switches what depends on an accepted file. Switching off also empties the dates, so the range of
// an earlier file can't stay beside a new one. Cancel is not touched and remains usable.
void frmImport::activeOptions(bool etat) {
    labNbEv->setVisible(etat);
    for (QLabel *l : Label)
        l->setEnabled(etat);
    for (QWidget *w : {static_cast<QWidget *>(chkAlerte), static_cast<QWidget *>(chkDoubl),
                       static_cast<QWidget *>(chkRdv), static_cast<QWidget *>(txtDate[0]),
                       static_cast<QWidget *>(txtDate[1]), static_cast<QWidget *>(cmdOk)})
        w->setEnabled(etat);
    if (!etat) {
        txtDate[0]->clear();
        txtDate[1]->clear();
    }
}

// Used around the import itself. Unlike activeOptions it keeps the date texts, because importer
// reads them from the boxes after they have been disabled, and it includes Cancel.
void frmImport::activeControles(bool etat) {
    for (QWidget *w : {static_cast<QWidget *>(txtDate[0]), static_cast<QWidget *>(txtDate[1]),
                       static_cast<QWidget *>(chkAlerte), static_cast<QWidget *>(chkRdv),
                       static_cast<QWidget *>(chkDoubl), static_cast<QWidget *>(cmdOk),
                       static_cast<QWidget *>(cmdCancel)})
        w->setEnabled(etat);
}

// Turns the findings into message boxes and returns the result, whose issue the caller tests. The
// order counts: a wrong format ends at once with the error and the format's help; then comes the
// header question, where any answer but Yes gives Abandonne; a faulty line is reported only after
// that.
ImportMerge::Verification frmImport::verifierFichier(const QString &chemin) {
    using ImportMerge::IssueVerification;
    ImportMerge::Verification v = ImportMerge::verifierFichier(chemin);
    if (v.issue == IssueVerification::NonConforme) {
        Dialogs::msgBox(v.messageErreur, Msg::OkOnly | Msg::Critical);
        Dialogs::msgBox(ImportMerge::aideFormat(), Msg::OkOnly, ImportMerge::titreAideFormat());
        return v;
    }
    if (v.questionEnTete
        && Dialogs::msgBox(ImportMerge::questionEnTete(), Msg::YesNo, ImportMerge::titreQuestionEnTete()) != Msg::Yes) {
        v.issue = IssueVerification::Abandonne;
        return v;
    }
    if (v.issue == IssueVerification::LigneFautive)
        Dialogs::msgBox(v.messageErreur, Msg::OkOnly | Msg::Critical);
    return v;
}

void frmImport::CmdSource_Click() {
    // The prompt is replaced by the path only at the very end, so it still shows after a refused
    // file.
    txtPath->setText(QStringLiteral("Choisissez un autre fichier !"));
    focusChemin();

    const QString chemin = choisirFichier();
    if (chemin.isEmpty())
        return;  // cancelled: the options keep their state
    cheminImport = chemin;
    // The previous file's options go off before the new file is checked, so a refusal leaves none
    // of its dates behind.
    activeOptions(false);

    const ImportMerge::Verification v = verifierFichier(cheminImport);
    if (v.issue != ImportMerge::IssueVerification::Accepte)
        return;  // the check has told the user why; the path box keeps asking for another file
    // An accepted file may hold no event: its path is then shown, but the options stay off as
    // there is nothing to import.
    if (v.analyse.nbEvenements > 0) {
        txtDate[0]->setText(v.dateDebut);
        txtDate[1]->setText(v.dateFin);
        labNbEv->setText(ImportMerge::texteNbEvenements(v.analyse.nbEvenements, v.dateDebut, v.dateFin));
        activeOptions(true);
    }
    txtPath->setText(cheminImport);
}

// Each refusal below returns before anything is held or changed and leaves the window open for a
// correction. Past them, the window closes whether the import succeeded or not.
void frmImport::cmdOk_Click() {
    // The import replaces the data file and switches the agenda back on at its end:
    // not under an open alert, whose record it would pull away.
    if (AgendaSession::shared().agendaHeldByAlert()) {
        Dialogs::msgBox(QStringLiteral("Une alerte est en cours.\nFermez-la avant d'importer."),
                        Msg::OkOnly | Msg::Exclamation, QStringLiteral("Agenda : Importation"));
        return;
    }
    // Both boxes are checked, each wrong one with its own message.
    QString debut = txtDate[0]->text();
    QString fin = txtDate[1]->text();
    // Both results are stored before they are tested: with the two calls joined by &&, a wrong
    // start date would keep the end date from being looked at.
    const bool debutOk = fonctionsTrov::VerifDate(debut, false);
    const bool finOk = fonctionsTrov::VerifDate(fin, false);
    if (!debutOk || !finOk)
        return;
    // Strictly less, so the same day in both boxes is a valid range of one day.
    if (fonctionsTrov::TexteDate(fin) < fonctionsTrov::TexteDate(debut)) {
        Dialogs::msgBox(ImportMerge::messageOrdreDates(), Msg::OkOnly);
        return;
    }
    if (txtPath->text().isEmpty())
        return;

    {
        // Every agenda window is switched off for the import and back on, whatever happens.
        AgendaSession::WindowsHeld fenetresAgenda;
        // The destructor restores the controls even if importer throws. Declared after
        // fenetresAgenda, this guard is destroyed first, so the controls come back before the hold
        // on the agenda windows ends.
        struct ControlesInactifs {
            frmImport &w;
            explicit ControlesInactifs(frmImport &f) : w(f) { w.activeControles(false); }
            ~ControlesInactifs() { w.activeControles(true); }
        } controles(*this);

        QString erreur;
        if (importer(&erreur))
            Dialogs::msgBox(ImportMerge::messageSucces(nomCopieSecurite), Msg::OkOnly | Msg::Information);
        else
            Dialogs::msgBox(ImportMerge::messageEchec(erreur), Msg::OkOnly | Msg::Exclamation);
    }
    // Must stay outside the block: closing unloads this window, and the guard above still uses it
    // when it ends.
    close();
}

bool frmImport::importer(QString *erreur) {
    labProg->setText(QStringLiteral("Importation en cours..."));
    // The merge runs before control returns to the event loop, so an ordinary update would show
    // too late; repaint draws the text at once.
    labProg->repaint();

    ImportMerge::OptionsImport options;
    options.debut = fonctionsTrov::TexteDate(txtDate[0]->text().trimmed());
    options.fin = fonctionsTrov::TexteDate(txtDate[1]->text().trimmed());
    options.alertes = chkAlerte->isChecked();
    options.rendezVous = chkRdv->isChecked();
    options.ignorerDoublons = chkDoubl->isChecked();

    const ImportMerge::ResultatImport r = ImportMerge::importer(txtPath->text(), options);
    // Without a replaced file there is nothing to reload or upload: both are skipped and the
    // reason goes to the caller.
    if (!r.remplace) {
        *erreur = r.erreur;
        return false;
    }
    nomCopieSecurite = r.nomCopieSecurite;

    // The reload must not fetch the FTP server's copy over the new file: the server
    // gets it through the upload below.
    // The planner refilled from the engine's change signal.
    AgendaFtp::withoutDownload([] { AgendaSession::shared().requestReload(); });
    scheduleAgendaUpload();
    return true;
}
