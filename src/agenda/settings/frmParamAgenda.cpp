/*
 * Runs the agenda's settings window, whose widgets hold most of the values themselves: settings()
 * reads them, applySettings() writes them back, and edits publish a fresh copy for other windows.
 * The constructor builds six tab frames and then connects the publishing; Form_Load places the
 * window, lists the backups and prepares the skins and the Ftp tab. Closing goes through
 * closeSettings, which corrects the pause, stops the beep test, checks the beep fields and hides
 * the window only when they hold numbers. Tools from other modules are reached through registered
 * hooks.
 */
#include "agenda/engine/AgendaSession.h"
#include "agenda/settings/frmParamAgenda.h"

#include "common/BeepSwitch.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/frmClean.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/SafeFile.h"
#include "platform/Tone.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <cmath>
#include <map>

using S = AgendaSettings;

namespace {

// Hooks that later modules register; none of them is required.
struct Hooks {
    // CmdFreq is enabled only while this holds a function.
    std::function<void()> frequencyTool;
    // Receives the archive file's path, or an empty string when that file was not found.
    std::function<void(const QString &)> archiveBrowser;
    // While it returns true, the beep test skips its ticks and keeps its place.
    std::function<bool()> alertPause;
    // Run at the end of initSkins, when the window loads.
    std::function<void()> passwordImage;
};
// The static is built at first use and outlives the window, so a module can register its hook
// before any settings window exists.
Hooks &hooks() {
    static Hooks h;
    return h;
}

// The beep test's design interval, and its pause between two sequences.
constexpr int kBeepStartMs = 5;
constexpr int kBeepPauseMs = 2000;
// What a PC speaker can sound; other frequencies are skipped (0 is the silent note).
constexpr int kLowestTone = 37, kHighestTone = 32767;

// A number as the pause box is read: nothing when the text holds none.
std::optional<double> numberIn(const QString &text) { return AgendaSettings::number(text); }

// The skin objects: name, font colour, back colour, three fields an object.
const char *const kObjectColours =
    "Calendrier - Titre,12648447,12035328,"
    "Calendrier - Jours,0,12648447,"
    "Calendrier - Jours hors champ,8421504,-1,"
    "Titre (haut-gauche),12648447,12035328,"
    "comboListe dates (gauche),0,16777215,"
    "Liste dates (gauche),0,16777215,"
    "Liste recherche,0,16777215,"
    "comboListe Titres (milieu),12582912,16777215,"
    "Texte Date,0,16777215,"
    "Texte Heure,0,16777215,"
    "Message (à faire pour),0,-1,"
    "Message (pour jour semaine),0,-1,"
    "Message (à),0,-1,"
    "Message (heure actuelle),16711680,-1,"
    "Message (date actuelle),16711680,-1";

// Measures are in twips, relative to the parent, and Form::tw turns them into pixels. The parent
// owns the label.
QLabel *caption(QWidget *parent, const QString &text, int l, int t, int w, int h) {
    auto *lab = new QLabel(text, parent);
    lab->setGeometry(Form::tw(l), Form::tw(t), Form::tw(w), Form::tw(h));
    return lab;
}

// A QLabel centres its text vertically by default, so a short text would float in the middle of
// its tall box; it is pinned to the top left instead.
QLabel *explanation(QWidget *parent, const QString &text, int l, int t, int w, int h) {
    QLabel *lab = caption(parent, text, l, t, w, h);
    lab->setWordWrap(true);
    lab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return lab;
}

// Returns the widget with its own type, so that creating, naming, placing and storing it in a
// member fit in one statement.
template <class W>
W *named(W *w, const QString &name, int l, int t, int width, int h) {
    w->setObjectName(name);
    w->setGeometry(Form::tw(l), Form::tw(t), Form::tw(width), Form::tw(h));
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction: the design of the window.

frmParamAgenda::frmParamAgenda() {
    setWindowTitle("Corvane : Agenda (Paramètres)");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(tw(6225), tw(5130));
    // The design's small dialog font: the six tabs and the long captions fit the fixed size.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    // Has to come first: the other build methods put their widgets inside the Frame boxes made
    // here.
    buildTabs();
    buildWorkingDaysTab();
    buildBeepsTab();
    buildSkinsTab();
    buildRestoreTab();
    buildFtpTab();
    buildOtherTab();

    cmdOk = named(new QPushButton("Ok", this), "cmdOk", 4800, 4560, 1185, 375);
    cmdOk->setToolTip("Valider les changements et fermer");
    // Ok and the title bar's close button end in the same method, so both save the settings and
    // neither cancels the changes.
    connect(cmdOk, &QPushButton::clicked, this, &frmParamAgenda::closeSettings);

    followSession();

    // Every change of a setting is published at once for the windows that read them.
    for (QLineEdit *box : txtFreq)
        connect(box, &QLineEdit::textChanged, this, &frmParamAgenda::publishSettings);
    for (QLineEdit *box : txtTempo)
        connect(box, &QLineEdit::textChanged, this, &frmParamAgenda::publishSettings);
    connect(txtPause, &QLineEdit::textChanged, this, &frmParamAgenda::publishSettings);
    for (QCheckBox *box : ChkJour)
        connect(box, &QCheckBox::toggled, this, &frmParamAgenda::publishSettings);
    connect(chkBeepEnab, &QCheckBox::toggled, this, &frmParamAgenda::publishSettings);
    connect(SliderClean, &QSlider::valueChanged, this, &frmParamAgenda::publishSettings);
    // The tabs filled in their design values before the connections above were made, so
    // construction publishes once, here, instead of once a field. settings() reads widgets from
    // several tabs, so this needs them all built.
    publishSettings();
}

frmParamAgenda::~frmParamAgenda() {
    // A new window starts from the design values, and so does what it published.
    AgendaSettings::resetCurrent();
}

// Texts are copied as they are typed, even half finished. Ranges are enforced elsewhere, by
// verifPause and verifBeeps, and not while the user types.
AgendaSettings frmParamAgenda::settings() const {
    AgendaSettings s;
    // This switch has no widget in the window; the session holds its value.
    s.tooltips = AgendaSession::shared().helpBubbles();
    for (int i = 0; i < kDays; ++i)
        s.workingDays[size_t(i)] = ChkJour[size_t(i)]->isChecked();
    for (int i = 0; i < kFreqs; ++i)
        s.freq[size_t(i)] = txtFreq[size_t(i)]->text();
    for (int i = 0; i < kTempos; ++i)
        s.tempo[size_t(i)] = txtTempo[size_t(i)]->text();
    s.skin = currentSkin;
    s.pause = txtPause->text();
    s.beepsEnabled = chkBeepEnab->isChecked();
    s.archiveMonths = SliderClean->value();
    return s;
}

// Writes the values into the widgets, whose change signals publish as they go. Those intermediate
// copies mix old and new values until the last call.
void frmParamAgenda::applySettings(const AgendaSettings &s) {
    AgendaSession::shared().setHelpBubbles(s.tooltips);
    for (int i = 0; i < kDays; ++i)
        ChkJour[size_t(i)]->setChecked(s.workingDays[size_t(i)]);
    for (int i = 0; i < kFreqs; ++i)
        txtFreq[size_t(i)]->setText(s.freq[size_t(i)]);
    for (int i = 0; i < kTempos; ++i)
        txtTempo[size_t(i)]->setText(s.tempo[size_t(i)]);
    currentSkin = s.skin;
    txtPause->setText(s.pause);
    chkBeepEnab->setChecked(s.beepsEnabled);
    // setValue emits valueChanged only when the value differs, so the captions are refreshed here
    // for the case where it stays the same. A different value refreshes them again through the
    // signal.
    SliderClean_Change();
    // The slider holds the value within kCleanMin and kCleanMax, so an out-of-range number comes
    // back from settings() as the nearer limit.
    SliderClean->setValue(s.archiveMonths);
    // Publishes the complete set, and covers the skin, which has no widget whose signal would
    // publish it.
    publishSettings();
}

void frmParamAgenda::publishSettings() { AgendaSettings::publish(settings()); }

void frmParamAgenda::buildTabs() {
    TabStrip = named(new QTabBar(this), "TabStrip", 120, 90, 5985, 390);
    TabStrip->setExpanding(false);
    TabStrip->setUsesScrollButtons(false);
    // The tab's text and its frame's title are separate because some differ, such as "Restaurer"
    // and "Restauration". A null tip means no tooltip.
    struct TabDesign { const char *caption; const char *key; const char *tip; const char *frame; };
    const TabDesign tabs[6] = {
        {"Jours Ouvrés", "JoursOuvres", nullptr, "Jours Ouvrés"},
        {"Beeps", "Beep", nullptr, "Beeps"},
        {"Skins", "Skins", nullptr, "Skins"},
        {"Restaurer", "Restaure", nullptr, "Restauration"},
        {"Ftp", "ftp", "Miroir ftp", "Ftp"},
        {"Autre", "autre", "Autres paramètres", "Autres paramètres"},
    };
    for (int i = 0; i < 6; ++i) {
        const int at = TabStrip->addTab(QString::fromUtf8(tabs[i].caption));
        TabStrip->setTabData(at, QString::fromUtf8(tabs[i].key));
        if (tabs[i].tip)
            TabStrip->setTabToolTip(at, QString::fromUtf8(tabs[i].tip));
        Frame[i] = named(new QGroupBox(QString::fromUtf8(tabs[i].frame), this), QString("Frame%1").arg(i), 120,
                         480, 5985, 3990);
        Frame[i]->setVisible(i == 5);  // the last frame is the one shown at design
    }
    // Connected after the loop because the first addTab makes that tab current and emits
    // currentChanged, at a moment when the frames do not exist yet. Tab indexes start at 0 and
    // TabStrip_Click counts from 1, so the -1 of an empty bar becomes 0, which it refuses.
    connect(TabStrip, &QTabBar::currentChanged, this, [this](int index) { TabStrip_Click(index + 1); });
}

void frmParamAgenda::buildWorkingDaysTab() {
    QGroupBox *f = Frame[0];
    const char *days[kDays] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    // Index 0 is Monday and 6 is Sunday, and settings() keeps this order. QDate::dayOfWeek gives 1
    // for Monday, so it needs 1 taken off before it can serve as an index here.
    for (int i = 0; i < kDays; ++i) {
        ChkJour[i] = named(new QCheckBox(days[i], f), QString("ChkJour%1").arg(i), 360, 360 + i * 390, 2040, 300);
        ChkJour[i]->setChecked(true);
    }
    explanation(f,
                "Lorsqu'une alerte est programmée tous les jours, elle se déclenche les jours ouvrés cochés "
                "ci-contre.",
                2640, 480, 3120, 1440);
}

void frmParamAgenda::buildBeepsTab() {
    QGroupBox *f = Frame[1];
    chkBeepEnab = named(new QCheckBox("Activer les Beeps", f), "chkBeepEnab", 240, 300, 2640, 300);
    chkBeepEnab->setChecked(false);
    // The box starts unticked and its signal is not connected yet, so the shared switch is set by
    // hand to agree with it. From the next line on, it follows the box.
    BeepSwitch::set(false);
    connect(chkBeepEnab, &QCheckBox::toggled, this, [](bool on) { BeepSwitch::set(on); });

    auto *temps = named(new QGroupBox("Temps", f), "frameTemps", 240, 660, 2760, 2040);
    // The order is relied on elsewhere: verifBeeps treats 0 and 3 as seconds, and timerBeep_Timer
    // takes 1 as the note's length and 2 as the gap, both in milliseconds.
    const char *names[kTempos] = {"Boucle", "Durée note", "Vitesse", "Délai"};
    const char *units[kTempos] = {"s", "ms", "ms", "s"};
    const char *tips[kTempos] = {
        "Temporisation entre chaque séquence de beeps (secondes <60)",
        "Longueur de la note (milli secondes, <1000)",
        "Temps entre deux notes (milli secondes <1800)",
        "Temps avant déclenchement des premiers beeps (secondes <60)",
    };
    for (int i = 0; i < kTempos; ++i) {
        labTempo[i] = caption(temps, QString::fromUtf8(names[i]), 120, 330 + i * 420, 1200, 300);
        labTempo[i]->setObjectName(QString("labTempo%1").arg(i));
        labTempo[i]->setToolTip(QString::fromUtf8(tips[i]));
        txtTempo[i] = named(new QLineEdit(S::kDefaultTempo[i], temps), QString("txtTempo%1").arg(i), 1380,
                            300 + i * 420, 720, 315);
        txtTempo[i]->setToolTip(QString::fromUtf8(tips[i]));
        caption(temps, units[i], 2160, 330 + i * 420, 480, 300)->setToolTip(QString::fromUtf8(tips[i]));
    }

    auto *freqs = named(new QGroupBox("Fréquences (Hz)", f), "frameFreq", 3120, 300, 2640, 2760);
    const char *notes[kFreqs] = {"1ère note", "2ème note", "3ème note", "4ème note", "5ème note"};
    for (int i = 0; i < kFreqs; ++i) {
        caption(freqs, QString::fromUtf8(notes[i]), 120, 330 + i * 390, 1080, 285);
        txtFreq[i] = named(new QLineEdit(S::kDefaultFreq[i], freqs), QString("txtFreq%1").arg(i), 1260,
                           300 + i * 390, 1080, 315);
        txtFreq[i]->setToolTip("Fréquence de la note");
    }
    CmdFreq = named(new QPushButton("Assistant", freqs), "CmdFreq", 1260, 2250, 1080, 375);
    CmdFreq->setToolTip("Ouvrir le convertisseur Note/ Fréquence");
    connect(CmdFreq, &QPushButton::clicked, this, &frmParamAgenda::CmdFreq_Click);

    chkEcoute = named(new QPushButton("Ecouter", f), "chkEcoute", 240, 2820, 1320, 375);
    chkEcoute->setCheckable(true);
    chkEcoute->setToolTip("La tempo sera réglée à 2 secondes pour les tests");
    // toggled fires for setChecked as well as for the user's press, so chkEcoute_Click runs again
    // when it releases the button itself.
    connect(chkEcoute, &QPushButton::toggled, this, &frmParamAgenda::chkEcoute_Click);

    CmdDefault = named(new QPushButton("Par Défaut", f), "CmdDefault", 1680, 2820, 1320, 375);
    CmdDefault->setToolTip("Réglages des beeps  par défaut");
    connect(CmdDefault, &QPushButton::clicked, this, &frmParamAgenda::CmdDefault_Click);

    explanation(f,
                "Cet onglet vous permet de régler les séquences de beeps émis lors de l'affichage des alertes.",
                240, 3300, 5520, 540);

    timerBeep = new QTimer(this);
    timerBeep->setObjectName("timerBeep");
    // The timer is not started here. Its first interval is short because the first tick only sets
    // the rhythm and plays nothing.
    timerBeep->setInterval(kBeepStartMs);
    connect(timerBeep, &QTimer::timeout, this, &frmParamAgenda::timerBeep_Timer);
}

void frmParamAgenda::buildSkinsTab() {
    QGroupBox *f = Frame[2];
    CmbSkin = named(new QComboBox(f), "CmbSkin", 240, 360, 2400, 315);
    CmdNewSkin = named(new QPushButton("Nouveau Skin", f), "CmdNewSkin", 2760, 330, 1440, 375);
    CmdImage = named(new QPushButton("Image de fond", f), "CmdImage", 4320, 330, 1440, 375);
    OptForm[0] = named(new QRadioButton("Agenda", f), "OptForm0", 240, 840, 1440, 300);
    OptForm[1] = named(new QRadioButton("Alertes", f), "OptForm1", 1800, 840, 1440, 300);
    OptForm[0]->setChecked(true);
    auto *colours = named(new QGroupBox("Couleurs des objets", f), "frameCouleurs", 240, 1260, 5520, 1800);
    caption(colours, "Objet", 120, 390, 720, 285);
    // Filled when the form loads, by initCouleursObjets; ecritCouleurs later reads the names back
    // from it.
    CmbObject = named(new QComboBox(colours), "CmbObject", 900, 360, 4440, 315);
    const char *rows[2] = {"Couleur de la police", "Couleur du fond"};
    for (int i = 0; i < 2; ++i) {
        caption(colours, QString::fromUtf8(rows[i]), 120, 870 + i * 480, 2040, 285);
        TextColor[i] = named(new QLineEdit(colours), QString("TextColor%1").arg(i), 2280, 840 + i * 480, 1440, 315);
        Picture[i] = named(new QLabel(colours), QString("Picture%1").arg(i), 3840, 840 + i * 480, 600, 315);
        Picture[i]->setFrameShape(QFrame::Box);
    }
    explanation(f, "Vous pouvez définir ici les paramètres graphiques", 240, 3240, 5520, 480);
}

void frmParamAgenda::buildRestoreTab() {
    QGroupBox *f = Frame[3];
    // The copies' names are long (a time stamp, then the agenda's name): the list
    // takes the frame's width, the buttons go under it.
    FileList = named(new QListWidget(f), "FileList", 240, 360, 5520, 2100);
    cmdRestore = named(new QPushButton("Restaurer les données !", f), "cmdRestore", 240, 2580, 2100, 735);
    cmdRestore->setToolTip("Restaurer les données du fichier sélectionné");
    cmdRestore->setStyleSheet("background-color: #ffc0cb;");
    // A new list has no selected row, so there is no file to restore yet.
    cmdRestore->setEnabled(false);
    connect(FileList, &QListWidget::itemSelectionChanged, this, &frmParamAgenda::FileList_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &frmParamAgenda::cmdRestore_Click);
    cmdOpen = named(new QPushButton("Ouvrir ce dossier", f), "cmdOpen", 3660, 2580, 2100, 375);
    cmdOpen->setToolTip("ouvre le dossier de sauvegardes");
    connect(cmdOpen, &QPushButton::clicked, this, &frmParamAgenda::cmdOpen_Click);
    cmdRefresh = named(new QPushButton("Rafraîchir la liste", f), "cmdRefresh", 3660, 2940, 2100, 375);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmParamAgenda::cmdRefresh_Click);
    explanation(f,
                "Cet onglet vous permet de restaurer un fichier sauvegardé sur votre disque dur (agenda.dat)", 240,
                3420, 5520, 480);
}

void frmParamAgenda::buildFtpTab() {
    QGroupBox *f = Frame[4];
    chkFtp = named(new QCheckBox("Activer la sauvegarde ftp", f), "chkFtp", 240, 270, 3000, 300);
    chkFtp->setToolTip("Le fichier agenda.dat sera sauvegardé sur ftp. Mise à jour automatique des données à "
                       "l'ouverture de Corvane");
    cmdView = named(new QPushButton("Voir", f), "cmdView", 3300, 240, 720, 345);
    cmdView->setToolTip("Voir la fenêtre ftp");
    cmdTest = named(new QPushButton("test", f), "cmdTest", 4080, 240, 720, 345);
    cmdTest->setToolTip("Tester la connection ftp");
    cmdValidFtp = named(new QPushButton("Valider", f), "cmdValidFtp", 4860, 240, 900, 345);
    cmdValidFtp->setToolTip("Valider les paramètres ftp et les enregistrer");
    cmdValidFtp->setStyleSheet("background-color: #80ff80;");
    cmdValidFtp->setVisible(false);

    auto *account = named(new QGroupBox("Compte ftp", f), "frameCompte", 240, 630, 5520, 1380);
    account->setStyleSheet("QGroupBox { color: #0000c0; }");
    labHost = caption(account, "Hôte :", 120, 330, 1020, 285);
    labHost->setObjectName("labHost");
    txtHost = named(new QLineEdit("ftp.example.org", account), "txtHost", 1200, 300, 2280, 315);
    txtHost->setToolTip("Serveur ftp (ftp.example.org, ftpperso.example.net)");
    Label13 = caption(account, "Port :", 3600, 330, 600, 285);
    Label13->setObjectName("Label13");
    txtPort = named(new QLineEdit("80", account), "txtPort", 4260, 300, 720, 315);
    txtPort->setToolTip("80 par defaut (ou 21)");
    labUser = caption(account, "Utilisateur :", 120, 690, 1020, 285);
    labUser->setObjectName("labUser");
    txtUser = named(new QLineEdit(account), "txtUser", 1200, 660, 2280, 315);
    txtUser->setToolTip("Nom du compte");
    chkMp = named(new QCheckBox("Mémoriser le mot de passe ->", account), "chkMp", 120, 1020, 2880, 300);
    chkMp->setToolTip("Mémoriser le mot de passe de façon sécurisée dans Corvane");
    txtMp = named(new QLineEdit("********", account), "txtMp", 3060, 990, 1920, 315);
    txtMp->setEchoMode(QLineEdit::Password);
    txtMp->setToolTip("mot de passe");
    // The labels are in the list with their boxes, so that the captions grey out together with the
    // fields they name.
    for (QWidget *w : std::initializer_list<QWidget *>{labHost, txtHost, Label13, txtPort, labUser, txtUser, chkMp,
                                                        txtMp})
        w->setEnabled(false);

    auto *remote = named(new QGroupBox("Choix du fichers distant ", f), "frameDistant", 240, 2040, 5520, 1020);
    remote->setStyleSheet("QGroupBox { color: #0000c0; }");
    labRemote = caption(remote, "Agendas ->", 120, 330, 1080, 285);
    labRemote->setObjectName("labRemote");
    labRemote->setEnabled(false);
    cmbFileRemote = named(new QComboBox(remote), "cmbFileRemote", 1200, 300, 2280, 315);
    cmbFileRemote->setEditable(true);
    // This fills the edit line only and adds no item to the list.
    cmbFileRemote->setEditText("agenda.dat");
    cmdAddItemFtp = named(new QPushButton("+", remote), "cmdAddItemFtp", 3540, 285, 420, 345);
    cmdAddItemFtp->setToolTip("Ajouter un item à la liste (vous aurez ainsi plusieurs Agendas disponibles)");
    cmdDelItemFtp = named(new QPushButton("-", remote), "cmdDelItemFtp", 4020, 285, 420, 345);
    cmdDelItemFtp->setToolTip("Supprimer cet item de la liste");
    Label12 = caption(remote, "Uploader le fichier local vers la sélection ->", 120, 720, 3900, 285);
    Label12->setObjectName("Label12");
    Label12->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdUpload = named(new QPushButton("Upload", remote), "cmdUpload", 4140, 660, 1200, 345);
    cmdUpload->setToolTip("Upload le fichier agenda.dat sur le serveur ftp");
    cmdUpload->setStyleSheet("background-color: #ff9090;");

    Label11 = explanation(f,
                          "Cet onglet vous permet de sauvegarder votre agenda sur un serveur ftp (miroir automatique "
                          "lecture/ écriture) Vous consulterez ainsi votre agenda (toujours à jour) à partir de "
                          "n'importe quel ordinateur.",
                          240, 3090, 5520, 870);
    Label11->setObjectName("Label11");
    Label11->setStyleSheet("color: #000080;");

    // Off until the FTP mirror attaches its handlers, when the agenda starts.
    for (QWidget *w : std::initializer_list<QWidget *>{chkFtp, cmdView, cmdTest, cmdAddItemFtp, cmdDelItemFtp,
                                                        cmdUpload})
        w->setEnabled(false);
}

void frmParamAgenda::buildOtherTab() {
    QGroupBox *f = Frame[5];
    auto *pause = named(new QGroupBox("Mise en Pause du programme", f), "framePause", 240, 300, 5520, 1260);
    caption(pause, "Temps de pause", 120, 390, 1440, 285);
    txtPause = named(new QLineEdit(S::kDefaultPause, pause), "txtPause", 1620, 360, 600, 315);
    // eventFilter then sees the box lose the focus and corrects the number at that moment.
    // Correcting at each keystroke would change a number before the user had finished typing it.
    txtPause->installEventFilter(this);
    caption(pause, "1 à 30 minutes", 2340, 390, 1440, 285);
    explanation(pause, "Durée de mise en pause du programme pour reporter toutes les alertes.", 120, 780, 5280,
                420);

    auto *archives = named(new QGroupBox("Archivage automatique", f), "frameArchives", 240, 1680, 5520, 2280);
    SliderClean = named(new QSlider(Qt::Horizontal, archives), "SliderClean", 120, 300, 3600, 420);
    // The range goes before the value, because a slider cuts a new value down to the range it has
    // at that time.
    SliderClean->setRange(S::kCleanMin, S::kCleanMax);
    SliderClean->setValue(S::kDefaultClean);
    SliderClean->setTickPosition(QSlider::TicksBelow);
    SliderClean->setToolTip("Sélection de la durée");
    Label16 = named(new QLabel(archives), "Label16", 3840, 360, 1440, 285);
    Label15 = named(new QLabel("Supprimer automatiquement les événéments plus anciens que .. mois", archives),
                    "Label15", 120, 750, 5280, 450);
    Label15->setWordWrap(true);
    explanation(archives,
                "Ceci permet de conserver un fichier de données (agenda.dat) de taille raisonnable pour un gain en "
                "vitesse appréciable. Les événements nettoyés sont conservés dans full_archives.dat",
                120, 1230, 5280, 660);
    cmdArchives = named(new QPushButton("Voir Archives", archives), "cmdArchives", 3960, 1890, 1440, 345);
    cmdArchives->setToolTip("Voir le fichier full_archives.dat");
    connect(cmdArchives, &QPushButton::clicked, this, &frmParamAgenda::cmdArchives_Click);
    // Connected after the design value is set, so Label16 stays empty and Label15 shows dots until
    // applySettings runs or the slider moves.
    connect(SliderClean, &QSlider::valueChanged, this, &frmParamAgenda::SliderClean_Change);
}

// ---------------------------------------------------------------------------
// Loading: once, hidden, at the first touch.

void frmParamAgenda::Form_Load() {
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The frame of the last tab is the one shown at design; show the selected tab's instead.
    ongletCourant = 6;
    // TabStrip_Click hides the frame named by ongletCourant before it shows the new one. With the
    // first tab selected, the 6 set above makes this call hide Frame[5] and show Frame[0].
    TabStrip_Click(TabStrip->currentIndex() + 1);
    restaurationEnCours = false;

    // The agenda cannot work without its folders; a failure here leaves the rest of the window usable.
    QDir().mkpath(DataRoot::path("agenda"));
    QDir().mkpath(DataRoot::path("agenda\\sauvegardes"));

    // Comes after the folders are made, and before the test below, which counts the rows it put in
    // the list.
    listBackups();
    // The test is strict: 300 listed files bring no reminder, 301 do.
    if (FileList->count() > frmClean::kReminderThreshold) {
        frmClean &reminder = Forms::get<frmClean>();
        // Set before show(), because the reminder builds its message from this count when it is
        // shown.
        reminder.Nbre = FileList->count();
        reminder.show();
    }

    // Hooks registered before this window existed found no window to update, so the buttons take
    // their state from them now.
    applyHooks();
    initSkins();
    // The "Ftp" tab edits a copy of the mirror's settings and follows its state.
    FtpSettingsTab::attach(*this);
}

void frmParamAgenda::applyHooks() {
    // bool() on a std::function tells whether it holds something to call.
    CmdFreq->setEnabled(bool(hooks().frequencyTool));
    cmdArchives->setEnabled(bool(hooks().archiveBrowser));
}

// ---------------------------------------------------------------------------
// Tabs.

void frmParamAgenda::TabStrip_Click(int n) {
    if (n < 1 || n > 6)
        return;
    // Hiding comes before showing so that choosing the current tab again leaves its frame visible;
    // the other way round it would end up hidden.
    if (ongletCourant >= 1 && ongletCourant <= 6)
        Frame[ongletCourant - 1]->setVisible(false);
    Frame[n - 1]->setVisible(true);
    ongletCourant = n;
    // Counted from 1, tab 3 is "Skins". The notice comes after the switch, so it opens over that
    // tab's own frame.
    if (n == 3)
        Dialogs::msgBox("Pas encore fonctionnel...(en cours de programmation)", Msg::OkOnly);
}

// ---------------------------------------------------------------------------
// Closing: the window only hides, and only with usable beep fields.

void frmParamAgenda::closeEvent(QCloseEvent *event) {
    // Refusing the event leaves the decision to closeSettings, which keeps the window open when a
    // beep field holds no number.
    event->ignore();
    closeSettings();
}

void frmParamAgenda::closeSettings() {
    // This check cannot refuse: it corrects the text in place. The beep fields can be refused
    // further down, and then nothing is written and the window stays open.
    verifPause();

    // The beep test ends with the window; the next test starts a new sequence.
    timerBeep->stop();
    timerBeep->setInterval(kBeepStartMs);
    beepPhase = BeepPhase::Start;
    indexNote = 0;
    {
        // Releasing the button would otherwise run chkEcoute_Click, which has nothing left to do,
        // as the timer is stopped and the sequence reset. The braces end the blocking before the
        // checks that follow.
        const QSignalBlocker quiet(chkEcoute);
        chkEcoute->setChecked(false);
    }

    // By this point the beep test has ended, even if the window then stays open.
    if (!verifBeeps())
        return;
    // Runs after both checks, so the fields it follows hold corrected numbers.
    writeRegistre();
    hide();
}

bool frmParamAgenda::eventFilter(QObject *watched, QEvent *event) {
    // The correction is made in passing: the event still goes on to the base filter below and is
    // not swallowed here.
    if (watched == txtPause && event->type() == QEvent::FocusOut)
        verifPause();
    return Form::eventFilter(watched, event);
}

// Brings the pause to a whole number within its limits. Text that holds no number counts as 0 and
// is then treated like any value that is too low.
void frmParamAgenda::verifPause() {
    double v = numberIn(txtPause->text()).value_or(0.0);
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    v = std::nearbyint(v);
    // The limits are applied while the value is still a double, so a huge number is cut down
    // before the conversion to int, where it would not fit.
    if (v < S::kPauseMin)
        v = S::kPauseMin;
    if (v > S::kPauseMax)
        v = S::kPauseMax;
    // If the text changes, textChanged publishes the corrected value.
    txtPause->setText(QString::number(int(v)));
}

// Accepts null and skips a disabled control, so callers need not check either.
void frmParamAgenda::donneFocus(QWidget *control) {
    if (control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

// Walks through the fields, selecting and focusing each before reading it, so that after a refusal
// the faulty text is left selected for the user to retype. Only text that is not a whole number is
// refused; a number out of range is replaced by the nearest limit without a message.
bool frmParamAgenda::verifBeeps() {
    // Always returns false, so a caller can show the message and leave in one statement.
    auto refuse = [] {
        Dialogs::msgBox("Erreurs dans vos paramètres\n\n"
                        "Boucle et délai de 2 à 60 secondes\n"
                        "Durée de la note et vitesse de 2 à 1800 millisecondes\n\n"
                        "Fréquences de 0 (muet) à 30000 Hertz",
                        Msg::OkOnly, "Corvane : Paramètres des Beeps");
        return false;
    };
    for (int i = 0; i < kFreqs; ++i) {
        QLineEdit *box = txtFreq[i];
        box->selectAll();
        donneFocus(box);
        const std::optional<int> v = S::wholeNumber(box->text());
        if (!v)
            return refuse();
        if (*v > S::kFreqMax)
            box->setText(QString::number(S::kFreqMax));
        // 0 itself is kept, since it is the silent note.
        if (*v < 0)
            box->setText("0");
    }
    // Runs from the last field to the first, so that when all is well the focus ends on the loop
    // time at the top of the tab.
    for (int i = kTempos - 1; i >= 0; --i) {
        QLineEdit *box = txtTempo[i];
        box->selectAll();
        donneFocus(box);
        const std::optional<int> v = S::wholeNumber(box->text());
        if (!v)
            return refuse();
        if (*v < S::kTempoMin)
            box->setText(QString::number(S::kTempoMin));
        if (*v > S::kTempoMax)
            box->setText(QString::number(S::kTempoMax));
        // v is still the number as typed, so this must come last. Typing 5000 for the loop time
        // first puts kTempoMax in the box, and this test then replaces it with the lower limit for
        // seconds.
        if ((i == 0 || i == 3) && *v > S::kSecondsMax)
            box->setText(QString::number(S::kSecondsMax));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Beeps tab.

void frmParamAgenda::CmdDefault_Click() {
    // Only the times and the frequencies go back to their defaults; the box that enables the beeps
    // keeps its state. If a test is running and the gap changes, the sequence restarts.
    for (int i = 0; i < kTempos; ++i)
        txtTempo[i]->setText(S::kDefaultTempo[i]);
    for (int i = 0; i < kFreqs; ++i)
        txtFreq[i]->setText(S::kDefaultFreq[i]);
}

void frmParamAgenda::CmdFreq_Click() {
    if (hooks().frequencyTool)
        hooks().frequencyTool();
}

void frmParamAgenda::chkEcoute_Click(bool checked) {
    if (!checked) {
        // Released: the sequence resumes where it stopped at the next press.
        timerBeep->stop();
        return;
    }
    // The button is already down when this runs. If the fields are refused, setChecked(false)
    // calls this method again with false, and that call stops the timer.
    if (verifBeeps())
        timerBeep->start();
    else
        chkEcoute->setChecked(false);
}

// The test plays the five notes at the gap's rhythm, pauses 2 seconds and starts
// again. Notes queue on the asynchronous tone generator; the next tick waits for
// the note's end, as the speaker's blocking beep did.
void frmParamAgenda::timerBeep_Timer() {
    // The timer keeps ticking through this return and the next, so the sequence goes on from the
    // same note once the beeps are allowed again.
    if (!chkBeepEnab->isChecked())
        return;
    // The hook is tested before the call because calling an empty std::function throws.
    if (hooks().alertPause && hooks().alertPause())
        return;
    // Read again at each tick so that an edit takes effect at once. With a gap of 100, notes of
    // 200 and five audible frequencies, the tick at 5 ms only sets the rhythm. The notes then
    // start at 105, 305, 505, 705 and 905, and the pause is 2000 + 200. The tick at 3105 sets the
    // rhythm again and the first note returns at 3205.
    const std::optional<int> gap = S::wholeNumber(txtTempo[2]->text());
    // A gap edited during the test restarts the sequence at the new rhythm.
    if (beepPhase != BeepPhase::Playing || !gap || *gap != gapInUse) {
        // The box may be empty or hold 0 while the user retypes it. The tick is then skipped and
        // the old interval stays until a usable number appears.
        if (!gap || *gap <= 0)
            return;
        gapInUse = *gap;
        indexNote = 0;
        beepPhase = BeepPhase::Playing;
        timerBeep->setInterval(gapInUse);
        return;
    }
    if (indexNote < 0 || indexNote >= kFreqs)
        indexNote = 0;
    // A note that makes no sound takes just the gap before the next one.
    int next = gapInUse;
    const std::optional<int> freq = S::wholeNumber(txtFreq[indexNote]->text());
    const std::optional<int> length = S::wholeNumber(txtTempo[1]->text());
    bool sounded = false;
    if (freq && length && *freq >= kLowestTone && *freq <= kHighestTone && *length > 0) {
        Tone::Beep(*freq, *length);
        // The longer of the two, so that a note lasting longer than the gap ends before the next
        // begins: a gap of 100 and a length of 200 give 200.
        next = std::max(gapInUse, *length);
        sounded = true;
    }
    ++indexNote;
    if (indexNote >= kFreqs) {
        beepPhase = BeepPhase::Pause;
        // The pause counts from the end of the last note, so its length is added. length is read
        // only when sounded is true, which implies that its text held a number.
        timerBeep->setInterval(kBeepPauseMs + (sounded ? *length : 0));
    } else if (timerBeep->interval() != next) {
        // setInterval restarts a running timer, so it is called only when the rhythm changes.
        timerBeep->setInterval(next);
    }
}

// ---------------------------------------------------------------------------
// Other tab.

void frmParamAgenda::SliderClean_Change() {
    const QString v = QString::number(SliderClean->value());
    Label16->setText(v + " mois");
    Label15->setText("Supprimer automatiquement les événéments plus anciens que " + v + " mois");
}

void frmParamAgenda::cmdArchives_Click() {
    // The button is disabled while no hook is set; this covers a call made in another way.
    if (!hooks().archiveBrowser)
        return;
    QString p = DataRoot::path("tmp-agenda\\full_archives.dat");
    // isFile is also false for a folder of that name, which is then treated like a missing file.
    if (!QFileInfo(p).isFile()) {
        Dialogs::msgBox("Pas de fichier archives trouvé : \r\n" + QDir::toNativeSeparators(p) +
                            "\r\n\r\nChoisissez un autre fichier .dat",
                        Msg::Information, "Corvane - Archives");
        // The browser still opens, with an empty path, so that the user can choose a file there.
        p.clear();
    }
    hooks().archiveBrowser(p);
}

// ---------------------------------------------------------------------------
// Restore tab: the list of backups of the data file.

void frmParamAgenda::listBackups() {
    // Rows are replaced rather than added to, so the refresh button can be pressed repeatedly. A
    // folder that does not exist gives an empty list.
    FileList->clear();
    QDir dir(DataRoot::path("agenda\\sauvegardes"));
    // Hidden files are not listed; names in text order.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    FileList->addItems(names);
}

void frmParamAgenda::cmdOpen_Click() { Launcher::openDocument(DataRoot::path("agenda\\sauvegardes")); }

void frmParamAgenda::cmdRefresh_Click() { listBackups(); }

// ---------------------------------------------------------------------------
// Group switch of the agenda windows.

void frmParamAgenda::EnabledAllForms(bool Flags) {
    AgendaSession::shared().setWindowsEnabled(AgendaSession::group(), Flags, Flags);
}

// Can be called before or after the window is made. With no window the hook is just stored, and
// Form_Load enables the button later.
void frmParamAgenda::setFrequencyToolOpener(std::function<void()> opener) {
    hooks().frequencyTool = std::move(opener);
    if (frmParamAgenda *w = Forms::find<frmParamAgenda>())
        w->applyHooks();
}

void frmParamAgenda::setArchiveBrowserOpener(std::function<void(const QString &)> opener) {
    hooks().archiveBrowser = std::move(opener);
    if (frmParamAgenda *w = Forms::find<frmParamAgenda>())
        w->applyHooks();
}

// No button depends on this hook, so an open window needs no update; the beep test asks it at each
// tick.
void frmParamAgenda::setAlertPauseProbe(std::function<bool()> probe) { hooks().alertPause = std::move(probe); }

// Needs to be set before the window loads, because initSkins calls it during Form_Load; setting it
// later does not run it.
void frmParamAgenda::setPasswordImageInit(std::function<void()> init) { hooks().passwordImage = std::move(init); }

// Empties all the hooks at once; an open window then disables the two buttons that depended on
// them.
void frmParamAgenda::resetHooks() {
    hooks() = Hooks();
    if (frmParamAgenda *w = Forms::find<frmParamAgenda>())
        w->applyHooks();
}

void frmParamAgenda::followSession() {
    AgendaSession &session = AgendaSession::shared();
    session.follow(this, AgendaSession::Settings);
    // Reads the session afresh at each call. It is called once below for captions that were set
    // before the connection; until the session has some, the title from the constructor stays.
    auto caption = [this] {
        const AgendaSession &s = AgendaSession::shared();
        if (s.hasCaptions())
            setWindowTitle(QStringLiteral("Corvane Agenda - Paramètres") + s.captionStatus());
    };
    connect(&session, &AgendaSession::captionsChanged, this, caption);
    caption();
}

// ---------------------------------------------------------------------------
// Skins.

std::vector<frmParamAgenda::ObjectColours> frmParamAgenda::defaultObjectColours() {
    // The split is on commas alone, so an object's name must not contain one.
    const QStringList fields = QString::fromUtf8(kObjectColours).split(',');
    // Three fields an object; the count is the last field's index divided by 3, rounded.
    const int count = int(std::nearbyint((fields.size() - 1) / 3.0));
    std::vector<ObjectColours> objects;
    for (int i = 0; i < count && i * 3 + 2 < fields.size(); ++i)
        objects.push_back({fields[i * 3], fields[i * 3 + 1].toInt(), fields[i * 3 + 2].toInt()});
    return objects;
}

// The list box and couleursObjets are filled in the same order, and ecritCouleurs relies on it: it
// pairs a name with its colours by index.
void frmParamAgenda::initCouleursObjets() {
    CmbObject->clear();
    couleursObjets = defaultObjectColours();
    for (const ObjectColours &o : couleursObjets)
        CmbObject->addItem(o.name);
}

void frmParamAgenda::initSkins() {
    QDir().mkpath(DataRoot::path("agenda"));
    CmbSkin->clear();
    // Must run before creeSkinDefaut, which writes the colour file from the lists filled here.
    initCouleursObjets();
    const QString skins = DataRoot::path("agenda\\skins");
    // A missing skins folder is the sign that the default skin has yet to be written. Once the
    // folder exists this branch is skipped, so deleting the folder brings the default skin back at
    // the next load.
    if (!QFileInfo(skins).isDir()) {
        QDir().mkpath(skins);
        CmbSkin->addItem("Par défaut");
        creeSkinDefaut(DataRoot::path("agenda\\skins\\Defaut"));
    } else if (!currentSkin.isEmpty() && currentSkin != "Defaut") {
        chargeSkin(DataRoot::path("agenda\\skins\\" + currentSkin));
    }
    if (hooks().passwordImage)
        hooks().passwordImage();
}

// Skins are not applied yet.
void frmParamAgenda::chargeSkin(const QString &) {}

bool frmParamAgenda::creeSkinDefaut(const QString &path) {
    // The folder has to exist before the three files are written into it.
    QDir().mkpath(path);
    // The editor's background only when it already exists (the session has its
    // look): creating it here would start the agenda in the middle of this loading.
    const AgendaSession &session = AgendaSession::shared();
    // Without an editor the window's own palette stands in for its background, and the empty size
    // selects the design size.
    const bool fondAgenda =
        session.editorPresent()
            ? saveBackgroundPicture(session.editorSize(), session.editorBackground(), path + "/fond_agenda.gif")
            : saveBackgroundPicture(QSize(), palette().brush(QPalette::Window), path + "/fond_agenda.gif");
    const bool fondParametres =
        saveBackgroundPicture(QSize(), palette().brush(QPalette::Window), path + "/fond_parametres_agenda.gif");
    const bool couleurs = ecritCouleurs(path);
    // The results are combined only here, so a failure with one file does not stop the others from
    // being written.
    return fondAgenda && fondParametres && couleurs;
}

// A window's background as a picture (bitmap data under the skin's file name);
// an empty size gives the design size.
bool frmParamAgenda::saveBackgroundPicture(const QSize &windowSize, const QBrush &background, const QString &file) {
    // isEmpty is true when either side is zero or less. The design size comes to 600 by 440 pixels
    // at 15 twips a pixel.
    const QSize size = windowSize.isEmpty() ? QSize(tw(9000), tw(6600)) : windowSize;
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // A new QImage has uninitialised pixels, so the fill takes in the whole rectangle.
    painter.fillRect(picture.rect(), background);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory first, so if that fails the && stops before the file is
    // touched. The format is named explicitly because a buffer has no file extension to deduce it
    // from.
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP") && SafeFile::writeWhole(file, bytes);
}

// Writes one line per object: name, font colour, back colour, in the layout of kObjectColours. The
// first line reads "Calendrier - Titre,12648447,12035328". The loop stops at the shorter of the
// two lists, so neither is read past its end.
bool frmParamAgenda::ecritCouleurs(const QString &path) {
    QByteArray text;
    for (int i = 0; i < CmbObject->count() && i < int(couleursObjets.size()); ++i) {
        const ObjectColours &o = couleursObjets[i];
        text += (CmbObject->itemText(i) + "," + QString::number(o.fontColour) + "," +
                 QString::number(o.backColour))
                    .toLatin1();  // the names are Latin-1, where Windows-1252 agrees
        text += "\r\n";
    }
    return SafeFile::writeWhole(path + "/couleurs.txt", text);
}
