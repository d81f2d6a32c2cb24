/*
 * Keeps a note box and a frequency box in step and sounds the result. A change in either box runs
 * the conversion that fills the other, and a successful conversion ends with a beep. The flag
 * conversionAuto stops the boxes from setting each other off: it is lowered while a conversion
 * writes to them. Playing reads the frequency box, so the box must be filled before the beep. The
 * loop button drives a timer that sounds the same box again at each tick.
 */
#include "tools/frmFrequence.h"

#include "common/BeepSwitch.h"
#include "platform/Dialogs.h"
#include "platform/Tone.h"
#include "tools/engine/NoteFrequency.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Restores conversionAuto on every way out of a conversion.
class ConversionPause {
public:
    // The old value is saved before the body lowers the flag. Restoring that value, not true,
    // matters when conversions start from a text change: the handler has already lowered the flag,
    // and it must stay down until the handler raises it.
    explicit ConversionPause(bool &flag) : flag_(flag), saved_(flag) { flag_ = false; }
    ~ConversionPause() { flag_ = saved_; }
    ConversionPause(const ConversionPause &) = delete;
    ConversionPause &operator=(const ConversionPause &) = delete;

private:
    bool &flag_;
    bool saved_;
};

}  // namespace

frmFrequence::frmFrequence() {
    setWindowTitle(QStringLiteral("Calcul de fréquence"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(tw(3630), tw(1035));
    // The window is small: its texts take a small type to fit their places.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    labelNote = new QLabel(QStringLiteral("Note A0 à G9"), this);
    labelNote->setObjectName("labelNote");
    setTwipsGeometry(labelNote, 0, 0, 1200, 240);
    labelFreq = new QLabel(QStringLiteral("Fréquence"), this);
    labelFreq->setObjectName("labelFreq");
    setTwipsGeometry(labelFreq, 1200, 0, 2400, 240);

    txtNote = new QLineEdit(QStringLiteral("A4"), this);
    txtNote->setObjectName("txtNote");
    txtNote->setAlignment(Qt::AlignCenter);
    txtNote->setToolTip(QStringLiteral("A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave"));
    setTwipsGeometry(txtNote, 120, 240, 780, 330);

    chkBemol = new QCheckBox(QStringLiteral("bémol"), this);
    chkBemol->setObjectName("chkBemol");
    chkBemol->setToolTip(QStringLiteral("baisser d'un demi ton"));
    setTwipsGeometry(chkBemol, 120, 600, 840, 300);

    cmdFreqToNote = new QPushButton(QStringLiteral("◄"), this);
    cmdFreqToNote->setObjectName("cmdFreqToNote");
    cmdFreqToNote->setToolTip(QStringLiteral("convertir la fréquence en note"));
    setTwipsGeometry(cmdFreqToNote, 960, 240, 420, 330);
    cmdNoteToFreq = new QPushButton(QStringLiteral("►"), this);
    cmdNoteToFreq->setObjectName("cmdNoteToFreq");
    cmdNoteToFreq->setToolTip(QStringLiteral("Convertir la note en fréquence"));
    setTwipsGeometry(cmdNoteToFreq, 960, 600, 420, 330);

    txtFreq = new QLineEdit(QStringLiteral("440"), this);
    txtFreq->setObjectName("txtFreq");
    txtFreq->setAlignment(Qt::AlignCenter);
    txtFreq->setToolTip(QStringLiteral("fréquence en hertz"));
    setTwipsGeometry(txtFreq, 1440, 240, 1020, 330);
    Label2 = new QLabel(QStringLiteral("Hz"), this);
    Label2->setObjectName("Label2");
    setTwipsGeometry(Label2, 2520, 240, 330, 330);

    cmdBeep = new QPushButton(QStringLiteral("♪"), this);
    cmdBeep->setObjectName("cmdBeep");
    cmdBeep->setToolTip(QStringLiteral("écouter la note obtenue (HP système de l'ordinateur)"));
    setTwipsGeometry(cmdBeep, 1440, 720, 540, 300);
    chkboucle = new QPushButton(QStringLiteral("↻"), this);
    chkboucle->setObjectName("chkboucle");
    chkboucle->setCheckable(true);
    chkboucle->setToolTip(QStringLiteral("lecture en boucle"));
    setTwipsGeometry(chkboucle, 2040, 720, 540, 300);

    const char *captions[6] = {"E", "A", "D", "G", "B", "E"};
    const char *tips[6] = {"mi grave (guitare)", "la (guitare)", "ré (guitare)",
                           "sol (guitare)",      "si (guitare)", "mi aigu (guitare)"};
    auto *presets = new QButtonGroup(this);
    // One preset stays pressed at a time. It stays pressed even when the frequency is later
    // changed by hand.
    presets->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        optNote[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        optNote[i]->setObjectName(QStringLiteral("optNote(%1)").arg(i));
        optNote[i]->setCheckable(true);
        optNote[i]->setToolTip(QString::fromUtf8(tips[i]));
        // Two columns of three: button 4 goes to the second column, at 100 + 300 * 1 = 400 twips
        // from the top.
        setTwipsGeometry(optNote[i], i < 3 ? 2880 : 3240, 100 + 300 * (i % 3), 330, 285);
        presets->addButton(optNote[i], i);
        // Writing the frequency is enough: the text change finds the note and plays it, so the
        // second preset gives 220 and "A3". Pressing it again with 220 still in the box changes no
        // text and plays nothing.
        connect(optNote[i], &QPushButton::clicked, this,
                [this, i] { txtFreq->setText(QString::number(NoteFrequency::presetFrequency(i))); });
    }

    Timer1 = new QTimer(this);
    // The interval equals the length of the looped tone; changing one without the other would
    // leave gaps or overlaps.
    Timer1->setInterval(kLoopMs);
    connect(Timer1, &QTimer::timeout, this, &frmFrequence::Timer1_Timer);

    connect(cmdNoteToFreq, &QPushButton::clicked, this, &frmFrequence::noteVersFrequence);
    connect(cmdFreqToNote, &QPushButton::clicked, this, &frmFrequence::frequenceVersNote);
    connect(cmdBeep, &QPushButton::clicked, this, &frmFrequence::cmdBeep_Click);
    connect(chkBemol, &QCheckBox::toggled, this, &frmFrequence::noteVersFrequence);
    connect(chkboucle, &QPushButton::toggled, this, &frmFrequence::chkboucle_Toggled);
    // The boxes got their starting texts before these connections, so building the window converts
    // and plays nothing.
    connect(txtNote, &QLineEdit::textChanged, this, [this] {
        if (!conversionAuto)
            return;
        conversionAuto = false;
        noteVersFrequence();
        conversionAuto = true;
    });
    connect(txtFreq, &QLineEdit::textChanged, this, [this] {
        if (!conversionAuto)
            return;
        conversionAuto = false;
        frequenceVersNote();
        conversionAuto = true;
    });
}

// From here on, typing converts at once. The two arrow buttons convert whatever the flag says.
void frmFrequence::Form_Load() {
    conversionAuto = true;
    // Centred on the screen.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void frmFrequence::paintEvent(QPaintEvent *) {
    QPainter g(this);
    QLinearGradient grad(0, 0, width(), height());
    grad.setColorAt(0, QColor(255, 248, 220));
    grad.setColorAt(1, QColor(190, 215, 245));
    g.fillRect(rect(), grad);
}

void frmFrequence::noteVersFrequence() {
    // Without the pause, writing the frequency would convert it back and rename the note: C4 with
    // the flat box checked gives 247 Hz, which reads back as B3.
    ConversionPause pause(conversionAuto);
    // The box keeps only what can be a note: "A45" goes back to "A4".
    const QString kept = NoteFrequency::keepNote(txtNote->text());
    if (kept != txtNote->text())
        txtNote->setText(kept);
    const NoteFrequency::FromNote r = NoteFrequency::noteToFrequency(kept, chkBemol->isChecked());
    // An unfinished note such as "A" or "A-" leaves the frequency and its label as they were.
    if (!r.ok)
        return;
    labelFreq->setText(r.label);
    txtFreq->setText(QString::number(r.frequency));
    cmdBeep_Click();
}

// For 466 Hz the note box gets "B4", the flat box is checked and the label reads "(466 Hz)".
void frmFrequence::frequenceVersNote() {
    ConversionPause pause(conversionAuto);
    const NoteFrequency::FromFrequency r = NoteFrequency::frequencyToNote(txtFreq->text());
    // An empty box is normal while a new number is being typed, so it brings no message.
    if (r.status == NoteFrequency::FromFrequency::Ignored)
        return;
    if (r.status == NoteFrequency::FromFrequency::NotANumber) {
        Dialogs::msgBox(QStringLiteral("Nombre erroné"));
        return;
    }
    {
        // The note has its octave only below: converting it now would do nothing.
        const QSignalBlocker quiet(chkBemol);
        chkBemol->setChecked(r.flat);
    }
    // The pause protects the typed number here: 450 Hz is nearest to A4, and converting that back
    // would replace 450 with 440.
    txtNote->setText(r.note);
    labelNote->setText(r.label);
    cmdBeep_Click();
}

// Reads the box itself, so typed, converted and preset frequencies all pass the same test. The
// output is written on success only.
bool frmFrequence::playableFrequency(int *hz) const {
    bool ok = false;
    const int f = txtFreq->text().trimmed().toInt(&ok);
    // Shown but not played when the generator cannot sound it.
    if (!ok || !NoteFrequency::playable(f))
        return false;
    *hz = f;
    return true;
}

void frmFrequence::cmdBeep_Click() {
    int f = 0;
    if (BeepSwitch::enabled() && playableFrequency(&f))
        Tone::Beep(f, kPlayMs);
}

void frmFrequence::chkboucle_Toggled(bool on) {
    if (on) {
        // The timer first fires after a full interval, so the first tone is started by hand. The
        // button is already checked when this signal comes, which the tick tests for.
        Timer1_Timer();
        Timer1->start();
    } else {
        Timer1->stop();
        // Stopping the timer prevents further tones; this cuts the one still sounding.
        Tone::generator().stop();
    }
}

// One second of the note per tick: the tones follow one another without a pause,
// and the window stays free between them.
void frmFrequence::Timer1_Timer() {
    // The box is read at each tick, so a new frequency is heard from the next tone on. One that
    // cannot be played gives silence while the timer keeps running.
    int f = 0;
    if (chkboucle->isChecked() && BeepSwitch::enabled() && playableFrequency(&f))
        Tone::Beep(f, kLoopMs);
}

void frmFrequence::closeEvent(QCloseEvent *event) {
    // Must be read before the timer stops, or it would be false every time. Without a loop, this
    // handler does not cut a single note still sounding.
    const bool looping = Timer1->isActive();
    Timer1->stop();
    if (looping)
        Tone::generator().stop();
    event->accept();
    Forms::unload<frmFrequence>();
}
