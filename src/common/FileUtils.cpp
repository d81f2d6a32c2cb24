#include "common/FileUtils.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/PosixFiles.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cerrno>
#include <utility>

// The Windows attribute bits as this program reads them on Linux:
//   folder (16)    the path is a directory (a link to one counts as one);
//   hidden (2)     the entry's own name starts with ".";
//   read-only (1)  the user cannot write it, or its owner's write bit is clear
//                  (the second test keeps the bit meaningful when running as root);
//   system (4)     anything that is neither a regular file nor a folder: pipes,
//                  sockets, devices and dangling links. Such entries are never opened.
// Errors carry the classic error numbers and their French descriptions, as the
// error journal has always shown them.

namespace {
// The classic error number of a system error.
int errnoToNumero(int e, bool dossier) {
    switch (e) {
    case ENOENT: return dossier ? 76 : 53;
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM: return 70;
    case EIO: return 57;
    case ENXIO:
    case ENODEV: return 71;
    default: return 75;
    }
}
}  // namespace

namespace FileUtils {

QString localPath(const QString &chemin) {
    QString p = chemin;
    p.replace(u'\\', u'/');
    if (p.isEmpty())
        return p;
    if (p.startsWith(u'/'))
        return p;
    return DataRoot::root() + u'/' + p;
}

namespace {


QString nomPropre(const QString &local) {
    QString p = local;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

}  // namespace

int attributes(const QString &local, int *numero) {
    const PosixFiles::Status st = PosixFiles::status(local);
    if (!st.exists) {
        if (numero)
            *numero = errnoToNumero(st.error, false);
        return -1;
    }
    int attrs = 0;
    if (st.danglingLink || (!st.isDir && !st.isRegular))
        attrs |= sub_dir_to_array_and_more_file_manip::System;
    else if (st.isDir)
        attrs |= sub_dir_to_array_and_more_file_manip::Directory;
    if (!(attrs & sub_dir_to_array_and_more_file_manip::System) && !st.writable)
        attrs |= sub_dir_to_array_and_more_file_manip::ReadOnly;
    const QString nom = nomPropre(local);
    if (nom.startsWith(u'.') && nom != QLatin1String(".") && nom != QLatin1String(".."))
        attrs |= sub_dir_to_array_and_more_file_manip::Hidden;
    return attrs;
}

bool openableFile(const QString &local, int *numero, QString *description) {
    int n = 0;
    const int attrs = attributes(local, &n);
    if (attrs < 0) {
        *numero = n;
    } else if (attrs & sub_dir_to_array_and_more_file_manip::Directory) {
        *numero = 75;
    } else if (attrs & sub_dir_to_array_and_more_file_manip::System) {
        *numero = 75;
    } else {
        return true;
    }
    *description = errorDescription(*numero);
    return false;
}

QString errorDescription(int numero) {
    switch (numero) {
    case 5: return QStringLiteral("Argument ou appel de procédure incorrect");
    case 6: return QStringLiteral("Dépassement de capacité");
    case 13: return QStringLiteral("Incompatibilité de type");
    case 52: return QStringLiteral("Nom ou numéro de fichier incorrect");
    case 53: return QStringLiteral("Fichier introuvable");
    case 57: return QStringLiteral("Erreur d'entrée/sortie de périphérique");
    case 62: return QStringLiteral("Entrée au-delà de la fin du fichier");
    case 70: return QStringLiteral("Permission refusée");
    case 71: return QStringLiteral("Disque non prêt");
    case 75: return QStringLiteral("Erreur d'accès au chemin/fichier");
    case 76: return QStringLiteral("Chemin d'accès introuvable");
    default: return QStringLiteral("Erreur définie par l'application ou par l'objet");
    }
}

bool appendText(const QString &chemin, const QString &text, RegularFile::Kind *found) {
    QStringEncoder encodeur("windows-1252");
    const QByteArray octets = encodeur.encode(text);
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    // A journal that is a pipe would hold the backup at its first line.
    if (!RegularFile::openForAppending(f, found))
        return false;
    const bool ok = f.write(octets) == octets.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

}  // namespace FileUtils

namespace find_file {

bool DirExists(const QString &chemin) {
    if (chemin.isEmpty())
        return false;
    const int attrs = FileUtils::attributes(FileUtils::localPath(chemin));
    return attrs >= 0 && (attrs & sub_dir_to_array_and_more_file_manip::Directory);
}

}  // namespace find_file

namespace sub_dir_to_array_and_more_file_manip {

namespace {

bool estJoker(const QString &nom) { return nom.contains(u'*') || nom.contains(u'?'); }

// A plain file as a search for normal files sees it: not a folder, not hidden, not system.
bool estNormal(int attrs) { return attrs >= 0 && !(attrs & (Directory | Hidden | System)); }

// Adds the final separator in the caller's own style: "\" unless the path is written with "/" only.
void ajouteSeparateur(QString &dossier) {
    if (dossier.endsWith(u'\\') || dossier.endsWith(u'/'))
        return;
    dossier += (dossier.contains(u'/') && !dossier.contains(u'\\')) ? u'/' : u'\\';
}

// Enumerates a folder in the file system's own order. Returns false with the error
// number on failure; a folder that is not there lists nothing, without an error.
template <typename F>
bool enumere(const QString &dossierLocal, int *numero, F &&pourChaque) {
    int e = 0;
    if (PosixFiles::listFolder(dossierLocal, &e, pourChaque))
        return true;
    if (e != 0)  // else the caller stopped the listing
        *numero = errnoToNumero(e, true);
    return false;
}

// The walk both listings share: the separator added to `dossier`, its entries in
// the file system's order, those `garde(local folder, name)` keeps put in `noms`
// (emptied at the first one only, so that an empty listing leaves it as it was),
// and a folder that cannot be read written to the journal under `etiquette`.
template <typename Garde>
qint64 listeSi(QString &dossier, QStringList &noms, const QString &etiquette, Garde &&garde) {
    ajouteSeparateur(dossier);
    const QString local = FileUtils::localPath(dossier);
    qint64 compte = 0;
    int numero = 0;
    const bool ok = enumere(local, &numero, [&](const QString &nom) {
        if (!garde(local, nom))
            return true;
        if (compte == 0)
            noms.clear();
        noms.append(nom);
        ++compte;
        return true;
    });
    if (!ok) {
        ErrorJournal::appendError(numero, FileUtils::errorDescription(numero), etiquette, dossier);
        return 0;
    }
    return compte;
}

}  // namespace

bool FileExists(const QString &chemin) {
    if (chemin.isEmpty())
        return false;
    const QString local = FileUtils::localPath(chemin);
    const qsizetype coupe = local.lastIndexOf(u'/');
    const QString motif = local.mid(coupe + 1);
    if (!estJoker(motif))
        return estNormal(FileUtils::attributes(local));

    const QString dossier = local.left(coupe + 1);
    // Only "*" and "?" are wildcards; "*.*" matches every name, with or without a dot.
    QString motifRe = QRegularExpression::escape(motif == QLatin1String("*.*") ? QStringLiteral("*") : motif);
    motifRe.replace(QStringLiteral("\\*"), QStringLiteral(".*")).replace(QStringLiteral("\\?"), QStringLiteral("."));
    const QRegularExpression ancre(QRegularExpression::anchoredPattern(motifRe),
                                   QRegularExpression::CaseInsensitiveOption);
    bool trouve = false;
    int numero = 0;
    enumere(dossier, &numero, [&](const QString &nom) {
        if (ancre.match(nom).hasMatch() && estNormal(FileUtils::attributes(dossier + nom)))
            trouve = true;
        return !trouve;
    });
    return trouve;
}

qint64 FilesToArray(QString &dossier, bool avecCaches, bool avecSysteme, QStringList &noms) {
    return listeSi(dossier, noms, QStringLiteral(" FilesToArray  dir "), [&](const QString &local, const QString &nom) {
        const int attrs = FileUtils::attributes(local + nom);
        if (attrs < 0 || (attrs & Directory))
            return false;  // vanished meanwhile, or a folder
        if ((attrs & Hidden) && !avecCaches)
            return false;
        return !((attrs & System) && !avecSysteme);
    });
}

bool IsAttrSet(const QString &chemin, int bits) {
    int numero = 0;
    const int attrs = FileUtils::attributes(FileUtils::localPath(chemin), &numero);
    if (attrs < 0) {
        ErrorJournal::appendError(numero, FileUtils::errorDescription(numero), QStringLiteral(" IsAttrSet  fichier "),
                                  chemin);
        return false;
    }
    return (attrs & bits) == bits;
}

qint64 SubDirsToArray(QString &dossier, QStringList &noms, bool avecLectureSeule, bool avecCaches) {
    return listeSi(dossier, noms, QStringLiteral(" SubDirsToArray  dir "), [&](const QString &, const QString &nom) {
        const QString entree = dossier + nom;
        if (!IsAttrSet(entree, Directory))
            return false;
        if (IsAttrSet(entree, Hidden) && !avecCaches)
            return false;
        return !(IsAttrSet(entree, ReadOnly) && !avecLectureSeule);
    });
}

QString BrowseForFolder(const QString &titre) {
    QString choix = Dialogs::chooseFolder(titre);
    const qsizetype nul = choix.indexOf(QChar(0));
    if (nul >= 0)
        choix.truncate(nul);
    return choix;
}

}  // namespace sub_dir_to_array_and_more_file_manip

namespace ErrorJournal {

namespace {
QString deuxChiffres(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString path() {
    const QDate d = Clock::today();
    return DataRoot::path(QStringLiteral("journal_erreurs_%1-%2-%3.txt")
                              .arg(deuxChiffres(d.month()), deuxChiffres(d.day()))
                              .arg(d.year(), 4, 10, QLatin1Char('0')));
}

bool append(const QString &text) {
    const QTime t = Clock::time();
    const QString ligne = deuxChiffres(t.hour()) + u':' + deuxChiffres(t.minute()) + u':' + deuxChiffres(t.second())
                          + u' ' + text + QStringLiteral("\r\n");
    const QString journal = path();
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (FileUtils::appendText(journal, ligne, &kind))
        return true;
    JournalRefusals::note(journal, kind);
    return false;
}

bool appendError(int number, const QString &description, const QString &tag, const QString &chemin) {
    return append(QStringLiteral("Error: ") + QString::number(number) + QStringLiteral(". ") + description + tag
                  + chemin);
}

}  // namespace ErrorJournal

namespace JournalRefusals {

namespace {
QList<Refusal> &noted() {
    static QList<Refusal> list;
    return list;
}
}  // namespace

void note(const QString &path, RegularFile::Kind kind) {
    // A full disk or a folder without rights is not said here: only a name taken by something else.
    if (!RegularFile::standsInTheWay(kind))
        return;
    for (const Refusal &r : noted())
        if (r.path == path)
            return;
    noted().append({path, kind});
}

QList<Refusal> take() { return std::exchange(noted(), {}); }

}  // namespace JournalRefusals
