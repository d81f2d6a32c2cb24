#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The dated copies of agenda\agenda.dat kept in agenda\sauvegardes, and the
// checks and texts of bringing one back. No window here.
namespace BackupCopies {

QString dossier();  // <root>/agenda/sauvegardes

// The folder's files as the restore tab lists them: every file but hidden ones,
// in text order of their names. An unreadable or missing folder lists nothing.
QStringList liste();

// A name made of outside text (the remote agenda's name from the FTP
// preferences) as one bare file name: separators and control characters become "_".
QString nomDeFichierSur(const QString &nom);

// Whether a copy can become the agenda: it exists, holds a whole number of
// 274-byte records, at least one, and at least one that the agenda's load keeps.
struct Verification {
    bool utilisable = false;
    QByteArray octets;  // the copy, when utilisable
    QString raison;     // why not, in French
};
Verification verifier(const QString &chemin);

// The texts of the restore.
QString noteFtp();  // the lines added while the FTP mirror is on
QString questionRestauration(const QString &fichier, const QString &ftpNote);
QString messageSucces(const QString &nomCopie, const QString &fichier, const QString &ftpNote);
QString erreurCopieSecurite(const QString &nomCopie);  // agenda.dat -> sauvegardes\copie
QString erreurRemplacement(const QString &fichier);     // sauvegardes\fichier -> agenda.dat

}  // namespace BackupCopies
