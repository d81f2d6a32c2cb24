/*
 * Hides and shows the files and folders listed in hide.dat according to the clock and reports the
 * changes on a column of labels. Form_Load places the window, reads the list, has m_watch start on
 * it and then starts a five-second timer; a tick asks m_watch for the changes and stores the
 * window's place if it moved. An entry and its label share one index. Reducing the window leaves
 * the timer running, while quitting or an unreadable path stops it and unloads the window.
 */
#include "services/frmTimeHide.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

const QString kTitle = QStringLiteral("Zaza Veza");
const QString kOptionKey = QStringLiteral("TimeHide\\Settings\\chkShow");
const QColor kHiddenColour(255, 0, 0);
const QColor kFailedColour(255, 128, 0);

// Twips to pixels and back, negative places (a screen left of the main one) included.
int px(int twips) { return int(std::lround(twips / 15.0)); }
QString twipsText(int pixels) { return QString::number(pixels * 15); }

QString dataFile(const char *name) { return DataRoot::path(QString::fromLatin1(name)); }

// The list in the desktop's word processor (it asks about the text format when
// saving, as the message says), else its text editor, else its associated program.
void openInEditor(const QString &file) {
    for (const char *name : {"write", "notepad"}) {
        for (const Launcher::Candidate &c : Launcher::candidatesFor(QString::fromLatin1(name))) {
            const QString exe = QStandardPaths::findExecutable(c.program);
            // On Unix systems /usr/bin/write sends messages to another user's terminal and edits
            // nothing; the resolved path is compared, so a link to it is skipped too.
            if (exe.isEmpty() || QFileInfo(exe).canonicalFilePath() == QLatin1String("/usr/bin/write"))
                continue;
            if (Launcher::startExecutable(exe, QStringList(c.args) << file, QFileInfo(file).absolutePath()))
                return;
        }
    }
    Launcher::openDocument(file);
}

void setTextColour(QLabel *label, const QColor &colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

}  // namespace

// QCheckBox draws its text on one line, so this version draws the indicator and the text itself
// and lets the words wrap. The indicator is centred by height: a 13 pixel box in 25 pixels starts
// at 6.
void WrappingCheckBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    opt.rect = QRect(box.left(), (height() - box.height()) / 2, box.width(), box.height());
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
    const QRect textRect = rect().adjusted(box.right() + 5, 0, 0, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

frmTimeHide::frmTimeHide() {
    setWindowTitle(QStringLiteral("Zaza Veza V2.1"));
    // Fixed single border, no close box, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    move(px(kDesignLeft), px(kDesignTop));

    RED = new QPushButton(QStringLiteral("<< Réduire"), this);
    setTwipsGeometry(RED, 240, 120, 1335, 375);
    RED->setToolTip(QStringLiteral("réduire (garde en arrière plan la programmation)"));
    Check1 = new WrappingCheckBox(
        QStringLiteral("Afficher cette fenêtre  quand Zaza Veza montre ou cache un Fichier/dossier"), this);
    setTwipsGeometry(Check1, 2040, 120, 3255, 375);
    QFont small = Check1->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    Check1->setFont(small);
    cmdAide = new QPushButton(QStringLiteral("Aide"), this);
    setTwipsGeometry(cmdAide, 6000, 120, 1335, 375);
    cmdQuit = new QPushButton(QStringLiteral("Quitter"), this);
    setTwipsGeometry(cmdQuit, 7800, 120, 1335, 375);
    cmdQuit->setToolTip(QStringLiteral("Ferme la fenêtre en arrêtant Ravi Vezu"));
    for (int i = 0; i < kLabels; ++i) {
        Label1[i] = new QLabel(this);
        // At 15 twips a pixel the rows start at 40 pixels and follow 16 apart: 40, 56, 72.
        Label1[i]->move(px(120), px(600 + 240 * i));
    }
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(RED, &QPushButton::clicked, this, [this] { RED_Click(); });
    connect(cmdAide, &QPushButton::clicked, this, [this] { cmdAide_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
    setHeightTwips(timehide::openingHeight(1));
}

void frmTimeHide::Form_Load() {
    // 1. The option; anything but 1 leaves it unticked.
    Check1->setChecked(Registry::read(kOptionKey).trimmed().toInt() == 1);
    // 2. to 5.
    Timer1->stop();
    lec_xy();
    for (QLabel *l : Label1)
        l->clear();
    // The order counts: lec_fich removes the former out.txt and fills m_list, which out_fich then
    // writes out and the height is computed from.
    lec_fich();
    out_fich();
    // 6. The height from the entry count.
    m_openingHeight = timehide::openingHeight(int(m_list.entries.size()));
    setHeightTwips(m_openingHeight);
    // A fault in the list is told, but loading goes on with the entries that were read.
    if (m_list.fault != timehide::HideList::Fault::None)
        Dialogs::msgBox(timehide::faultMessage(m_list), Msg::OkOnly | Msg::Exclamation, kTitle);
    // 7. Every path must be readable, else nothing is watched and the window closes.
    int failed = -1;
    // On failure start gives the index of the entry at fault: with 2, entries 0 and 1 are listed
    // and the third is reported. reportUnreadable also closes the window, so the return keeps the
    // timer from starting.
    if (!m_watch.start(m_list.entries, &failed)) {
        for (int i = 0; i < failed; ++i)
            lab_fich(i);
        reportUnreadable(m_list.entries[failed].path);
        return;
    }
    for (int i = 0; i < entryCount(); ++i)
        lab_fich(i);
    // 8.
    Timer1->start();
}

void frmTimeHide::lec_xy() {
    const QString file = dataFile("xy.txt");
    if (!QFileInfo::exists(file)) {
        // The texts are remembered along with the file, so Timer1_Timer does not write the same
        // place again.
        m_leftText = QString::number(timehide::kDefaultLeft);
        m_topText = QString::number(timehide::kDefaultTop);
        SafeFile::writeWhole(file, timehide::placeBytes(m_leftText, m_topText));
        move(px(timehide::kDefaultLeft), px(timehide::kDefaultTop));
        return;
    }
    QFile f(file);
    if (!RegularFile::openForReading(f))
        return;  // the design place; the first check writes the file anew
    const timehide::Place place = timehide::parsePlace(f.read(4096));
    // Kept even if the place is not valid: the window then stays at its design place, and the next
    // tick rewrites the file if the texts differ.
    m_leftText = place.leftText;
    m_topText = place.topText;
    if (place.valid)
        move(px(place.left), px(place.top));
}

void frmTimeHide::lec_fich() {
    QFile::remove(dataFile("out.txt"));
    const QString list = dataFile("hide.dat");
    if (!QFileInfo::exists(list))
        SafeFile::writeWhole(list, QByteArray());
    QFile f(list);
    // Emptied before reading, so an unreadable file gives no entries rather than the former ones.
    m_list = timehide::HideList();
    if (RegularFile::openForReading(f))
        m_list = timehide::parseHideList(f.readAll());
}

void frmTimeHide::out_fich() { SafeFile::writeWhole(dataFile("out.txt"), timehide::dumpBytes(m_list.entries)); }

void frmTimeHide::lab_fich(int i) {
    // Computed from m_openingHeight and not from the present height, so repeated calls give the
    // same result, 60 twips or 4 pixels below the opening height, instead of shrinking the window
    // further.
    setHeightTwips(m_openingHeight - 60);
    if (Check1->isChecked())
        show();
    QLabel *l = Label1[i];
    // Added to the text already there: Form_Load starts from cleared labels, while Timer1_Timer
    // first writes the action and the hour.
    l->setText(l->text() + timehide::entryLine(i, m_list.entries[i].path));
    l->adjustSize();
}

void frmTimeHide::Timer1_Timer() {
    const QString now = Clock::time().toString(QStringLiteral("hh:mm:ss"));
    using Kind = timehide::Change::Kind;
    for (const timehide::Change &c : m_watch.check(now)) {
        QLabel *l = Label1[c.index];
        switch (c.kind) {
        case Kind::Hidden:
            setTextColour(l, kHiddenColour);
            l->setText(QStringLiteral("je cache à ") + now + QStringLiteral(" le "));
            break;
        case Kind::Shown:
            setTextColour(l, QApplication::palette().color(QPalette::ButtonText));
            l->setText(QStringLiteral("je montre à ") + now + QStringLiteral(" le "));
            break;
        case Kind::HideFailed:
        case Kind::ShowFailed:
            setTextColour(l, kFailedColour);
            l->setText((c.kind == Kind::HideFailed ? QStringLiteral("je ne peux pas cacher à ")
                                                    : QStringLiteral("je ne peux pas montrer à ")) +
                       now + QStringLiteral(" le "));
            break;
        }
        l->setToolTip(c.error);
        lab_fich(c.index);
    }
    // The place, when the user moved the window.
    const QString left = twipsText(pos().x());
    const QString top = twipsText(pos().y());
    // Compared as text, in twips. A stored 1510 places the window at pixel 101, which reads back
    // as 1515, so such a value is rewritten once as a multiple of 15.
    if (left != m_leftText || top != m_topText) {
        // The texts change only after a successful write, so a failed one is tried again at the
        // next tick.
        if (SafeFile::writeWhole(dataFile("xy.txt"), timehide::placeBytes(left, top))) {
            m_leftText = left;
            m_topText = top;
        }
    }
}

void frmTimeHide::saveOption() { Registry::write(kOptionKey, Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0")); }

void frmTimeHide::RED_Click() {
    saveOption();
    // The timer keeps running, so files are still hidden and shown while the window is out of
    // sight.
    hide();
}

void frmTimeHide::cmdAide_Click() { Launcher::openDocument(DataRoot::shipped(QStringLiteral("aide/index.htm"))); }

void frmTimeHide::cmdQuit_Click() {
    // No is the default button, so Enter alone does not stop the watching.
    if (Dialogs::msgBox(QStringLiteral("Etes-vous sûr(e) de vouloir désactiver Zaza Veza?"),
                        Msg::YesNo | Msg::Question | Msg::DefaultButton2, kTitle) != Msg::Yes)
        return;
    Timer1->stop();
    Forms::unload<frmTimeHide>();
}

void frmTimeHide::reportUnreadable(const QString &path) {
    const QStringList lines = {path,
                               QStringLiteral("Ce fichier est introuvable"),
                               QStringLiteral("Revoyez votre fichier hide.dat"),
                               QString(),
                               QStringLiteral("Word Pad va se lancer pour que vous puissiez editer ce fichier."),
                               QString(),
                               QStringLiteral("A l'enregistrement, au message d'information du format,"),
                               QStringLiteral("->> faites 'Oui'  (pour supprimer tout le formatage)")};
    Dialogs::msgBox(lines.join(QLatin1Char('\r')), Msg::OkOnly, kTitle);
    // Opened before closeItself, and by absolute path because openInEditor also derives the
    // working folder from it.
    openInEditor(QFileInfo(dataFile("hide.dat")).absoluteFilePath());
    closeItself();
}

void frmTimeHide::closeItself() {
    // Set before unloading, because Form_Load runs inside the opening of the window and a show()
    // may follow it.
    m_closed = true;
    Timer1->stop();
    Form::setVisible(false);
    Forms::unload<frmTimeHide>();
}

void frmTimeHide::setVisible(bool visible) {
    // A window that closed itself while opening is not shown by the menu that opened it.
    if (visible && m_closed)
        return;
    Form::setVisible(visible);
}

void frmTimeHide::setHeightTwips(int twips) {
    m_heightTwips = twips;
    // The frame is taken off, and the height is held at one pixel or more, whatever the twips
    // given.
    setFixedSize(px(kWidth - kFrameWidth), std::max(1, px(twips - kFrameHeight)));
}

void frmTimeHide::closeEvent(QCloseEvent *event) {
    // Only "Quitter" ends Zaza Veza: the close button some desktops draw anyway,
    // and Alt+F4, reduce the window as "<< Réduire" does.
    event->ignore();
    // A close that reaches a hidden window has nothing to reduce and saves nothing.
    if (isVisible())
        RED_Click();
}
