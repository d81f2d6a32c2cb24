/*
 * Shows the log, the status line and the stop button of the FTP transfers, which run in the shared
 * FtpTransfers object and go on whether or not this window exists. The constructor copies the
 * current log and state, then connects to the signals that update them. FtpMirror decides when the
 * window appears, through followMirror, and supplies the stored value of the display switch. A
 * change the user makes to that switch goes back through AgendaFtp.
 */
#include "agenda/settings/frmFtp.h"

#include "agenda/engine/AgendaSession.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

frmFtp::frmFtp() {
    setWindowTitle(QStringLiteral("Corvane - Ftp"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setTwipsSize(8475, 3600);

    chkShow = new QCheckBox(QStringLiteral("Montrer cette fenêtre à chaque activité ftp"), this);
    chkShow->setObjectName("chkShow");
    chkShow->setChecked(true);
    setTwipsGeometry(chkShow, 120, 60, 4800, 300);

    cmdStop = new QPushButton(QStringLiteral("Stop !"), this);
    cmdStop->setObjectName("cmdStop");
    cmdStop->setStyleSheet("background-color: #ffc0c0;");
    setTwipsGeometry(cmdStop, 7080, 30, 1200, 345);

    lstEv = new QListWidget(this);
    lstEv->setObjectName("lstEv");
    lstEv->setStyleSheet("color: #0000ff;");
    setTwipsGeometry(lstEv, 120, 420, 8160, 2520);

    labStatusFtp = new QLabel(this);
    labStatusFtp->setObjectName("labStatusFtp");
    QFont bold = labStatusFtp->font();
    bold.setBold(true);
    labStatusFtp->setFont(bold);
    setTwipsGeometry(labStatusFtp, 120, 3000, 8160, 300);

    // What the transfers reported before this window was made, then what they report.
    FtpTransfers &t = FtpTransfers::shared();
    // Lines already logged are copied before lineAdded is connected below, so none of them is
    // added a second time.
    for (const QString &line : t.lines())
        addLine(line);
    labStatusFtp->setText(t.statusText());
    cmdStop->setVisible(t.stopOffered());
    connect(&t, &FtpTransfers::lineAdded, this, &frmFtp::addLine);
    connect(&t, &FtpTransfers::statusChanged, labStatusFtp, &QLabel::setText);
    connect(&t, &FtpTransfers::stopOfferedChanged, cmdStop, &QWidget::setVisible);

    // The display switch follows the mirror's settings once they are known.
    FtpMirror &m = FtpMirror::instance();
    if (m.hasPreferences())
        chkShow->setChecked(m.preferences().chkShow == 1);
    connect(&m, &FtpMirror::stateChanged, this, [this] {
        if (!FtpMirror::instance().hasPreferences())
            return;
        // Held until the end of the lambda, because setChecked emits toggled and so runs
        // chkShow_Click. That handler stores the choice only while clicks are enabled, and a value
        // that comes from the settings must not be stored again as the user's choice.
        AgendaSession::ClicksHeld held;
        chkShow->setChecked(FtpMirror::instance().preferences().chkShow == 1);
    });

    connect(cmdStop, &QPushButton::clicked, this, &frmFtp::cmdStop_Click);
    // Connected after the box got its first value above, so building the window does not run
    // chkShow_Click.
    connect(chkShow, &QCheckBox::toggled, this, &frmFtp::chkShow_Click);

    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void frmFtp::followMirror() {
    // A second call would connect the lambda twice, so the flag lets only the first one through.
    // The mirror is both sender and context, which keeps the connection alive when no window
    // exists.
    static bool following = false;
    if (following)
        return;
    following = true;
    QObject::connect(&FtpMirror::instance(), &FtpMirror::transferWindowWanted, &FtpMirror::instance(),
                     [](bool show) {
                         // Showing may create the window through Forms::get; hiding uses
                         // Forms::find, so a request to hide never builds a window just to hide
                         // it.
                         if (show)
                             Forms::get<frmFtp>().show();
                         else if (frmFtp *f = Forms::find<frmFtp>())
                             f->hide();
                     });
}

void frmFtp::closeEvent(QCloseEvent *event) {
    // The hidden window keeps its connections, so lines logged meanwhile are there when it is
    // shown again.
    event->ignore();
    hide();
}

void frmFtp::addLine(const QString &line) {
    lstEv->addItem(line);
    // Making the newest line current scrolls the list down to it.
    lstEv->setCurrentRow(lstEv->count() - 1);
}

void frmFtp::chkShow_Click() {
    // The agenda accepts clicks: the choice is stored at once.
    if (AgendaSession::shared().editorPresent() && AgendaSession::shared().clicksEnabled())
        AgendaFtp::showChoiceChanged(chkShow->isChecked());
}

void frmFtp::cmdStop_Click() { FtpTransfers::shared().stop(); }
