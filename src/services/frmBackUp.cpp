/*
 * Runs the backup window: it edits and saves the tasks, waits for the scheduled hour and drives
 * the copy engine from Timer1. cmdCopy_Click prepares a copy and raises demarrerParcours; the next
 * tick calls archive, and ticks then run slices of suiteArchive until finArchive closes the task.
 * In a scheduled run finArchiveNextTache raises lancerTacheSuivante for the following task, until
 * finDeLaSauvegarde. The interval of Timer1 doubles as the "copying" flag: below 500 ms a copy is
 * under way, so it has to return to 1000 when a task ends.
 */
#include "services/frmBackUp.h"

#include "common/FileUtils.h"
#include "common/ReentryGuard.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "services/engine/BackupJournal.h"
#include "services/engine/BackupSettings.h"
#include "services/frmBackUpAlert.h"
#include "services/message.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

const QColor kOrangeClair(0xFF, 0xC0, 0x80);  // &H0080C0FF&: a folder that is not there
const QColor kJauneClair(0xFF, 0xFF, 0xC0);   // &H00C0FFFF&: ticked, folders valid
const QColor kRougeFonce(0xC0, 0x00, 0x00);   // &H000000C0&: ticked, folders invalid

// These two texts are state as well as display: tacheActive compares a button's tooltip with
// kActivee, so a tooltip in other words would make the task inactive.
const QString kActivee = QStringLiteral("Activée");
const QString kDesactivee = QStringLiteral("Désactivée");

QString nombre(int n) { return QString::number(n); }

// How bright a colour looks, as the contrast between two colours is measured.
double luminance(const QColor &c) {
    // Undoes the gamma curve of an sRGB channel, since brightness adds up correctly on linear
    // values alone.
    auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

QString heureLongue(double secondes) {
    // Rounded to the nearest second, so 59.6 counts as 60.
    qint64 s = qint64(std::llround(secondes));
    return fonctionsTrov::SecEnHeure(s, false);
}

QString imbrication(int t) {
    return QStringLiteral("Tâche ") + nombre(t)
           + QStringLiteral(" : le répertoire DESTINATION ne doit pas se trouver dans le répertoire SOURCE, "
                            "ni le répertoire SOURCE dans la DESTINATION.");
}

// The order of the two colours does not matter. The 0.05 keeps the divisor above zero; black
// against white gives 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The caption as wanted when it reads well on its background (a contrast of at
// least 4.5 to 1), else black or white, whichever reads better.
QColor captionLisible(const QColor &fond, const QColor &voulu) {
    if (contrast(fond, voulu) >= 4.5)
        return voulu;
    return contrast(fond, Qt::black) >= contrast(fond, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

frmBackUp::frmBackUp() {
    setWindowTitle(QStringLiteral("back_up"));
    // Fixed size, no close box: VALIDER and Quitter are the only ways out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    maxProgress.fill(10);
    // -1 stands for a task not yet timed: chrono shows "inconnu" for it and the total estimate
    // leaves it out.
    maxTime.fill(-1.0f);
    buildControls();
    setFixedSize(660, 622);

    // Called from inside a walk step, so processEvents can deliver clicks and timer ticks while a
    // folder is half done. pompe_ is not valid before its first start, so the first file is shown
    // at once.
    walk.onFile = [this](const QString &rel, const QString &nom) {
        // The window shows the file and repaints at screen pace: doing it for every
        // small file would cost more than the copy. The tick guard keeps a second step out.
        if (!pompe_.isValid() || pompe_.elapsed() >= 15) {
            info->setText(rel + u'\n' + nom);
            afficherProgression();
            QCoreApplication::processEvents();
            pompe_.start();
        }
    };
    // Remembers the folder without drawing it; suiteArchive shows the last one when its slice of
    // time is over.
    walk.onFolder = [this](const QString &rel) { dossierAffiche_ = rel; };
}

frmBackUp::~frmBackUp() {
    Timer1->stop();
    Timer2->stop();
}

// ---------------------------------------------------------------------------
// Controls

void frmBackUp::buildTaskFrame(int i) {
    // The task frames share one geometry and lie on top of each other, so a single one may be
    // visible at a time. They start hidden and afficherTache keeps to that rule.
    QGroupBox *f = new QGroupBox(this);
    f_fich[size_t(i)] = f;
    f->setGeometry(8, 104, 644, 150);
    f->setObjectName(QStringLiteral("f_fich%1").arg(i));

    Label1[size_t(i)] = new QLabel(QStringLiteral("Dossier source à sauvegarder"), f);
    Label1[size_t(i)]->setGeometry(10, 20, 300, 18);
    txtSource[size_t(i)] = new QLineEdit(f);
    txtSource[size_t(i)]->setGeometry(10, 38, 580, 22);
    CmdSource[size_t(i)] = new QPushButton(QStringLiteral("..."), f);
    CmdSource[size_t(i)]->setGeometry(596, 37, 36, 24);

    Label2[size_t(i)] = new QLabel(QStringLiteral("Dossier destination de la sauvegarde"), f);
    Label2[size_t(i)]->setGeometry(10, 64, 300, 18);
    txtDestination[size_t(i)] = new QLineEdit(f);
    txtDestination[size_t(i)]->setGeometry(10, 82, 580, 22);
    CmdDestination[size_t(i)] = new QPushButton(QStringLiteral("..."), f);
    CmdDestination[size_t(i)]->setGeometry(596, 81, 36, 24);

    Label7[size_t(i)] = new QLabel(QStringLiteral("Tenir compte des ->>"), f);
    Label7[size_t(i)]->setGeometry(10, 116, 132, 20);
    chk_dir_hid[size_t(i)] = new QCheckBox(QStringLiteral("dossiers cachés"), f);
    chk_dir_hid[size_t(i)]->setGeometry(142, 116, 116, 20);
    chk_dir_read_only[size_t(i)] = new QCheckBox(QStringLiteral("dossiers lecture seule"), f);
    chk_dir_read_only[size_t(i)]->setGeometry(260, 116, 150, 20);
    chk_file_hid[size_t(i)] = new QCheckBox(QStringLiteral("fichiers cachés"), f);
    chk_file_hid[size_t(i)]->setGeometry(412, 116, 108, 20);
    chk_file_sys[size_t(i)] = new QCheckBox(QStringLiteral("fichiers Système"), f);
    chk_file_sys[size_t(i)]->setGeometry(520, 116, 122, 20);

    // Clicking a folder box checks the task's folders.
    txtSource[size_t(i)]->installEventFilter(this);
    txtDestination[size_t(i)]->installEventFilter(this);
    connect(CmdSource[size_t(i)], &QPushButton::clicked, this, [this, i] { CmdSource_Click(i); });
    connect(CmdDestination[size_t(i)], &QPushButton::clicked, this, [this, i] { CmdDestination_Click(i); });
    f->hide();
}

void frmBackUp::buildControls() {
    Frame1 = new QGroupBox(QStringLiteral("Choisir la tâche"), this);
    Frame1->setGeometry(8, 4, 644, 96);
    cmbTache = new QComboBox(Frame1);
    cmbTache->setGeometry(10, 22, 140, 24);
    lTpsTache = new QLabel(QStringLiteral("tpsTache"), Frame1);
    lTpsTache->setGeometry(170, 22, 460, 20);
    lTpsTache->hide();
    lTpsTot = new QLabel(QStringLiteral("tpsTotal"), Frame1);
    lTpsTot->setGeometry(170, 46, 460, 20);
    lTpsTot->hide();
    // This signal also fires on changes made by code, hence the QSignalBlocker where the window
    // refills the box or moves its index.
    connect(cmbTache, &QComboBox::currentIndexChanged, this, [this] { cmbTache_Click(); });

    for (int i = 0; i < kNbTaches; ++i)
        buildTaskFrame(i);

    Frame2 = new QGroupBox(QStringLiteral("Tâches activées :"), this);
    Frame2->setGeometry(8, 258, 644, 54);
    // With tracking on, moves arrive without a pressed button, so the pointer leaving a task
    // button for the bare frame is noticed in eventFilter.
    Frame2->setMouseTracking(true);
    Frame2->installEventFilter(this);
    for (int i = 0; i < kNbTaches; ++i) {
        QPushButton *b = new QPushButton(QString::number(i % 10), Frame2);
        b->setCheckable(true);
        // Buttons stand 20 pixels apart with 12 more after each ten: button 10 is at 10 + 200 + 12
        // = 222 and reads "0".
        b->setGeometry(10 + i * 20 + (i / 10) * 12, 22, 19, 24);
        b->setAutoFillBackground(true);
        b->installEventFilter(this);
        chkT[size_t(i)] = b;
        // Runs on code changes too: setting the check mark runs the handler.
        connect(b, &QPushButton::toggled, this, [this, i] { chkT_Click(i); });
    }

    f_heure = new QGroupBox(
        QStringLiteral("Programmation de l'heure de la sauvegarde automatique (commune à toutes les tâches)"), this);
    f_heure->setGeometry(8, 316, 644, 136);
    jourSem1 = new QLabel(f_heure);
    jourSem1->setGeometry(10, 20, 250, 18);
    Label3 = new QLabel(QStringLiteral("Sauvegarder tous les"), f_heure);
    Label3->setGeometry(10, 40, 200, 20);
    // Sunday comes first because Timer1_Timer finds today's box with dayOfWeek() % 7; the saved
    // days use the same order.
    static const char *const noms[7] = {"dimanches", "lundis", "mardis", "mercredis", "jeudis", "vendredis", "samedis"};
    for (int d = 0; d < 7; ++d) {
        jour[size_t(d)] = new QCheckBox(QString::fromUtf8(noms[d]), f_heure);
        jour[size_t(d)]->setGeometry(10 + d * 90, 60, 90, 20);
    }
    Label4 = new QLabel(QStringLiteral("à"), f_heure);
    Label4->setGeometry(10, 90, 20, 20);
    txtHeure = new QLineEdit(QStringLiteral("12:00:00"), f_heure);
    txtHeure->setGeometry(30, 88, 80, 22);
    txtHeure->setAlignment(Qt::AlignCenter);
    txtHeure->setToolTip(QStringLiteral("Heure de déclenchement (heure : minute : seconde)"));
    cmdOk = new QPushButton(QStringLiteral("OK"), f_heure);
    cmdOk->setGeometry(112, 88, 32, 22);
    Label5 = new QLabel(QStringLiteral("hh:mm:ss"), f_heure);
    Label5->setGeometry(150, 90, 60, 20);
    Label6 = new QLabel(QStringLiteral("heure"), f_heure);
    Label6->setGeometry(220, 90, 40, 20);
    l_time = new QLabel(f_heure);
    l_time->setGeometry(262, 90, 70, 20);
    chkShow = new QCheckBox(QStringLiteral("Montrer cette fenêtre"), f_heure);
    chkShow->setGeometry(340, 86, 200, 20);
    chkShow->setToolTip(QStringLiteral("Afficher cette fenêtre quand la sauvegarde automantique se déclenche"));
    ChkTilde = new QCheckBox(QStringLiteral("Ignorer les fichiers ~*.*"), f_heure);
    ChkTilde->setGeometry(340, 108, 200, 20);
    ChkTilde->setToolTip(QStringLiteral("Ignorer les fichiers temporaires de winWord commençant par  ~"));
    connect(txtHeure, &QLineEdit::textChanged, this, [this] { txtHeure_Change(); });
    // The button just hides itself. The time was already taken over by txtHeure_Change while it
    // was typed.
    connect(cmdOk, &QPushButton::clicked, cmdOk, &QWidget::hide);

    info = new QLabel(QStringLiteral("fichier en cours....."), this);
    info->setGeometry(8, 456, 644, 36);
    info->setStyleSheet(QStringLiteral("color: #800000;"));
    Label9 = new QLabel(QStringLiteral("tache en cours"), this);
    Label9->setGeometry(8, 494, 420, 18);
    labNbreFileCopy = new QLabel(this);
    labNbreFileCopy->setGeometry(440, 494, 210, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 514, 644, 12);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setGeometry(8, 528, 644, 8);
    // Matches the engine's cyclic count, which runs from 0 to 299.
    ProgressBar2->setRange(0, 300);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->hide();
    l_mess = new QLabel(this);
    l_mess->setGeometry(8, 540, 230, 18);
    l_mess->hide();
    Label10 = new QLabel(QStringLiteral("Programmation déclenchée... Archivage en cours..."), this);
    Label10->setGeometry(240, 540, 412, 18);
    Label10->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label10->hide();

    cmdAide = new QPushButton(QStringLiteral("Aide"), this);
    cmdAide->setGeometry(8, 564, 60, 50);
    cmdValid = new QPushButton(QStringLiteral("VALIDER"), this);
    cmdValid->setGeometry(74, 564, 110, 50);
    cmdValid->setToolTip(QStringLiteral("Réduire et Enregistrer les changements et rendre actif Back Up"));
    cmdValid->setStyleSheet(QStringLiteral("background-color: #00C000; font-weight: bold;"));
    cmdCopy = new QPushButton(QStringLiteral("démarrer tout de suite"), this);
    cmdCopy->setGeometry(190, 564, 160, 50);
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setGeometry(360, 580, 120, 20);
    // The value becomes the interval of Timer1 in milliseconds during a copy. It has to stay below
    // 500, or copieEnCours would no longer see the copy.
    Slider1->setRange(1, 100);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickPosition(QSlider::NoTicks);
    Slider1->setValue(2);
    Slider1->setToolTip(QStringLiteral("Temporisation du programme. Defaut = 2 (rapide)"));
    cmdPause = new QPushButton(QStringLiteral("PAUSE"), this);
    cmdPause->setGeometry(488, 564, 70, 50);
    cmdPause->hide();
    cmdQuit = new QPushButton(QStringLiteral("Quitter"), this);
    cmdQuit->setGeometry(566, 564, 86, 50);
    cmdQuit->setToolTip(
        QStringLiteral("Quiite Back Up sans enregistrer les changements. Back Up ne sera plus actif."));

    connect(cmdAide, &QPushButton::clicked, this, [this] { cmdAide_Click(); });
    connect(cmdValid, &QPushButton::clicked, this, [this] { cmdValid_Click(); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Click(); });

    // Created here but started at the end of Form_Load, so no tick meets settings that are half
    // loaded.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] { chrono(); });
}

// ---------------------------------------------------------------------------
// Load, task choice and folder checks

void frmBackUp::Form_Load() {
    // 1.
    Label9->clear();
    alerteAffichee = sauvegardeDeclenchee = sauvegardeProgrammee = lancerTacheSuivante = demarrerParcours = false;
    jourSem1->setText(QStringLiteral("Nous sommes ") + fonctionsTrov::NomJour(Clock::today()) + u'.');
    // The day the alert and trigger flags belong to; Timer1_Timer re-arms them when the date
    // differs.
    jourDesDrapeaux_ = Clock::today();
    // 2.
    for (int i = 0; i < kNbTaches; ++i) {
        chk_dir_hid[size_t(i)]->setChecked(true);
        chk_dir_read_only[size_t(i)]->setChecked(true);
        chk_file_hid[size_t(i)]->setChecked(true);
        chk_file_sys[size_t(i)]->setChecked(true);
        txtSource[size_t(i)]->clear();
        txtDestination[size_t(i)]->clear();
        const QString src = QStringLiteral("Choisissez le répertoire Source pour la tâche ") + nombre(i);
        const QString dst = QStringLiteral("Choisissez le répertoire Destination de la Sauvegarde pour la tâche ") + nombre(i);
        txtSource[size_t(i)]->setToolTip(src);
        CmdSource[size_t(i)]->setToolTip(src);
        txtDestination[size_t(i)]->setToolTip(dst);
        CmdDestination[size_t(i)]->setToolTip(dst);
        chkT[size_t(i)]->setToolTip(QString());
    }
    // 3.
    tacheCourante = 0;
    // 4-5. The registry; a missing or out-of-range value keeps the preset.
    const backup::Settings s = backup::loadSettings();
    {
        // Emptying and filling the box moves its current index, which would run cmbTache_Click in
        // the middle of the load.
        const QSignalBlocker bloque(cmbTache);
        cmbTache->clear();
        for (int i = 0; i < kNbTaches; ++i)
            cmbTache->addItem(QStringLiteral("Tache ") + nombre(i));
    }
    for (int i = 0; i < kNbTaches; ++i) {
        const backup::TaskSettings &t = s.tasks[size_t(i)];
        f_fich[size_t(i)]->setTitle(QStringLiteral("Choix des Dossiers pour la TACHE ") + nombre(i));
        txtSource[size_t(i)]->setText(t.source);
        txtDestination[size_t(i)]->setText(t.destination);
        chk_dir_hid[size_t(i)]->setChecked(t.dirHidden);
        chk_dir_read_only[size_t(i)]->setChecked(t.dirReadOnly);
        chk_file_hid[size_t(i)]->setChecked(t.fileHidden);
        chk_file_sys[size_t(i)]->setChecked(t.fileSystem);
        maxProgress[size_t(i)] = t.maxProgress;
        maxTime[size_t(i)] = t.maxTime;
        // Set after the folder texts, because a changed mark runs chkT_Click at once and that
        // checks both folders.
        chkT[size_t(i)]->setChecked(t.ticked);
    }
    // 6.
    // The time comes in its full form, the only one the scheduler runs ("9:00" as
    // "09:00:00"); a stored text that is no time gives the preset, without a box.
    txtHeure->setText(s.heure);
    chkShow->setChecked(s.montrer);
    for (int d = 0; d < 7; ++d)
        jour[size_t(d)]->setChecked(s.jours[size_t(d)]);
    Slider1->setValue(s.vitesse);
    ChkTilde->setChecked(s.ignorerTilde);
    // 7. A ticked task is active after a load, even with invalid folders (it stays dark red).
    for (int i = 0; i < kNbTaches; ++i) {
        // Called directly because toggled fires on a change of mark alone; an unticked task needs
        // its colours too.
        chkT_Click(i);
        f_fich[size_t(i)]->hide();
        chkT[size_t(i)]->setToolTip(chkT[size_t(i)]->isChecked() ? kActivee : kDesactivee);
    }
    // 8.
    tacheChoisie = qint16(s.tacheEnCours);
    choisirTache(tacheChoisie);
    // setText sends no signal when the box already holds that text, so heureValide is worked out
    // here in any case.
    txtHeure_Change();
    Timer1->start();
}

// Choosing, unlike hovering, also records the task in tacheChoisie, the one that is saved and
// shown again when the pointer leaves the buttons.
void frmBackUp::choisirTache(int i) { montrerTache(i, true); }

void frmBackUp::cmbTache_Click() { montrerTache(cmbTache->currentIndex(), true); }

// Shows a task without choosing it. Mouse moves come in numbers, so a task already on show is left
// as it is.
void frmBackUp::survolerTache(int i) {
    if (i != cmbTache->currentIndex())
        montrerTache(i, false);
}

// Common way for choosing and hovering. An index out of range, such as the -1 of an empty box, is
// ignored, and so is a call made while another is still at work.
void frmBackUp::montrerTache(int i, bool choisie) {
    if (choixTache_ || i < 0 || i >= kNbTaches)
        return;
    const ReentryGuard guard(choixTache_);
    {
        const QSignalBlocker bloque(cmbTache);
        cmbTache->setCurrentIndex(i);
    }
    afficherTache(i);
    if (choisie)
        tacheChoisie = tacheCourante;
}

void frmBackUp::afficherTache(int i) {
    // The task shown and DEMARRER's task change together, before any frame moves.
    tacheCourante = qint16(i);
    cmdCopy->setText(QStringLiteral("DEMARRER Tache ") + nombre(i));
    // Every other frame goes, not only the last one shown: a task shown by the pointer
    // during a scheduled run is not the one the run's end puts back.
    for (int j = 0; j < kNbTaches; ++j)
        if (j != i)
            f_fich[size_t(j)]->hide();
    f_fich[size_t(i)]->show();
}

// The caption colour is a wish: black on the dark red reaches about 3.2 to 1, under the 4.5 asked
// for, so the caption turns white there.
void frmBackUp::colorerBouton(int i, const QColor &fond, const QColor &texte) {
    QPalette p = chkT[size_t(i)]->palette();
    p.setColor(QPalette::Button, fond);
    p.setColor(QPalette::ButtonText, captionLisible(fond, texte));
    chkT[size_t(i)]->setPalette(p);
}

// Also makes the task the chosen one. With bad folders testDir has already set the colours and the
// inactive tooltip, so the early return leaves the task ticked but inactive.
void frmBackUp::chkT_Click(int index) {
    choisirTache(index);
    if (!testDir(index))
        return;
    QPushButton *b = chkT[size_t(index)];
    b->setToolTip(b->isChecked() ? kActivee : kDesactivee);
    colorerBouton(index, b->isChecked() ? kJauneClair : palette().color(QPalette::Button),
                  palette().color(QPalette::ButtonText));
}

// Reads the tooltip rather than the mark: a ticked task whose folders failed the last check is
// inactive, and a scheduled run passes over it.
bool frmBackUp::tacheActive(int i) const { return chkT[size_t(i)]->toolTip() == kActivee; }

// Judges the two folders of a task and colours their boxes and the button. On failure it also
// makes the task inactive; on success it leaves the tooltip alone, and activation is up to
// chkT_Click.
bool frmBackUp::testDir(int Ind) {
    QPushButton *b = chkT[size_t(Ind)];
    // Keeps the background but puts the normal caption colour back, which clears the dark red
    // caption of an earlier failure.
    colorerBouton(Ind, b->palette().color(QPalette::Button), palette().color(QPalette::ButtonText));
    const QString s = txtSource[size_t(Ind)]->text();
    const QString d = txtDestination[size_t(Ind)]->text();
    bool sourceOk = !s.isEmpty() && find_file::DirExists(s);
    bool destOk = !d.isEmpty() && find_file::DirExists(d);
    // A destination inside its source (or the reverse) would back itself up.
    if (sourceOk && destOk && backup::foldersNested(s, d))
        sourceOk = destOk = false;
    // Each box gets its own verdict, orange for a bad folder. A nested pair had both set to false
    // above, so both boxes turn orange.
    for (auto [box, ok] : {std::pair{txtSource[size_t(Ind)], sourceOk}, std::pair{txtDestination[size_t(Ind)], destOk}}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, ok ? palette().color(QPalette::Base) : kOrangeClair);
        box->setPalette(p);
    }
    if (sourceOk && destOk)
        return true;
    if (b->isChecked())
        colorerBouton(Ind, kRougeFonce, palette().color(QPalette::ButtonText));
    else  // dark red on the menu-bar colour: readable, and still telling the folders are wrong
        colorerBouton(Ind, palette().color(QPalette::Button), kRougeFonce);
    b->setToolTip(kDesactivee);
    return false;
}

// The button lies in its task's own frame, so index is the task on show when it is clicked. The
// check follows at once to bring the colours up to date with the new text.
void frmBackUp::CmdSource_Click(int index) {
    txtSource[size_t(tacheCourante)]->setText(
        sub_dir_to_array_and_more_file_manip::BrowseForFolder(QStringLiteral("Choisissez le répertoire SOURCE")));
    testDir(index);
}

void frmBackUp::CmdDestination_Click(int index) {
    txtDestination[size_t(tacheCourante)]->setText(sub_dir_to_array_and_more_file_manip::BrowseForFolder(
        QStringLiteral("Choisissez le répertoire DESTINATION de la sauvegarde")));
    testDir(index);
}

// Watches without consuming: the folder boxes and buttons still get their events. Releases in a
// folder box start a check, pointer events choose which task is on show.
bool frmBackUp::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        for (int i = 0; i < kNbTaches; ++i)
            if (watched == txtSource[size_t(i)] || watched == txtDestination[size_t(i)])
                testDir(i);
    } else if (type == QEvent::Enter || type == QEvent::MouseMove) {
        // Hovering a task button shows that task; the rest of the frame shows the chosen one again.
        for (int i = 0; i < kNbTaches; ++i) {
            if (watched == chkT[size_t(i)]) {
                // The buttons are disabled during a copy, so passing over them then does not
                // change the task on show.
                if (chkT[size_t(i)]->isEnabled())
                    survolerTache(i);
                return false;
            }
        }
        // Reached when the pointer is on the frame itself, between the buttons.
        if (watched == Frame2)
            survolerTache(tacheChoisie);
    }
    return Form::eventFilter(watched, event);
}

void frmBackUp::closeEvent(QCloseEvent *event) {
    // No close box: the window goes only by VALIDER (hidden) or Quitter (unloaded).
    // A close asked by the program itself (its end) is let through.
    if (event->spontaneous())
        event->ignore();
    else
        Form::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Buttons

void frmBackUp::cmdAide_Click() { Launcher::openDocument(DataRoot::shipped(QStringLiteral("aide/index.htm"))); }

// True means refused, with the user already told. A task with an empty folder passes, so unused
// tasks do not stop cmdValid_Click from saving.
bool frmBackUp::refuserImbrication(int t) {
    const QString s = txtSource[size_t(t)]->text();
    const QString d = txtDestination[size_t(t)]->text();
    if (s.isEmpty() || d.isEmpty() || !backup::foldersNested(s, d))
        return false;
    Dialogs::msgBox(imbrication(t), Msg::OkOnly | Msg::Exclamation);
    return true;
}

// Checks the time and the nesting of all tasks before anything is stored. A refusal leaves the
// window open, with the offending task on show when the folders are the cause.
void frmBackUp::cmdValid_Click() {
    QString heure = txtHeure->text();
    if (!fonctionsTrov::VerifHeure(heure, false))
        return;
    for (int i = 0; i < kNbTaches; ++i) {
        if (refuserImbrication(i)) {
            choisirTache(i);
            return;
        }
    }
    // "9:00" is kept as "09:00:00", the only form the scheduler runs.
    if (heure != txtHeure->text())
        txtHeure->setText(heure);

    backup::Settings s;
    for (int i = 0; i < kNbTaches; ++i) {
        backup::TaskSettings &t = s.tasks[size_t(i)];
        t.source = txtSource[size_t(i)]->text();
        t.destination = txtDestination[size_t(i)]->text();
        t.dirHidden = chk_dir_hid[size_t(i)]->isChecked();
        t.dirReadOnly = chk_dir_read_only[size_t(i)]->isChecked();
        t.fileHidden = chk_file_hid[size_t(i)]->isChecked();
        t.fileSystem = chk_file_sys[size_t(i)]->isChecked();
        t.ticked = chkT[size_t(i)]->isChecked();
        // The measured file count and duration are saved with the choices, so the next session has
        // a bar maximum and an estimate to start from.
        t.maxProgress = maxProgress[size_t(i)];
        t.maxTime = maxTime[size_t(i)];
    }
    s.heure = txtHeure->text();
    s.vitesse = Slider1->value();
    s.ignorerTilde = ChkTilde->isChecked();
    s.montrer = chkShow->isChecked();
    // The chosen task, not tacheCourante, which may be one merely shown under the pointer.
    s.tacheEnCours = tacheChoisie;
    for (int d = 0; d < 7; ++d)
        s.jours[size_t(d)] = jour[size_t(d)]->isChecked();
    backup::saveSettings(s);
    // The window is hidden, not unloaded: Timer1 goes on ticking and the scheduled backup still
    // starts.
    hide();
}

void frmBackUp::cmdQuit_Click() {
    if (copieEnCours())
        return;  // the button is disabled during a copy
    const Msg::Answer r = Dialogs::msgBox(
        QStringLiteral("Cette fenêtre va être désactivée\rLes changement ne seront pas enregistrés.\r\r"
                       "Etes-vous sûr(e) de vouloir quitter ?"),
        Msg::YesNo | Msg::Question | Msg::DefaultButton2, QStringLiteral("Back Up"));
    if (r != Msg::Yes)
        return;
    // The timers stop before the unload so that no tick begins a step while the window is going
    // away.
    Timer1->stop();
    Timer2->stop();
    Forms::unload<frmBackUp>();
}

// Timer1 goes on ticking behind the box; enPause_ makes those ticks return at once, and the
// rollback lifts the pause when the box closes.
void frmBackUp::cmdPause_Click() {
    // No walk step runs while the box is open.
    const QScopedValueRollback<bool> pause(enPause_, true);
    Dialogs::msgBox(QStringLiteral("Cliquez sur OK pour Reprendre"), Msg::OkOnly | Msg::Information,
                    QStringLiteral("Back Up"));
}

void frmBackUp::Slider1_Click() {
    // Outside a copy the value is left for the next start. Setting it on an idle timer would bring
    // the interval below 500 and make the window believe it is copying.
    if (copieEnCours())
        Timer1->setInterval(Slider1->value());
}

// ---------------------------------------------------------------------------
// Copy engine

bool frmBackUp::copieEnCours() const { return Timer1->interval() < 500; }

// Works for durations under a day: a start at 86390 seen at 20 gives -86370, then 30 once the day
// is added.
double frmBackUp::dureeDepuis(double debut) const {
    double d = Clock::secondsSinceMidnight() - debut;
    if (d < 0)
        d += 86400;  // across midnight
    return d;
}

// Locks the controls while task t is copied and frees them afterwards. The other frames need no
// locking, because the list and the task buttons that lead to them are disabled too.
void frmBackUp::activerControlesTache(int t, bool actif) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             cmbTache, f_fich[size_t(t)], f_heure, cmdValid, CmdSource[size_t(t)], CmdDestination[size_t(t)],
             txtSource[size_t(t)], txtDestination[size_t(t)], chk_dir_hid[size_t(t)], chk_dir_read_only[size_t(t)],
             chk_file_hid[size_t(t)], chk_file_sys[size_t(t)], txtHeure, cmdQuit})
        w->setEnabled(actif);
    for (QPushButton *b : chkT)
        b->setEnabled(actif);
    for (QCheckBox *j : jour)
        j->setEnabled(actif);
    // In a scheduled run the next task starts by itself: no second copy in between.
    cmdCopy->setEnabled(actif && !sauvegardeProgrammee);
    cmdPause->setVisible(!actif);
}

void frmBackUp::cmdCopy_Click() {
    // Tells the scheduler's call from the user's click, which is why Timer1_Timer clears the flag
    // after this method returns and not before.
    const bool programme = lancerTacheSuivante;
    // Refuses a second start during a copy, in the gap before its first tick, and for a user's
    // click while a scheduled run is on.
    if (copieEnCours() || demarrerParcours || (sauvegardeProgrammee && !programme))
        return;
    int t = tacheCourante;
    if (programme) {
        // 2. Inactive tasks are skipped; past the last one the run ends.
        t = tacheCopiee;
        // Looks upward from tacheCopiee. With tasks 3 and 7 active, the run goes from 0 to 3, from
        // 4 to 7, and from 8 to the last one, where it ends. Testing for the last task before ++t
        // keeps t in range.
        while (!tacheActive(t)) {
            if (t >= kNbTaches - 1) {
                finDeLaSauvegarde();
                return;
            }
            ++t;
        }
    }
    const QString S = txtSource[size_t(t)]->text();
    const QString D = txtDestination[size_t(t)]->text();
    // 4. The user's start checks the folders first.
    if (!programme) {
        // These boxes are for the user's start alone. A scheduled task does not stop to ask; the
        // engine journals a root it cannot use.
        if (S.isEmpty()) {
            Dialogs::msgBox(QStringLiteral("Choisissez d'abord un répertoire SOURCE !"), Msg::OkOnly | Msg::Information);
            return;
        }
        if (D.isEmpty() || sub_dir_to_array_and_more_file_manip::FileExists(D)) {
            Dialogs::msgBox(QStringLiteral("Choisissez un répertoire DESTINATION de sauvegarde valide"),
                            Msg::OkOnly | Msg::Information);
            return;
        }
        if (refuserImbrication(t))
            return;
    }
    // From here on the copy goes by tacheCopiee, so the task on show no longer matters to it.
    tacheCopiee = qint16(t);
    // Remembered for the end of the copy, where finArchiveNextTache must know whether another task
    // follows.
    copieProgrammee_ = programme;
    // 1.
    lTpsTache->show();
    lTpsTot->show();
    Timer2->start();
    debutTache = Clock::secondsSinceMidnight();
    // 3.
    QString texte = QStringLiteral("Tache en cours ") + nombre(t) + QStringLiteral(" / ");
    if (programme) {
        int n = 0;
        for (QPushButton *b : chkT)
            n += b->isChecked() ? 1 : 0;
        texte += QStringLiteral("29 (") + nombre(n) + QStringLiteral(" tâche(s) à accomplir");
    } else {
        texte += QStringLiteral(" une seule tâche");
        // A single task is its own total. In a scheduled run the start was noted when the run was
        // triggered and covers all its tasks.
        debutSauvegarde = debutTache;
    }
    Label9->setText(texte);
    // The time labels show their running text from the start, not their placeholders.
    chrono();
    // 5.
    demarrerParcours = true;
    // This brings the interval below 500, and from now on copieEnCours is true. It also makes the
    // first step come after the slider's short delay instead of up to a second.
    Timer1->setInterval(Slider1->value());
    // At least 1, because a QProgressBar with a range of 0 to 0 shows a busy indicator instead of
    // progress.
    ProgressBar1->setMaximum(qMax<qint32>(1, maxProgress[size_t(t)]));
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    ProgressBar1->show();
    ProgressBar2->show();
    // 6.
    activerControlesTache(t, false);
    // 7.
    backup::appendToDayJournal(backup::headerLines(t, S, D, Clock::now()));
}

// Takes the boxes' contents as they stand at the first tick after the start; the controls were
// locked in the meantime.
void frmBackUp::archive() {
    const int t = tacheCopiee;
    backup::TaskRun r;
    r.task = t;
    r.source = txtSource[size_t(t)]->text();
    r.destination = txtDestination[size_t(t)]->text();
    r.dirHidden = chk_dir_hid[size_t(t)]->isChecked();
    r.dirReadOnly = chk_dir_read_only[size_t(t)]->isChecked();
    r.fileHidden = chk_file_hid[size_t(t)]->isChecked();
    r.fileSystem = chk_file_sys[size_t(t)]->isChecked();
    r.ignorerTilde = ChkTilde->isChecked();
    r.maxProgress = maxProgress[size_t(t)];
    // The engine may end the task right here over its roots. The suiteArchive call in the same
    // tick then learns that it is over and closes it as usual.
    walk.archive(r);
    // The roots lose their trailing separator in the boxes too.
    if (walk.sourceTexte() != r.source)
        txtSource[size_t(t)]->setText(walk.sourceTexte());
    if (walk.destinationTexte() != r.destination)
        txtDestination[size_t(t)]->setText(walk.destinationTexte());
}

void frmBackUp::afficherProgression() {
    labNbreFileCopy->setText(QString::number(qint64(walk.nbFichiersVus)));
    // The maximum goes first: QProgressBar ignores a value beyond its range, and the engine raises
    // its maximum as files are counted.
    ProgressBar1->setMaximum(walk.progressMax);
    ProgressBar1->setValue(walk.progressValue);
    ProgressBar2->setValue(walk.progressCycle);
}

void frmBackUp::suiteArchive() {
    // Folders follow one another for a slice of time, then the window breathes for
    // the slider's delay: an unchanged tree costs about its walk, not a tick per folder.
    QElapsedTimer tranche;
    tranche.start();
    bool fini = false;
    // The time is tested after the step, so each tick handles at least one folder, even one that
    // takes longer than the whole slice.
    do {
        fini = walk.suiteArchive();
    } while (!fini && tranche.elapsed() < kTrancheMs);
    afficherProgression();
    if (!fini) {
        info->setText(dossierAffiche_);
        return;
    }
    finArchive();
    // An interval still below 500 here would make the next tick walk on in a finished task.
    if (Timer1->interval() < 500)
        Timer1->setInterval(1000);
}

bool frmBackUp::cmp_createFiles(const QString &pathSour, const QString &pathDest) {
    return walk.cmp_createFiles(pathSour, pathDest);
}

bool frmBackUp::cmp_createDir(const QString &pathSour, const QString &pathDest) {
    return walk.cmp_createDir(pathSour, pathDest);
}

// Called by Timer2 during a copy, and directly at its start and end so that short tasks show their
// times too. The task copied counts here, not the one on show.
void frmBackUp::chrono() {
    const int t = tacheCopiee;
    const float prevu = maxTime[size_t(t)];
    lTpsTache->setText(QStringLiteral("Tâche ") + nombre(t) + QStringLiteral("    ") + heureLongue(dureeDepuis(debutTache))
                       + QStringLiteral(" / ")
                       + (prevu == -1.0f ? QStringLiteral("inconnu") : heureLongue(double(prevu))));
    lTpsTot->setText(QStringLiteral("Total") + QString(7, u' ') + heureLongue(dureeDepuis(debutSauvegarde))
                     + QStringLiteral(" / ") + heureLongue(dureeEstimee));
}

// The interval returns to 1000 first, so whatever runs later in this method already finds the copy
// over. The files counted plus one become the next bar maximum, which keeps it above zero even for
// an empty folder.
void frmBackUp::finArchive() {
    const int t = tacheCopiee;
    // 1.
    Timer1->setInterval(1000);
    // 2.
    maxProgress[size_t(t)] = walk.progressValue + 1;
    ProgressBar1->hide();
    ProgressBar2->hide();
    // 3.
    activerControlesTache(t, true);
    l_mess->setText(walk.nbErreurs == 0
                        ? QStringLiteral("Tâche ") + nombre(t) + QStringLiteral(" effectuée avec succès.")
                        : QStringLiteral("Tâche ") + nombre(t) + QStringLiteral(" terminée avec ")
                              + nombre(walk.nbErreurs) + QStringLiteral(" erreur(s)."));
    l_mess->show();
    // 4-5.
    backup::TaskOutcome o;
    o.task = t;
    o.erreurs = walk.nbErreurs;
    // Measured once, before the report and any message, so the time they stay open does not enter
    // the summary or the next estimate.
    o.dureeSecondes = dureeDepuis(debutTache);
    o.dossiersCrees = walk.nbDossiersCrees;
    o.fichiersCopies = walk.nbFichiersCopies;
    o.fichiersBak = walk.nbFichiersBak;
    o.fin = Clock::time();
    const QStringList resume = backup::summaryLines(o);
    // The day's journal gets the summary between rows of asterisks, the summary file gets the bare
    // lines.
    backup::appendToDayJournal(QStringList{backup::asterisks()} + resume + QStringList{backup::asterisks()});
    backup::appendLines(backup::summaryPath(), resume);
    // 6. The report reloads the summaries.
    if (Forms::exists<message>())
        Forms::unload<message>();
    // Opened after the summary has been appended, and as a new window if one existed, so that its
    // load includes this task.
    Forms::get<message>().show();
    // Journals that lost their lines to something standing at their names: said once for the task.
    if (const QString refus = backup::takeRefusedJournalsText(); !refus.isEmpty())
        tellAfterTheTask(refus);
    info->clear();
    Label9->clear();
    // A task shorter than a tick of Timer2 still leaves its times, against the estimate it ran with.
    chrono();
    // Becomes the estimate for the next run, held in memory until cmdValid_Click saves it.
    maxTime[size_t(t)] = float(o.dureeSecondes);
    Timer2->stop();
    // 7.
    finArchiveNextTache();
}

// ---------------------------------------------------------------------------
// Scheduler

void frmBackUp::Timer1_Timer() {
    // A tick can arrive inside a running step, through processEvents in the file callback. It
    // returns here, so the engine is not entered a second time.
    if (enEtape_ || enPause_)
        return;
    // Puts the flag back on each of the returns below.
    const QScopedValueRollback<bool> etape(enEtape_, true);
    // 1.
    if (lancerTacheSuivante && !copieEnCours() && !demarrerParcours) {
        // Prepares the task and nothing more; the walk begins with the next tick, at the slider's
        // pace.
        cmdCopy_Click();
        lancerTacheSuivante = false;
        return;
    }
    // 2.
    l_time->setText(backup::heureJournal(Clock::time()));
    // 3-4.
    if (demarrerParcours) {
        demarrerParcours = false;
        archive();
    }
    // A copy takes the whole tick, so the clock is not looked at meanwhile. An hour that passes
    // during a user's copy is not lost: the trigger test below still holds afterwards on that day.
    if (copieEnCours()) {
        suiteArchive();
        return;
    }
    // A new day re-arms the countdown and the run, so every chosen weekday gets its backup.
    if (!sauvegardeProgrammee && Clock::today() != jourDesDrapeaux_) {
        // Done only with no scheduled run on, so a run that crosses midnight finishes on its own
        // flags.
        jourDesDrapeaux_ = Clock::today();
        alerteAffichee = false;
        sauvegardeDeclenchee = false;
        jourSem1->setText(QStringLiteral("Nous sommes ") + fonctionsTrov::NomJour(jourDesDrapeaux_) + u'.');
    }
    // 5-6.
    if (sauvegardeProgrammee || !heureValide)
        return;
    // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns 7 into 0 and leaves the
    // others.
    const int w = Clock::today().dayOfWeek() % 7;  // 0 = Sunday
    if (!jour[size_t(w)]->isChecked())
        return;
    // 7.
    const qint64 b = fonctionsTrov::HeureEnSec(txtHeure->text()) - qint64(std::floor(Clock::secondsSinceMidnight()));
    // 8.
    if (!alerteAffichee && b > 0 && b <= 3600) {
        // Shown once within the last hour: for 12:00:00 at 11:30:00, b is 43200 - 41400 = 1800.
        // The flag then keeps later ticks from showing it again.
        frmBackUpAlert &alerte = Forms::get<frmBackUpAlert>();
        alerte.show();
        alerte.LabInitTime->setText(txtHeure->text());
        alerteAffichee = true;
    }
    // 9.
    if (b <= 0 && !sauvegardeDeclenchee) {
        // Set at once so that the run starts a single time. The test also holds when the hour is
        // already past: with 09:00:00 and a window loaded at 14:00:00 on a chosen day, b is -18000
        // and the run starts straight away.
        sauvegardeDeclenchee = true;
        debutSauvegarde = Clock::secondsSinceMidnight();
        dureeEstimee = 0;
        // Adds up the tasks that will run and have been timed. Those not yet timed add nothing, so
        // the real total can be longer.
        for (int i = 0; i < kNbTaches; ++i)
            if (tacheActive(i) && maxTime[size_t(i)] != -1.0f)
                dureeEstimee += double(maxTime[size_t(i)]);
        if (chkShow->isChecked())
            show();
        sauvegardeProgrammee = true;
        cmdCopy->setEnabled(false);
        f_fich[size_t(tacheCourante)]->hide();
        Label10->show();
        // Keeps the task on show as the chosen one, which finDeLaSauvegarde brings back after the
        // run.
        tacheChoisie = tacheCourante;
        // The search for active tasks starts at 0. The next tick sees the flag and calls
        // cmdCopy_Click.
        tacheCopiee = 0;
        lancerTacheSuivante = true;
    }
}

// Does nothing after a user's copy. In a scheduled run it moves to the next number and raises the
// flag; starting is left to the next tick, so tasks do not nest inside one another's ends.
void frmBackUp::finArchiveNextTache() {
    if (!sauvegardeProgrammee || !copieProgrammee_)
        return;
    copieProgrammee_ = false;
    if (tacheCopiee >= kNbTaches - 1) {
        finDeLaSauvegarde();
        return;
    }
    ++tacheCopiee;
    lancerTacheSuivante = true;
}

// Reached from cmdCopy_Click when no active task is left, or after the last task was copied.
// sauvegardeDeclenchee stays true, so the same day does not start a second run unless the time is
// edited.
void frmBackUp::finDeLaSauvegarde() {
    tacheCourante = tacheChoisie;
    sauvegardeProgrammee = false;
    lancerTacheSuivante = false;
    copieProgrammee_ = false;
    Timer1->setInterval(1000);
    Timer2->stop();
    Label10->hide();
    cmdCopy->setEnabled(true);
    // Shows the chosen task's frame again, which was hidden when the run was triggered.
    choisirTache(tacheCourante);
}

void frmBackUp::txtHeure_Change() {
    QString texte = txtHeure->text();
    // The full eight characters are required because Timer1_Timer reads the box as it stands;
    // "9:00" leaves heureValide false until cmdValid_Click writes it out. The check works on a
    // copy, so typing is not altered.
    if (texte.size() == 8 && fonctionsTrov::VerifHeure(texte, false)) {
        cmdOk->show();
        heureValide = true;
        alerteAffichee = false;
        // A new valid time arms the day again: one already past, typed on a chosen weekday, starts
        // the run at the next idle tick.
        sauvegardeDeclenchee = false;
    } else {
        cmdOk->hide();
        heureValide = false;
    }
}
