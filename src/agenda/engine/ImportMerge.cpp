#include "agenda/engine/ImportMerge.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/LostCharacters.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace ImportMerge {

namespace {

const QString kDossierSauvegardes = QStringLiteral("agenda\\sauvegardes");

// Reads an exchange file line by line. A line ends at CR LF, as the agenda writes
// it, and also at a bare LF or CR, as editors on other desktops write it; a bare
// LF or CR inside a quoted field is the field's own line break (a comment's).
class LecteurLignes {
public:
    // Regular files only: a pipe or a device could block the window for ever.
    bool ouvrir(const QString &chemin) {
        const QFileInfo info(chemin);
        if (chemin.isEmpty() || !info.isFile())
            return false;
        fichier_.setFileName(chemin);
        if (!fichier_.open(QIODevice::ReadOnly))
            return false;
        // A file the desktop's editors wrote is UTF-8, with or without a byte-order
        // mark; one that does not read as UTF-8 is Windows-1252, as the agenda writes.
        const QByteArray tout = fichier_.readAll();
        const bool bom = tout.startsWith("\xEF\xBB\xBF");
        utf8_ = bom || estUtf8(tout);
        return fichier_.seek(bom ? 3 : 0);
    }

    // False at the end of the file or on a read failure (then enErreur()).
    bool suivante(QString *ligne) {
        QByteArray ligneOctets;
        bool lu = false;
        bool dansChamp = false;  // between a field's quotes
        for (;;) {
            if (pos_ >= tampon_.size() && !remplir())
                break;
            lu = true;
            const qsizetype debut = pos_;
            char c = 0;
            while (pos_ < tampon_.size()) {
                c = tampon_.at(pos_);
                if (c == '"')
                    dansChamp = !dansChamp;
                else if (c == '\r' || c == '\n')
                    break;
                ++pos_;
            }
            ligneOctets.append(tampon_.constData() + debut, pos_ - debut);
            if (pos_ >= tampon_.size())
                continue;
            ++pos_;  // the CR or LF
            const bool crlf = c == '\r' && (pos_ < tampon_.size() || remplir()) && tampon_.at(pos_) == '\n';
            if (crlf)
                ++pos_;
            if (crlf || !dansChamp) {
                *ligne = decoder(ligneOctets);
                return true;
            }
            ligneOctets.append(c);
        }
        if (erreur_ || !lu)
            return false;
        // The last line of a file that does not end with a line end.
        *ligne = decoder(ligneOctets);
        return true;
    }

    bool enErreur() const { return erreur_ || fichier_.error() != QFileDevice::NoError; }

private:
    // Text with bytes above 127 that all form UTF-8 sequences.
    static bool estUtf8(const QByteArray &octets) {
        bool haut = false;
        for (const char c : octets)
            if (uchar(c) >= 0x80) {
                haut = true;
                break;
            }
        if (!haut)
            return false;
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString lu = dec.decode(octets);
        return !dec.hasError() && !lu.isEmpty();
    }
    QString decoder(const QByteArray &octets) const {
        return utf8_ ? QString::fromUtf8(octets) : Windows1252::decode(octets);
    }

    // The next piece of the file; false at its end or on a read failure.
    bool remplir() {
        tampon_ = fichier_.read(1 << 16);
        pos_ = 0;
        if (tampon_.isEmpty() && fichier_.error() != QFileDevice::NoError)
            erreur_ = true;
        return !tampon_.isEmpty();
    }

    QFile fichier_;
    QByteArray tampon_;
    qsizetype pos_ = 0;
    bool erreur_ = false;
    bool utf8_ = false;
};

// Date and start time as one number of seconds, to sort the file's lines.
qint64 moment(const EvAgenda &r) {
    int secondes = 0;
    fonctionsTrov::LireHeure(r.heureDebut, &secondes);
    return r.date().toJulianDay() * 86400 + secondes;
}

QString avecChemin(const QString &description, const QString &chemin) {
    return description + QStringLiteral(" : ") + QDir::toNativeSeparators(chemin);
}

}  // namespace

QString cleDoublon(const EvAgenda &record) {
    return fonctionsTrov::DateTexte(record.date()) + u' ' + fonctionsTrov::trimBlanks(record.titre);
}

AnalyseFichier analyserFichier(const QString &chemin) {
    AnalyseFichier a;
    LecteurLignes lecteur;
    if (!lecteur.ouvrir(chemin))
        return a;
    QString ligne;
    if (!lecteur.suivante(&ligne))
        return a;  // empty or unreadable: no header line
    a.enTeteReconnu = ExchangeFormat::enTeteAccepte(ligne);

    int numero = 0;
    while (lecteur.suivante(&ligne)) {
        ++numero;
        const ExchangeFormat::LigneVerifiee v = ExchangeFormat::verifieLigne(ligne);
        if (!v.valide) {
            a.lisible = true;
            a.ligneFautive = numero;
            a.texteLigneFautive = ligne;
            a.nbEvenements = numero;
            return a;
        }
        // The span runs from the earliest date to the latest: the merge sorts the lines.
        if (!a.premiereDate.isValid() || v.dateLigne < a.premiereDate)
            a.premiereDate = v.dateLigne;
        if (!a.derniereDate.isValid() || v.dateLigne > a.derniereDate)
            a.derniereDate = v.dateLigne;
    }
    if (lecteur.enErreur())
        return a;
    a.lisible = true;
    a.nbEvenements = numero;
    return a;
}

Verification verifierFichier(const QString &chemin) {
    Verification v;
    v.analyse = analyserFichier(chemin);
    const AnalyseFichier &a = v.analyse;
    if (!a.lisible) {
        v.issue = IssueVerification::NonConforme;
        v.messageErreur = messageNonConforme();
        return v;
    }
    v.questionEnTete = !a.enTeteReconnu;
    if (a.ligneFautive > 0) {
        v.issue = IssueVerification::LigneFautive;
        v.messageErreur = messageLigneFautive(a.ligneFautive, a.texteLigneFautive);
        return v;
    }
    v.dateDebut = fonctionsTrov::DateTexte(a.premiereDate);
    v.dateFin = fonctionsTrov::DateTexte(a.derniereDate);
    v.issue = IssueVerification::Accepte;
    return v;
}

QString titreQuestionEnTete() { return QStringLiteral("Corvane - Agenda : Importer des événements"); }

QString questionEnTete() {
    return QStringLiteral(
        "Après vérification de la ligne des titres,\n"
        "\n"
        "Ce fichier n'a peut-être pas été crée avec l'option d'exportation dans Corvane-Agenda.\n"
        "Il se peut que le format du fichier ne corresponde pas et que l'importation échoue.\n"
        "\n"
        "Si ce fichier a été modifié avec excel ou calc, cela devrait quand même fonctionner.\n"
        "\n"
        "Voulez-vous quand même essayer d'importer les évéments contenus dans ce fichier ?");
}

QString messageLigneFautive(int numero, const QString &ligne) {
    return QStringLiteral("Erreur détectée sur le format du fichier :\n\nLigne ") + QString::number(numero)
           + QStringLiteral("\n\n") + ligne.left(80) + QStringLiteral("...\n\nImpossible d'importer");
}

QString messageNonConforme() { return QStringLiteral("Le format du fichier n'est pas conforme"); }

QString titreAideFormat() { return QStringLiteral("Format de fichier pour importation"); }

QString aideFormat() {
    return QStringLiteral("Importer des événements :\n"
                          "\n"
                          "Vous devez avoir un fichier (.txt ou .csv) avec :\n"
                          "\n"
                          "Les champs entre guillemets, séparés par des points-virgules (point-virgule à la fin de la ligne)\n"
                          "\n"
                          "Première ligne ignorée (titres) donc peu importe\n"
                          "\n"
                          "Champs : pour chaque ligne (finir par un retour chariot ascii 13 et 10), il faut :\n")
           + ExchangeFormat::enTete()
           + QStringLiteral(";\n"
                            "\n"
                            "Exemple :\n"
                            "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";"
                            "\"Prendre le dossier maison\";\"12\";\"-9\";\"0\";\"0\";\n"
                            "\n"
                            "Ce fichier est créé avec le bouton exporter mais vous pouvez le créer vous même.\n"
                            "Ce format de fichier est comptatible avec un tableur (OpenOffice-Calc ou Excel)");
}

QString texteNbEvenements(int nombre, const QString &dateDebut, const QString &dateFin) {
    return QString::number(nombre) + QStringLiteral(" événement(s) trouvé(s) dans ce fichier \r\n     datés du ")
           + dateDebut + QStringLiteral(" au ") + dateFin;
}

QString messageSucces(const QString &nomCopieSecurite) {
    const QString copie = QDir::toNativeSeparators(DataRoot::path(kDossierSauvegardes + u'\\' + nomCopieSecurite));
    const QString donnees = QDir::toNativeSeparators(AgendaEngine::dataFile());
    return QStringLiteral("Les événements ont été importés avec succès !\n"
                          "\n"
                          "Une copie des données avant l'importation a été créée :\n")
           + copie
           + QStringLiteral("\n"
                            "\n"
                            "Vous pouvez revenir en arrière en restaurant ce fichier à la place de\n")
           + donnees
           + QStringLiteral("\n"
                            "\n"
                            "Utilisez la fenêtre paramètres, onglet 'Restaurer'");
}

QString messageEchec(const QString &raison) {
    const QString texte = QStringLiteral("L'importation n'a pas réussi.");
    return raison.isEmpty() ? texte : texte + QStringLiteral("\n\n") + raison;
}

QString messageOrdreDates() {
    return QStringLiteral("La date de début doit être \nplus petite ou égale à celle de fin");
}

ResultatImport importer(const QString &chemin, const OptionsImport &options, AgendaEngine &moteur) {
    ResultatImport res;

    // 1. The file's events, checked again: the file may have changed since it was chosen.
    LecteurLignes lecteur;
    QString ligne;
    if (!lecteur.ouvrir(chemin) || !lecteur.suivante(&ligne)) {
        res.erreur = avecChemin(FileUtils::errorDescription(53), chemin);
        return res;
    }
    struct Importe {
        EvAgenda record;
        qint64 moment;
    };
    std::vector<Importe> importes;
    int numero = 0;
    while (lecteur.suivante(&ligne)) {
        ++numero;
        EvAgenda r;
        if (!ExchangeFormat::verifieEtLit(ligne, &r).valide || ExchangeFormat::estMarqueurErreur(r)) {
            res.erreur = QStringLiteral("Ligne ") + QString::number(numero) + QStringLiteral(" illisible");
            return res;
        }
        importes.push_back({r, moment(r)});
    }
    if (lecteur.enErreur()) {
        res.erreur = avecChemin(FileUtils::errorDescription(57), chemin);
        return res;
    }
    // A file out of order is put in order first, so that the data file stays sorted
    // and the end of the range stops at the right line.
    std::stable_sort(importes.begin(), importes.end(),
                     [](const Importe &a, const Importe &b) { return a.moment < b.moment; });
    // The texts of the events chosen are saved in the agenda's code page: the user
    // hears first, once, which of their characters will read "?", as in the editor.
    QString perdus;
    for (const Importe &imp : importes) {
        const EvAgenda &r = imp.record;
        if (r.date() >= options.debut && r.date() <= options.fin
            && (ExchangeFormat::estRendezVous(r) ? options.rendezVous : options.alertes)) {
            perdus += Windows1252::unencodable(QStringView(r.titre).left(EvAgenda::kTitre));
            perdus += Windows1252::unencodable(QStringView(r.commentaire).left(EvAgenda::kCommentaire));
        }
    }
    LostCharacters::tell(perdus);

    // 2. to 5. The agenda as it stands is merged with them by its engine, which
    // first puts a safety copy where the settings' restore finds it.
    const QString nomCopie = fonctionsTrov::NomEstampille(QStringLiteral("save_agenda.dat"));
    const QString copie = DataRoot::path(kDossierSauvegardes) + u'/' + nomCopie;
    const auto fusion = [&](const QByteArray &ancien) {
        // The records the agenda counts, as its index does (an incomplete last one completed).
        const QByteArray enregistrements = RecordFile::counted(ancien);
        const QList<EvAgenda> agenda = RecordFile::records(ancien);
        const qsizetype nbAgenda = agenda.size();
        // The duplicates are looked for in the editor's date list as the agenda stands
        // before the import: two equal lines of the file are both imported.
        QSet<QString> cles;
        if (options.ignorerDoublons) {
            const QStringList dates = AgendaRecords::buildIndex(ancien).dates();
            cles = QSet<QString>(dates.cbegin(), dates.cend());
        }
        // Agenda records are copied byte for byte.
        QByteArray nouveau;
        nouveau.reserve(ancien.size() + qsizetype(importes.size()) * EvAgenda::kLength);
        qsizetype courant = 0;
        for (const Importe &imp : importes) {
            const EvAgenda &r = imp.record;
            const QDate d = r.date();
            if (d > options.fin)
                break;
            if (d < options.debut)
                continue;
            if (ExchangeFormat::estRendezVous(r) ? !options.rendezVous : !options.alertes)
                continue;
            if (options.ignorerDoublons && cles.contains(cleDoublon(r))) {
                ++res.doublons;
                continue;
            }
            while (courant < nbAgenda
                   && fonctionsTrov::TestChrono(agenda[courant].date(), agenda[courant].heureDebut, d, r.heureDebut)) {
                nouveau.append(enregistrements.constData() + courant * EvAgenda::kLength, EvAgenda::kLength);
                ++courant;
            }
            nouveau.append(r.toBytes());
            ++res.importes;
        }
        if (courant < nbAgenda)
            nouveau.append(enregistrements.constData() + courant * EvAgenda::kLength,
                           (nbAgenda - courant) * EvAgenda::kLength);
        return nouveau;
    };
    const AgendaEngine::MergeOutcome m = moteur.mergeImport(copie, fusion);
    if (!m.ok) {
        res.erreur = m.error;
        res.importes = 0;
        res.doublons = 0;
        return res;
    }
    res.nomCopieSecurite = nomCopie;
    res.remplace = true;
    return res;
}

}  // namespace ImportMerge
