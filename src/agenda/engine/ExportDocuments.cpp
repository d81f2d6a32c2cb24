/*
 * Turns the agenda's records into RTF, HTML and CSV documents and writes them to disk. One pass
 * over the date-sorted records, tableEvents, gives both the rows of the events table and the
 * number of appointments per day; the month calendars of the three formats then take those counts,
 * so the pass has to run before them. The calendars share one walk over the months and one grid
 * builder, and differ in how they wrap the grid. The builders return text or bytes and report
 * progress through an optional callback. Failures come back as false, or as a result not marked
 * ok, usually with a French message.
 */
#include "agenda/engine/ExportDocuments.h"

#include "agenda/engine/AgendaEngine.h"
#include "common/rtf/RtfWriter.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace ExportDocuments {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// "Exportation des événements 40 %": the integer part of j / n x 100.
QString pourcentage(const QString &texte, qint64 j, qint64 n) {
    // Rounded down, so 11 of 30 gives "36 %". `n` must not be zero: the callers here pass the size
    // of the list they are walking, from inside the loop.
    const auto p = qint64(std::floor(double(j) / double(n) * 100.0));
    return texte + QString::number(p) + QStringLiteral(" %");
}

// Progress shows on items 1, 11, 21...
bool etapeProgression(qint64 i) { return i % 10 == 1; }

// Spaces at the end only: a title's or comment's leading blanks are the user's.
QString withoutTrailingBlanks(const QString &texte) {
    // A text made of blanks alone comes back empty. Other white space, such as a tab or a line
    // feed, stays.
    qsizetype fin = texte.size();
    while (fin > 0 && texte.at(fin - 1) == u' ')
        --fin;
    return texte.left(fin);
}

// The pointer leads into `tabRdv` itself and holds as long as that list is not changed. Null means
// that the day has no counted appointment.
const RdvDuJour *rdvDuJour(const TabRdv &tabRdv, const QDate &jour) {
    for (const RdvDuJour &r : tabRdv)
        if (r.jour == jour)
            return &r;
    return nullptr;
}

// Picks the error number from what stands on the disk when it is called, after the failure. The
// order counts: a folder at `chemin` wins over a missing parent folder, and the caller's flag
// decides only when neither applies; 57 is what remains.
QString descriptionFichier(bool ouvertureRefusee, const QString &chemin) {
    const QFileInfo info(chemin);
    int numero = 57;
    if (info.isDir())
        numero = 75;  // a folder bears the name
    else if (!QFileInfo(info.absolutePath()).isDir())
        numero = 76;  // the folder is missing
    else if (ouvertureRefusee)
        numero = 75;
    return FileUtils::errorDescription(numero) + QStringLiteral(" : ") + QDir::toNativeSeparators(chemin);
}

// The month calendars, the same walk in every format: for each month of the
// range, its title, its progress line, then its table; false from the table stops.
template <typename Titre, typename Table>
bool parMois(const Selection &selection, const Progression &progression, Titre &&titre, Table &&table) {
    // A range without months, such as one with an invalid end, calls neither function and returns
    // true: an empty calendar is no failure. When `table` fails, the title of that month has
    // already been written.
    for (const QDate &mois : moisExportes(selection.debut, selection.fin)) {
        titre(mois);
        if (progression)
            progression(texteProgressionCalendrier(mois));
        if (!table(mois))
            return false;
    }
    return true;
}

}  // namespace

// ---- The events pass ----

Evenements tableEvents(const QList<EvAgenda> &records, const Selection &selection, const Progression &progression) {
    // Rows and day counts come from the same filters. With appointments deselected `tabRdv` stays
    // empty, and the calendars then show bare day numbers.
    Evenements ev;
    // Widths in centimetres, one for each cell of a row: day, times, title and, when chosen,
    // comment. The number of widths has to follow the cells added to `ligne` below.
    ev.largeurs = selection.commentaires ? QList<double>{2, 3.2, 5, 9} : QList<double>{2, 3.2, 13};
    const qint64 n = records.size();
    // Counted from 1 for etapeProgression. The percentage is that of the records walked, not of
    // the rows kept, so a range that ends early stops short of 100 %.
    for (qint64 j = 1; j <= n; ++j) {
        if (progression && etapeProgression(j))
            progression(pourcentage(QStringLiteral("Exportation des événements "), j, n));
        const EvAgenda &r = records.at(j - 1);
        const QDate jour = r.date();
        // A record whose date does not read sorts before every date.
        if (!jour.isValid() || jour < selection.debut)
            continue;
        if (jour > selection.fin)
            break;  // the data file is sorted by date
        // The same limit as ExchangeFormat::estRendezVous: code -8 is an appointment, -7 an alert.
        // Both places must move together, or the text export and these documents would select
        // different events.
        const bool rdv = r.codeRappel < -7;
        if (rdv ? !selection.rendezVous : !selection.alertes)
            continue;

        QStringList ligne;
        ligne << QStringLiteral(" ") + fonctionsTrov::NomJour(jour).left(2).toUpper() + QStringLiteral(" ")
                     + fonctionsTrov::DateCourte(jour);
        if (rdv)
            ligne << QStringLiteral(" RDV de ") + r.heureDebut.left(5) + QStringLiteral(" à ") + r.heureFin.left(5);
        else
            ligne << QStringLiteral("Alerte à ") + r.heureDebut.left(5);
        // The fields' padding to their fixed width is no part of the text.
        ligne << QStringLiteral(" ") + withoutTrailingBlanks(r.titre);
        if (selection.commentaires)
            ligne << QStringLiteral(" ") + withoutTrailingBlanks(r.commentaire);
        ev.lignes << ligne;

        if (rdv) {
            // Comparing with the last entry is enough because records of one day follow each
            // other. Three appointments on one day give a single entry with `nombre` 3. In an
            // unsorted list a day could get two entries, and rdvDuJour would find the first one
            // alone.
            if (!ev.tabRdv.isEmpty() && ev.tabRdv.last().jour == jour)
                ++ev.tabRdv.last().nombre;
            else
                ev.tabRdv.append({jour, 1});
        }
    }
    return ev;
}

bool lireAgenda(QList<EvAgenda> *records, QString *erreur) {
    // Emptied before the reading, so a failure never leaves the caller with records of an earlier
    // call. `erreur` may be null, `records` may not.
    records->clear();
    const AgendaEngine::Contents c = AgendaEngine::shared().contents();
    if (!c.ok) {
        if (erreur)
            *erreur = descriptionFichier(c.openFailed, AgendaEngine::dataFile());
        return false;
    }
    *records = RecordFile::records(c.bytes);
    return true;
}

// ---- Month calendars ----

QList<QDate> moisExportes(const QDate &debut, const QDate &fin) {
    // Both ends are brought back to the first of their month, so months are compared and not days:
    // 15/01 to 02/03 gives January, February and March, each exported whole. Starting on the 1st
    // also keeps addMonths from shortening a day such as the 31st. A start in a later month than
    // the end gives an empty list.
    QList<QDate> mois;
    if (!debut.isValid() || !fin.isValid())
        return mois;
    const QDate dernier(fin.year(), fin.month(), 1);
    for (QDate m(debut.year(), debut.month(), 1); m <= dernier; m = m.addMonths(1))
        mois << m;
    return mois;
}

// The first row holds the day names, then comes one row per week begun, so a grid has 5 to 7 rows
// of seven cells. InsertTablHtml relies on that shape: it treats row 1 as headings and a height of
// 7 as a six-week month.
TableTextes grilleMois(const QDate &mois, const TabRdv &tabRdv, bool nomsAlignes) {
    static const QStringList alignes = {
        QStringLiteral("            Lundi"), QStringLiteral("            Mardi"), QStringLiteral("         Mercredi"),
        QStringLiteral("          Jeudi"),   QStringLiteral("        Vendredi"),  QStringLiteral("          Samedi"),
        QStringLiteral("         Dimanche")};
    TableTextes grille;
    if (nomsAlignes) {
        grille << alignes;
    } else {
        QStringList noms;
        for (const QString &n : alignes)
            noms << n.trimmed();
        grille << noms;
    }

    const QDate premier(mois.year(), mois.month(), 1);
    // Cells that no day fills stay empty strings, which is how the HTML table recognises the days
    // outside the month.
    QStringList semaine(7);
    for (int jour = 1; jour <= premier.daysInMonth(); ++jour) {
        const QDate d(mois.year(), mois.month(), jour);
        const int colonne = d.dayOfWeek() - 1;  // Monday first
        // A Monday closes the week before it. Without the test on `jour`, a month starting on a
        // Monday would get an empty first week. When the 1st is a Wednesday it goes in column 2,
        // and the first week is stored on reaching the 6th.
        if (colonne == 0 && jour > 1) {
            grille << semaine;
            semaine = QStringList(7);
        }
        QString cellule = QStringLiteral(" ") + QString::number(jour);
        if (const RdvDuJour *r = rdvDuJour(tabRdv, d))
            cellule += QStringLiteral("   ") + QString::number(r->nombre) + QStringLiteral(" Rdv ");
        semaine[colonne] = cellule;
    }
    // The last week is stored here even when it is full: the loop stores a week on a Monday, and a
    // month ending on a Sunday has none left.
    grille << semaine;
    return grille;
}

QString moisMajuscules(const QDate &mois) {
    return fonctionsTrov::Mois(fonctionsTrov::DateTexte(mois)).toUpper();
}

QString texteProgressionCalendrier(const QDate &mois) {
    return QStringLiteral("Exportation calendrier : ") + fonctionsTrov::Mois(fonctionsTrov::DateTexte(mois))
           + QStringLiteral(" ") + QString::number(mois.year());
}

// ---- RTF ----

QString titreRtf(const QDate &aujourdhui) {
    // The control words go in raw and the date alone is escaped; escaping the whole string would
    // turn the backslashes into visible text. The space after a control word ends it and does not
    // print.
    return QStringLiteral("\\b DETAIL des EVENEMENTS \\b0 \\par ") + kCrLf + QStringLiteral("Edition du ")
           + Rtf::escape(fonctionsTrov::DateTexte(aujourdhui)) + QStringLiteral(" \\par ");
}

QString titreMoisRtf(const QDate &mois) {
    return QStringLiteral("\\b ") + Rtf::escape(moisMajuscules(mois) + QStringLiteral(" ") + QString::number(mois.year()))
           + QStringLiteral(" \\b0 \\par ");
}

QString messageInsertTabl(const QString &description) {
    return QStringLiteral("Erreur dans InsertTablRevoyez vos paramètres de Tableauet faites un nouvel essai\n\n")
           + description;
}

bool InsertTabl(const QList<double> &largeurs, const TableTextes &tabText, int align, bool notProgLab,
                QString *fragment, QString *erreur, const Progression &progression) {
    Rtf::Table table;
    table.widthsCm = largeurs;
    table.rows = tabText;
    table.align = align;
    // Stays empty when the caller wants no progress or gave no callback. The calendars pass
    // `notProgLab` as true, since parMois already reports each month.
    std::function<void(int, int)> chaqueLigne;
    if (!notProgLab && progression)
        chaqueLigne = [&](int i, int n) {
            if (etapeProgression(i))
                progression(pourcentage(QStringLiteral("Ecriture du tableau des événements "), i, n));
        };
    return Rtf::tableFragment(table, fragment, erreur, chaqueLigne);
}

void AjouteRtf(Rtf::Document &doc, const QString &texte) { doc.append(texte); }

bool calendrierRtf(Rtf::Document &doc, const Selection &selection, const TabRdv &tabRdv, QString *erreur,
                   const Progression &progression) {
    // Seven equal columns make 18.2 cm, the same total as the events table without comments (2 +
    // 3.2 + 13).
    const QList<double> largeurs(7, 2.6);
    return parMois(
        selection, progression, [&](const QDate &mois) { AjouteRtf(doc, titreMoisRtf(mois)); },
        [&](const QDate &mois) {
            QString fragment, description;
            // Returning false ends the walk at this month. The months before it are already in
            // `doc`, but documentRtf then returns without taking the bytes, so no partial document
            // gets out.
            if (!InsertTabl(largeurs, grilleMois(mois, tabRdv, true), Rtf::Left, true, &fragment, &description)) {
                if (erreur)
                    *erreur = messageInsertTabl(description);
                return false;
            }
            AjouteRtf(doc, fragment);
            return true;
        });
}

Resultat documentRtf(const QList<EvAgenda> &records, const Selection &selection, const QDate &aujourdhui,
                     const Progression &progression) {
    Resultat res;
    Rtf::Document doc;
    AjouteRtf(doc, titreRtf(aujourdhui));

    const Evenements ev = tableEvents(records, selection, progression);
    // Kept before the steps that can fail, so the caller has the counts even when `ok` stays
    // false.
    res.tabRdv = ev.tabRdv;
    QString fragment, erreur;
    if (!InsertTabl(ev.largeurs, ev.lignes, Rtf::Left, false, &fragment, &erreur, progression)) {
        res.procedure = QStringLiteral("InsertTabl");
        res.erreur = messageInsertTabl(erreur);
        return res;
    }
    AjouteRtf(doc, fragment);

    // The calendar needs the counts of the events pass, and follows the events table in the
    // document. Its message reaches `res.erreur` already wrapped by messageInsertTabl, unlike the
    // raw description from InsertTabl above.
    if (selection.calendrier && !calendrierRtf(doc, selection, ev.tabRdv, &res.erreur, progression)) {
        res.procedure = QStringLiteral("InsertTabl");
        return res;
    }
    res.ok = true;
    res.octets = doc.fileBytes();
    return res;
}

// ---- HTML ----

QString feuilleIntegree() {
    // More than a style sheet: it opens the page up to the body tag, and texteHtml closes it. The
    // class names are those InsertTablHtml and calendrierHtml write, so renaming one means
    // changing both sides.
    static const QStringList lignes = {
        QStringLiteral("<html><head><style>"),
        QStringLiteral("body {font-family: \"Calibri\", \"Arial\", \"Lucida Console\";}"),
        QStringLiteral(".tableaux {display: inline-block; vertical-align: top;} /* mettre deux tableaux côte à côte "
                       "pour l'option tableau des comptes */"),
        QStringLiteral("table {border: 2px solid; border-collapse: collapse; border-top-color: #FFF} /* défaut : "
                       "encadré sauf haut */"),
        QStringLiteral("td {border: 1px solid; border-collapse: collapse; ")
            + QStringLiteral("width: 132px; height: 118px; vertical-align: top; overflow: hidden;} /* cellules "
                             "interne bordures 1px simple */"),
        QStringLiteral("td.vide {background: #CCC;} /* case vide (sans numéro de jour) */"),
        QStringLiteral("td.reduit {height: 100px;} /* hauteur réduite si 7 lignes pour le mois) */"),
        QStringLiteral("td.smallcompte {width: 78px;} /* largeur plus petite si tableau des comptes ajouté à droite "
                       "*/"),
        QStringLiteral("table.titres {border: 0px solid; border-collapse: collapse; font-size: 18px; font-weight: "
                       "bold;} /* sans bordure pour les titres (mois)*/"),
        QStringLiteral("th.jour {font-size: 16px; font-weight: bold;} /* titre jour lundi mardi... */"),
        QStringLiteral("th.smallcomptes {width: 86px;} /* largeur colonne si ajout tableau des comptes */"),
        QStringLiteral("table.comptes {border-top-color: #FFF; border-right-color: #FFF; border-bottom-color: #FFF;} "
                       "/* on enlève la barre du haut et à droite */"),
        QStringLiteral("td.comptesL1C1 {width: 284px; border-bottom-color: #000; height: 22px;} /* largeur colonne 1 "
                       "des comptes (Date désignation... */"),
        QStringLiteral("td.comptesL1C2 {width: 44px; border-bottom-color: #000; height: 22px;} /* largeur colonne 2 "
                       "des comptes */"),
        QStringLiteral("td.comptesL2C1 {width: 284px; border-bottom-color: #FFF; height: 610px;} /* largeur colonne "
                       "1 ligne 2 des comptes (Date désignation... */"),
        QStringLiteral("td.comptesL2C2 {width: 44px; border-bottom-color: #FFF; height: 610px;} /* largeur colonne 2 "
                       "ligne 2 des comptes */"),
        QStringLiteral(".user1::after{content: \"user1\";} /* nom du compte (tableau) utilisateur 1 */"),
        QStringLiteral(".user2::after{content: \"user2\";} /* nom du compte (tableau) utilisateur 2 */"),
        QStringLiteral("</style></head><body>"),
    };
    QString s;
    for (const QString &l : lignes)
        s += l + kCrLf;
    return s;
}

QString echapperHtml(const QString &texte) {
    // Each source character is handled once, so the "&" of an entity just written is not escaped
    // again: "a<b & c" gives "a&lt;b &amp; c". Characters beyond ASCII pass unchanged, and
    // octetsHtml deals with them later.
    QString s;
    s.reserve(texte.size());
    for (QChar c : texte) {
        switch (c.unicode()) {
        case u'&': s += QStringLiteral("&amp;"); break;
        case u'<': s += QStringLiteral("&lt;"); break;
        case u'>': s += QStringLiteral("&gt;"); break;
        case u'"': s += QStringLiteral("&quot;"); break;
        default: s += c;
        }
    }
    return s;
}

Feuille lireOuCreerFeuille() {
    // `ok` stays false on every early return, with `erreur` filled. On success `tete` is the start
    // of the page, and `creee` tells whether the sheet was written by this call.
    Feuille f;
    f.chemin = DataRoot::path(QStringLiteral("css\\style.css"));
    const QString dossier = QFileInfo(f.chemin).absolutePath();
    if (!QDir().mkpath(dossier)) {
        f.erreur = FileUtils::errorDescription(75) + QStringLiteral(" : ") + QDir::toNativeSeparators(dossier);
        return f;
    }

    // An existing style.css is read and never rewritten here, so the user's changes to it last.
    if (QFileInfo::exists(f.chemin)) {
        QFile lu(f.chemin);
        RegularFile::Kind sorte = RegularFile::Kind::Missing;
        if (!RegularFile::openForReading(lu, &sorte)) {
            if (RegularFile::standsInTheWay(sorte)) {
                f.erreur = RegularFile::cannotRead(f.chemin, sorte);
                return f;
            }
            f.erreur = descriptionFichier(lu.error() == QFileDevice::OpenError || lu.error() == QFileDevice::PermissionsError, f.chemin);
            return f;
        }
        const QByteArray octets = lu.readAll();
        // readAll returns what it could read and gives no failure of its own; without this test a
        // sheet cut short would pass for a whole one.
        if (lu.error() != QFileDevice::NoError) {
            f.erreur = descriptionFichier(lu.error() == QFileDevice::OpenError || lu.error() == QFileDevice::PermissionsError, f.chemin);
            return f;
        }
        // Read line by line and joined with nothing between: the breaks go.
        QString tete = Windows1252::decode(octets);
        tete.remove(u'\r');
        tete.remove(u'\n');
        f.tete = tete;
        f.ok = true;
        return f;
    }

    // The sheet installed with the program when it is there, else the built-in one;
    // either way the file holds the sheet and one more CR LF.
    QByteArray feuille = Windows1252::encode(feuilleIntegree() + kCrLf);
    const QString livree = DataRoot::shareFolder() + QStringLiteral("/css/style.css");
    // The built-in sheet already in `feuille` is replaced only by a file that opens, reads without
    // error and is not empty.
    if (QFile l(livree); RegularFile::openForReading(l)) {
        const QByteArray o = l.readAll();
        if (l.error() == QFileDevice::NoError && !o.isEmpty())
            feuille = o;
    }
    for (const QString &nom : {QStringLiteral("css\\style.css"), QStringLiteral("css\\style_par_defaut.css")}) {
        QString erreur;
        if (!ecrireFichier(DataRoot::path(nom), feuille, &erreur)) {
            f.erreur = erreur;
            return f;
        }
    }
    f.creee = true;
    f.tete = Windows1252::decode(feuille);
    // Only the last CR LF goes. The built-in sheet ends with two, so the one after the body tag
    // stays, as do the breaks between its lines.
    if (f.tete.endsWith(kCrLf))
        f.tete.chop(2);
    f.ok = true;
    return f;
}

QString InsertTablHtml(const TableTextes &tabText, bool notProgLab, bool tableauComptes,
                       const Progression &progression) {
    const qsizetype nL = tabText.size();
    QString s = QStringLiteral("<div class=\"tableaux\"><table>");
    for (qsizetype i = 1; i <= nL; ++i) {
        s += QStringLiteral("<tr>");
        if (!notProgLab && progression && etapeProgression(i))
            progression(pourcentage(QStringLiteral("Ecriture du tableau des événements "), i, nL));
        QString balise;
        if (i == 1)
            balise = tableauComptes ? QStringLiteral("th class=\"jour smallcomptes\">") : QStringLiteral("th class=\"jour\">");
        else
            balise = QStringLiteral("td>");
        for (const QString &texte : tabText.at(i - 1)) {
            // The opening tag gains its classes by cutting its end and adding to it, so the order
            // of the three steps matters. An empty cell in a six-week month beside the accounts
            // table goes from `<td>` to `<td class="vide">`, then `<td class="vide reduit">`, then
            // `<td class="vide reduit smallcompte">`.
            QString ouvre = u'<' + balise;
            // A day cell has at least two characters, a blank and a digit as in " 5", so in the
            // month grids this catches the empty cells alone.
            if (texte.size() < 2)
                ouvre = ouvre.chopped(1) + QStringLiteral(" class=\"vide\">");
            // Seven rows are the names and six weeks, as for a month of 31 days starting on a
            // Saturday. The lower cells make up for the extra row; the heading row keeps its own
            // class.
            if (i != 1 && nL == 7) {
                if (ouvre.endsWith(QStringLiteral("vide\">")))
                    ouvre = ouvre.chopped(2) + QStringLiteral(" reduit\">");
                else
                    ouvre = ouvre.chopped(1) + QStringLiteral(" class=\"reduit\">");
            }
            // A tag still ending in "d>" has no class yet and gets the attribute; otherwise the
            // closing quote and bracket are cut and the class joins the others.
            if (tableauComptes && i != 1) {
                if (ouvre.endsWith(QStringLiteral("d>")))
                    ouvre = ouvre.chopped(1) + QStringLiteral(" class=\"smallcompte\">");
                else
                    ouvre = ouvre.chopped(2) + QStringLiteral(" smallcompte\">");
            }
            s += ouvre + echapperHtml(texte) + QStringLiteral("</") + balise;
        }
        s += QStringLiteral("</tr>");
    }
    s += QStringLiteral("</table></div>");
    if (tableauComptes) {
        s += QStringLiteral("<div class=\"tableaux\" ><table class=\"comptes\">");
        s += QStringLiteral("<tr><td class=\"comptesL1C1\">Date&nbsp;&nbsp;&nbsp;D&eacute;signation&nbsp;<span "
                            "class=\"user1\"></span></td>");
        s += QStringLiteral("<td class=\"comptesL1C2\">&nbsp;<span class=\"user2\"></span></td></tr>");
        s += QStringLiteral("<tr><td class=\"comptesL2C1\"></td><!--<td class=\"comptesL2C2\"></td>--></tr>");
        s += QStringLiteral("</table></div>");
    }
    return s;
}

QString calendrierHtml(const Selection &selection, const TabRdv &tabRdv, const Progression &progression) {
    QString s;
    bool premier = true;
    parMois(
        selection, progression,
        [&](const QDate &mois) {
            // The break goes before each month but the first, so the page does not start with a
            // blank sheet. `premier` is shared with the lambda by reference and lasts for the
            // whole walk.
            if (!premier)
                s += QStringLiteral("<p style=\"page-break-before:always;\"></p><div></div>");
            premier = false;
            s += QStringLiteral("<table class=\"titres\"><tr><th>")
                 + echapperHtml(moisMajuscules(mois) + QStringLiteral(" ") + QString::number(mois.year()))
                 + QStringLiteral("</th><th></th><th></th><th></th><th></th><th></th><th></th></tr></table>");
        },
        [&](const QDate &mois) {
            s += InsertTablHtml(grilleMois(mois, tabRdv, false), true, selection.tableauComptes);
            return true;
        });
    return s;
}

QString texteHtml(const QString &tete, const Selection &selection, const TabRdv &tabRdv,
                  const Progression &progression) {
    // `tete` has to leave the body open, as the sheet does. Without the calendar the page has no
    // content: the event rows are not part of this format.
    QString s = tete;
    if (selection.calendrier)
        s += calendrierHtml(selection, tabRdv, progression);
    s += QStringLiteral("</body></html>");
    return s;
}

// ---- CSV ----

QString InsertTablCsv(const TableTextes &tabText, bool notProgLab, const Progression &progression) {
    const qsizetype nL = tabText.size();
    // Every field is followed by ";", the last one included. The texts are quoted as they are, so
    // they must hold no double quote; the grids from grilleMois, made of names, numbers and "Rdv",
    // hold none.
    QString s;
    for (qsizetype i = 1; i <= nL; ++i) {
        if (!notProgLab && progression && etapeProgression(i))
            progression(pourcentage(QStringLiteral("Ecriture du tableau des événements "), i, nL));
        for (const QString &texte : tabText.at(i - 1))
            s += u'"' + texte + QStringLiteral("\";");
        s += kCrLf;
    }
    return s;
}

QString calendrierCsv(const Selection &selection, const TabRdv &tabRdv, const Progression &progression) {
    QString s;
    parMois(
        selection, progression,
        [&](const QDate &mois) {
            // The title takes the first of the seven columns, and the semicolons leave the other
            // six empty, in line with the day rows below.
            s += QStringLiteral("\" ") + moisMajuscules(mois) + QStringLiteral(" ") + QString::number(mois.year())
                 + QStringLiteral("\";;;;;;") + kCrLf;
        },
        [&](const QDate &mois) {
            s += InsertTablCsv(grilleMois(mois, tabRdv, false), true);
            return true;
        });
    return s;
}

QString texteCsv(const Selection &selection, const TabRdv &tabRdv, const Progression &progression) {
    // Without the calendar the text is empty, and octetsCsv makes of it a single CR LF.
    return selection.calendrier ? calendrierCsv(selection, tabRdv, progression) : QString();
}

// ---- Files ----

QString avecJeuDeCaracteres(const QString &page) {
    // A style sheet the user edited may already name it.
    if (page.contains(QStringLiteral("charset"), Qt::CaseInsensitive))
        return page;
    // Has to name the code page octetsHtml writes. It goes just inside the head, after any
    // attributes of that tag: `<html><head><style>` becomes `<html><head><meta
    // charset="windows-1252"><style>`. A page without a head gets it in front.
    const QString meta = QStringLiteral("<meta charset=\"windows-1252\">");
    const qsizetype tete = page.indexOf(QStringLiteral("<head"), 0, Qt::CaseInsensitive);
    const qsizetype fin = tete < 0 ? -1 : page.indexOf(u'>', tete);
    if (fin < 0)
        return meta + page;
    return page.left(fin + 1) + meta + page.mid(fin + 1);
}

QByteArray octetsHtml(const QString &texte) {
    // Characters the code page has take one byte, the others become numeric entities, so nothing
    // is lost: "é" is the byte E9, "★" (U+2605) becomes "&#9733;".
    QByteArray out;
    out.reserve(texte.size() + 2);
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        // A character beyond U+FFFF takes two QChars and must give one entity: U+1F600 becomes
        // "&#128512;". The extra step of `i` skips its second half.
        if (c.isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate()) {
            out += "&#" + QByteArray::number(QChar::surrogateToUcs4(c, texte.at(i + 1))) + ';';
            ++i;
            continue;
        }
        const QByteArray b = Windows1252::encode(QStringView(&c, 1));
        // A "?" here can only stand for a character the code page lacks: a real question mark is
        // ASCII and was copied above.
        if (b.size() == 1 && b.at(0) != '?')
            out += b;
        else
            out += "&#" + QByteArray::number(c.unicode()) + ';';
    }
    out += "\r\n";
    return out;
}

QByteArray octetsCsv(const QString &texte) { return Windows1252::encode(texte + kCrLf); }

bool ecrireDocument(const QString &chemin, const QByteArray &octets, bool *ouvertureRefusee) {
    *ouvertureRefusee = false;
    // Once this file opens, a failed write or commit returns false with `ouvertureRefusee` still
    // false, which the callers report as 57 and not 75. Commit is not tried after a failed write.
    SafeFile sortie(chemin);
    if (sortie.open())
        return sortie.write(octets) && sortie.commit();
    // A folder that lets its files be rewritten but no file be created beside them
    // (a shared spreadsheet folder): the existing document is written in place.
    // Only there: in a folder that takes new files the failure is something else
    // (a full disk), and writing in place would empty the document.
    QFile directe(chemin);
    // The opening comes last in the condition because it empties the document: the other tests
    // must have passed before it.
    if (!QFileInfo(chemin).isFile() || QFileInfo(QFileInfo(chemin).absolutePath()).isWritable()
        || !directe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *ouvertureRefusee = true;
        return false;
    }
    // A short write counts as a failure, and the flush brings out errors still held in the buffer.
    // The old content is already gone at this point, so a failure here leaves the document
    // incomplete.
    return directe.write(octets) == octets.size() && directe.flush();
}

bool ecrireFichier(const QString &chemin, const QByteArray &octets, QString *erreur) {
    bool ouvertureRefusee = false;
    if (ecrireDocument(chemin, octets, &ouvertureRefusee))
        return true;
    // A refused opening is looked into further and gives 75 or 76; any other failure is 57.
    // `erreur` may be null when the caller wants the verdict alone.
    if (erreur)
        *erreur = ouvertureRefusee ? descriptionFichier(true, chemin)
                                   : FileUtils::errorDescription(57) + QStringLiteral(" : ") + QDir::toNativeSeparators(chemin);
    return false;
}

}  // namespace ExportDocuments
