/*
 * Lists the saved copies of the agenda, decides whether one can replace it, and builds the French
 * texts shown around a restore. Nothing here writes a file: verifier hands back the bytes it
 * checked, so a caller can restore those without reading the copy again. The other functions keep
 * no state.
 */
#include "agenda/engine/BackupCopies.h"

#include "agenda/engine/AgendaEngine.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BackupCopies {

namespace {
QString native(const QString &p) { return QDir::toNativeSeparators(p); }
}  // namespace

QString dossier() { return DataRoot::path(QStringLiteral("agenda/sauvegardes")); }

QStringList liste() { return QDir(dossier()).entryList(QDir::Files, QDir::Name); }

// Replaces one character by one, so the length is kept: "a/b:c" becomes "a_b_c". The colon goes
// too, since Windows gives it a meaning in paths.
QString nomDeFichierSur(const QString &nom) {
    QString s = nom;
    for (QChar &c : s)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == u':')
            c = u'_';
    return s;
}

// Checks from the cheapest to the fullest; each refusal returns with `raison` set, `utilisable`
// false and `octets` empty.
Verification verifier(const QString &chemin) {
    Verification v;
    const QString nom = QFileInfo(chemin).fileName();
    QFile f(chemin);
    RegularFile::Kind sorte = RegularFile::Kind::Missing;
    if (!RegularFile::openForReading(f, &sorte)) {
        v.raison = RegularFile::standsInTheWay(sorte)
                       ? RegularFile::cannotRead(chemin, sorte)
                       : QStringLiteral("Le fichier ") + nom + QStringLiteral(" est introuvable ou illisible.");
        return v;
    }
    const QByteArray octets = f.readAll();
    // Tested before the size, or a read cut short would be reported as a wrong format.
    if (f.error() != QFileDevice::NoError) {
        v.raison = QStringLiteral("Le fichier ") + nom + QStringLiteral(" ne peut pas être lu.");
        return v;
    }
    // Emptiness needs its own test because 0 is also a multiple of 274. A file of 822 bytes passes
    // (3 records), one of 823 does not.
    if (octets.isEmpty() || octets.size() % EvAgenda::kLength != 0) {
        v.raison = QStringLiteral("Le fichier ") + nom + QStringLiteral(" n'est pas un fichier agenda (") +
                   QString::number(octets.size()) + QStringLiteral(" octets).");
        return v;
    }
    qint64 dropped = 0;
    const QByteArray kept = AgendaRecords::verified(octets, &dropped);
    if (kept.isEmpty()) {
        v.raison = QStringLiteral("Le fichier ") + nom + QStringLiteral(" ne contient aucun événement valide.");
        return v;
    }
    v.utilisable = true;
    // The bytes as read, not `kept`: records the load would drop are still in them.
    v.octets = octets;
    return v;
}

QString noteFtp() {
    return QStringLiteral("\n\nFonction ftp désactivée provisoirement\njusqu'au prochain démarrage de Corvane\n"
                          "(Recochez 'activer la sauvegarde ftp' dans la fenêtre 'Paramètres ftp' pour réactiver)");
}

// ftpNote is added as it stands; noteFtp brings its own leading line breaks.
QString questionRestauration(const QString &fichier, const QString &ftpNote) {
    return QStringLiteral("Etes-vous sûr(e) de vouloir restaurer les données de\n") + fichier + QStringLiteral(" ?") +
           ftpNote;
}

QString messageSucces(const QString &nomCopie, const QString &fichier, const QString &ftpNote) {
    return QStringLiteral("Votre fichier d'origine a été sauvegardé sous :\n") + nomCopie +
           QStringLiteral("\n\nLe fichier ") + fichier + QStringLiteral(" a été restauré avec succès\n\n") + ftpNote;
}

QString erreurCopieSecurite(const QString &nomCopie) {
    return QStringLiteral("Erreur lors de la copie !\n\n") + native(AgendaEngine::dataFile()) + QStringLiteral(" -> ") +
           native(dossier() + u'/' + nomCopie);
}

QString erreurRemplacement(const QString &fichier) {
    return QStringLiteral("Erreur lors de la copie !\n\n") + native(dossier() + u'/' + fichier) + QStringLiteral(" -> ") +
           native(AgendaEngine::dataFile());
}

}  // namespace BackupCopies
