/*
 * Rings at a time typed on the keyboard, with a sound file or with beeps. Typed keys pass through
 * m_keypad, ok_Click arms the alarm, and Timer1_Timer refreshes the clock and calls sonne when the
 * minute comes. From then on the timer ticks do the blinking and the beeps, while a failure of the
 * player arrives in onPlayerState and, during ringing, turns to beeps. The hidden label sonner
 * holds the ringing state and m_rung limits an armed alarm to one ring. Form_Load reads the two
 * settings; reducing or closing the window writes them back.
 */
#include "services/frmMusicAlarm.h"

#include "common/BeepSwitch.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/Tone.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

namespace {

const QString kBoxTitle = QStringLiteral("Roroz Avadu");
const QString kSpeakerKey = QStringLiteral("MusicAlarm\\Settings\\chkPChp");
const QString kSoundKey = QStringLiteral("MusicAlarm\\Settings\\SoundFile");
const QColor kBack(0, 122, 146);
const QColor kGreen(0, 192, 0);
const QColor kLightRed(255, 128, 128);
const QString kCrLf = QStringLiteral("\r\n");

void setButtonColour(QPushButton *b, const QColor &c) {
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, c);
    b->setPalette(pal);
}

void setTextColour(QWidget *w, const QColor &c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// ---- The window's pictures, drawn once.

void drawBell(QPainter &p, const QRectF &r, const QColor &body) {
    // The points are fractions of r, so one outline serves the large bell, the small ringing one
    // and the cells of the strip. Two curves meet at the top centre, mirrored about the middle:
    // 0.15 and 0.85, 0.28 and 0.72, 0.2 and 0.8 of the width.
    QPainterPath bell;
    const double w = r.width(), h = r.height();
    bell.moveTo(r.left() + w * 0.15, r.top() + h * 0.78);
    bell.cubicTo(r.left() + w * 0.28, r.top() + h * 0.62, r.left() + w * 0.2, r.top() + h * 0.12,
                 r.left() + w * 0.5, r.top() + h * 0.12);
    bell.cubicTo(r.left() + w * 0.8, r.top() + h * 0.12, r.left() + w * 0.72, r.top() + h * 0.62,
                 r.left() + w * 0.85, r.top() + h * 0.78);
    bell.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(body);
    p.drawPath(bell);
    p.drawEllipse(QPointF(r.left() + w * 0.5, r.top() + h * 0.84), w * 0.08, h * 0.08);
    p.drawEllipse(QPointF(r.left() + w * 0.5, r.top() + h * 0.1), w * 0.05, h * 0.05);
}

void drawNote(QPainter &p, const QRectF &r, const QColor &c) {
    p.setPen(QPen(c, r.width() * 0.07));
    p.setBrush(c);
    const QPointF head(r.left() + r.width() * 0.35, r.top() + r.height() * 0.78);
    p.drawEllipse(head, r.width() * 0.2, r.height() * 0.13);
    // The stem stands at 0.35 + 0.18 = 0.53 of the width, just inside the head's right edge at
    // 0.55, so the two join without a gap.
    const double stemX = head.x() + r.width() * 0.18;
    p.drawLine(QPointF(stemX, head.y()), QPointF(stemX, r.top() + r.height() * 0.12));
    p.drawLine(QPointF(stemX, r.top() + r.height() * 0.12), QPointF(stemX + r.width() * 0.25, r.top() + r.height() * 0.35));
}

QPixmap picture(const QSize &size, const std::function<void(QPainter &, const QRectF &)> &draw) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pm;
}

QLabel *pictureLabel(QWidget *parent, const QPixmap &pm) {
    auto *l = new QLabel(parent);
    l->setPixmap(pm);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A bordered centred label inside its captioned frame, as the clock, the alarm time and the time left.
QLabel *framedLabel(QGroupBox *frame, const QString &text) {
    auto *l = new QLabel(text, frame);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    l->setPalette(pal);
    QFont f = l->font();
    f.setPixelSize(22);
    f.setBold(true);
    l->setFont(f);
    // Worked out from the frame's present size, so the frame must have had its setTwipsGeometry
    // call before framedLabel is used.
    l->setGeometry(8, 16, frame->width() - 16, frame->height() - 22);
    return l;
}

}  // namespace

frmMusicAlarm::frmMusicAlarm() : m_player(Sound::createPlayer()) {
    setWindowTitle(QStringLiteral("music alarm V2.0"));
    // Not in the task bar; a close box, no minimise or maximise button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The constants include the frame while setFixedSize sets the inside, so the frame is taken
    // off: 5235 - 90 = 5145 by 5340 - 405 = 4935 twips.
    setFixedSize(tw(kWidth - kFrameWidth), tw(kHeight - kFrameHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBack);
    setPalette(pal);
    setAutoFillBackground(true);

    Image2 = pictureLabel(this, picture(QSize(tw(900), tw(1020)), [](QPainter &p, const QRectF &r) {
        drawNote(p, r.adjusted(r.width() * 0.1, r.height() * 0.05, -r.width() * 0.1, -r.height() * 0.05),
                 QColor(255, 255, 192));
    }));
    setTwipsGeometry(Image2, 120, 240, 900, 1020);

    cmdOpenSound = new QPushButton(QStringLiteral("Ouvrir un fichier son"), this);
    setTwipsGeometry(cmdOpenSound, 1680, 600, 2055, 495);
    setButtonColour(cmdOpenSound, kGreen);
    cmdChangeSound = new QPushButton(QStringLiteral("Changer de son"), this);  // in front of cmdOpenSound
    setTwipsGeometry(cmdChangeSound, 1680, 600, 2055, 495);
    cmdChangeSound->hide();
    cmdChangeSound->setEnabled(false);

    chkPChp = new QCheckBox(QStringLiteral("HP du PC"), this);
    setTwipsGeometry(chkPChp, 3960, 720, 1095, 255);
    setTextColour(chkPChp, QColor(255, 255, 192));

    lSoundName = new QLabel(QStringLiteral("Version 2.0 (mai 2003)"), this);
    setTwipsGeometry(lSoundName, 120, 1440, 4815, 255);
    lSoundName->setFrameShape(QFrame::Box);
    lSoundName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(lSoundName, Qt::white);

    frameTime = new QGroupBox(QStringLiteral("time"), this);
    setTwipsGeometry(frameTime, 1080, 2055, 2055, 735);
    ts = framedLabel(frameTime, QStringLiteral("12:32"));
    frameAlarm = new QGroupBox(QStringLiteral("Alarm"), this);
    setTwipsGeometry(frameAlarm, 1080, 2805, 2055, 735);
    ha = framedLabel(frameAlarm, QStringLiteral("12:32"));
    frameReste = new QGroupBox(QStringLiteral("temps restant"), this);
    setTwipsGeometry(frameReste, 3480, 2055, 1455, 735);
    reste = framedLabel(frameReste, QString());
    frameReste->hide();
    for (QGroupBox *g : {frameTime, frameAlarm, frameReste})
        setTextColour(g, Qt::white);

    ok = new QPushButton(QStringLiteral("O K"), this);
    setTwipsGeometry(ok, 3600, 2280, 1215, 375);
    setButtonColour(ok, kGreen);
    ok->hide();
    eff = new QPushButton(QStringLiteral("Reset"), this);
    setTwipsGeometry(eff, 3600, 3015, 1215, 375);
    setButtonColour(eff, kLightRed);
    Label1 = new QLabel(QStringLiteral("<---"), this);
    Label1->move(tw(3120), tw(3075));
    setTextColour(Label1, Qt::white);

    // "Réduire" lies in front of "Quitter", which shows once "Réduire" is hidden.
    cmdQuit = new QPushButton(QStringLiteral("Quitter"), this);
    setTwipsGeometry(cmdQuit, 2040, 4560, 1455, 360);
    reduire = new QPushButton(QStringLiteral("Réduire"), this);
    setTwipsGeometry(reduire, 2040, 4560, 1455, 375);
    QFont bold = reduire->font();
    bold.setBold(true);
    reduire->setFont(bold);

    // This label stays hidden: its text, True or False, is the ringing flag that ringing() reads.
    sonner = new QLabel(QStringLiteral("False"), this);
    sonner->hide();
    fin = pictureLabel(this, picture(QSize(tw(4665), tw(495)), [](QPainter &p, const QRectF &r) {
        p.fillRect(r, QColor(255, 230, 80));
        const double step = r.height() * 1.2;
        // Cells are added while a full one still fits. With a height of 30 the step is 36 and x
        // runs 4, 40, 76; dividing by the step gives 0, 1, 2, so bells fall on even cells and
        // notes on odd ones.
        for (double x = 4; x + r.height() < r.width(); x += step) {
            const QRectF cell(x, 2, r.height() - 4, r.height() - 4);
            if (int(x / step) % 2)
                drawNote(p, cell, QColor(160, 0, 0));
            else
                drawBell(p, cell, QColor(255, 160, 0));
        }
    }));
    setTwipsGeometry(fin, 360, 3840, 4665, 495);
    fin->setFrameShape(QFrame::Box);
    fin->hide();
    Image1 = pictureLabel(this, picture(QSize(tw(975), tw(975)), [](QPainter &p, const QRectF &r) {
        drawBell(p, r.adjusted(6, 6, -6, -6), QColor(255, 215, 0));
    }));
    setTwipsGeometry(Image1, 120, 2280, 975, 975);
    // Below the ringing strip and inside the window's bottom edge.
    Image3 = pictureLabel(this, picture(QSize(tw(510), tw(510)), [](QPainter &p, const QRectF &r) {
        const double w = r.width(), h = r.height();
        drawBell(p, r.adjusted(w * 0.2, h * 0.16, -w * 0.2, -h * 0.16), QColor(255, 80, 80));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree: this arc covers 30 to 70 degrees and the
        // next 110 to 150, its mirror image on the left.
        p.drawArc(r.adjusted(2, h * 0.08, -2, -h * 0.08), 30 * 16, 40 * 16);
        p.drawArc(r.adjusted(2, h * 0.08, -2, -h * 0.08), 110 * 16, 40 * 16);
    }));
    setTwipsGeometry(Image3, 120, 4395, 510, 510);
    Image3->hide();

    Timer1 = new QTimer(this);
    // Two ticks a second keep the clock from skipping a second when a tick comes late; sonne slows
    // the timer to one.
    Timer1->setInterval(500);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(chkPChp, &QCheckBox::toggled, this, [this] { chkPChp_Click(); });
    connect(cmdOpenSound, &QPushButton::clicked, this, [this] { cmdOpenSound_Click(); });
    connect(cmdChangeSound, &QPushButton::clicked, this, [this] { cmdChangeSound_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(eff, &QPushButton::clicked, this, [this] { eff_Click(); });
    connect(reduire, &QPushButton::clicked, this, [this] { reduire_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
    connect(m_player.get(), &SoundPlayer::stateChanged, this, [this](SoundPlayer::State s) { onPlayerState(s); });
}

frmMusicAlarm::~frmMusicAlarm() {
    if (m_player)
        m_player->stop();
}

void frmMusicAlarm::Form_Load() {
    // 1. The two settings; anything but 1 leaves the speaker mode off.
    chkPChp->setChecked(Registry::read(kSpeakerKey).trimmed().toInt() == 1);
    m_soundPath = Registry::read(kSoundKey);
    // 2. Centred on the screen, frame included.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - tw(kWidth)) / 2, area.top() + (area.height() - tw(kHeight)) / 2);
    }
    // 3.
    ts->setText(Clock::time().toString(QStringLiteral("hh:mm:ss")).left(8));
    ha->clear();
    m_keypad.clear();
    m_rung = 0;
    // 4.
    m_soundChosen = !m_soundPath.isEmpty();
    if (m_soundChosen) {
        cmdChangeSound->show();
        cmdChangeSound->setEnabled(true);
        cmdOpenSound->hide();
        lFich();
    }
    // 5.
    sonner->setText(QStringLiteral("False"));
    m_lastBlinkDigit.clear();
    // Set after the checkbox is restored: setChecked above may already have run chkPChp_Click,
    // which shows no help box as long as this flag is still false on a fresh window.
    m_helpPending = true;
    Timer1->start();
}

void frmMusicAlarm::lFich() { lSoundName->setText(musicalarm::soundLine(m_soundPath)); }

void frmMusicAlarm::Minut(const QString &loct) { m_alarmMinute = musicalarm::Minut(loct); }

bool frmMusicAlarm::ringing() const { return sonner->text() == QLatin1String("True"); }

// The file is examined at each call, not remembered, so one deleted or replaced since it was
// chosen is noticed.
bool frmMusicAlarm::soundUsable() const {
    return m_soundChosen && RegularFile::kindOf(m_soundPath) == RegularFile::Kind::Regular;
}

// In speaker mode no file is needed. Beeps turned off in BeepSwitch do not count against it here;
// ok_Click warns of them instead.
bool frmMusicAlarm::canRing() const { return chkPChp->isChecked() || soundUsable(); }

void frmMusicAlarm::chkPChp_Click() {
    if (chkPChp->isChecked()) {
        cmdOpenSound->hide();
        cmdChangeSound->setEnabled(false);
        // The help comes once per loading, when the box is first ticked or the first sound is
        // chosen: cmdOpenSound_Click tests and clears the same flag.
        if (m_helpPending) {
            Dialogs::msgBox(musicalarm::keypadHelp(), Msg::OkOnly, kBoxTitle);
            m_helpPending = false;
        }
    } else {
        cmdOpenSound->show();
        cmdChangeSound->setEnabled(true);
    }
}

void frmMusicAlarm::cmdOpenSound_Click() {
    // 1.
    cmdOpenSound->setEnabled(false);
    cmdQuit->setEnabled(false);
    // Cleared so that it tells afterwards whether ouvrirFichSon accepted a file. After a cancel it
    // stays false while m_soundPath keeps the former file, which an alarm already armed still
    // plays.
    m_soundChosen = false;
    // 2.
    ouvrirFichSon();
    if (!m_soundChosen) {
        cmdOpenSound->setEnabled(true);
        cmdQuit->setEnabled(true);
        return;
    }
    // 3.
    cmdOpenSound->hide();
    cmdChangeSound->show();
    lFich();
    // 4.
    if (m_helpPending) {
        const QString text = musicalarm::keypadHelp() + kCrLf + kCrLf +
                             QStringLiteral("Après ce message, votre lecteur de son diffusera un aperçu.") + kCrLf +
                             kCrLf + QStringLiteral("Pour arrêter la préécoute, touchez Reset.") + kCrLf +
                             QStringLiteral("A l'heure programmée, l'alarme jouera ce son une fois.");
        Dialogs::msgBox(text, Msg::OkOnly, kBoxTitle);
        m_helpPending = false;
    }
    // 5. The preview, in the program's own player.
    m_player->play(m_soundPath);
}

void frmMusicAlarm::ouvrirFichSon() {
    const QString chosen = Dialogs::openFile(QString(), QString(), QString(), QStringLiteral("mp3 (*.mp3)"));
    if (chosen.isEmpty())
        return;
    // The player would wait on a pipe as on a sound that never comes.
    if (const RegularFile::Kind kind = RegularFile::kindOf(chosen); kind != RegularFile::Kind::Regular) {
        if (RegularFile::standsInTheWay(kind))
            Dialogs::msgBox(RegularFile::cannotRead(chosen, kind), Msg::OkOnly | Msg::Exclamation, kBoxTitle);
        return;
    }
    // Reached by an accepted file alone, so a cancel or a refused file leaves the former path in
    // place.
    m_soundPath = chosen;
    cmdChangeSound->setEnabled(true);
    cmdQuit->setEnabled(true);
    m_soundChosen = true;
}

void frmMusicAlarm::cmdChangeSound_Click() {
    cmdChangeSound->setEnabled(false);
    cmdChangeSound->hide();
    cmdOpenSound->show();
    cmdOpenSound->setEnabled(true);
    cmdOpenSound_Click();
}

void frmMusicAlarm::keyPressEvent(QKeyEvent *event) {
    // Digits typed anywhere in the window reach here: its buttons and box ignore them.
    if (m_keyPreview && !event->text().isEmpty()) {
        Form_KeyPress(event->text().at(0));
        return;
    }
    Form::keyPressEvent(event);
}

void frmMusicAlarm::Form_KeyPress(QChar key) {
    using Outcome = musicalarm::Keypad::Outcome;
    const Outcome outcome = m_keypad.type(key, canRing());
    // Shown before any message, so the label already follows m_keypad while the box is open.
    // Nothing and Armed keep the entry; the two refusals clear it below.
    ha->setText(m_keypad.ha);
    switch (outcome) {
    case Outcome::Nothing:
        return;
    case Outcome::Armed:
        ok->show();
        return;
    case Outcome::InvalidTime:
        Dialogs::msgBox(musicalarm::invalidTimeText(), Msg::Information);
        break;
    case Outcome::NoSound: {
        QString text = musicalarm::noSoundText();
        if (m_soundChosen && !soundUsable())
            text = QStringLiteral("Le fichier son est introuvable :") + kCrLf + m_soundPath + kCrLf + kCrLf + text;
        Dialogs::msgBox(text, Msg::Information);
        break;
    }
    }
    m_keypad.clear();
    ha->clear();
}

void frmMusicAlarm::ok_Click() {
    // Only a valid time with something to ring with is set.
    if (!musicalarm::isValidTime(m_keypad.ha)) {
        Dialogs::msgBox(musicalarm::invalidTimeText(), Msg::Information);
        disarm();
        return;
    }
    if (!canRing()) {
        QString text = musicalarm::noSoundText();
        // canRing() has just failed, so a chosen sound here means its file is no longer usable.
        if (m_soundChosen)
            text = QStringLiteral("Le fichier son est introuvable :") + kCrLf + m_soundPath + kCrLf + kCrLf + text;
        Dialogs::msgBox(text, Msg::Information);
        disarm();
        return;
    }
    m_rung = 0;
    QString text = QStringLiteral("Alarme programmée pour ") + m_keypad.ha + QStringLiteral("\r\r") +
                   QStringLiteral("Pour que l'alarme se déclenche,\r") +
                   QStringLiteral("ne fermez pas cette fenêtre mais réduisez-la.");
    // Beeps turned off do not refuse the alarm: Timer1_Timer asks BeepSwitch at each ringing tick,
    // so turning them on later still counts.
    if (chkPChp->isChecked() && !BeepSwitch::enabled())
        text += QStringLiteral("\r\rLes Beeps de l'agenda sont désactivés : l'alarme sera silencieuse.");
    Dialogs::msgBox(text, Msg::OkOnly, kBoxTitle);
    ok->hide();
    // No event is handled between here and the call to Minut, so a tick cannot meet an armed
    // keypad with the former m_alarmMinute.
    m_keypad.armed = true;
    m_keyPreview = false;
    frameReste->show();
    Minut(m_keypad.ha);
}

// Undoes what ok_Click set up and opens the keypad again; it serves a refused OK as well as Reset.
// The player is left alone, so eff_Click stops it separately.
void frmMusicAlarm::disarm() {
    ha->clear();
    m_keypad.clear();
    ok->hide();
    eff->show();
    m_keyPreview = true;
    frameReste->hide();
    Label1->show();
}

void frmMusicAlarm::eff_Click() {
    disarm();
    m_player->stop();
}

void frmMusicAlarm::Timer1_Timer() {
    // 1. and 2.
    const QString shownDigit = ts->text().right(1);
    m_newSecond = shownDigit != m_lastSecDigit;
    m_lastSecDigit = shownDigit;
    const QString now = Clock::time().toString(QStringLiteral("hh:mm:ss"));
    ts->setText(now.left(8));
    // 3.
    if (m_keypad.armed) {
        reste->setText(musicalarm::timeLeft(m_alarmMinute, musicalarm::Minut(now.left(5))));
        if (!cmdOpenSound->isHidden()) {
            const QString digit = ts->text().right(1);
            if (digit != m_lastBlinkDigit) {
                m_lastBlinkDigit = digit;
                // The button changes colour once a second, not at each half-second tick: 12:00:04
                // gives light red, 12:00:05 the ordinary button colour.
                const bool even = QStringLiteral("02468").contains(digit) && !digit.isEmpty();
                setButtonColour(cmdOpenSound,
                                even ? kLightRed : QApplication::palette().color(QPalette::Button));
            }
        }
        // The match lasts the whole minute: 07:30 fits from 07:30:00 to 07:30:59. m_rung, set to 1
        // by sonne, keeps it to one ring.
        if (m_keypad.ha == ts->text().left(5) && m_rung == 0)
            sonne();
    }
    // 4.
    if (ringing()) {
        show();
        if ((chkPChp->isChecked() || m_beepsStandIn) && BeepSwitch::enabled())
            Tone::Beep(1000, 100);
        if (m_newSecond) {
            // The strip and the large bell take turns: when fin is showing it is hidden and Image1
            // shown, and the next new second swaps them back.
            const bool finWasShown = !fin->isHidden();
            fin->setVisible(!finWasShown);
            Image1->setVisible(finWasShown);
        }
    }
}

void frmMusicAlarm::sonne() {
    m_rung = 1;
    hide();
    show();
    raise();
    activateWindow();
    cmdOpenSound->hide();
    cmdChangeSound->hide();
    fin->show();
    Label1->hide();
    frameReste->hide();
    Image3->show();
    // With Reset and Réduire gone, closing the window is what ends the ringing: sonner goes back
    // to False in Form_Load alone.
    eff->hide();
    reduire->hide();
    // One tick a second from here, since each ringing tick may sound a beep.
    Timer1->setInterval(1000);
    // Set before play(), so a failure signalled at once takes the ringing branch of onPlayerState
    // and brings beeps instead of a message box.
    sonner->setText(QStringLiteral("True"));
    if (chkPChp->isChecked())
        return;
    // The stored sound (a cancelled change keeps the old one); a sound that is gone
    // or will not play leaves the ringing to the speaker.
    if (RegularFile::kindOf(m_soundPath) == RegularFile::Kind::Regular)
        m_player->play(m_soundPath);
    else
        m_beepsStandIn = true;
}

void frmMusicAlarm::onPlayerState(SoundPlayer::State state) {
    if (state != SoundPlayer::State::Failed)
        return;
    // A sound that fails at alarm time turns to beeps from the next tick; outside ringing the
    // failure is told in a box.
    if (ringing()) {
        m_beepsStandIn = true;
        return;
    }
    // A file replaced meanwhile (a pipe, a folder...) or gone is named with the reason, as every reader does.
    QString why;
    if (const RegularFile::Kind kind = RegularFile::kindOf(m_soundPath); RegularFile::standsInTheWay(kind))
        why = QStringLiteral(" : ") + RegularFile::whatItIs(kind);
    else if (kind == RegularFile::Kind::Missing)
        why = QStringLiteral(" : fichier introuvable");
    Dialogs::msgBox(QStringLiteral("Ce fichier son ne peut pas être lu :") + kCrLf + m_soundPath + why,
                    Msg::OkOnly | Msg::Exclamation, kBoxTitle);
}

// Form_Load reads these back: it takes 1 as speaker mode on, and an empty path as no sound chosen.
void frmMusicAlarm::saveSettings() {
    Registry::write(kSpeakerKey, chkPChp->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    Registry::write(kSoundKey, m_soundPath);
}

void frmMusicAlarm::reduire_Click() {
    saveSettings();
    // The timer goes on while the window is hidden, so the alarm still comes due.
    hide();
}

void frmMusicAlarm::cmdQuit_Click() { closeWindow(); }

void frmMusicAlarm::closeWindow() {
    // Saved while the checkbox still exists; the unloading comes last, once nothing more is read
    // from the window.
    saveSettings();
    Timer1->stop();
    m_player->stop();
    Forms::unload<frmMusicAlarm>();
}

void frmMusicAlarm::closeEvent(QCloseEvent *event) {
    event->accept();
    closeWindow();
}

void frmMusicAlarm::paintEvent(QPaintEvent *event) {
    Form::paintEvent(event);
    // The background picture: a few pale notes on the window colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor pale(255, 255, 255, 28);
    const int step = 46;
    for (int y = 10, row = 0; y < height(); y += step, ++row)
        for (int x = (row % 2) * step / 2 + 4; x < width(); x += step)
            drawNote(p, QRectF(x, y, 24, 30), pale);
}
