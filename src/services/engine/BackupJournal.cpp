/*
 * Builds the text of the backup journal and appends it to one file per day under the data root.
 * headerLines() and summaryLines() make the lines, and JournalBuffer::flush() sends those it holds
 * through appendToDayJournal(), which notes a refused file in JournalRefusals.
 * takeRefusedJournalsText() later turns these notes into text.
 */
#include "services/engine/BackupJournal.h"

#include "common/FileUtils.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace backup {

namespace {
QString deux(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

// Month first and zero padded: 7 March 2024 gives 03-07-2024. dayJournalPath() puts this in the
// file name, so another format would also change which file is used.
QString dateJournal(const QDate &d) {
    return deux(d.month()) + u'-' + deux(d.day()) + u'-' + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString heureJournal(const QTime &t) { return deux(t.hour()) + u':' + deux(t.minute()) + u':' + deux(t.second()); }

QString dayJournalPath(const QDate &d) { return DataRoot::path(QStringLiteral("journal_") + dateJournal(d) + QStringLiteral(".txt")); }

// The date is asked at each call: lines flushed after midnight go to the new day's file.
QString dayJournalPath() { return dayJournalPath(Clock::today()); }

QString summaryPath() { return DataRoot::path(QStringLiteral("tmp_mess.txt")); }

// Each line, the last included, ends with CRLF so that the next append starts on its own line. An
// empty list touches no file, leaves found as it was and succeeds.
bool appendLines(const QString &path, const QStringList &lines, RegularFile::Kind *found) {
    if (lines.isEmpty())
        return true;
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    return FileUtils::appendText(path, text, found);
}

bool appendToDayJournal(const QStringList &lines) {
    const QString journal = dayJournalPath();
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (appendLines(journal, lines, &kind))
        return true;
    JournalRefusals::note(journal, kind);
    return false;
}

QString takeRefusedJournalsText() {
    QStringList lines;
    for (const JournalRefusals::Refusal &r : JournalRefusals::take())
        lines << QStringLiteral("Écriture impossible du fichier %1 : %2")
                     .arg(QDir::toNativeSeparators(r.path), RegularFile::whatItIs(r.kind));
    return lines.join(QStringLiteral("\r\n"));
}

QString readText(const QString &path) {
    QFile f(path);
    // A file that cannot be opened gives an empty text, just as an empty file does.
    if (!RegularFile::openForReading(f))
        return QString();
    QStringDecoder dec("windows-1252");
    return dec.decode(f.readAll());
}

// For display only, since the bytes cannot be recovered from it. What is not UTF-8 leaves fromUtf8
// as U+FFFD and ends as a question mark, like control characters, so a name holding a newline
// stays on one line.
QString readableName(const QByteArray &bytes) {
    QString s = QString::fromUtf8(bytes);
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0xFFFD)
            c = u'?';
    }
    return s;
}

QString asterisks() { return QString(67, u'*'); }

QStringList headerLines(int task, const QString &source, const QString &destination, const QDateTime &when) {
    return {asterisks(),
            QStringLiteral("Journal de la sauvegarde tache ") + QString::number(task) + QStringLiteral(" du ")
                + dateJournal(when.date()) + QStringLiteral(" à ") + heureJournal(when.time()),
            QStringLiteral("Répertoire source      ") + source,
            QStringLiteral("Répertoire destination ") + destination,
            asterisks()};
}

QStringList summaryLines(const TaskOutcome &o) {
    // A negative duration counts as 0. There are no hours: 3700 seconds read 61 min 40s.
    const qint64 total = qint64(o.dureeSecondes < 0 ? 0 : o.dureeSecondes);
    const QString duree = QString::number(total / 60) + QStringLiteral(" min ") + QString::number(total % 60) + u's';
    const QString etat = o.erreurs == 0
                             ? QStringLiteral("Sauvegarde terminée avec succès")
                             : QStringLiteral("Sauvegarde terminée avec ") + QString::number(o.erreurs)
                                   + QStringLiteral(" erreur(s)");
    return {QStringLiteral("TACHE ") + QString::number(o.task) + QStringLiteral(" : ") + etat + QStringLiteral(" en ") + duree,
            QString::number(o.dossiersCrees) + QStringLiteral(" dossier(s) créé(s) dans l'archive"),
            QString::number(o.fichiersCopies) + QStringLiteral(" fichier(s) copié(s)"),
            QString::number(o.fichiersBak) + QStringLiteral(" fichier(s) bak créé(s)"),
            QStringLiteral("Terminé à ") + heureJournal(o.fin)};
}

bool JournalBuffer::flush() {
    if (lines_.isEmpty())
        return true;
    const bool ok = appendToDayJournal(lines_);
    // Cleared even when the write failed: the lines are dropped rather than kept for a later
    // flush, and the refusal is already noted.
    lines_.clear();
    return ok;
}

}  // namespace backup
