/*
 * Checks the one-line text form of an agenda event in both directions, then the export that writes
 * a whole agenda in it. A record from ev() becomes a line through EvenementEnLigne; verifieLigne
 * judges a line, and lireLigne turns it back into a record or into one bearing the marker title.
 * The byte road, verifieEtLitOctets, is held against the decoded road, verifieEtLit, over
 * thousands of built lines. The ExchangeExport tests write agenda/agenda.dat, or leave it absent,
 * before calling exporterTexte, then compare what it wrote.
 */
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/test_exchange_helpers.h"
#include "common/fonctionsTrov.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLocale>
#include <QtEndian>

#include <array>
#include <cstring>

using namespace exchange_test;
using ExchangeFormat::lireLigne;
using ExchangeFormat::verifieLigne;

namespace {

// The exported form: nine quoted values, then the label derived from the reminder code, here -9
// giving "Rendez-vous". No separator follows the last field.
const QString kMaire = QStringLiteral(
    "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";\"Prendre le dossier maison\";"
    "\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"");
// The hand-made form: the same nine values without the label, closed by ";". Splitting it on ";"
// gives ten pieces, the last one empty, which the byte test below counts on.
const QString kMaireAide = QStringLiteral(
    "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";\"Prendre le dossier maison\";"
    "\"12\";\"-9\";\"0\";\"0\";");

// The record that both lines above must read into. ev() pads its texts to their stored widths, so
// it can be compared with a record read from a line, as fields or as bytes.
EvAgenda maire() {
    return ev("Rendez-vous chez le Maire", QDate(2008, 11, 26), "14:30:00", "15:59:00", "Prendre le dossier maison",
              12, -9, 0, 0);
}

}  // namespace

TEST(ExchangeLine, BuildsTheDocumentedLineForEveryQuoteAndSeparator) {
    EXPECT_EQ(fonctionsTrov::EvenementEnLigne(maire(), "\"", ";"), kMaire);
    EXPECT_EQ(fonctionsTrov::EvenementEnLigne(maire(), "", "\t"),
              "Rendez-vous chez le Maire\t26/11/2008\t14:30:00\t15:59:00\tPrendre le dossier maison\t12\t-9\t0\t0\t"
              "Rendez-vous");
    EXPECT_EQ(fonctionsTrov::EvenementEnLigne(maire(), "", ";"),
              "Rendez-vous chez le Maire;26/11/2008;14:30:00;15:59:00;Prendre le dossier maison;12;-9;0;0;"
              "Rendez-vous");
}

// Both sides of the steps are in the table: 7 has a label and 8 has none, -7 is still "Inactif"
// and -8 is already "Rendez-vous". Code 0 gives an empty label.
TEST(ExchangeLine, ReminderLabelsCoverEveryCode) {
    const struct {
        int code;
        const char *label;
    } cas[] = {
        {1, "Rappel 5'"},          {2, "Rappel 15'"},
        {3, "Rappel Toutes les heures"}, {4, "Rappel Tous les jours"},
        {5, "Rappel Toutes les semaines"}, {6, "Rappel Tous les mois"},
        {7, "Rappel -> 1 fois"},   {-1, "Inactif"},
        {-7, "Inactif"},           {-8, "Rendez-vous"},
        {-10, "Rendez-vous"},      {-11, "Rendez-vous"},
        {-32768, "Rendez-vous"},   {0, ""},
        {8, ""},                   {32767, ""},
    };
    for (const auto &c : cas) {
        EvAgenda r = maire();
        r.codeRappel = int16_t(c.code);
        const QString ligne = fonctionsTrov::EvenementEnLigne(r, "\"", ";");
        EXPECT_TRUE(ligne.endsWith(";\"" + QString::number(c.code) + "\";\"0\";\"0\";\"" + QString::fromUtf8(c.label)
                                   + "\""))
            << c.code << " " << ligne.toStdString();
    }
}

// Semicolons and quotes inside a text would upset the fields on reading, so the builder drops
// them, and it trims the blanks at the ends. CR LF becomes a plain LF, because CR LF ends a line
// of the file; a CR standing alone stays. The blank end time comes out as an empty field, not as
// eight spaces.
TEST(ExchangeLine, FieldCleaningDropsSemicolonsQuotesAndCrLf) {
    EvAgenda r = ev("  Titre; \"cité\"\tà part  ", QDate(2024, 3, 5), "09:05:00", "", "ligne 1\r\nligne 2\rfin;",
                    1, 0, 1, -4);
    const QString ligne = fonctionsTrov::EvenementEnLigne(r, "\"", ";");
    EXPECT_EQ(ligne, "\"Titre cité\tà part\";\"05/03/2024\";\"09:05:00\";\"\";\"ligne 1\nligne 2\rfin\";\"1\";"
                     "\"0\";\"1\";\"-4\";\"\"");
    // A TAB separator does not remove TABs inside a text.
    EXPECT_TRUE(fonctionsTrov::EvenementEnLigne(r, "", "\t").startsWith("Titre cité\tà part\t05/03/2024\t"));
    // The record itself is left alone.
    EXPECT_TRUE(r.titre.startsWith("  Titre; \"cité\""));
}

TEST(ExchangeHeader, WrittenFormAndTheTwoAcceptedForms) {
    const QString quoted = ExchangeFormat::enTete();
    EXPECT_EQ(quoted, "\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";"
                      "\"n° image\";\"Code Rappel\";\"Beep\";\"RappelSave\"");
    // The titles hold 88 characters, the quotes 18 and the separators 8, which makes 114. These
    // are characters, so an accented letter counts as one.
    EXPECT_EQ(quoted.size(), 114);
    // The header is matched as a whole string: a final ";", a leading blank, another case or a
    // tenth title is enough to have it refused.
    const struct {
        QString ligne;
        bool accepte;
    } cas[] = {
        {quoted, true},
        {"Titre Evénement;Date;Heure Début;Heure fin/save;Commentaire;n° image;Code Rappel;Beep;RappelSave", true},
        {quoted + ";", false},
        {"Titre Evénement;Date;Heure Début;Heure fin/save;Commentaire;n° image;Code Rappel;Beep;RappelSave;", false},
        {"\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";\"n° image\";"
         "\"Code Rappel\";\"Beep\";\"RappelSave\";\"Type de Rappel\"", false},
        {" " + quoted, false},
        {quoted.toLower(), false},
        {"", false},
    };
    for (const auto &c : cas)
        EXPECT_EQ(ExchangeFormat::enTeteAccepte(c.ligne), c.accepte) << c.ligne.toStdString();

    // The archive exports add a tenth title, in their own quote and separator.
    EXPECT_EQ(ExchangeFormat::enTeteArchives("\"", ";"), quoted + ";\"Type de Rappel\"");
    EXPECT_EQ(ExchangeFormat::enTeteArchives("", "\t"),
              "Titre Evénement\tDate\tHeure Début\tHeure fin/save\tCommentaire\tn° image\tCode Rappel\tBeep\t"
              "RappelSave\tType de Rappel");
}

// Once one final ";" is dropped, an accepted line has nine or ten fields: kMaireAide has nine,
// kMaire ten with its label. The table pins the bounds: picture number at least 1, reminder code
// from -10 to 7, Beep 0 or 1, saved code within 16 bits. The end time may be empty, the start time
// may not.
TEST(ExchangeCheck, LineCheckTable) {
    const struct {
        QString ligne;
        bool valide;
        QDate date;
    } cas[] = {
        {kMaire, true, QDate(2008, 11, 26)},
        {kMaireAide, true, QDate(2008, 11, 26)},
        // Code 0: empty label, nine fields once the final ";" is dropped.
        {"\"a\";\"01/02/2024\";\"08:00:00\";\"\";\"c\";\"1\";\"0\";\"1\";\"0\";\"\"", true, QDate(2024, 2, 1)},
        // Bare fields, short and one-digit hours, blanks around numbers and the date.
        {"a; 01/02/2024 ;9:05;;c; 3 ;-10;0;0;", true, QDate(2024, 2, 1)},
        {"a;01/02/2024;09:05;;c;3;7;1;0;", true, QDate(2024, 2, 1)},
        // What the reader cannot read, the check refuses: eight fields (no saved
        // code), a saved code that is no number, a picture number beyond 16 bits.
        {"a;01/02/2024;09:05:00;;c;3;7;1;", false, {}},
        {"\"a\";\"01/02/2024\";\"09:05:00\";\"\";\"c\";\"3\";\"7\";\"1\";", false, {}},
        {"a;01/02/2024;09:05:00;;c;3;7;1;x;", false, {}},
        {"a;01/02/2024;09:05:00;;c;40000;7;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;3;7;1;40000;", false, {}},
        // Eleven fields.
        {kMaire + ";\"x\"", false, {}},
        {"a;01/02/2024;09:05:00;;c;3;7;1;0;x;y;", false, {}},
        {"", false, {}},
        {"\"\"", false, {}},
        {";", false, {}},
        // Missing fields.
        {"a;01/02/2024;09:05:00;;c;", false, {}},
        {"a;01/02/2024;09:05:00;;c;3;7;", false, {}},
        // Dates: "jj/mm/aaaa" only, days the calendar has, no time of day.
        {"a;31/04/2008;09:05:00;;c;3;7;1;0;", false, {}},
        {"a;29/02/2007;09:05:00;;c;3;7;1;0;", false, {}},
        {"a;29/02/2008;09:05:00;;c;3;7;1;0;", true, QDate(2008, 2, 29)},
        {"a;26/11/2008 14:30:00;14:30:00;;c;3;7;1;0;", false, {}},
        {"a;2008-11-26;09:05:00;;c;3;7;1;0;", false, {}},
        {"a;26/11/08;09:05:00;;c;3;7;1;0;", false, {}},
        {"a;;09:05:00;;c;3;7;1;0;", false, {}},
        // Times.
        {"a;01/02/2024;25:00:00;;c;3;7;1;0;", false, {}},
        {"a;01/02/2024;;;c;3;7;1;0;", false, {}},
        {"a;01/02/2024;midi;;c;3;7;1;0;", false, {}},
        // Numbers and their ranges.
        {"a;01/02/2024;09:05:00;;c;0;7;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;-1;7;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1.5;7;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;99999999999999999999;7;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1;8;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1;-11;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1;x;1;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1;7;2;0;", false, {}},
        {"a;01/02/2024;09:05:00;;c;1;7;-1;0;", false, {}},
    };
    for (const auto &c : cas) {
        const auto v = verifieLigne(c.ligne);
        EXPECT_EQ(v.valide, c.valide) << c.ligne.toStdString();
        // The date is compared for accepted lines alone, so the empty dates in the refused rows
        // state nothing about the result.
        if (c.valide) {
            EXPECT_EQ(v.dateLigne, c.date) << c.ligne.toStdString();
            // The check and the reader agree: a line accepted is a line the import reads.
            EXPECT_FALSE(ExchangeFormat::estMarqueurErreur(lireLigne(c.ligne))) << c.ligne.toStdString();
        }
    }
}

TEST(ExchangeRead, ExportedAndHandMadeFormsReadIntoTheSameRecord) {
    const EvAgenda a = lireLigne(kMaire);
    const EvAgenda b = lireLigne(kMaireAide);
    EXPECT_EQ(a, maire());
    EXPECT_EQ(b, maire());
    EXPECT_EQ(a.toBytes(), maire().toBytes());
}

TEST(ExchangeRead, FieldsAreTrimmedCutPaddedAndTakenAsTheyStand) {
    const QString titreLong(60, u'T');
    const QString commentaireLong = QString(199, u'c') + "XYZ";
    // lireLigne passes over what follows RappelSave. This line has eleven fields, a count that
    // verifieLigne refuses, so reading a line does not replace checking it.
    const EvAgenda r = lireLigne("\"  " + titreLong + " \";\" 02/03/2024\";\" 9:05 \";\"\";\"" + commentaireLong
                                 + "\";\"5\";\"-3\";\"1\";\"4\";\"Inactif\";\"encore\";");
    EXPECT_FALSE(ExchangeFormat::estMarqueurErreur(r));
    // Blanks are trimmed before the cut to 40 characters. Cutting first would let the two leading
    // blanks use up two of the 40 places.
    EXPECT_EQ(r.titre, QString(40, u'T'));
    EXPECT_EQ(r.date(), QDate(2024, 3, 2));
    EXPECT_EQ(r.heureDebut, "9:05    ");  // not normalised here: the reload does it
    EXPECT_EQ(r.heureFin, QString(8, u' '));
    // The input has 202 characters, 199 c and then XYZ; the 200 that fit end with X.
    EXPECT_EQ(r.commentaire, QString(199, u'c') + "X");
    EXPECT_EQ(r.numImage, 5);
    EXPECT_EQ(r.codeRappel, -3);
    EXPECT_EQ(r.Beep, 1);
    EXPECT_EQ(r.RappelSave, 4);
    // A line has no field for alerteEnCours, so it is 0 in a record read from one.
    EXPECT_EQ(r.alerteEnCours, 0);

    // A comment's line breaks come back as LF.
    const EvAgenda lf = lireLigne("\"t\";\"02/03/2024\";\"09:00:00\";\"\";\"un\ndeux\";\"1\";\"7\";\"1\";\"0\";");
    EXPECT_TRUE(lf.commentaire.startsWith("un\ndeux "));
}

TEST(ExchangeRead, UnreadableLinesGiveTheMarkerTitle) {
    // The marker has 9 characters and 31 blanks fill the title to its 40, so the comparison below
    // covers the padding too.
    const QString marqueur = QStringLiteral("&#erReur#") + QString(31, u' ');
    const struct {
        QString ligne;
        const char *pourquoi;
    } cas[] = {
        {"a;01/02/2024;09:05:00;;c;3;7;1;", "no RappelSave"},
        {"a;01/02/2024;09:05:00;;c;40000;7;1;0;", "picture beyond 16 bits"},
        {"a;01/02/2024;09:05:00;;c;3;7;1;-40000;", "saved code beyond 16 bits"},
        {"a;31/04/2024;09:05:00;;c;3;7;1;0;", "no such day"},
        {"a;01/02/2024 10:00;09:05:00;;c;3;7;1;0;", "date with a time"},
        {"", "empty"},
        {"a", "title alone"},
        {"a;01/02/2024;09:05:00;;c;x;7;1;0;", "picture not a number"},
    };
    for (const auto &c : cas) {
        const EvAgenda r = lireLigne(c.ligne);
        EXPECT_EQ(r.titre, marqueur) << c.pourquoi;
        EXPECT_TRUE(ExchangeFormat::estMarqueurErreur(r)) << c.pourquoi;
    }
    // The fields read before the failure stay.
    const EvAgenda r = lireLigne("a;01/02/2024;09:05:00;;c;40000;7;1;0;");
    // The failure comes at the sixth field, so the date and comment read before it are still in
    // the record. A caller has to ask estMarqueurErreur: a record that looks filled in may be a
    // failed read.
    EXPECT_EQ(r.date(), QDate(2024, 2, 1));
    EXPECT_TRUE(r.commentaire.startsWith("c "));
}

// The import reads most lines straight from their bytes: for every line it
// takes, it must give what the decoded line gives, byte for byte in the record.
TEST(ExchangeRead, ReadingFromTheBytesGivesTheDecodedLinesRecord) {
    const QList<QByteArray> modeles = {
        Windows1252::encode(kMaire),
        Windows1252::encode(kMaireAide),
        "a;01/02/2024;9:05;;c;3;7;1;0;",
        "\"a\";\"01/02/2024\";\"08:00:00\";\"\";\"c\";\"1\";\"0\";\"1\";\"0\";\"\"",
        " a ; 01/02/2024 ; 9:05 ; 10:00 ; c ; 3 ; -10 ; 0 ; -32768 ; Rendez-vous",
    };
    // Values put into the fields in turn: empties and stray quotes, numbers on both sides of the
    // 16-bit bounds, days and hours that exist or do not, separators that change the field count,
    // and the marker title itself. The marker after 39 T loses all but its first character when
    // the title is cut to 40.
    const QList<QByteArray> valeurs = {
        "", " ", "\"\"", "\"", "0", "1", "-1", "+1", " 7 ", "-10", "40000", "-32768", "32767", "-40000",
        "99999999999999999999", "1.5", "x", "02/01/2024", " 29/02/2008 ", "29/02/2007", "31/04/2024",
        "02/01/2024 09:00", "2/1/2024", "9:05", "09:05:00", " 23:59:59 ", "25:00:00", "9:5", "12345678", "123456789",
        "&#erReur#", " &#erReur#   ", "\"&#erReur#\"", QByteArray(39, 'T') + "&#erReur#", QByteArray(41, 'T'),
        QByteArray(300, 'c'), "\xE9t\xE9", "\x81", "\x8D\x8F\x90\x9D", "\x80\xFF\xA4\xB8", "\xC3\xA9", "a\nb",
        "a\rb", ";", ";;", "\xA0" "1\xA0", "\xB9", "0\xB2",
    };
    QList<QByteArray> lignes;
    for (const QByteArray &m : valeurs)
        lignes << m;
    for (const QByteArray &modele : modeles) {
        const QList<QByteArray> champs = modele.split(';');
        // Besides the template itself, one separator too many and one character too few: the cut
        // takes the closing quote from the exported form and the final ";" from the hand-made one.
        lignes << modele << modele + ";" << modele.chopped(1);
        // The last turn, with i equal to the size, appends the value as one more field instead of
        // replacing one.
        for (int i = 0; i <= champs.size(); ++i)
            for (const QByteArray &v : valeurs) {
                QList<QByteArray> c = champs;
                if (i < c.size())
                    c[i] = v;
                else
                    c << v;
                lignes << c.join(';');
            }
    }
    // Every byte in every field of the hand-made form.
    for (int i = 0; i < 10; ++i)
        for (int b = 0; b < 256; ++b) {
            // Ten pieces, the tenth being the empty one after the final ";", so i = 9 puts the
            // byte after that separator.
            QList<QByteArray> c = Windows1252::encode(kMaireAide).split(';');
            // The byte lands in the middle, inside the quotes: the date field, 12 characters with
            // its quotes, gets it between 26/11 and /2008.
            c[i].insert(c[i].size() / 2, char(b));
            lignes << c.join(';');
        }

    // True for a byte that comes back unchanged after decoding to text and encoding again. In a
    // Windows-1252 file, the byte road takes a high byte on this condition.
    const auto fidele = [](uchar b) {
        const char c = char(b);
        return Windows1252::encode(Windows1252::decode(&c, 1)) == QByteArray(1, c);
    };
    int prises = 0, valides = 0;
    for (const bool utf8 : {false, true}) {
        for (const QByteArray &octets : lignes) {
            const QString texte = utf8 ? QString::fromUtf8(octets) : Windows1252::decode(octets);
            EvAgenda r;
            const ExchangeFormat::LigneVerifiee v = ExchangeFormat::verifieEtLit(texte, &r);
            // A title that reads as the marker cannot be told from a failed read, so such a line
            // counts as not valid even if the check accepts it.
            const bool valide = v.valide && !ExchangeFormat::estMarqueurErreur(r);

            // Bytes below 0x80 are the same in both encodings and do not rule out the byte road.
            // In UTF-8 one higher byte is enough to leave the line to the decoded road; in
            // Windows-1252 a higher byte does so when it fails fidele.
            bool attendue = true;  // the bytes road takes the line
            for (const char c : octets)
                if (uchar(c) >= 0x80 && (utf8 || !fidele(uchar(c))))
                    attendue = false;
            ExchangeFormat::LigneOctets o;
            // The result says whether the byte road took the line, not whether the line is good;
            // that verdict is in o.valide. For a line not taken there is nothing further to
            // compare.
            const bool prise = ExchangeFormat::verifieEtLitOctets(octets.constData(), octets.size(), utf8, &o);
            ASSERT_EQ(prise, attendue) << octets.toHex().toStdString();
            if (!prise)
                continue;
            ++prises;
            ASSERT_EQ(o.valide, valide) << (utf8 ? "UTF-8 " : "") << octets.toHex().toStdString();
            if (!valide)
                continue;
            ++valides;
            EXPECT_EQ(QByteArray(o.record, EvAgenda::kLength), r.toBytes()) << octets.toHex().toStdString();
            EXPECT_EQ(o.date, v.dateLigne) << octets.toHex().toStdString();
            int secondes = 0;
            // The byte road also hands back the start time in seconds, which must match what
            // LireHeure finds in the decoded record's padded field.
            EXPECT_EQ(o.heureLue, fonctionsTrov::LireHeure(r.heureDebut, &secondes)) << octets.toHex().toStdString();
            EXPECT_EQ(o.secondes, secondes) << octets.toHex().toStdString();
        }
    }
    // The table holds both kinds on the byte road.
    EXPECT_GT(valides, 1000);
    // These are the lines taken but found not valid. If either count fell low, the comparisons in
    // the loop would still pass while testing little.
    EXPECT_GT(prises - valides, 1000);
}

// An end mark closes a line and does not open another: "a" with one CR LF is one line, with two CR
// LF it is two, the second empty. A lone CR or LF stays in its line, which is what lets a comment
// hold line breaks.
TEST(ExchangeText, OnlyCrLfEndsALine) {
    const struct {
        QString texte;
        QStringList lignes;
    } cas[] = {
        {"", {}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\nb\r\nc\rd\r\n", {"a\nb", "c\rd"}},
        {"\r\n", {""}},
        {"a\r\r\n", {"a\r"}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(ExchangeFormat::decouperLignes(c.texte), c.lignes) << c.texte.toStdString();
}

// ---- The text export ----

class ExchangeExport : public CorvaneTest {
protected:
    // In date order, as the export expects. Codes -9 and -10 are the two appointments; 7, -3 and 4
    // count as alerts, although -3 is negative too.
    QList<EvAgenda> agenda() const {
        return {
            ev("Alerte avant", QDate(2024, 1, 10), "08:00:00", "", "x", 1, 7, 1),
            ev("RDV début", QDate(2024, 1, 15), "09:00:00", "10:00:00", "y", 12, -9),
            ev("Alerte milieu", QDate(2024, 1, 15), "11:00:00", "", "z", 2, -3),
            ev("RDV fin", QDate(2024, 1, 20), "14:00:00", "15:00:00", "w", 12, -10),
            ev("Alerte après", QDate(2024, 1, 21), "08:00:00", "", "v", 1, 4, 1),
        };
    }
    // Exports, reads the file back from disk and splits it. The test must have written agenda.dat
    // first if it wants more than the header. As the text ends with CR LF, the split adds no empty
    // line at the end.
    QStringList lignesExport(const ExchangeFormat::SelectionExport &s) {
        const QString chemin = tmp->path() + "/export.txt";
        EXPECT_TRUE(ExchangeFormat::exporterTexte(chemin, s).ok);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        return ExchangeFormat::decouperLignes(Windows1252::decode(bytes));
    }
    // Starts at 1 to pass over the header. Cutting at the first ";" is enough, because the export
    // removes semicolons from the titles.
    static QStringList titres(const QStringList &lignes) {
        QStringList t;
        for (int i = 1; i < lignes.size(); ++i)
            t << lignes[i].section(u';', 0, 0).remove(u'"');
        return t;
    }
};

// Both ends of the range belong to it: 15 to 20 January keeps the appointments of the 15th and of
// the 20th. A selection that matches nothing still writes the header.
TEST_F(ExchangeExport, RangeAndKindsChooseTheLines) {
    writeFile("agenda/agenda.dat", records(agenda()));
    const struct {
        QDate debut, fin;
        bool rdv, alertes;
        QStringList attendus;
    } cas[] = {
        {QDate(2024, 1, 1), QDate(2024, 12, 31), true, true,
         {"Alerte avant", "RDV début", "Alerte milieu", "RDV fin", "Alerte après"}},
        {QDate(2024, 1, 15), QDate(2024, 1, 20), true, true, {"RDV début", "Alerte milieu", "RDV fin"}},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), true, false, {"RDV début", "RDV fin"}},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), false, true, {"Alerte avant", "Alerte milieu", "Alerte après"}},
        {QDate(2024, 1, 16), QDate(2024, 1, 19), true, true, {}},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), false, false, {}},
    };
    for (const auto &c : cas) {
        // The two flags are given by position, appointments before alerts; swapping them would
        // still compile.
        const QStringList lignes = lignesExport({c.debut, c.fin, c.rdv, c.alertes});
        ASSERT_FALSE(lignes.isEmpty());
        EXPECT_EQ(lignes.first(), ExchangeFormat::enTete());
        EXPECT_EQ(titres(lignes), c.attendus) << c.debut.toString().toStdString();
    }
}

TEST_F(ExchangeExport, TheFirstDateAfterTheEndStopsTheExport) {
    // A record out of order after a later one is not reached: the file is taken as sorted.
    QList<EvAgenda> a = agenda();
    // Its date, 12 January, lies within the range, but the record before it is dated 21 January,
    // one day past the end, and the export has stopped there.
    a.append(ev("Égaré", QDate(2024, 1, 12), "08:00:00", "", "", 1, 7));
    writeFile("agenda/agenda.dat", records(a));
    EXPECT_EQ(titres(lignesExport({QDate(2024, 1, 1), QDate(2024, 1, 20), true, true})),
              QStringList({"Alerte avant", "RDV début", "Alerte milieu", "RDV fin"}));
}

TEST_F(ExchangeExport, WritesWindows1252WithCrLfAndTheExactBytes) {
    // The second record holds ÿ and €, which Windows-1252 writes as one byte each, FF and 80, and
    // a CR LF that must come out as LF so that the event stays on one line of the file.
    writeFile("agenda/agenda.dat", records({maire(), ev("L'Haÿ-les-Roses €", QDate(2008, 11, 27), "08:00:00", "",
                                                         "ligne 1\r\nligne 2", 1, 0)}));
    const QString chemin = tmp->path() + "/export.txt";
    // Dates are "jj/mm/aaaa" whatever the user's regional settings.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto r = ExchangeFormat::exporterTexte(chemin, {QDate(2008, 1, 1), QDate(2008, 12, 31), true, true});
    // Put back before the assertion, which leaves the test on failure and would otherwise carry
    // the American settings into later tests.
    QLocale::setDefault(avant);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.evenements, 2);
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The literal is split after E9 because b is a hex digit: in one piece, the escape would take
    // it in as well. kMaire can go through toLatin1, as it is plain ASCII.
    const QByteArray attendu =
        QByteArray("\"Titre Ev\xE9nement\";\"Date\";\"Heure D\xE9" "but\";\"Heure fin/save\";\"Commentaire\";"
                   "\"n\xB0 image\";\"Code Rappel\";\"Beep\";\"RappelSave\"\r\n")
        + kMaire.toLatin1() + "\r\n"
        + QByteArray("\"L'Ha\xFF-les-Roses \x80\";\"27/11/2008\";\"08:00:00\";\"\";\"ligne 1\nligne 2\";\"1\";\"0\";"
                     "\"0\";\"0\";\"\"\r\n");
    EXPECT_EQ(f.readAll(), attendu);
}

TEST_F(ExchangeExport, NoDataFileGivesTheHeaderAloneAndAnExistingFileIsReplaced) {
    const QString chemin = tmp->path() + "/export.txt";
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5000 bytes against the 116 of the header and its CR LF: an export that wrote over the
        // start without truncating would leave a tail of x.
        f.write(QByteArray(5000, 'x'));
    }
    const auto r = ExchangeFormat::exporterTexte(chemin, {QDate(2008, 1, 1), QDate(2008, 12, 31), true, true});
    ASSERT_TRUE(r.ok);
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Windows1252::encode(ExchangeFormat::enTete()) + "\r\n");
}


TEST_F(ExchangeExport, FileMatchesTheLinesBuiltFromTheDecodedRecords) {
    // Records as a file may hold them, byte by byte: every byte value in the texts,
    // quotes, semicolons and blanks around each other, CR LF pairs split by what
    // the cleaning removes, dates and codes the editor never writes, and a last
    // record cut short.
    auto brut = [](QByteArray titre, double date, QByteArray debut, QByteArray fin, QByteArray commentaire,
                   std::array<int16_t, 5> nombres) {
        QByteArray r(EvAgenda::kLength, ' ');
        // The length replaced and the length put in are equal, both capped at the field's width,
        // so the record keeps its size and the later offsets stay right.
        auto place = [&r](int off, int largeur, const QByteArray &t) { r.replace(off, std::min<int>(largeur, t.size()), t.left(largeur)); };
        place(EvAgenda::kOffTitre, EvAgenda::kTitre, titre);
        std::memcpy(r.data() + EvAgenda::kOffDate, &date, sizeof date);
        place(EvAgenda::kOffHeureDebut, EvAgenda::kHeure, debut);
        place(EvAgenda::kOffHeureFin, EvAgenda::kHeure, fin);
        place(EvAgenda::kOffCommentaire, EvAgenda::kCommentaire, commentaire);
        for (int i = 0; i < 5; ++i)
            qToLittleEndian<qint16>(nombres[size_t(i)], r.data() + EvAgenda::kOffNumImage + 2 * i);
        return r;
    };
    QByteArray tous(256, '\0');
    for (int i = 0; i < 256; ++i)
        tous[i] = char(i);
    const double jour = fonctionsTrov::DateVersOle(QDate(2024, 3, 5));
    QByteArray fichier;
    fichier += brut(tous.left(40), jour, "08:00:00", "", tous.mid(40, 200), {1, 7, 1, 0, 0});
    // The title keeps bytes 200 to 239, 40 of the 56 given; the comment gets 240 to 255, then 0 to
    // 183. With the 40 to 239 of the record before, the two comments hold every byte value.
    fichier += brut(tous.mid(200), jour, "\"9:00\"", " ; ", tous.right(16) + tous.left(184), {-1, -9, 1, 2, 1});
    // In the comment a quote stands between CR and LF. Once it is removed the two meet, so the
    // order in which the cleaning works shows in the result.
    fichier += brut("  \"; titre ;\" \r;\n\r\r\n", jour + 1, " 10:00", "11:00;", "a\r\"\nb ;\r\n ", {32767, -10, 0, 0, 0});
    fichier += brut(";\"\"; ", jour + 1, "", "", "", {-32768, 0, -1, 0, 0});
    // Codes 8 and -11 lie just outside the -10 to 7 that the line check accepts, so a data file
    // may hold events whose exported line would be refused.
    fichier += brut("codes", jour + 2, "12:00:00", "", "c", {5, 8, 0, 0, 0});
    fichier += brut("codes", jour + 2, "12:00:00", "", "c", {5, -11, 0, 0, 0});
    fichier += brut("sans date", 0.0, "12:00:00", "", "", {5, 3, 0, 0, 0});
    // Cut to 200 bytes, less than the 240 that the title and comment alone need, so the file ends
    // within a record.
    fichier += brut("tronqué", jour + 3, "13:00:00", "", "fin coupée", {1, 4, 0, 0, 0}).left(200);
    writeFile("agenda/agenda.dat", fichier);

    const QString chemin = tmp->path() + "/export.txt";
    const ExchangeFormat::SelectionExport tout{QDate(1753, 1, 1), QDate(9999, 12, 31), true, true};
    const auto r = ExchangeFormat::exporterTexte(chemin, tout);
    ASSERT_TRUE(r.ok);
    int attendus = 0;
    // The reference is built from decoded records, the file by exporterTexte, and their bytes must
    // be equal. The loop at the end makes the same comparison between RecordFile::counted and
    // RecordFile::records for narrower selections.
    const QByteArray reference = ExchangeFormat::texteExport(RecordFile::records(fichier), tout, &attendus);
    EXPECT_EQ(r.evenements, attendus);
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), reference);
    // Each choice of range and kinds, too.
    for (const ExchangeFormat::SelectionExport &s :
         {ExchangeFormat::SelectionExport{QDate(2024, 3, 6), QDate(2024, 3, 7), true, true},
          ExchangeFormat::SelectionExport{QDate(1753, 1, 1), QDate(9999, 12, 31), false, true},
          ExchangeFormat::SelectionExport{QDate(1753, 1, 1), QDate(9999, 12, 31), true, false}})
        EXPECT_EQ(ExchangeFormat::texteExport(RecordFile::counted(fichier), s),
                  ExchangeFormat::texteExport(RecordFile::records(fichier), s))
            << s.debut.toString().toStdString() << s.rendezVous << s.alertes;
}
