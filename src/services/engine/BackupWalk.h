#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The copy engine of one backup task. It walks the source folder depth first,
// one folder per step, a folder's own files before its subfolders, and brings
// the destination up to date: missing files are copied, missing folders
// created, and a changed file replaces its copy after the previous version was
// kept beside it as name_bakN.ext. Nothing else is ever deleted. Every action
// goes to the day's journal, every failure to the error journal.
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
    // One step (suiteArchive): one folder, or two when the walk comes back into a
    // parent with a further subfolder. True when the task is over.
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
    int nbErreurs = 0;
    // Source files examined since the engine was created; never reset.
    double nbFichiersVus = 0;
    // Progress: files handled in the task against a maximum doubled as needed,
    // and a cyclic count 0..299.
    qint32 progressValue = 0;
    qint32 progressMax = 10;
    int progressCycle = 0;

    // Walk state.
    QString cheminRelatif;
    int profondeur = 0;
    std::array<int, 256> indexParNiveau{};
    QStringList nomsSousDossiers;
    int nbSousDossiers = 0;

    static constexpr int kMaxChemin = 254;

private:
    void error(const QString &dayLine, const QString &errorLine);
    void finish();
    // What one folder of the walk was found to hold. A parent is handled again on
    // each return from a subfolder; while its listing is unchanged (same
    // modification time) the second pass reuses it and only looks again at files
    // whose time moved, so wide folders do not cost their size on every return.
    struct FolderMemo {
        QString path;
        qint64 mtimeNs = 0;
        bool filesListed = false;
        QStringList files;
        bool dirsListed = false;
        QStringList dirs;
        QHash<QString, qint64> handled;  // file -> source time (ns) once up to date
        QSet<QString> ensured;           // destination subfolders known to be there
    };
    FolderMemo &memoFor(const QString &pathSour);
    const QStringList &subDirs(FolderMemo &memo);
    void keepOutLoops(const QString &pathSour, QStringList &noms);

    TaskRun run_;
    QString source_;
    QString destination_;
    QString sourceTexte_;
    QString destinationTexte_;
    QString destinationCanonique_;
    bool finished_ = true;
    QSet<QString> liensSignales_;
    std::array<FolderMemo, 256> memo_;
};

}  // namespace backup
