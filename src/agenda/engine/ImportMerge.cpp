#include "agenda/engine/ImportMerge.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/LostCharacters.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace ImportMerge {

namespace {

const QString kDossierSauvegardes = QStringLiteral("agenda\\sauvegardes");

// Reads an exchange file line by line. A line ends at CR LF, as the agenda writes
// it, and also at a bare LF or CR, as editors on other desktops write it; a bare
// LF or CR inside a quoted field is the field's own line break (a comment's).
// The file is read whole, once: each line is a stretch of its bytes.
class LecteurLignes {
public:
    // Regular files only: a pipe or a device could block the window for ever.
    bool ouvrir(const QString &chemin) {
        if (chemin.isEmpty())
            return false;
        QFile fichier(chemin);
        RegularFile::Kind sorte = RegularFile::Kind::Missing;
        if (!RegularFile::openForReading(fichier, &sorte)) {
            // A folder chosen keeps its own answer: the format is not conform.
            if (RegularFile::standsInTheWay(sorte) && sorte != RegularFile::Kind::Folder)
                refus_ = RegularFile::cannotRead(chemin, sorte);
            return false;
        }
        tout_ = fichier.readAll();
        if (fichier.error() != QFileDevice::NoError) {
            erreur_ = true;
            return false;
        }
        // A file the desktop's editors wrote is UTF-8, with or without a byte-order
        // mark; one that does not read as UTF-8 is Windows-1252, as the agenda writes.
        const bool bom = tout_.startsWith("\xEF\xBB\xBF");
        utf8_ = bom || estUtf8(tout_);
        pos_ = bom ? 3 : 0;
        return true;
    }

    // The next line's bytes, without its line end; false at the end of the file.
    bool suivante(QByteArrayView *ligne) {
        const qsizetype taille = tout_.size();
        if (pos_ >= taille)
            return false;
        const char *d = tout_.constData();
        const qsizetype debut = pos_;
        bool dansChamp = false;  // between a field's quotes
        for (;;) {
            char c = 0;
            while (pos_ < taille) {
                c = d[pos_];
                if (c == '"')
                    dansChamp = !dansChamp;
                else if (c == '\r' || c == '\n')
                    break;
                ++pos_;
            }
            if (pos_ >= taille) {
                // The last line of a file that does not end with a line end.
                *ligne = QByteArrayView(d + debut, pos_ - debut);
                return true;
            }
            const qsizetype fin = pos_;
            ++pos_;  // the CR or LF
            const bool crlf = c == '\r' && pos_ < taille && d[pos_] == '\n';
            if (crlf)
                ++pos_;
            if (crlf || !dansChamp) {
                *ligne = QByteArrayView(d + debut, fin - debut);
                return true;
            }
            // A bare CR or LF inside a field belongs to the line.
        }
    }

    QString texte(QByteArrayView ligne) const {
        return utf8_ ? QString::fromUtf8(ligne) : Windows1252::decode(ligne.data(), ligne.size());
    }
    bool utf8() const { return utf8_; }
    qsizetype recordsAuPlus() const {
        return std::min<qsizetype>(std::count(tout_.cbegin() + pos_, tout_.cend(), '\n'), (tout_.size() - pos_) / 20) + 1;
    }
    bool enErreur() const { return erreur_; }
    // What stands in the file's place, in the refusal's words; empty for a file.
    const QString &refus() const { return refus_; }

private:
    // Text with bytes above 127 that all form UTF-8 sequences.
    static bool estUtf8(const QByteArray &octets) {
        bool haut = false;
        for (const char c : octets)
            if (uchar(c) >= 0x80) {
                haut = true;
                break;
            }
        return haut && octets.isValidUtf8();
    }

    QByteArray tout_;
    qsizetype pos_ = 0;
    bool erreur_ = false;
    bool utf8_ = false;
    QString refus_;
};

// One line after the header, checked and read: straight from its bytes where
// that road reads it as the text road would, else through its decoded text.
struct LigneLue {
    bool valide = false;
    QDate date;
    qint64 moment = 0;  // date and start time as one number of seconds, to sort the lines
    bool heureLue = false;  // LireHeure reads the start time (else it counts as 0 in `moment`)
    QByteArray record;  // valide: the 274 bytes to store
    QString titre;      // valide: the title as read, before the code page
    QString perdus;     // characters of the title and comment the code page lacks
};

// The text road, for lines the byte road leaves: the line decoded, then checked and read.
LigneLue lireTexte(const QString &ligne) {
    LigneLue l;
    EvAgenda r;
    const ExchangeFormat::LigneVerifiee v = ExchangeFormat::verifieEtLit(ligne, &r);
    if (!v.valide || ExchangeFormat::estMarqueurErreur(r))
        return l;
    int secondes = 0;
    l.heureLue = fonctionsTrov::LireHeure(r.heureDebut, &secondes);
    l.valide = true;
    l.date = r.date();
    l.moment = l.date.toJulianDay() * 86400 + secondes;
    l.record = r.toBytes();
    l.titre = r.titre;
    l.perdus = Windows1252::unencodable(QStringView(r.titre).left(EvAgenda::kTitre))
               + Windows1252::unencodable(QStringView(r.commentaire).left(EvAgenda::kCommentaire));
    return l;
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
    if (!lecteur.ouvrir(chemin)) {
        a.refus = lecteur.refus();
        return a;
    }
    QByteArrayView ligne;
    if (!lecteur.suivante(&ligne))
        return a;  // empty: no header line
    a.enTeteReconnu = ExchangeFormat::enTeteAccepte(lecteur.texte(ligne));

    int numero = 0;
    ExchangeFormat::LigneOctets lue;
    while (lecteur.suivante(&ligne)) {
        ++numero;
        bool valide = false;
        QDate date;
        if (ExchangeFormat::verifieEtLitOctets(ligne.data(), ligne.size(), lecteur.utf8(), &lue)) {
            valide = lue.valide;
            date = lue.date;
        } else {
            const ExchangeFormat::LigneVerifiee v = ExchangeFormat::verifieLigne(lecteur.texte(ligne));
            valide = v.valide;
            date = v.dateLigne;
        }
        if (!valide) {
            a.lisible = true;
            a.ligneFautive = numero;
            a.texteLigneFautive = lecteur.texte(ligne);
            a.nbEvenements = numero;
            return a;
        }
        // The span runs from the earliest date to the latest: the merge sorts the lines.
        if (!a.premiereDate.isValid() || date < a.premiereDate)
            a.premiereDate = date;
        if (!a.derniereDate.isValid() || date > a.derniereDate)
            a.derniereDate = date;
    }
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
        v.messageErreur = a.refus.isEmpty() ? messageNonConforme() : a.refus;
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
    QByteArrayView ligne;
    if (!lecteur.ouvrir(chemin) || !lecteur.suivante(&ligne)) {
        res.erreur = lecteur.refus().isEmpty()
                         ? avecChemin(FileUtils::errorDescription(lecteur.enErreur() ? 57 : 53), chemin)
                         : lecteur.refus();
        return res;
    }
    // The records as they will be stored, one after the other; what the text road
    // read besides (the title before the code page, the characters it lacks) aside.
    struct Importe {
        qint64 moment;
        QDate date;
        qsizetype offset;
        int parTexte;  // index in `parTexte`, -1 for a line read from its bytes
        bool heureLue;
    };
    std::vector<Importe> importes;
    std::vector<LigneLue> parTexte;
    // The records read follow room for the agenda's records, so that the merge
    // writes its result over them, in one buffer, as it reads them.
    const qsizetype place =
        RecordFile::recordCount(QFileInfo(AgendaEngine::dataFile()).size()) * EvAgenda::kLength;
    QByteArray octets(place, Qt::Uninitialized);
    // One record a line at most, and a line that reads takes 20 bytes at least.
    const qsizetype attendues = lecteur.recordsAuPlus();
    importes.reserve(size_t(attendues));
    octets.reserve(place + attendues * EvAgenda::kLength);
    ExchangeFormat::LigneOctets lue;
    int numero = 0;
    while (lecteur.suivante(&ligne)) {
        ++numero;
        const qsizetype offset = octets.size();
        if (ExchangeFormat::verifieEtLitOctets(ligne.data(), ligne.size(), lecteur.utf8(), &lue)) {
            if (lue.valide) {
                octets.append(lue.record, EvAgenda::kLength);
                importes.push_back(
                    {lue.date.toJulianDay() * 86400 + lue.secondes, lue.date, offset, -1, lue.heureLue});
                continue;
            }
        } else {
            LigneLue l = lireTexte(lecteur.texte(ligne));
            if (l.valide) {
                octets.append(l.record);
                importes.push_back({l.moment, l.date, offset, int(parTexte.size()), l.heureLue});
                parTexte.push_back(std::move(l));
                continue;
            }
        }
        res.erreur = QStringLiteral("Ligne ") + QString::number(numero) + QStringLiteral(" illisible");
        return res;
    }
    // A file out of order is put in order first, so that the data file stays sorted
    // and the end of the range stops at the right line. The agenda's own export is in order.
    const auto avant = [](const Importe &a, const Importe &b) { return a.moment < b.moment; };
    const bool enOrdre = std::is_sorted(importes.begin(), importes.end(), avant);
    if (!enOrdre)
        std::stable_sort(importes.begin(), importes.end(), avant);
    const auto estRendezVous = [&octets](const Importe &imp) {
        return qFromLittleEndian<qint16>(octets.constData() + imp.offset + EvAgenda::kOffCodeRappel) < -7;
    };
    // The texts of the events chosen are saved in the agenda's code page: the user
    // hears first, once, which of their characters will read "?", as in the editor.
    // A line read from its bytes holds none.
    QString perdus;
    for (const Importe &imp : importes) {
        if (imp.parTexte >= 0 && imp.date >= options.debut && imp.date <= options.fin
            && (estRendezVous(imp) ? options.rendezVous : options.alertes))
            perdus += parTexte[size_t(imp.parTexte)].perdus;
    }
    LostCharacters::tell(perdus);

    // 2. to 5. The agenda as it stands is merged with them by its engine, which
    // first puts a safety copy where the settings' restore finds it.
    const QString nomCopie = fonctionsTrov::NomEstampille(QStringLiteral("save_agenda.dat"));
    const QString copie = DataRoot::path(kDossierSauvegardes) + u'/' + nomCopie;
    const auto fusion = [&](const QByteArray &ancien) {
        // The records the agenda counts, as its index does (an incomplete last one completed).
        const QByteArray enregistrements = RecordFile::counted(ancien);
        const qsizetype nbAgenda = enregistrements.size() / EvAgenda::kLength;
        // The moment of the agenda record waiting to be written, read once.
        struct Courant {
            qsizetype numero = -1;
            QDate date;
            QString heure;
            qint64 moment = 0;
            bool lu = false;  // its date and start time both read
        } attente;
        const auto lireCourant = [&](qsizetype numero) {
            if (attente.numero == numero)
                return;
            const char *r = enregistrements.constData() + numero * EvAgenda::kLength;
            attente.numero = numero;
            attente.date = fonctionsTrov::OleVersDate(RecordFile::dateAt(enregistrements, numero + 1));
            attente.heure = Windows1252::decode(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
            int secondes = 0;
            attente.lu = attente.date.isValid() && fonctionsTrov::LireHeure(attente.heure, &secondes);
            attente.moment = attente.date.toJulianDay() * 86400 + secondes;
        };
        // TestChrono's verdict, its box included for a moment that does not read.
        const auto plusTot = [&](const Importe &imp) {
            if (attente.lu && imp.heureLue)
                return attente.moment < imp.moment;
            return fonctionsTrov::TestChrono(
                attente.date, attente.heure, imp.date,
                Windows1252::decode(octets.constData() + imp.offset + EvAgenda::kOffHeureDebut, EvAgenda::kHeure));
        };
        // The duplicates are looked for in the editor's date list as the agenda stands
        // before the import: two equal lines of the file are both imported.
        QSet<QString> cles;
        if (options.ignorerDoublons) {
            const QStringList dates = AgendaRecords::buildIndex(ancien).dates();
            cles = QSet<QString>(dates.cbegin(), dates.cend());
        }
        const auto cle = [&](const Importe &imp) {
            // A line read from its bytes reads back the same title from them.
            const QString titre = imp.parTexte >= 0
                                      ? parTexte[size_t(imp.parTexte)].titre
                                      : Windows1252::decode(octets.constData() + imp.offset + EvAgenda::kOffTitre,
                                                            EvAgenda::kTitre);
            return fonctionsTrov::DateTexte(imp.date) + u' ' + fonctionsTrov::trimBlanks(titre);
        };
        // Agenda records are copied byte for byte. In file order, with room for the
        // agenda's records before them, the result is written over the records
        // read: each write lands before the next record to read.
        const bool surPlace = enOrdre && nbAgenda * EvAgenda::kLength <= place;
        QByteArray nouveau;
        if (!surPlace)
            nouveau.reserve(ancien.size() + octets.size());
        char *sortie = surPlace ? octets.data() : nullptr;
        qsizetype ecrits = 0;  // bytes of the result
        const auto ecrire = [&](const char *record, qsizetype longueur) {
            if (surPlace)
                std::memmove(sortie + ecrits, record, size_t(longueur));
            else
                nouveau.append(record, longueur);
            ecrits += longueur;
        };
        qsizetype courant = 0;
        for (const Importe &imp : importes) {
            const QDate d = imp.date;
            if (d > options.fin)
                break;
            if (d < options.debut)
                continue;
            if (estRendezVous(imp) ? !options.rendezVous : !options.alertes)
                continue;
            if (options.ignorerDoublons && cles.contains(cle(imp))) {
                ++res.doublons;
                continue;
            }
            while (courant < nbAgenda) {
                lireCourant(courant);
                if (!plusTot(imp))
                    break;
                ecrire(enregistrements.constData() + courant * EvAgenda::kLength, EvAgenda::kLength);
                ++courant;
            }
            ecrire(octets.constData() + imp.offset, EvAgenda::kLength);
            ++res.importes;
        }
        if (courant < nbAgenda)
            ecrire(enregistrements.constData() + courant * EvAgenda::kLength, (nbAgenda - courant) * EvAgenda::kLength);
        if (!surPlace)
            return nouveau;
        octets.truncate(ecrits);
        return octets;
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
