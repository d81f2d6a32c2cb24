#include "agenda/engine/ExchangeFormat.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"

#include <QFile>
#include <QFileInfo>

namespace fonctionsTrov {

QString EvenementEnLigne(const EvAgenda &record, const QString &guillemet, const QString &separateur) {
    const QString champs[10] = {
        record.titre,
        DateTexte(record.date()),
        record.heureDebut,
        record.heureFin,
        record.commentaire,
        QString::number(record.numImage),
        QString::number(record.codeRappel),
        QString::number(record.Beep),
        QString::number(record.RappelSave),
        ExchangeFormat::libelleRappel(record.codeRappel),
    };
    QString ligne;
    ligne.reserve(300);
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            ligne += separateur;
        ligne += ChampCsv(champs[i], guillemet);
    }
    return ligne;
}

}  // namespace fonctionsTrov

namespace ExchangeFormat {

namespace {

const QString kGuillemet = QStringLiteral("\"");
const QString kSeparateur = QStringLiteral(";");
const QString kFinLigne = QStringLiteral("\r\n");

const QStringList &titres() {
    static const QStringList t = {
        QStringLiteral("Titre Evénement"), QStringLiteral("Date"),        QStringLiteral("Heure Début"),
        QStringLiteral("Heure fin/save"),  QStringLiteral("Commentaire"), QStringLiteral("n° image"),
        QStringLiteral("Code Rappel"),     QStringLiteral("Beep"),        QStringLiteral("RappelSave"),
    };
    return t;
}

// Cut or blank-padded to the width the record stores.
QString largeurFixe(QStringView t, int largeur) {
    QString r = t.left(largeur).toString();
    if (r.size() < largeur)
        r.append(QString(largeur - r.size(), u' '));
    return r;
}

// A whole number as a spreadsheet writes it: blanks around, an optional sign,
// ASCII digits only. Eighteen digits at most, so the value never overflows.
bool lireEntier(QStringView texte, qint64 *valeur) {
    QStringView t = fonctionsTrov::trimBlanks(texte);
    bool negatif = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negatif = t.front() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty() || t.size() > 18)
        return false;
    qint64 v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *valeur = negatif ? -v : v;
    return true;
}

bool lireEntier16(QStringView texte, int16_t *valeur) {
    qint64 v = 0;
    if (!lireEntier(texte, &v) || v < -32768 || v > 32767)
        return false;
    *valeur = int16_t(v);
    return true;
}

// Only "jj/mm/aaaa" reads, with a day the calendar has, whatever the locale: a
// date followed by a time of day, or 31/04, is no date of this format.
QDate lireDate(QStringView texte) {
    QString t = texte.toString();
    if (!fonctionsTrov::VerifDate(t, true))
        return QDate();
    return fonctionsTrov::TexteDate(t);
}

}  // namespace

QString libelleRappel(int codeRappel) {
    // Every code below -7 is an appointment for the exports, whatever its priority.
    if (codeRappel < -7)
        return QStringLiteral("Rendez-vous");
    return Rappel::label(codeRappel);
}

bool estRendezVous(const EvAgenda &record) { return record.codeRappel < -7; }

QString enTete() { return kGuillemet + titres().join(kGuillemet + kSeparateur + kGuillemet) + kGuillemet; }

QString enTeteSansGuillemets() { return titres().join(kSeparateur); }

QString enTeteArchives(const QString &guillemet, const QString &separateur) {
    return guillemet + (titres() + QStringList{QStringLiteral("Type de Rappel")}).join(guillemet + separateur + guillemet)
           + guillemet;
}

bool enTeteAccepte(const QString &ligne) { return ligne == enTete() || ligne == enTeteSansGuillemets(); }

QString marqueurErreur() { return QStringLiteral("&#erReur#"); }

bool estMarqueurErreur(const EvAgenda &record) {
    return fonctionsTrov::trimBlanks(record.titre) == marqueurErreur();
}

LigneVerifiee verifieLigne(const QString &ligne) {
    LigneVerifiee r;
    QString t = ligne;
    t.remove(u'"');
    if (t.isEmpty())
        return r;
    // The last character goes whatever it is: the ";" that ends a hand-made line,
    // or the last letter of the label of an exported one.
    t.chop(1);
    const QList<QStringView> champs = QStringView(t).split(u';');
    if (champs.size() < 8 || champs.size() > 10)
        return r;
    const QDate date = lireDate(champs.at(1));
    if (!date.isValid())
        return r;
    QString heure = champs.at(2).toString();
    if (!fonctionsTrov::VerifHeure(heure, true))
        return r;
    qint64 image = 0, code = 0, beep = 0;
    if (!lireEntier(champs.at(5), &image) || image < 1)
        return r;
    if (!lireEntier(champs.at(6), &code) || code < -10 || code > 7)
        return r;
    if (!lireEntier(champs.at(7), &beep) || (beep != 0 && beep != 1))
        return r;
    // A line the check lets through is one the import can read: the reader needs
    // the saved code of field 9 too, which a line of eight fields lacks.
    if (estMarqueurErreur(lireLigne(ligne)))
        return r;
    r.valide = true;
    r.dateLigne = date;
    return r;
}

EvAgenda lireLigne(const QString &ligne) {
    EvAgenda r;
    r.numImage = 0;
    r.codeRappel = 0;
    r.Beep = 0;
    r.RappelSave = 0;
    r.alerteEnCours = 0;

    QString t = ligne;
    t.remove(u'"');
    if (t.endsWith(u';'))
        t.chop(1);
    const QList<QStringView> champs = QStringView(t).split(u';');

    const auto echec = [&r]() {
        r.titre = largeurFixe(marqueurErreur(), EvAgenda::kTitre);
        return r;
    };
    // Field by field, so that a failure keeps what was read before it.
    r.titre = largeurFixe(fonctionsTrov::trimBlanks(champs.at(0)), EvAgenda::kTitre);
    if (champs.size() < 2)
        return echec();
    const QDate date = lireDate(fonctionsTrov::trimBlanks(champs.at(1)));
    if (!date.isValid())
        return echec();
    r.setDate(date);
    if (champs.size() < 3)
        return echec();
    r.heureDebut = largeurFixe(fonctionsTrov::trimBlanks(champs.at(2)), EvAgenda::kHeure);
    if (champs.size() < 4)
        return echec();
    r.heureFin = largeurFixe(fonctionsTrov::trimBlanks(champs.at(3)), EvAgenda::kHeure);
    if (champs.size() < 5)
        return echec();
    r.commentaire = largeurFixe(fonctionsTrov::trimBlanks(champs.at(4)), EvAgenda::kCommentaire);
    int16_t *nombres[4] = {&r.numImage, &r.codeRappel, &r.Beep, &r.RappelSave};
    for (int i = 0; i < 4; ++i) {
        if (champs.size() < 6 + i || !lireEntier16(champs.at(5 + i), nombres[i]))
            return echec();
    }
    return r;
}

QString decoderFichier(const QByteArray &octets) { return Windows1252::decode(octets); }

QByteArray encoderFichier(const QString &texte) { return Windows1252::encode(texte); }

QStringList decouperLignes(const QString &texte) {
    QStringList lignes;
    qsizetype debut = 0;
    for (;;) {
        const qsizetype fin = texte.indexOf(kFinLigne, debut);
        if (fin < 0)
            break;
        lignes.append(texte.mid(debut, fin - debut));
        debut = fin + 2;
    }
    if (debut < texte.size())
        lignes.append(texte.mid(debut));
    return lignes;
}

QByteArray texteExport(const QList<EvAgenda> &records, const SelectionExport &selection, int *evenements) {
    QString texte = enTete() + kFinLigne;
    texte.reserve(qsizetype(records.size()) * 120 + texte.size());
    int n = 0;
    for (const EvAgenda &r : records) {
        const QDate d = r.date();
        if (d < selection.debut)
            continue;
        // The data file is sorted by date: nothing after this one is in the range.
        if (d > selection.fin)
            break;
        if (estRendezVous(r) ? !selection.rendezVous : !selection.alertes)
            continue;
        texte += fonctionsTrov::EvenementEnLigne(r, kGuillemet, kSeparateur);
        texte += kFinLigne;
        ++n;
    }
    if (evenements)
        *evenements = n;
    return encoderFichier(texte);
}

ResultatExport exporterTexte(const QString &chemin, const SelectionExport &selection) {
    ResultatExport resultat;
    // A missing data file is an agenda without events: the export holds its header alone.
    const AgendaEngine::Contents donnees = AgendaEngine::shared().contents();
    if (!donnees.ok) {
        resultat.erreur = FileUtils::errorDescription(donnees.openFailed ? 75 : 57) + QStringLiteral(" : ")
                          + AgendaEngine::dataFile();
        return resultat;
    }
    // The records the agenda counts, as its index does (an incomplete last one completed).
    const QList<EvAgenda> records = RecordFile::records(donnees.bytes);

    const QByteArray contenu = texteExport(records, selection, &resultat.evenements);
    bool ouvertureRefusee = false;
    if (!ExportDocuments::ecrireDocument(chemin, contenu, &ouvertureRefusee)) {
        resultat.erreur = FileUtils::errorDescription(ouvertureRefusee ? 75 : 57) + QStringLiteral(" : ") + chemin;
        return resultat;
    }
    resultat.ok = true;
    return resultat;
}

QString avisTableur() {
    return QStringLiteral(
        "Ce format de fichier est comptatible avec un tableur (OpenOffice-Calc ou Excel)\n"
        "\n"
        "Vous pouvez faire \"Ouvrir avec\" puis\n"
        "Paramétrez dans ces logiciels le séparateur de champ ; et de texte \"\n"
        "\n"
        "ou renommez ce fichier .txt en .csv pour l'ouvrir directement avec xcel ou autre tableur");
}

}  // namespace ExchangeFormat
