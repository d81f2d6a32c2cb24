#include "services/engine/BackupWalk.h"

#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "services/engine/BackupCopy.h"
#include "services/engine/BackupJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <ctime>

namespace backup {

namespace {

using namespace sub_dir_to_array_and_more_file_manip;

// The roots and relative paths of the walk use "/" between levels.
constexpr QChar kSep = u'/';

QString withSeparator(const QString &folder) {
    return folder.endsWith(kSep) ? folder : folder + kSep;
}

bool existsOnDisk(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A folder that is there but cannot be listed (the utilities would see it as empty).
bool unreadableFolder(const QString &folder, CopyError *err) {
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (d) {
        ::closedir(d);
        return false;
    }
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
        return false;
    *err = errorFromErrno(e);
    return true;
}

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

bool inside(const QString &inner, const QString &outer) {
    return inner == outer || inner.startsWith(outer.endsWith(kSep) ? outer : outer + kSep);
}

QString errorText(const CopyError &e) {
    return QStringLiteral(" erreur ") + QString::number(e.numero) + QStringLiteral(". ") + e.description;
}

}  // namespace

void splitName(const QString &name, QString *head, QString *extension) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        *head = name;
        extension->clear();
    } else {
        *head = name.left(dot);
        *extension = name.mid(dot);
    }
}

bool foldersNested(const QString &a, const QString &b) {
    const QString ca = canonical(FileUtils::localPath(a));
    const QString cb = canonical(FileUtils::localPath(b));
    if (ca.isEmpty() || cb.isEmpty())
        return false;
    return inside(ca, cb) || inside(cb, ca);
}

void BackupWalk::error(const QString &dayLine, const QString &errorLine) {
    ++nbErreurs;
    if (!dayLine.isEmpty())
        appendLines(dayJournalPath(), {dayLine});
    if (!errorLine.isEmpty())
        ErrorJournal::append(errorLine);
}

void BackupWalk::finish() { finished_ = true; }

void BackupWalk::archive(const TaskRun &run) {
    run_ = run;
    nbDossiersCrees = nbFichiersCopies = nbFichiersBak = 0;
    nbErreurs = 0;
    profondeur = 0;
    indexParNiveau.fill(0);
    cheminRelatif.clear();
    nomsSousDossiers.clear();
    nbSousDossiers = 0;
    progressValue = 0;
    progressMax = qMax<qint32>(1, run.maxProgress);
    progressCycle = 0;
    liensSignales_.clear();
    for (FolderMemo &m : memo_)
        m = FolderMemo();
    finished_ = false;

    // One trailing separator goes, so that "\sub" can follow; "/" alone stays the root.
    sourceTexte_ = run.source;
    destinationTexte_ = run.destination;
    for (QString *root : {&sourceTexte_, &destinationTexte_})
        if (root->size() > 1 && (root->endsWith(u'\\') || root->endsWith(kSep)))
            root->chop(1);
    // Relative roots are relative to the program's folder, as for every path of the program.
    source_ = sourceTexte_.isEmpty() ? QString() : FileUtils::localPath(sourceTexte_);
    destination_ = destinationTexte_.isEmpty() ? QString() : FileUtils::localPath(destinationTexte_);

    // A task that cannot run is reported, never counted as done.
    if (source_.isEmpty() || !find_file::DirExists(source_)) {
        error(QStringLiteral("????????? impossible de sauvegarder : dossier source introuvable ") + source_,
              QStringLiteral("Impossible de sauvegarder : dossier source introuvable ") + source_);
        finish();
        return;
    }
    if (destination_.isEmpty() || !find_file::DirExists(destination_)) {
        error(QStringLiteral("????????? impossible de sauvegarder : dossier destination introuvable ") + destination_,
              QStringLiteral("Impossible de sauvegarder : dossier destination introuvable ") + destination_);
        finish();
        return;
    }
    if (foldersNested(source_, destination_)) {
        error(QStringLiteral("????????? impossible de sauvegarder : la destination est dans la source (ou l'inverse) ")
                  + destination_,
              QStringLiteral("Impossible de sauvegarder : la destination est dans la source (ou l'inverse) ")
                  + destination_);
        finish();
        return;
    }
    destinationCanonique_ = canonical(destination_);
}

bool BackupWalk::suiteArchive() {
    if (finished_)
        return true;
    for (;;) {
        // 1. The folder's files.
        if (!cmp_createFiles(source_ + cheminRelatif, destination_ + cheminRelatif))
            ErrorJournal::append(QStringLiteral("Impossible de copier des fichiers dans ") + destination_ + cheminRelatif
                                 + QStringLiteral("(noms trop longs)"));
        // 2. Its subfolders. A folder that cannot be created ends the task as failed;
        // the files below it could not be copied anyway.
        if (!cmp_createDir(source_ + cheminRelatif, destination_ + cheminRelatif)) {
            ErrorJournal::append(QStringLiteral("Impossible de de créer le dossier ") + destination_ + cheminRelatif);
            finish();
            return true;
        }
        // 3. Down into the next subfolder.
        if (nbSousDossiers != 0 && profondeur < int(indexParNiveau.size()) - 1) {
            cheminRelatif += kSep + nomsSousDossiers.value(indexParNiveau[size_t(profondeur)]);
            if (onFolder)
                onFolder(cheminRelatif);
            ++profondeur;
            indexParNiveau[size_t(profondeur)] = 0;
            return false;
        }
        // 4. Back up until a parent has a further subfolder.
        for (;;) {
            --profondeur;
            if (profondeur < 0) {
                // Done: the copies reach the disk before the task says so.
                CopyError err;
                if (!syncFolder(destination_.isEmpty() ? QStringLiteral("/") : destination_, &err))
                    error(QStringLiteral("????????? impossible d'écrire sur le disque ") + destination_ + errorText(err),
                          QStringLiteral("Impossible d'écrire sur le disque ") + destination_ + errorText(err));
                finish();
                return true;
            }
            ++indexParNiveau[size_t(profondeur)];
            const qsizetype cut = cheminRelatif.lastIndexOf(kSep);
            cheminRelatif = cut < 0 ? QString() : cheminRelatif.left(cut);
            nomsSousDossiers = subDirs(memoFor(source_ + cheminRelatif));
            nbSousDossiers = int(nomsSousDossiers.size());
            if (indexParNiveau[size_t(profondeur)] <= nbSousDossiers - 1)
                break;  // handle the parent again, then go into its next subfolder
        }
    }
}

BackupWalk::FolderMemo &BackupWalk::memoFor(const QString &pathSour) {
    FolderMemo &m = memo_[size_t(qBound(0, profondeur, int(memo_.size()) - 1))];
    struct stat st {};
    const bool lu = ::stat(QFile::encodeName(pathSour).constData(), &st) == 0;
    const qint64 mtime = lu ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    // A folder changed within the last two seconds may change again without its
    // time moving (file system clocks are coarse): its listing is not reused.
    struct timespec maintenant {};
    ::clock_gettime(CLOCK_REALTIME, &maintenant);
    const qint64 age = qint64(maintenant.tv_sec) * 1000000000 + maintenant.tv_nsec - mtime;
    if (!lu || m.path != pathSour || m.mtimeNs != mtime || age < 2000000000LL) {
        m = FolderMemo();
        m.path = lu ? pathSour : QString();
        m.mtimeNs = mtime;
    }
    return m;
}

const QStringList &BackupWalk::subDirs(FolderMemo &memo) {
    if (!memo.dirsListed) {
        QString dossier = source_ + cheminRelatif;
        QStringList liste;
        SubDirsToArray(dossier, liste, run_.dirReadOnly, run_.dirHidden);
        keepOutLoops(withSeparator(source_ + cheminRelatif), liste);
        memo.dirs = liste;
        memo.dirsListed = true;
    }
    return memo.dirs;
}

// A link to a folder is followed, unless it leads back into the folders being
// walked (a loop) or into the destination.
void BackupWalk::keepOutLoops(const QString &pathSour, QStringList &noms) {
    QStringList chaine;  // the folders from the source root down to pathSour, links resolved
    for (qsizetype i = 0; i < noms.size();) {
        const QString entree = pathSour + noms[i];
        if (!QFileInfo(entree).isSymLink()) {
            ++i;
            continue;
        }
        if (chaine.isEmpty()) {
            chaine.append(canonical(source_));
            QString rel;
            for (const QString &niveau : cheminRelatif.split(kSep, Qt::SkipEmptyParts)) {
                rel += kSep + niveau;
                chaine.append(canonical(source_ + rel));
            }
        }
        const QString cible = canonical(entree);
        bool boucle = cible.isEmpty() || inside(cible, destinationCanonique_) || inside(destinationCanonique_, cible);
        for (const QString &c : chaine)
            boucle = boucle || c == cible;
        if (!boucle) {
            ++i;
            continue;
        }
        if (!liensSignales_.contains(entree)) {
            liensSignales_.insert(entree);
            appendLines(dayJournalPath(), {QStringLiteral("????????? lien non suivi (boucle) ") + entree});
        }
        noms.removeAt(i);
    }
}

bool BackupWalk::cmp_createFiles(const QString &pathSour, const QString &pathDest) {
    bool resultat = true;
    JournalBuffer journal;
    if (pathDest.size() > kMaxChemin) {
        ++nbErreurs;
        journal.add(QStringLiteral("????????? impossible de copier des fichiers dans") + pathDest
                    + QStringLiteral("(noms trop longs)"));
        return false;
    }

    FolderMemo &memo = memoFor(pathSour);
    if (!memo.filesListed) {
        CopyError lecture;
        if (unreadableFolder(pathSour, &lecture)) {
            error(QStringLiteral("????????? impossible de lire le dossier ") + pathSour + errorText(lecture), QString());
            resultat = false;
        }
        QString ps = pathSour;
        QStringList sources;
        FilesToArray(ps, run_.fileHidden, run_.fileSystem, sources);
        memo.files = sources;
        memo.filesListed = resultat;  // a folder that could not be read is tried again
    }
    const QString ps = withSeparator(pathSour);
    const QString pd = withSeparator(pathDest);

    for (const QString &nom : std::as_const(memo.files)) {
        const QString cible = pd + nom;
        if (cible.size() > kMaxChemin) {
            ++nbErreurs;
            journal.add(QStringLiteral("????????? impossible de copier des fichiers dans") + pd
                        + QStringLiteral("(noms trop longs)"));
            ErrorJournal::append(QStringLiteral("Impossible de copier fichier ") + cible + QStringLiteral(" (nom trop long)"));
            continue;
        }
        if (onFile)
            onFile(cheminRelatif, nom);

        if (!(nom.startsWith(u'~') && run_.ignorerTilde)) {
            if (progressValue > progressMax - 1)
                progressMax *= 2;
            ++progressValue;
            if (++progressCycle >= 300)
                progressCycle = 0;

            const QString origine = ps + nom;
            CopyError err;
            bool echec = false;
            bool aJour = false;
            struct stat ss {};
            struct stat ds {};
            if (::stat(QFile::encodeName(origine).constData(), &ss) != 0) {
                err = errorFromErrno(errno);
                echec = true;
            } else if (!S_ISREG(ss.st_mode)) {
                // Pipes, sockets and devices are never opened.
                err = {75, FileUtils::errorDescription(75)};
                echec = true;
            } else if (memo.handled.value(nom, -1) == qint64(ss.st_mtim.tv_sec) * 1000000000 + ss.st_mtim.tv_nsec) {
                // Brought up to date earlier in this task and unchanged since.
            } else if (::stat(QFile::encodeName(cible).constData(), &ds) != 0 || !S_ISREG(ds.st_mode)) {
                if (copyFileSafely(origine, cible, &err, true)) {
                    ++nbFichiersCopies;
                    journal.add(QStringLiteral("copié fichier     ") + cible);
                    aJour = true;
                } else {
                    echec = true;
                }
            } else if (ss.st_mtim.tv_sec == ds.st_mtim.tv_sec || fonctionsTrov::CmpSameFiles(origine, cible)) {
                aJour = true;  // same time to the second, or same bytes
            } else {
                QString tete;
                QString extension;
                splitName(nom, &tete, &extension);
                int n = 0;
                QString bak;
                for (;;) {
                    bak = tete + QStringLiteral("_bak") + QString::number(n) + extension;
                    // Whatever holds the name, listed or not, is never overwritten.
                    if (!existsOnDisk(pd + bak))
                        break;
                    ++n;
                }
                if ((pd + bak).size() > kMaxChemin) {
                    ++nbErreurs;  // the file keeps its old copy: the task did not do its work
                    resultat = false;
                } else if (!copyFileSafely(cible, pd + bak, &err)) {
                    echec = true;
                } else {
                    ++nbFichiersBak;
                    journal.add(QStringLiteral("copié fichier bak ") + pd + bak);
                    // The new version takes the name in one step: the name never goes missing.
                    if (copyFileSafely(origine, cible, &err))
                        aJour = true;
                    else
                        echec = true;
                }
            }
            if (aJour)
                memo.handled.insert(nom, qint64(ss.st_mtim.tv_sec) * 1000000000 + ss.st_mtim.tv_nsec);
            if (echec) {
                ++nbErreurs;
                resultat = false;
                journal.add(QStringLiteral("????????? impossible de copier fichier ") + cible + errorText(err));
                ErrorJournal::append(QStringLiteral("Impossible de copier fichier ") + cible + errorText(err));
            }
        }
        nbFichiersVus += 1;
        if (onExamined)
            onExamined();
    }
    return resultat;
}

bool BackupWalk::cmp_createDir(const QString &pathSour, const QString &pathDest) {
    JournalBuffer journal;
    FolderMemo &memo = memoFor(pathSour);
    nomsSousDossiers = subDirs(memo);
    nbSousDossiers = int(nomsSousDossiers.size());
    const QString pd = withSeparator(pathDest);
    for (const QString &nom : std::as_const(nomsSousDossiers)) {
        if (memo.ensured.contains(nom))
            continue;
        // Creating it tells at once whether it was missing: no listing of the destination needed.
        const QByteArray chemin = QFile::encodeName(pd + nom);
        if (::mkdir(chemin.constData(), 0777) != 0) {
            const int e = errno;
            struct stat st {};
            if (e == EEXIST && ::stat(chemin.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                memo.ensured.insert(nom);
                continue;
            }
            const CopyError err = errorFromErrno(e);
            ++nbErreurs;
            journal.add(QStringLiteral("????????? impossible de créer le dossier ") + pd + nom + errorText(err));
            return false;
        }
        memo.ensured.insert(nom);
        ++nbDossiersCrees;
        journal.add(QStringLiteral("créé dossier      ") + pd + nom);
    }
    return true;
}

}  // namespace backup
