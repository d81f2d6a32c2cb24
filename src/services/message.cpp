/*
 * Shows the summary text left by backup runs and leads on to the day's journals. Form_Load fills
 * the box from the summary file; the button and the blue label both end in cmdVoir_Click, which
 * hands the journals to an outside editor. OK deletes the summary file while the title bar's close
 * keeps it, so a later load shows it again. Text edited in the box is not written back to the
 * file.
 */
#include "services/message.h"

#include "common/FileUtils.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/RegularFile.h"
#include "services/engine/BackupJournal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

message::message() {
    // CustomizeWindowHint drops the default title bar buttons, so of these only the close button
    // comes back.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(460, 330);
    RichTextBox1 = new QTextEdit(this);
    RichTextBox1->setGeometry(8, 8, 444, 200);
    RichTextBox1->setAcceptRichText(false);
    cmdVoir = new QPushButton(this);
    cmdVoir->setGeometry(8, 240, 40, 40);
    cmdVoir->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdVoir->setIconSize(QSize(28, 28));
    cmdVoir->setToolTip(QStringLiteral("Voir le journal de la sauvegarde et celui des erreurs"));
    Label1 = new QLabel(QStringLiteral("Cliquez sur le texte ci-dessus pour l'éditer"), this);
    Label1->setGeometry(8, 212, 444, 18);
    Label2 = new QLabel(QStringLiteral("Le journal complet est sauvé dans le fichier :"), this);
    Label2->setGeometry(56, 240, 396, 18);
    Label3 = new QLabel(this);
    Label3->setGeometry(56, 260, 396, 18);
    Label3->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(190, 290, 80, 30);
    connect(cmdVoir, &QPushButton::clicked, this, [this] { cmdVoir_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void tellAfterTheTask(const QString &why) {
    static QSet<QString> shown;
    // The zero delay puts the box off until the event loop runs again. The set is tested inside
    // the callback, so a queued call sees it as it stands when it runs, not when it was queued.
    QTimer::singleShot(0, qApp, [why] {
        if (shown.contains(why))
            return;
        shown.insert(why);
        Dialogs::msgBox(why, Msg::OkOnly | Msg::Exclamation);
        // Forgetting the text once the box returns lets the same refusal be told again later.
        shown.remove(why);
    });
}

void message::Form_Load() {
    RichTextBox1->clear();
    // The file is created when missing, as the report always opens it.
    const QString chemin = backup::summaryPath();
    QFile f(chemin);
    QByteArray octets;
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (RegularFile::open(f, QIODevice::ReadWrite, &kind)) {
        octets = f.readAll();
        f.close();
    } else if (RegularFile::standsInTheWay(kind)) {
        // Any other failed opening says nothing: octets stays empty and so does the box.
        tellAfterTheTask(RegularFile::cannotRead(chemin, kind));
    }
    setWindowTitle(QStringLiteral(" Informations sur la sauvegarde effectuée :"));
    RichTextBox1->setPlainText(QStringDecoder("windows-1252").decode(octets));
    Label3->setText(QStringLiteral(".../back_up/journal_") + backup::dateJournal(Clock::today()) + QStringLiteral(".txt"));
}

namespace {

// The journals are plain Windows-1252 text: they open in the desktop's plain-text
// editor (the program's stand-in for Notepad), else with their associated program.
void ouvrirDansLeBlocNotes(const QString &chemin) {
    // Candidates are tried in list order and the first one found takes the file; whether it then
    // started is not checked.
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

void message::cmdVoir_Click() {
    // The journals of the day of the click.
    ouvrirDansLeBlocNotes(backup::dayJournalPath());
    const QString erreurs = ErrorJournal::path();
    if (sub_dir_to_array_and_more_file_manip::FileExists(erreurs))
        ouvrirDansLeBlocNotes(erreurs);
}

void message::Command1_Click() {
    // Only the summary file itself: a pipe or a folder put in its place is left as it stands.
    if (!RegularFile::standsInTheWay(RegularFile::kindOf(backup::summaryPath())))
        QFile::remove(backup::summaryPath());
    Forms::unload<message>();
}

bool message::eventFilter(QObject *watched, QEvent *event) {
    // A QLabel has no clicked signal, hence this filter. The event still goes on to the base
    // class, so the label handles it as usual.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease)
        cmdVoir_Click();
    return Form::eventFilter(watched, event);
}

void message::closeEvent(QCloseEvent *event) {
    // The title bar's close only unloads: the summaries stay for the next report.
    event->accept();
    Forms::unload<message>();
}
