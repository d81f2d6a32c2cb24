/*
 * Announces one due event and lets the user choose when it comes back. contenuPour turns the event
 * into plain display values and remplir puts them in the controls; selecting a reminder option
 * then rewrites the date and hour boxes. cmdClose_Click validates those boxes, raises closing_,
 * stops the timer and the beeps, calls the scheduler, hides the window and leaves its destruction
 * to TimerEnd. A pause only hides the window and counts one-minute ticks until it is shown again.
 * Shows and hides made by the program are reported to the shared AgendaSession.
 */
#include "agenda/core/frmAlert.h"

#include "agenda/core/AlertScheduler.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/core/BeepSequencer.h"
#include "agenda/core/frmSplashAlert.h"
#include "agenda/engine/RelativeDate.h"
#include "agenda/settings/AgendaSettings.h"
#include "common/WindowHelpers.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QRegularExpression>
#include <QTimer>

// One counter for the whole program, not one per window: a pause sets it to 0 both when it starts
// and when it ends.
int compteurPause = 0;

namespace {

QString heureTexte(const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// The comment as the rich-text box gives it back: line breaks as CR LF, so a
// comment goes back to the record as it came (and counts as it is stored).
QString texteBrut(const QTextEdit *box) {
    QString t = box->toPlainText();
    // toPlainText gives a lone LF for each break, so "a", Enter, "b" is 3 characters in the box
    // and 4 once converted.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// Artwork of the reminder buttons is ours to choose: short captions stand for it.
const std::array<const char *, 8> kOptionCaptions = {"", "5 min", "15 min", "1 h", "Jour", "Semaine", "Mois", "1 fois"};
// Left and top of each button in twips. Entry 0 is a filler, so that option n reads entry n here
// and in the captions.
const std::array<std::array<int, 2>, 8> kOptionPlaces = {{{0, 0}, {5380, 1500}, {5380, 1740}, {5380, 1985},
                                                          {5380, 2335}, {5380, 2575}, {5380, 2815}, {5400, 3960}}};

}  // namespace

frmAlert::frmAlert() {
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Corvane : Alerte"));
    // Fixed single border, no title-bar buttons: the window is left through its own buttons.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setTwipsSize(6615, 4815);
    // Freezes the pixel size that setTwipsSize has just computed, so it has to come after it.
    setFixedSize(size());

    labToday = new QLabel(this);
    labToday->setObjectName("labToday");
    setTwipsGeometry(labToday, 2280, 120, 4215, 495);
    labToday->setAlignment(Qt::AlignCenter);
    labToday->setFrameShape(QFrame::Box);
    labToday->setStyleSheet("background-color: rgb(255,0,0); color: rgb(255,255,192); font-weight: bold;");

    ChkSon = new QCheckBox(this);
    ChkSon->setObjectName("ChkSon");
    setTwipsGeometry(ChkSon, 1800, 120, 495, 495);
    ChkSon->setChecked(true);
    // A picture check box: the whole box is the indicator.
    ChkSon->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }").arg(tw(495) - 2));

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    setTwipsGeometry(Image1, 120, 120, 1575, 975);
    Image1->setScaledContents(true);

    txtName = new QLineEdit(this);
    txtName->setObjectName("txtName");
    setTwipsGeometry(txtName, 1800, 720, 4695, 375);
    txtName->setAlignment(Qt::AlignCenter);

    labCharReste = new QLabel(this);
    labCharReste->setObjectName("labCharReste");
    setTwipsGeometry(labCharReste, 120, 1080, 1572, 252);
    LabPourDans = new QLabel(this);
    LabPourDans->setObjectName("LabPourDans");
    setTwipsGeometry(LabPourDans, 2280, 1080, 2775, 255);

    rtbComment = new QTextEdit(this);
    rtbComment->setObjectName("rtbComment");
    // Pasted text loses its formatting, as only the plain text is read back by texteBrut.
    rtbComment->setAcceptRichText(false);
    setTwipsGeometry(rtbComment, 120, 1320, 4935, 3375);

    groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    for (int n = 1; n <= 7; ++n) {
        auto *b = new QPushButton(QString::fromUtf8(kOptionCaptions[size_t(n)]), this);
        b->setObjectName(QStringLiteral("OptionRap(%1)").arg(n));
        b->setCheckable(true);
        setTwipsGeometry(b, kOptionPlaces[size_t(n)][0], kOptionPlaces[size_t(n)][1], 1100, 240);
        // The group id is the option number itself, which lets optionChoisie read the choice
        // straight from checkedId.
        groupe->addButton(b, n);
        OptionRap[size_t(n)] = b;
        // toggled fires for setChecked as well as for the mouse, so choisirOption gets the same
        // date proposal as a click. The button being switched off also fires, and is ignored.
        connect(b, &QPushButton::toggled, this, [this, n](bool on) {
            if (on)
                OptionRap_Click(n);
        });
    }

    txtHh = new QLineEdit(this);
    txtHh->setObjectName("txtHh");
    setTwipsGeometry(txtHh, 5160, 3240, 1335, 285);
    txtHh->setAlignment(Qt::AlignCenter);
    // The filter lets eventFilter see a mouse press in the hour box, which marks the proposal as
    // edited by hand.
    txtHh->installEventFilter(this);
    txtDay = new QLineEdit(this);
    txtDay->setObjectName("txtDay");
    setTwipsGeometry(txtDay, 5160, 3480, 1335, 285);
    txtDay->setAlignment(Qt::AlignCenter);
    txtDay->installEventFilter(this);
    // textChanged also fires when code calls setText, so the weekday label follows the options'
    // proposals as well as typing. The slot writes to LabJourSem, created just below: no text may
    // be put in txtDay before that.
    connect(txtDay, &QLineEdit::textChanged, this, &frmAlert::txtDay_Change);
    LabJourSem = new QLabel(this);
    LabJourSem->setObjectName("LabJourSem");
    setTwipsGeometry(LabJourSem, 5160, 3750, 1335, 255);
    LabJourSem->setAlignment(Qt::AlignCenter);

    // Command1 only takes the focus away from the options; it sits under the close button.
    Command1 = new QPushButton(this);
    Command1->setObjectName("Command1");
    setTwipsGeometry(Command1, 5880, 4440, 495, 255);
    CmdPause = new QPushButton(QStringLiteral("Pause"), this);
    CmdPause->setObjectName("CmdPause");
    setTwipsGeometry(CmdPause, 5160, 4270, 475, 495);
    CmdPause->setToolTip(QStringLiteral("Tout reporter pour 10 minutes"));
    cmdClose = new QPushButton(QStringLiteral("Fermer"), this);
    cmdClose->setObjectName("cmdClose");
    setTwipsGeometry(cmdClose, 5640, 4270, 855, 495);
    // Reads the places and captions of both buttons and the edge of the comment box, so all of
    // them must be set by now.
    fitButtons();
    connect(cmdClose, &QPushButton::clicked, this, &frmAlert::cmdClose_Click);
    connect(CmdPause, &QPushButton::clicked, this, &frmAlert::CmdPause_Click);
    connect(ChkSon, &QCheckBox::clicked, this, &frmAlert::FocusOff);
    connect(rtbComment, &QTextEdit::textChanged, this, &frmAlert::rtbComment_Change);

    sequencer = new BeepSequencer(this);
    // The callbacks look up their answer each time the sequencer asks, so a changed setting, a
    // pause or an unticked sound box counts without restarting it.
    sequencer->beepsEnabled = [] { return AgendaSettings::current().beepsEnabled; };
    // TimerPause is created further down, so this must not be called before the constructor is
    // through. The sequencer is started only later, from lireParametresBeep.
    sequencer->paused = [this] { return TimerPause->isActive(); };
    sequencer->mayStart = [this] { return ChkSon->isChecked() && !isMinimized(); };

    TimerEnd = new QTimer(this);
    TimerEnd->setObjectName("TimerEnd");
    // Destruction waits 300 ms after the close, so the click handler that started it has returned
    // long before the window goes.
    TimerEnd->setSingleShot(true);
    TimerEnd->setInterval(300);
    // The window may no longer be the one that Forms holds; unloading by type would then remove
    // another alert, so this one frees itself instead.
    connect(TimerEnd, &QTimer::timeout, this, [this] {
        if (Forms::find<frmAlert>() == this)
            Forms::unload<frmAlert>();
        else
            deleteLater();
    });
    TimerPause = new QTimer(this);
    TimerPause->setObjectName("TimerPause");
    // One tick a minute: the pause is counted in ticks, not run as one long interval.
    TimerPause->setInterval(60000);
    connect(TimerPause, &QTimer::timeout, this, &frmAlert::TimerPause_Timer);
    // Held with the agenda windows as a group.
    AgendaSession::shared().follow(this, AgendaSession::Alert);
    // Whatever the mirror writes in the agenda windows' captions shows here too.
    connect(&AgendaSession::shared(), &AgendaSession::captionsChanged, this, [this] {
        const AgendaSession &s = AgendaSession::shared();
        setWindowTitle(QStringLiteral("Corvane Agenda - Alerte : ") + s.captionAgendaName() + s.captionStatus());
    });
}

frmAlert::~frmAlert() {
    // When the base class destructor hides the window, this class's hideEvent can no longer be
    // reached, so a window destroyed while visible reports its end here.
    if (isVisible())
        AgendaSession::shared().setAlertShowing(false);
    // Its flash, when still on the screen, goes with it: nothing else would free it at the program's end.
    delete flash_.data();
}

bool frmAlert::pauseRunning() const { return TimerPause->isActive(); }

// The session knows whether an alert is on the screen (a minimised one still is).
void frmAlert::showEvent(QShowEvent *event) {
    Form::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising. Only a
    // show made by the program changes the session's flag.
    if (!event->spontaneous())
        AgendaSession::shared().setAlertShowing(true);
}

void frmAlert::hideEvent(QHideEvent *event) {
    Form::hideEvent(event);
    // A pause hides the window through here too, so the session counts a paused alert as not
    // showing.
    if (!event->spontaneous())
        AgendaSession::shared().setAlertShowing(false);
}

void frmAlert::Form_Load() {
    // An alert that finds the flag raised lowers it and shows no flash. The others keep a pointer
    // to their flash, which the destructor needs to free it.
    if (AgendaSession::shared().firstAlert())
        AgendaSession::shared().setFirstAlert(false);
    else
        flash_ = frmSplashAlert::flash();
    CmdPause->setToolTip(QStringLiteral("Tout reporter pour ") + AgendaSettings::current().pause
                         + QStringLiteral(" minutes"));
    ManualEdit = false;
    // A refused beep setting ends the load after the message: the sequencer is not started and the
    // topmost call below is skipped.
    if (!lireParametresBeep()) {
        Dialogs::msgBox(QStringLiteral("Erreur dans l'initialisations des paramètres de beeps\n\n"
                                       "Revoyez vos options dans l'onglet Beep"),
                        Msg::OkOnly);
        return;
    }
    AlwaysOnTheTop::SetTopMost(this, true);
}

// Checks every value before it starts the sequencer, which therefore gets a complete set of
// settings or is not started at all.
bool frmAlert::lireParametresBeep() {
    const AgendaSettings &param = AgendaSettings::current();
    BeepSequencer::Settings s;
    std::array<int, 4> tempo{};
    for (size_t i = 0; i < tempo.size(); ++i) {
        const std::optional<int> v = AgendaSettings::wholeNumber(param.tempo[i]);
        // A timer of no length would spin: such a value is as wrong as a non-number.
        if (!v || *v <= 0)
            return false;
        tempo[i] = *v;
    }
    // The first and last tempo values are in seconds, the two between them already in
    // milliseconds: "2" becomes 2000 here, while "200" for noteMs stays 200.
    s.boucleMs = tempo[0] * 1000;
    s.noteMs = tempo[1];
    s.ecartMs = tempo[2];
    s.delaiMs = tempo[3] * 1000;
    for (size_t i = 0; i < s.freq.size(); ++i) {
        const std::optional<int> v = AgendaSettings::wholeNumber(param.freq[i]);
        // Zero is accepted for a frequency, unlike for a duration; negative values and non-numbers
        // are refused.
        if (!v || *v < 0)
            return false;
        s.freq[i] = *v;
    }
    sequencer->start(s);
    return true;
}

// Works from its arguments alone and touches no control, so the content can be prepared before a
// window is filled.
frmAlert::Contenu frmAlert::contenuPour(long numAlerte, const EvAgenda &ev, const QPixmap &image,
                                        const QDateTime &now) {
    using namespace fonctionsTrov;
    Contenu c;
    const QDate date = ev.date();
    c.caption = heureTexte(now.time()) + QStringLiteral(" Evénement n°") + QString::number(numAlerte)
                + QStringLiteral(" déclenché.");
    c.heure = ev.heureDebut;
    // An invalid date leaves the day box empty.
    c.jour = date.isValid() ? DateTexte(date) : QString();
    c.bandeau = RelativeDate::AFairePour(date, 1) + QLatin1Char('\n') + NomJour(date) + QLatin1Char(' ') + c.jour
                + QStringLiteral(" à ") + ev.heureDebut;
    // Only spaces at the end are cut; those at the start or inside the title stay.
    c.nom = QString(ev.titre).remove(QRegularExpression(QStringLiteral(" +$")));
    c.image = image;
    c.commentaire = QString(ev.commentaire).remove(QRegularExpression(QStringLiteral(" +$")));
    c.son = ev.Beep == 1;
    // An event whose reminder code is not active is offered as Once.
    c.option = Rappel::isActive(ev.codeRappel) ? ev.codeRappel : Rappel::Once;
    return c;
}

void frmAlert::remplir(const Contenu &c) {
    setWindowTitle(c.caption);
    // Must be set before an option is selected below: the day options copy it back into the hour
    // box through JourOuvre.
    heureEvent_ = c.heure;
    txtHh->setText(c.heure);
    txtDay->setText(c.jour);
    labToday->setText(c.bandeau);
    txtName->setText(c.nom);
    Image1->setPixmap(c.image);
    rtbComment->setPlainText(c.commentaire);
    rtbComment_Change();
    ChkSon->setChecked(c.son);
    // Clearing first makes the next selection a real change. If the wanted option were already
    // checked, setChecked would emit nothing and no new date would be proposed.
    choisirOption(0);
    choisirOption(c.option);
}

// Reads the controls themselves, so the date and hour are checked values only after cmdClose_Click
// has validated them; before that they are whatever was typed.
AlertRules::WindowValues frmAlert::valeurs() const {
    AlertRules::WindowValues v;
    v.heure = txtHh->text();
    v.date = fonctionsTrov::TexteDate(txtDay->text().trimmed());
    v.titre = txtName->text();
    v.commentaire = texteBrut(rtbComment);
    v.option = optionChoisie();
    v.manualEdit = ManualEdit;
    return v;
}

int frmAlert::optionChoisie() const {
    const int id = groupe->checkedId();
    // checkedId gives -1 when nothing is selected, which becomes 0 here.
    return id >= 1 && id <= 7 ? id : 0;
}

void frmAlert::choisirOption(int n) {
    if (n >= 1 && n <= 7) {
        // Fires toggled and so runs OptionRap_Click, which may overwrite the date and hour boxes.
        OptionRap[size_t(n)]->setChecked(true);
        return;
    }
    // Unselecting every option needs the group's exclusivity lifted for a moment.
    groupe->setExclusive(false);
    for (int i = 1; i <= 7; ++i)
        OptionRap[size_t(i)]->setChecked(false);
    groupe->setExclusive(true);
}

// Has an effect only while option 7 is selected; under another option the flag, the picture pair
// and the style stay as they were. With option 7, the flag decides whether cmdClose_Click keeps
// the typed date and hour or replaces them with the current moment.
void frmAlert::SetManualEdit(bool flag) {
    if (!OptionRap[7]->isChecked())
        return;
    ManualEdit = flag;
    imagesUneFois_ = flag ? 3 : 1;
    OptionRap[7]->setStyleSheet(flag ? QStringLiteral("color: rgb(0,0,255); font-style: italic;") : QString());
}

// An option adds either a delay in seconds or a number of days. One for which both lookups give 0
// leaves the date and hour boxes untouched.
void frmAlert::OptionRap_Click(int n) {
    SetManualEdit(false);
    if (const int s = AlertRules::optionSeconds(n))
        AjouteDuree(s);
    else if (const int d = AlertRules::optionDays(n))
        JourOuvre(d);
    FocusOff();
}

void frmAlert::AjouteDuree(int seconds) {
    // The delay runs from the current moment, not from the event's hour. The proposal carries its
    // own date because a delay can cross midnight: 23:50 plus 900 seconds is 00:05 the next day.
    const AlertRules::Proposal p = AlertRules::AjouteDuree(Clock::now(), seconds);
    txtDay->setText(fonctionsTrov::DateTexte(p.date));
    txtHh->setText(p.heure);
}

void frmAlert::JourOuvre(int n) {
    const std::array<bool, 7> jours = AgendaSettings::current().workingDays;
    bool aucun = false;
    // Counts from today, not from the event's date. When no working day is ticked, aucun comes
    // back true, and the returned date is still written in the box after the message.
    const QDate d = AlertRules::JourOuvre(Clock::today(), n, jours, &aucun);
    if (aucun)
        Dialogs::msgBox(QStringLiteral("Attention !\n\nVous n'avez coché aucun jour ouvré.\n"
                                       "Vous devriez revoir vos options."),
                        Msg::OkOnly);
    txtDay->setText(fonctionsTrov::DateTexte(d));
    // The day options keep the event's own time of day, whatever another option proposed before.
    txtHh->setText(heureEvent_);
}

void frmAlert::txtDay_Change() {
    QString t = txtDay->text();
    if (!fonctionsTrov::VerifDate(t, true)) {
        LabJourSem->setText(QStringLiteral("Pour ???"));
        return;
    }
    const QDate d = fonctionsTrov::TexteDate(t);
    LabJourSem->setText(QStringLiteral("Pour ") + fonctionsTrov::NomJour(d));
    LabPourDans->setText(RelativeDate::AFairePour(d, 0));
}

void frmAlert::rtbComment_Change() {
    // Counts line breaks as two characters, as stored: "abc", Enter, "de" uses 7. The figure goes
    // below zero when the comment is too long; nothing is cut here.
    labCharReste->setText(QString::number(EvAgenda::kCommentaire - texteBrut(rtbComment).size()));
}

void frmAlert::FocusOff() { Command1->setFocus(); }

bool frmAlert::eventFilter(QObject *watched, QEvent *event) {
    // The press is noted and then passed on, so the box still receives its cursor.
    if ((watched == txtDay || watched == txtHh) && event->type() == QEvent::MouseButtonPress)
        SetManualEdit(true);
    return Form::eventFilter(watched, event);
}

void frmAlert::cmdClose_Click() {
    if (closing_)
        return;
    // An untouched once option is stamped with the moment of closing: at 14:32:10 the boxes take
    // today's date and 14:32:10, then go through the same checks as typed values.
    if (OptionRap[7]->isChecked() && !ManualEdit) {
        const QDateTime now = Clock::now();
        txtDay->setText(fonctionsTrov::DateTexte(now.date()));
        txtHh->setText(heureTexte(now.time()));
    }
    QString jour = txtDay->text();
    // A refused date or hour returns before closing_ is raised, so the window stays open and can
    // be corrected and closed again.
    if (!fonctionsTrov::VerifDate(jour, false))
        return;
    QString heure = txtHh->text();
    if (!fonctionsTrov::VerifHeure(heure, false))
        return;
    // The hour as VerifHeure left it goes back in the box, because valeurs reads the box and not
    // this local copy.
    txtHh->setText(heure);
    // From here the close cannot run twice, nor a pause start.
    closing_ = true;
    TimerPause->stop();
    sequencer->stop();
    // Comes while the controls still hold the accepted values, and before TimerEnd can destroy
    // them. The pointer is null when the scheduler is already gone.
    if (scheduler)
        scheduler->InitAlert(false);
    TimerEnd->start();
    hide();
}

void frmAlert::CmdPause_Click() {
    // Without the second test, another call during a pause would restart the count from 0.
    if (closing_ || TimerPause->isActive())
        return;
    // The length is taken once, so an edit of the settings meanwhile cannot stretch the pause.
    pauseMinutes_ = AgendaSettings::current().pauseMinutes();
    compteurPause = 0;
    // The active timer is also what the sequencer's paused callback looks at, so starting it holds
    // the beeps.
    TimerPause->start();
    hide();
}

void frmAlert::TimerPause_Timer() {
    // With a length of 10, ticks 1 to 9 return and the tenth stops the timer and shows the window.
    // A length of 0 or 1 ends at the first tick.
    ++compteurPause;
    if (compteurPause < pauseMinutes_)
        return;
    TimerPause->stop();
    compteurPause = 0;
    if (!closing_)
        show();
}

void frmAlert::closeEvent(QCloseEvent *event) {
    // The desktop's close (Alt+F4) is the close button: accept the proposal, or stay on a bad date.
    event->ignore();
    // A window hidden by a pause or by its own closing ignores the request.
    if (!closing_ && isVisible())
        cmdClose_Click();
}

int frmAlert::buttonWidthFor(QPushButton *b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QSize texte(b->fontMetrics().horizontalAdvance(b->text()), b->fontMetrics().height());
    // The style's own margins and frame, without its minimum width for dialog buttons.
    const int marges = 2 * (b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b)
                            + b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b));
    // A 40 px caption with a margin of 6 and a frame of 2 needs 40 + 2 * 8 = 56 px.
    return texte.width() + marges;
}

void frmAlert::fitButtons() {
    // "Pause" and "Fermer" share the corner under the hour box; they keep its right
    // edge and take from the comment box whatever width their captions need.
    const int droite = cmdClose->geometry().right();
    const int fermer = std::max(cmdClose->width(), buttonWidthFor(cmdClose));
    const int pause = std::max(CmdPause->width(), buttonWidthFor(CmdPause));
    // QRect's right() is the last pixel inside, hence the + 1: with droite at 433 and a width of
    // 57, x is 377 and the right edge is 433 again.
    cmdClose->setGeometry(droite + 1 - fermer, cmdClose->y(), fermer, cmdClose->height());
    CmdPause->setGeometry(cmdClose->x() - pause, CmdPause->y(), pause, CmdPause->height());
    const int finCommentaire = CmdPause->x() - tw(105);
    // The comment box is only ever narrowed, and only when it reaches into the gap kept before
    // CmdPause; its new right edge is one pixel short of finCommentaire.
    if (rtbComment->geometry().right() >= finCommentaire)
        rtbComment->resize(finCommentaire - rtbComment->x(), rtbComment->height());
    // Command1 stays hidden under the close button.
    Command1->move(cmdClose->geometry().center() - Command1->rect().center());
}
