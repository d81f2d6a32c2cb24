#pragma once
#include "platform/RegularFile.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// The backup's written trace: the day's journal "journal_mm-dd-yyyy.txt", the
// summary file "tmp_mess.txt" (both in the program's folder, Windows-1252, CR LF,
// always appended), and the line forms written to them and to the error journal.
namespace backup {

// "12-14-2026" for 14 December 2026.
QString dateJournal(const QDate &d);
QString heureJournal(const QTime &t);  // "hh:mm:ss"

QString dayJournalPath();                 // today's journal, by the clock
QString dayJournalPath(const QDate &d);
QString summaryPath();                    // tmp_mess.txt

// Appends the lines, each ended by CR LF, in Windows-1252. False when the file
// cannot be written; then `found` (if given) says what stands at its name.
bool appendLines(const QString &path, const QStringList &lines, RegularFile::Kind *found = nullptr);
// The same into today's journal; a journal refused for what stands at its
// name is noted in JournalRefusals (common/FileUtils.h).
bool appendToDayJournal(const QStringList &lines);
// What the box at a task's end says of the journals refused since the last
// call: one line per journal, naming it and what stands there; empty when none was.
QString takeRefusedJournalsText();
// Reads a file written as above, as text.
QString readText(const QString &path);

QString asterisks();

// A file or folder name as the journals and the window show it: the system's
// bytes read as UTF-8, each byte that is not text and each control character
// (CR and LF included, which would split a journal line) shown as "?".
QString readableName(const QByteArray &bytes);  // the 67-asterisk rule

QStringList headerLines(int task, const QString &source, const QString &destination, const QDateTime &when);

struct TaskOutcome {
    int task = 0;
    int erreurs = 0;
    double dureeSecondes = 0;
    qint32 dossiersCrees = 0;
    qint32 fichiersCopies = 0;
    qint32 fichiersBak = 0;
    QTime fin;
};
// The five lines of a task's summary, without the asterisk rules. A task with
// errors says how many in place of the success text.
QStringList summaryLines(const TaskOutcome &o);

// Collects the day's journal lines of one group and appends them at once.
class JournalBuffer {
public:
    void add(const QString &line) { lines_.append(line); }
    bool flush();
    ~JournalBuffer() { flush(); }

private:
    QStringList lines_;
};

}  // namespace backup
