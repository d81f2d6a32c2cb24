#pragma once
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// The copy engine of one backup task. It walks the source folder depth first,
// one folder per step, a folder's own files before its subfolders, and brings
// the destination up to date: missing files are copied, missing folders
// created, and a changed file replaces its copy after the previous version was
// kept beside it as name_bakN.ext. Nothing else is ever deleted, except the
// temporary files a copy cut short by a crash left in the destination. Every
// action goes to the day's journal, every failure to the error journal.
//
// Names are handled as the system's bytes, so a name that is not UTF-8 is
// copied as it is; the journals show it with "?" for what is not text.
// Each folder is listed and examined once per run: coming back to a parent
// after a subfolder goes straight on to its next subfolder.
namespace backup {

struct TaskRun {
    int task = 0;
    QString source;       // S, as typed
    QString destination;  // D, as typed
    bool dirHidden = true;
    bool dirReadOnly = true;
    bool fileHidden = true;
    bool fileSystem = true;
    bool ignorerTilde = true;
    qint32 maxProgress = 10;
};

// Splits a file name at its last "." for the previous copy: "a.tar.gz" -> "a.tar" + ".gz".
void splitName(const QString &name, QString *head, QString *extension);
void splitName(const QByteArray &name, QByteArray *head, QByteArray *extension);
// Whether one folder lies inside the other (or both are the same), links resolved.
bool foldersNested(const QString &a, const QString &b);

class BackupWalk {
public:
    // Called before each file is handled (the window shows it and repaints).
    std::function<void(const QString &cheminRelatif, const QString &nom)> onFile;
    // Called when the walk enters a folder.
    std::function<void(const QString &cheminRelatif)> onFolder;
    // Called after each source file examined (counts and progress moved).
    std::function<void()> onExamined;

    // Prepares the walk (archive): counters to zero, roots checked. A trailing
    // separator of either root is dropped; the roots as used are then in source()
    // and destination(). A missing root, or one inside the other, fails the task
    // at once: it is journalled and finished() is true.
    void archive(const TaskRun &run);
    // One step (suiteArchive): one folder. True when the task is over.
    bool suiteArchive();

    // Files of one folder; false when a file failed or a path was too long.
    bool cmp_createFiles(const QString &pathSour, const QString &pathDest);
    // Missing subfolders of one folder; leaves the source's subfolders in
    // nomsSousDossiers. False on a failure.
    bool cmp_createDir(const QString &pathSour, const QString &pathDest);

    bool finished() const { return finished_; }
    // The roots as the task uses them (absolute), and as typed without their trailing separator.
    const QString &source() const { return source_; }
    const QString &destination() const { return destination_; }
    const QString &sourceTexte() const { return sourceTexte_; }
    const QString &destinationTexte() const { return destinationTexte_; }
    const TaskRun &run() const { return run_; }

    // Counters of the task (reset by archive).
    qint32 nbDossiersCrees = 0;
    qint32 nbFichiersCopies = 0;
    qint32 nbFichiersBak = 0;
    int nbErreurs = 0;  // entries that could not be handled, each counted once
    // Source files examined since the engine was created; never reset.
    double nbFichiersVus = 0;
    // Progress: files handled in the task against a maximum doubled as needed,
    // and a cyclic count 0..299.
    qint32 progressValue = 0;
    qint32 progressMax = 10;
    int progressCycle = 0;

    // Walk state: the folder being walked (as shown), its depth, and per depth
    // the index of the subfolder being visited.
    QString cheminRelatif;
    int profondeur = 0;
    std::array<int, 256> indexParNiveau{};
    // Subfolders of the folder last handled, as shown.
    QStringList nomsSousDossiers;
    int nbSousDossiers = 0;

    static constexpr int kMaxChemin = 254;

private:
    struct Listing {
        bool valid = false;  // a folder was listed
        QByteArray folder;   // source folder listed
        bool read = false;
        std::vector<FileSystem::Entry> files;
        QList<QByteArray> folders;
        QSet<QByteArray> all;  // every name of the source folder
        bool destinationListed = false;
        QByteArray destination;          // destination folder listed beside it
        QSet<QByteArray> destFolders;    // its subfolders
    };
    bool createFiles(const QByteArray &pathSour, const QByteArray &pathDest);
    bool createDir(const QByteArray &pathSour, const QByteArray &pathDest);
    bool handleFile(const FileSystem::Entry &f, const QByteArray &ps, const QByteArray &pd,
                    const QHash<QByteArray, FileSystem::Info> *inDestination, QStringList &journal);
    Listing &listingOf(const QByteArray &pathSour);
    void removeLeftTemporaries(const QByteArray &pd, const std::vector<FileSystem::Entry> &dest);
    bool followable(const QByteArray &pathSour, const FileSystem::Entry &e);
    void error(const QString &dayLine, const QString &errorLine);
    // Copies wait, closed beside their names, until many can share one flush to
    // disk; then each takes its name (a previous copy first) and is journalled.
    struct Pending {
        std::unique_ptr<FileSystem::CheckedWriter> bak;  // the destination's previous version, when replaced
        QString bakTexte;
        std::unique_ptr<FileSystem::CheckedWriter> copie;
        QString cibleTexte;
        bool nouveau = false;  // a file the destination lacked
    };
    void flushPending();
    static constexpr size_t kLotFichiers = 500;
    static constexpr qint64 kLotOctets = qint64(128) << 20;
    void finish();
    void enter(const QByteArray &name);

    TaskRun run_;
    QString source_;
    QString destination_;
    QByteArray sourceBytes_;
    QByteArray destinationBytes_;
    QByteArray relatif_;  // cheminRelatif as bytes
    QString sourceTexte_;
    QString destinationTexte_;
    QByteArray destinationCanonique_;
    bool finished_ = true;
    Listing listing_;
    std::vector<Pending> pending_;
    QSet<QByteArray> pendingTargets_;
    qint64 pendingBytes_ = 0;
    bool aEcrit_ = false;  // the task wrote to the destination
    // Per depth, the subfolders to visit, as listed when the folder was handled.
    std::array<QList<QByteArray>, 256> aVisiter_;
    // Per depth, the folder's path with links resolved (for the loop check), filled when needed.
    std::array<QByteArray, 256> canoniques_;
};

}  // namespace backup
