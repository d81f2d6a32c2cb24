// The "Restaurer" tab of the agenda settings: a dated copy from agenda\sauvegardes
// brought back as the agenda, after a safety copy of the current one.
#include "agenda/settings/frmParamAgenda.h"

#include "agenda/engine/BackupCopies.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "common/fonctionsTrov.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kTitreRestauration = QStringLiteral("Corvane : Restaurer des données");

void avertir(const QString &texte) { Dialogs::msgBox(texte, Msg::Exclamation | Msg::OkOnly); }

}  // namespace

void frmParamAgenda::FileList_Click() {
    cmdRestore->setEnabled(FileList->count() > 0 && !FileList->selectedItems().isEmpty());
}

void frmParamAgenda::cmdRestore_Click() {
    restaurationEnCours = true;
    struct EndOfRestore {
        bool &flag;
        ~EndOfRestore() { flag = false; }
    } endOfRestore{restaurationEnCours};

    const QList<QListWidgetItem *> selected = FileList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString fichier = selected.first()->text();

    // The agenda must not change under an alert that will write its record back.
    const AgendaSession &session = AgendaSession::shared();
    if (session.alertShowing()) {
        avertir(QStringLiteral("Une alerte est affichée : fermez-la avant de restaurer des données."));
        return;
    }
    if (session.appointmentQuestionOpen()) {
        avertir(QStringLiteral("Répondez d'abord à la question de l'alerte avant le rendez-vous."));
        return;
    }
    if (const QString refus = session.transferRefusal(); !refus.isEmpty()) {
        avertir(refus);
        return;
    }

    // The mirror as validated, whatever the box shows before "Valider".
    const bool ftpActif = FtpMirror::instance().preferences().chkFtp == 1;
    const QString ftpNote = ftpActif ? BackupCopies::noteFtp() : QString();
    if (Dialogs::msgBox(BackupCopies::questionRestauration(fichier, ftpNote), Msg::YesNo, kTitreRestauration) != Msg::Yes)
        return;

    // The copy is checked before anything changes: one deleted since the list was
    // read, or that is no agenda, leaves the current agenda as it is.
    const BackupCopies::Verification copie = BackupCopies::verifier(BackupCopies::dossier() + u'/' + fichier);
    if (!copie.utilisable) {
        avertir(copie.raison + QStringLiteral("\n\nLe fichier agenda.dat n'a pas été modifié."));
        listBackups();
        FileList_Click();
        return;
    }

    {
        AgendaSession::WindowsHeld busy;
        const QString nomCopie = BackupCopies::nomDeFichierSur(fonctionsTrov::NomHorodate(FtpMirror::instance().nomAgendaFtp()));

        // The safety copy of the current agenda, where this list shows it.
        AgendaEngine &engine = AgendaEngine::shared();
        const AgendaEngine::Contents actuel = engine.contents();
        const bool donneesExistent = actuel.exists;
        bool copieFaite = false;
        if (actuel.ok && actuel.exists) {
            QString erreur;
            copieFaite = SafeFile::writeWhole(BackupCopies::dossier() + u'/' + nomCopie, actuel.bytes, &erreur);
        }
        if (!copieFaite)
            avertir(BackupCopies::erreurCopieSecurite(nomCopie));

        if (copieFaite || !donneesExistent) {
            QString erreur;
            if (!engine.replaceDataFile(QString(), copie.octets, &erreur)) {
                avertir(BackupCopies::erreurRemplacement(fichier) + QStringLiteral("\n") + erreur);
            } else {
                // The restored file stays: no download replaces it, and with the mirror
                // on it is owed to the server, which the next start asks about.
                const bool miroir = AgendaFtp::restored([] { AgendaSession::shared().requestReload(); });
                AgendaSession::shared().requestRefill();
                Dialogs::msgBox(BackupCopies::messageSucces(nomCopie, fichier, miroir ? BackupCopies::noteFtp() : ftpNote),
                                Msg::OkOnly);
            }
        }
    }
    listBackups();
    FileList_Click();

    // The provisional switch-off greys the box: the tab follows the mirror.
}
