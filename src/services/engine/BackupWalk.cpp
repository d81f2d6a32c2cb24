#include "services/engine/BackupWalk.h"

#include "common/FileUtils.h"
#include "services/engine/BackupCopy.h"
#include "services/engine/BackupJournal.h"

#include <QFile>
#include <QHash>

#include <cerrno>

namespace backup {

namespace {

// The roots and relative paths of the walk use "/" between levels.
constexpr char kSep = '/';

QByteArray withSeparator(const QByteArray &folder) { return folder.endsWith(kSep) ? folder : folder + kSep; }

bool inside(const QByteArray &inner, const QByteArray &outer) {
    if (outer == "/")
        return true;
    return inner == outer || inner.startsWith(outer + kSep);
}

QString errorText(const CopyError &e) {
    return QStringLiteral(" erreur ") + QString::number(e.numero) + QStringLiteral(". ") + e.description;
}

CopyError notAFile() { return {75, FileUtils::errorDescription(75)}; }

}  // namespace

void splitName(const QString &name, QString *head, QString *extension) {
    const qsizetype dot = name.lastIndexOf(u'.');
    *head = dot < 0 ? name : name.left(dot);
    *extension = dot < 0 ? QString() : name.mid(dot);
}

void splitName(const QByteArray &name, QByteArray *head, QByteArray *extension) {
    const qsizetype dot = name.lastIndexOf('.');
    *head = dot < 0 ? name : name.left(dot);
    *extension = dot < 0 ? QByteArray() : name.mid(dot);
}

bool foldersNested(const QString &a, const QString &b) {
    const QByteArray ca = FileSystem::canonical(QFile::encodeName(FileUtils::localPath(a)));
    const QByteArray cb = FileSystem::canonical(QFile::encodeName(FileUtils::localPath(b)));
    if (ca.isEmpty() || cb.isEmpty())
        return false;
    return inside(ca, cb) || inside(cb, ca);
}

void BackupWalk::error(const QString &dayLine, const QString &errorLine) {
    ++nbErreurs;
    if (!dayLine.isEmpty())
        appendToDayJournal({dayLine});
    if (!errorLine.isEmpty())
        ErrorJournal::append(errorLine);
}

void BackupWalk::finish() {
    flushPending();
    finished_ = true;
}

void BackupWalk::flushPending() {
    if (pending_.empty())
        return;
    QStringList journal;
    // One flush for the whole lot: the data are on disk before any of them takes a name.
    const int flush = FileSystem::syncFileSystem(destinationBytes_.isEmpty() ? QByteArray("/") : destinationBytes_);
    aEcrit_ = true;
    for (Pending &p : pending_) {
        int e = flush;
        // The previous copy never lands on a name something holds meanwhile.
        if (!e && p.bak && !(e = p.bak->publish(false))) {
            ++nbFichiersBak;
            journal.append(QStringLiteral("copié fichier bak ") + p.bakTexte);
        }
        // The new version takes the name in one step: the name never goes missing.
        if (!e && !(e = p.copie->publish(true)) && p.nouveau) {
            ++nbFichiersCopies;
            journal.append(QStringLiteral("copié fichier     ") + p.cibleTexte);
        }
        if (e) {
            ++nbErreurs;
            const CopyError err = errorFromErrno(e);
            journal.append(QStringLiteral("????????? impossible de copier fichier ") + p.cibleTexte + errorText(err));
            ErrorJournal::append(QStringLiteral("Impossible de copier fichier ") + p.cibleTexte + errorText(err));
        }
    }
    pending_.clear();  // what did not take its name is abandoned here
    pendingTargets_.clear();
    pendingBytes_ = 0;
    appendToDayJournal(journal);
}

void BackupWalk::archive(const TaskRun &run) {
    run_ = run;
    nbDossiersCrees = nbFichiersCopies = nbFichiersBak = 0;
    nbErreurs = 0;
    profondeur = 0;
    indexParNiveau.fill(0);
    cheminRelatif.clear();
    relatif_.clear();
    nomsSousDossiers.clear();
    nbSousDossiers = 0;
    progressValue = 0;
    progressMax = qMax<qint32>(1, run.maxProgress);
    progressCycle = 0;
    listing_ = Listing();
    pending_.clear();
    pendingTargets_.clear();
    pendingBytes_ = 0;
    aEcrit_ = false;
    for (QList<QByteArray> &l : aVisiter_)
        l.clear();
    finished_ = false;

    // One trailing separator goes, so that "\sub" can follow; "/" alone stays the root.
    sourceTexte_ = run.source;
    destinationTexte_ = run.destination;
    for (QString *root : {&sourceTexte_, &destinationTexte_})
        if (root->size() > 1 && (root->endsWith(u'\\') || root->endsWith(u'/')))
            root->chop(1);
    // Relative roots are relative to the program's folder, as for every path of the program.
    source_ = sourceTexte_.isEmpty() ? QString() : FileUtils::localPath(sourceTexte_);
    destination_ = destinationTexte_.isEmpty() ? QString() : FileUtils::localPath(destinationTexte_);
    sourceBytes_ = QFile::encodeName(source_ == QLatin1String("/") ? QString() : source_);
    destinationBytes_ = QFile::encodeName(destination_ == QLatin1String("/") ? QString() : destination_);

    // A task that cannot run is reported, never counted as done.
    if (source_.isEmpty() || !FileSystem::status(QFile::encodeName(source_)).isFolder) {
        error(QStringLiteral("????????? impossible de sauvegarder : dossier source introuvable ") + source_,
              QStringLiteral("Impossible de sauvegarder : dossier source introuvable ") + source_);
        finish();
        return;
    }
    if (destination_.isEmpty() || !FileSystem::status(QFile::encodeName(destination_)).isFolder) {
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
    destinationCanonique_ = FileSystem::canonical(QFile::encodeName(destination_));
}

void BackupWalk::enter(const QByteArray &name) {
    relatif_ += kSep + name;
    cheminRelatif += QLatin1Char(kSep) + readableName(name);
    if (onFolder)
        onFolder(cheminRelatif);
    ++profondeur;
    indexParNiveau[size_t(profondeur)] = 0;
}

bool BackupWalk::suiteArchive() {
    if (finished_)
        return true;
    const QByteArray ps = sourceBytes_ + relatif_;
    const QByteArray pd = destinationBytes_ + relatif_;
    // 1. The folder's files.
    if (!createFiles(ps, pd))
        ErrorJournal::append(QStringLiteral("Impossible de copier des fichiers dans ") + destination_ + cheminRelatif
                             + QStringLiteral("(noms trop longs)"));
    // 2. Its subfolders. A folder that cannot be created ends the task as failed;
    // the files below it could not be copied anyway.
    if (!createDir(ps, pd)) {
        ErrorJournal::append(QStringLiteral("Impossible de de créer le dossier ") + destination_ + cheminRelatif);
        finish();
        return true;
    }
    // 3. Down into its first subfolder; the list is kept for the way back.
    QList<QByteArray> &ici = aVisiter_[size_t(profondeur)];
    ici = listing_.folders;
    indexParNiveau[size_t(profondeur)] = 0;
    if (!ici.isEmpty() && profondeur < int(indexParNiveau.size()) - 1) {
        enter(ici.first());
        return false;
    }
    // 4. Back up until a parent has a further subfolder: the parent itself was
    // handled on the way down and is not looked at again.
    for (;;) {
        aVisiter_[size_t(profondeur)].clear();
        --profondeur;
        if (profondeur < 0) {
            // Done: the copies reach the disk before the task says so (a run that
            // wrote nothing has nothing to flush).
            flushPending();
            CopyError err;
            if (aEcrit_ && !syncFolder(destinationBytes_.isEmpty() ? QByteArray("/") : destinationBytes_, &err))
                error(QStringLiteral("????????? impossible d'écrire sur le disque ") + destination_ + errorText(err),
                      QStringLiteral("Impossible d'écrire sur le disque ") + destination_ + errorText(err));
            finish();
            return true;
        }
        relatif_.truncate(qMax<qsizetype>(0, relatif_.lastIndexOf(kSep)));
        cheminRelatif.truncate(qMax<qsizetype>(0, cheminRelatif.lastIndexOf(QLatin1Char(kSep))));
        const QList<QByteArray> &suite = aVisiter_[size_t(profondeur)];
        const int i = ++indexParNiveau[size_t(profondeur)];
        nomsSousDossiers.clear();
        for (const QByteArray &n : suite)
            nomsSousDossiers.append(readableName(n));
        nbSousDossiers = int(suite.size());
        if (i < suite.size()) {
            enter(suite[i]);
            return false;
        }
    }
}

// A link to a folder is followed, unless it leads back into the folders being
// walked (a loop) or into the destination.
bool BackupWalk::followable(const QByteArray &pathSour, const FileSystem::Entry &e) {
    if (!e.link)
        return true;
    const QByteArray entree = withSeparator(pathSour) + e.name;
    const QByteArray cible = FileSystem::canonical(entree);
    bool boucle = cible.isEmpty() || inside(cible, destinationCanonique_) || inside(destinationCanonique_, cible);
    QByteArray niveau = sourceBytes_;
    boucle = boucle || FileSystem::canonical(niveau.isEmpty() ? QByteArray("/") : niveau) == cible;
    for (const QByteArray &nom : relatif_.split(kSep)) {
        if (nom.isEmpty() || boucle)
            continue;
        niveau += kSep + nom;
        boucle = FileSystem::canonical(niveau) == cible;
    }
    if (boucle)
        appendToDayJournal({QStringLiteral("????????? lien non suivi (boucle) ") + readableName(entree)});
    return !boucle;
}

BackupWalk::Listing &BackupWalk::listingOf(const QByteArray &pathSour) {
    if (listing_.valid && listing_.folder == pathSour)
        return listing_;
    listing_ = Listing();
    listing_.valid = true;
    listing_.folder = pathSour;
    std::vector<FileSystem::Entry> entries;
    const int e = FileSystem::list(pathSour.isEmpty() ? QByteArray("/") : pathSour, entries);
    if (e != 0 && e != ENOENT && e != ENOTDIR) {
        // Reported once: the folder's files and subfolders are left for the next run.
        error(QStringLiteral("????????? impossible de lire le dossier ") + readableName(pathSour)
                  + errorText(errorFromErrno(e)),
              QString());
        return listing_;
    }
    listing_.read = true;
    for (FileSystem::Entry &en : entries) {
        listing_.all.insert(en.name);
        const bool cache = en.name.startsWith('.');
        if (en.kind == FileSystem::Entry::Folder) {
            if ((cache && !run_.dirHidden) || (en.readOnly && !run_.dirReadOnly))
                continue;
            if (followable(pathSour, en))
                listing_.folders.append(en.name);
        } else {
            const bool systeme = en.kind != FileSystem::Entry::File;
            if ((cache && !run_.fileHidden) || (systeme && !run_.fileSystem))
                continue;
            listing_.files.push_back(std::move(en));
        }
    }
    return listing_;
}

// A copy cut short (the program or the machine stopped) leaves its temporary
// file beside the target; the next run of the task removes it. A name the
// source holds itself is a file of the user's and stays.
void BackupWalk::removeLeftTemporaries(const QByteArray &pd, const std::vector<FileSystem::Entry> &dest) {
    for (const FileSystem::Entry &d : dest) {
        if (d.link || d.kind != FileSystem::Entry::File || !FileSystem::CheckedWriter::isTemporaryName(d.name)
            || listing_.all.contains(d.name))
            continue;
        FileSystem::removeFile(pd + d.name);
    }
}

bool BackupWalk::cmp_createFiles(const QString &pathSour, const QString &pathDest) {
    return createFiles(QFile::encodeName(pathSour), QFile::encodeName(pathDest));
}

bool BackupWalk::cmp_createDir(const QString &pathSour, const QString &pathDest) {
    return createDir(QFile::encodeName(pathSour), QFile::encodeName(pathDest));
}

bool BackupWalk::createFiles(const QByteArray &pathSour, const QByteArray &pathDest) {
    QStringList journal;
    const QString pdTexte = readableName(withSeparator(pathDest));
    if (readableName(pathDest).size() > kMaxChemin) {
        ++nbErreurs;
        appendToDayJournal({QStringLiteral("????????? impossible de copier des fichiers dans")
                            + readableName(pathDest) + QStringLiteral("(noms trop longs)")});
        return false;
    }
    Listing &l = listingOf(pathSour);
    bool resultat = l.read;
    const QByteArray ps = withSeparator(pathSour);
    const QByteArray pd = withSeparator(pathDest);

    // The destination is listed once too: what it lacks is copied without another look.
    std::vector<FileSystem::Entry> dest;
    const bool destLue = FileSystem::list(pathDest, dest) == 0;
    QHash<QByteArray, FileSystem::Info> dansDestination;
    if (destLue) {
        removeLeftTemporaries(pd, dest);
        for (const FileSystem::Entry &d : dest) {
            dansDestination.insert(d.name, d.info);
            if (d.kind == FileSystem::Entry::Folder)
                l.destFolders.insert(d.name);
        }
        l.destination = pathDest;
        l.destinationListed = true;
    }

    for (const FileSystem::Entry &f : l.files) {
        const QString nom = readableName(f.name);
        if ((pdTexte + nom).size() > kMaxChemin) {
            ++nbErreurs;
            journal.append(QStringLiteral("????????? impossible de copier des fichiers dans") + pdTexte
                           + QStringLiteral("(noms trop longs)"));
            ErrorJournal::append(QStringLiteral("Impossible de copier fichier ") + pdTexte + nom
                                 + QStringLiteral(" (nom trop long)"));
            resultat = false;
            continue;
        }
        if (onFile)
            onFile(cheminRelatif, nom);
        if (!(f.name.startsWith('~') && run_.ignorerTilde)) {
            if (progressValue > progressMax - 1)
                progressMax *= 2;
            ++progressValue;
            if (++progressCycle >= 300)
                progressCycle = 0;
            if (!handleFile(f, ps, pd, destLue ? &dansDestination : nullptr, journal))
                resultat = false;
        }
        nbFichiersVus += 1;
        if (onExamined)
            onExamined();
    }
    appendToDayJournal(journal);
    if (pending_.size() >= kLotFichiers || pendingBytes_ >= kLotOctets)
        flushPending();
    return resultat;
}

bool BackupWalk::handleFile(const FileSystem::Entry &f, const QByteArray &ps, const QByteArray &pd,
                            const QHash<QByteArray, FileSystem::Info> *dansDestination, QStringList &journal) {
    const QByteArray origine = ps + f.name;
    const QByteArray cible = pd + f.name;
    const QString cibleTexte = readableName(cible);
    CopyError err;
    bool echec = false;
    if (f.kind == FileSystem::Entry::Broken) {
        err = errorFromErrno(f.info.error);
        echec = true;
    } else if (f.kind != FileSystem::Entry::File) {
        err = notAFile();  // pipes, sockets and devices are never opened
        echec = true;
    } else {
        // What the destination holds under the name, as its listing found it.
        FileSystem::Info d;
        if (dansDestination) {
            const auto it = dansDestination->constFind(f.name);
            if (it != dansDestination->constEnd())
                d = *it;
            else
                d.error = ENOENT;
        } else {
            d = FileSystem::status(cible);
        }
        const bool absente = !d.ok() || !d.isFile;
        if (absente) {
            auto copie = std::make_unique<FileSystem::CheckedWriter>();
            qint64 taille = 0;
            if (prepareCopy(origine, cible, *copie, false, &err, &taille)) {
                pendingTargets_.insert(cible);
                pendingBytes_ += taille;
                pending_.push_back({nullptr, QString(), std::move(copie), cibleTexte, true});
            } else {
                echec = true;
            }
        } else if (f.info.mtimeSec != d.mtimeSec || f.info.mtimeNsec != d.mtimeNsec || f.info.size != d.size) {
            // A version written within the same second as the last copy differs
            // by its nanoseconds or its size alone.
            bool pareil = false;
            if (int e = FileSystem::sameContent(origine, cible, &pareil)) {
                err = errorFromErrno(e);
                echec = true;
            } else if (!pareil) {
                QByteArray tete;
                QByteArray extension;
                splitName(f.name, &tete, &extension);
                QByteArray bak;
                // Whatever holds the name, listed or not, or is about to, is never overwritten.
                for (int n = 0;; ++n) {
                    bak = tete + "_bak" + QByteArray::number(n) + extension;
                    if (!FileSystem::lstatus(pd + bak).ok() && !pendingTargets_.contains(pd + bak))
                        break;
                }
                const QString bakTexte = readableName(pd + bak);
                if (bakTexte.size() > kMaxChemin) {
                    ++nbErreurs;  // the file keeps its old copy: the task did not do its work
                    return false;
                }
                auto ancienne = std::make_unique<FileSystem::CheckedWriter>();
                auto copie = std::make_unique<FileSystem::CheckedWriter>();
                qint64 tailleAncienne = 0;
                qint64 taille = 0;
                if (!prepareCopy(cible, pd + bak, *ancienne, false, &err, &tailleAncienne)
                    || !prepareCopy(origine, cible, *copie, false, &err, &taille)) {
                    echec = true;
                } else {
                    pendingTargets_.insert(pd + bak);
                    pendingTargets_.insert(cible);
                    pendingBytes_ += tailleAncienne + taille;
                    pending_.push_back({std::move(ancienne), bakTexte, std::move(copie), cibleTexte, false});
                }
            }
        }
    }
    if (!echec)
        return true;
    ++nbErreurs;
    journal.append(QStringLiteral("????????? impossible de copier fichier ") + cibleTexte + errorText(err));
    ErrorJournal::append(QStringLiteral("Impossible de copier fichier ") + cibleTexte + errorText(err));
    return false;
}

bool BackupWalk::createDir(const QByteArray &pathSour, const QByteArray &pathDest) {
    Listing &l = listingOf(pathSour);
    nomsSousDossiers.clear();
    for (const QByteArray &n : std::as_const(l.folders))
        nomsSousDossiers.append(readableName(n));
    nbSousDossiers = int(l.folders.size());
    const QByteArray pd = withSeparator(pathDest);
    QStringList journal;
    bool ok = true;
    const bool destConnue = l.destinationListed && l.destination == pathDest;
    for (const QByteArray &nom : std::as_const(l.folders)) {
        if (destConnue && l.destFolders.contains(nom))
            continue;  // seen there when the folder's files were compared
        // Creating it tells at once whether it was missing.
        const int e = FileSystem::makeFolder(pd + nom);
        if (e == 0) {
            aEcrit_ = true;
            ++nbDossiersCrees;
            journal.append(QStringLiteral("créé dossier      ") + readableName(pd + nom));
            continue;
        }
        if (e == EEXIST && FileSystem::status(pd + nom).isFolder)
            continue;
        ++nbErreurs;
        journal.append(QStringLiteral("????????? impossible de créer le dossier ") + readableName(pd + nom)
                       + errorText(errorFromErrno(e)));
        ok = false;
        break;
    }
    appendToDayJournal(journal);
    return ok;
}

}  // namespace backup
