/*
 * Runs whole import files through verifierFichier, which judges a file and changes nothing, and
 * importer, which merges its events by date and start time into agenda/agenda.dat. A test writes
 * the agenda and the import file first, calls the check, the merge or both, then reads the data
 * file back from disk. Before a merge replaces the agenda, a copy of the former one goes to
 * agenda/sauvegardes, named from the clock that SetUp fixes. dialogs->shown holds the message
 * boxes raised meanwhile, which lets a test prove that none appeared.
 */
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ImportMerge.h"
#include "agenda/engine/import_check_cases.h"
#include "agenda/engine/test_exchange_helpers.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using namespace exchange_test;

namespace {

// The unquoted one of the two header forms that are recognised without a question.
const QString kEnTeteNu =
    QStringLiteral("Titre Evénement;Date;Heure Début;Heure fin/save;Commentaire;n° image;Code Rappel;Beep;RappelSave");

}  // namespace

class ExchangeImport : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The safety copy takes its name from this moment: 2008-11-26_14-30-00_save_agenda.dat.
        // With a running clock the tests could not know that name.
        Clock::setFixed(QDateTime(QDate(2008, 11, 26), QTime(14, 30, 0)));
    }
    void TearDown() override {
        CorvaneTest::TearDown();
    }

    // Writes the bytes as given, so that the test chooses the encoding and the line ends. A second
    // call with the same name replaces the file, and the content is flushed when the QFile goes
    // out of scope, before the path is used.
    QString fichierImport(const QByteArray &contenu, const QString &nom = "import.csv") {
        const QString chemin = tmp->path() + "/" + nom;
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
        return chemin;
    }
    // The widest choice: a range covering the dates used here, both kinds, and duplicates kept. A
    // test that wants duplicates passed over switches ignorerDoublons on itself.
    static ImportMerge::OptionsImport tout() {
        ImportMerge::OptionsImport o;
        o.debut = QDate(1753, 1, 1);
        o.fin = QDate(9999, 12, 31);
        o.alertes = true;
        o.rendezVous = true;
        o.ignorerDoublons = false;
        return o;
    }
    // Titles in the order stored, so one comparison checks both which events are there and where
    // the merge put them.
    QStringList titresAgenda() const {
        QStringList t;
        for (const EvAgenda &r : lireRecords(readFile("agenda/agenda.dat")))
            t << titreNet(r);
        return t;
    }
    // Gives an empty list when the folder does not exist either, so an empty result means that no
    // copy is there.
    QStringList sauvegardes() const {
        return QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files, QDir::Name);
    }
};

// ---- Export, then import: the same agenda ----

TEST_F(ExchangeImport, ExportThenImportGivesTheSameDataFileByteForByte) {
    // Every character of the code page but ";", the double quote and CR, in titles and comments.
    QString tous;
    // The export drops semicolons and double quotes from texts, so a record holding them could not
    // come back byte for byte. With CR and 0 left out too, 252 characters remain.
    for (int b = 1; b < 256; ++b)
        if (b != ';' && b != '"' && b != '\r')
            tous += Windows1252::decode(QByteArray(1, char(b)));
    // The 252 characters are spread over two records: 40 in a title, 200 in its comment, the last
    // 12 in the next title. The two "Réunion" at one moment differ by comment and code, and show
    // that events of the same moment keep their order. The numbers go to the 16-bit limits, 32767
    // and -32768.
    QList<EvAgenda> agenda = {
        ev("L'Haÿ-les-Roses", QDate(1753, 1, 1), "00:00:00", "", "¤ ¸ ÿ €, tout y est", 1, 7, 1),
        ev("Réunion", QDate(2008, 11, 26), "14:30:00", "15:59:00", "ordre du jour\npoint 1\npoint 2", 12, -9),
        ev("Réunion", QDate(2008, 11, 26), "14:30:00", "15:59:00", "le même moment, gardé après", 12, -8),
        ev("Tâche", QDate(2008, 11, 26), "23:59:59", "14:00:00", "", 3, -4, 1, 4),
        ev(tous.left(40), QDate(2012, 2, 29), "08:00:00", "", tous.mid(40, 200), 32767, -10, 0, -32768),
        ev(tous.mid(240), QDate(2012, 3, 1), "08:00:00", "", tous.left(150), 5, 0),
        ev("   ", QDate(9999, 12, 31), "12:00:00", "", "fin   \n", 2, -1, 1, 32767),
    };
    const QByteArray avant = records(agenda);
    writeFile("agenda/agenda.dat", avant);

    const QString chemin = tmp->path() + "/echange.txt";
    const auto e = ExchangeFormat::exporterTexte(chemin, {QDate(1753, 1, 1), QDate(9999, 12, 31), true, true});
    ASSERT_TRUE(e.ok) << e.erreur.toStdString();
    EXPECT_EQ(e.evenements, agenda.size());

    const auto v = ImportMerge::verifierFichier(chemin);
    ASSERT_EQ(v.issue, ImportMerge::IssueVerification::Accepte);
    EXPECT_TRUE(v.analyse.enTeteReconnu);
    EXPECT_EQ(v.analyse.nbEvenements, agenda.size());
    EXPECT_EQ(v.dateDebut, "01/01/1753");
    EXPECT_EQ(v.dateFin, "31/12/9999");
    EXPECT_FALSE(v.questionEnTete);
    EXPECT_TRUE(v.messageErreur.isEmpty());
    EXPECT_TRUE(dialogs->shown.empty());

    // Emptied first, so that what is compared at the end can have come from the export file alone.
    writeFile("agenda/agenda.dat", QByteArray());
    const auto r = ImportMerge::importer(chemin, tout());
    ASSERT_TRUE(r.remplace) << r.erreur.toStdString();
    EXPECT_EQ(r.importes, agenda.size());
    // Equality of bytes can be asked because the list above is already in date and time order, the
    // order the merge writes.
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ExchangeImport, BothHeaderFormsImportWithoutAQuestion) {
    const QString ligne = "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";"
                          "\"Prendre le dossier maison\";\"12\";\"-9\";\"0\";\"0\";";
    for (const QString &enTete : {ExchangeFormat::enTete(), kEnTeteNu}) {
        dialogs->clear();
        const QString chemin = fichierImport(fichier({enTete, ligne}));
        const auto v = ImportMerge::verifierFichier(chemin);
        EXPECT_EQ(v.issue, ImportMerge::IssueVerification::Accepte);
        EXPECT_TRUE(v.analyse.enTeteReconnu);
        EXPECT_FALSE(v.questionEnTete);
        // One event line: both ends of the span are its date.
        EXPECT_EQ(v.dateDebut, "26/11/2008");
        EXPECT_EQ(v.dateFin, "26/11/2008");
        // This text breaks with CR LF, unlike the header question and the error messages, which
        // use LF.
        EXPECT_EQ(ImportMerge::texteNbEvenements(v.analyse.nbEvenements, v.dateDebut, v.dateFin),
                  "1 événement(s) trouvé(s) dans ce fichier \r\n     datés du 26/11/2008 au 26/11/2008");
    }
}

TEST_F(ExchangeImport, AnUnknownHeaderAsksFirstAndLineOneIsPassedOver) {
    // Three lines but two events: the first line is passed over as a header though it is not a
    // known one.
    const QString chemin = fichierImport(fichier({"Mes rendez-vous;exportés d'un tableur;",
                                                  "a;02/01/2024;09:00;;c;1;-9;0;0;", "b;01/01/2024;10:00;;c;1;-9;0;0;"}));
    const auto v = ImportMerge::verifierFichier(chemin);
    // An unknown header does not refuse the file: the issue stays Accepte and questionEnTete is
    // set, so a caller has to look at both.
    EXPECT_EQ(v.issue, ImportMerge::IssueVerification::Accepte);
    EXPECT_TRUE(v.questionEnTete);
    EXPECT_FALSE(v.analyse.enTeteReconnu);
    // The check asks nothing itself: the window asks.
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(ImportMerge::titreQuestionEnTete(), "Corvane - Agenda : Importer des événements");
    EXPECT_EQ(ImportMerge::questionEnTete(),
              "Après vérification de la ligne des titres,\n\n"
              "Ce fichier n'a peut-être pas été crée avec l'option d'exportation dans Corvane-Agenda.\n"
              "Il se peut que le format du fichier ne corresponde pas et que l'importation échoue.\n\n"
              "Si ce fichier a été modifié avec excel ou calc, cela devrait quand même fonctionner.\n\n"
              "Voulez-vous quand même essayer d'importer les évéments contenus dans ce fichier ?");
    // An unsorted file: its span runs from its earliest date to its latest.
    EXPECT_EQ(v.analyse.nbEvenements, 2);
    EXPECT_EQ(v.dateDebut, "01/01/2024");
    EXPECT_EQ(v.dateFin, "02/01/2024");
}

TEST_F(ExchangeImport, AHeaderAloneHoldsNoEvent) {
    const auto v = ImportMerge::verifierFichier(fichierImport(fichier({ExchangeFormat::enTete()})));
    EXPECT_EQ(v.issue, ImportMerge::IssueVerification::Accepte);
    // Having no event is not an error. The dates of the span stay empty then, so a caller should
    // look at the count before using them as dates.
    EXPECT_EQ(v.analyse.nbEvenements, 0);
    EXPECT_TRUE(v.dateDebut.isEmpty());
    EXPECT_TRUE(v.dateFin.isEmpty());
    EXPECT_FALSE(v.questionEnTete);
}

// ---- Broken files: a message, and agenda.dat untouched ----

TEST_F(ExchangeImport, BrokenFilesAreRefusedWithTheirMessageAndLeaveTheAgendaAlone) {
    const QByteArray agenda = records({
        ev("Existant", QDate(2024, 1, 1), "09:00:00", "", "", 1, -9),
        ev("Autre", QDate(2024, 2, 1), "09:00:00", "", "", 1, 7, 1),
    });
    using Issue = ImportMerge::IssueVerification;
    for (const ImportCheckCase &c : importCheckCases()) {
        SCOPED_TRACE(c.nom);
        // Written again for each case, so that a change made by one case cannot affect the next.
        writeFile("agenda/agenda.dat", agenda);
        const QString chemin = fichierImport(c.contenu);
        const auto v = ImportMerge::verifierFichier(chemin);
        EXPECT_EQ(v.issue, c.issue);
        EXPECT_EQ(v.questionEnTete, c.questionEnTete);
        // The number counts event lines from 1, with the header left out.
        EXPECT_EQ(v.analyse.ligneFautive, c.ligne);
        if (c.ligne > 0) {
            EXPECT_TRUE(v.messageErreur.startsWith("Erreur détectée sur le format du fichier :\n\nLigne "
                                                   + QString::number(c.ligne) + "\n\n"))
                << v.messageErreur.toStdString();
            EXPECT_TRUE(v.messageErreur.endsWith("...\n\nImpossible d'importer"));
            // A null debutLigne means that the case does not state the excerpt; one that is empty
            // but not null is still compared.
            if (!c.debutLigne.isNull()) {
                EXPECT_EQ(v.messageErreur, "Erreur détectée sur le format du fichier :\n\nLigne "
                                               + QString::number(c.ligne) + "\n\n" + c.debutLigne
                                               + "...\n\nImpossible d'importer");
            }
        }
        if (c.issue == Issue::NonConforme) {
            EXPECT_EQ(v.messageErreur, "Le format du fichier n'est pas conforme");
        }
        if (c.issue == Issue::Accepte) {
            EXPECT_TRUE(v.messageErreur.isEmpty());
            EXPECT_EQ(v.analyse.nbEvenements, c.evenements);
        }
        // The check shows nothing and writes nothing, and a merge of a refused file writes nothing either.
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
        // importer refuses the file on its own account, whatever the caller did with the check's
        // result. It refuses before making the safety copy, hence the empty folder.
        if (c.issue == Issue::LigneFautive || c.issue == Issue::NonConforme) {
            const auto r = ImportMerge::importer(chemin, tout());
            EXPECT_FALSE(r.remplace);
            EXPECT_FALSE(r.erreur.isEmpty());
            EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
            EXPECT_TRUE(sauvegardes().isEmpty());
        }
    }
}

TEST_F(ExchangeImport, AMissingFileOrAFolderIsNotConform) {
    // A path that does not exist, a folder and a null path all end in the same refusal, with no
    // box and no replacement.
    for (const QString &chemin : {tmp->path() + "/absent.txt", tmp->path(), QString()}) {
        const auto v = ImportMerge::verifierFichier(chemin);
        EXPECT_EQ(v.issue, ImportMerge::IssueVerification::NonConforme);
        EXPECT_EQ(v.messageErreur, "Le format du fichier n'est pas conforme");
        EXPECT_FALSE(v.questionEnTete);
        EXPECT_FALSE(ImportMerge::importer(chemin, tout()).remplace);
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ExchangeImport, TheFormatHelpListsTheHeaderAndTheExample) {
    const QString aide = ImportMerge::aideFormat();
    const QStringList lignes = aide.split(u'\n');
    // An assertion, since the lines below are taken by index up to 15.
    ASSERT_EQ(lignes.size(), 16);
    EXPECT_EQ(lignes[0], "Importer des événements :");
    EXPECT_EQ(lignes[4], "Les champs entre guillemets, séparés par des points-virgules (point-virgule à la fin de la ligne)");
    EXPECT_EQ(lignes[9], ExchangeFormat::enTete() + ";");
    EXPECT_EQ(lignes[12], "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";"
                          "\"Prendre le dossier maison\";\"12\";\"-9\";\"0\";\"0\";");
    EXPECT_EQ(lignes[15], "Ce format de fichier est comptatible avec un tableur (OpenOffice-Calc ou Excel)");
    // The example passes the check and reads.
    EXPECT_TRUE(ExchangeFormat::verifieLigne(lignes[12]).valide);
    EXPECT_FALSE(ExchangeFormat::estMarqueurErreur(ExchangeFormat::lireLigne(lignes[12])));
}

// ---- The merge ----

TEST_F(ExchangeImport, ASpreadsheetFileMergesInOrderWithTheAgenda) {
    // Three records placed so that imported lines fall before, between, at the same moment and
    // after them.
    const QList<EvAgenda> agenda = {
        ev("A1 matin", QDate(2024, 3, 4), "09:00:00", "10:00:00", "", 12, -9),
        ev("A2 midi", QDate(2024, 3, 4), "12:00:00", "", "", 1, 7, 1),
        ev("A3 lendemain", QDate(2024, 3, 5), "08:00:00", "09:00:00", "", 12, -8),
    };
    writeFile("agenda/agenda.dat", records(agenda));
    // Bare header, hand-made lines ending with ";", short times, blanks, out of order.
    const QString chemin = fichierImport(fichier({
        kEnTeteNu,
        "I4 soir ; 04/03/2024 ;18:30;18:45; à ne pas oublier ;2;-9;0;0;",
        "I1 tôt;03/03/2024;7:15;;;1;-10;0;0;",
        "I3 même moment;04/03/2024;12:00;13:00;;12;-8;0;0;",
        "I2 matin;04/03/2024;09:30:00;;;1;-9;0;0;",
        "I5 tard;06/03/2024;10:00;;;1;-9;0;0;",
    }));
    ASSERT_EQ(ImportMerge::verifierFichier(chemin).issue, ImportMerge::IssueVerification::Accepte);

    const auto r = ImportMerge::importer(chemin, tout());
    ASSERT_TRUE(r.remplace) << r.erreur.toStdString();
    EXPECT_EQ(r.importes, 5);
    // On 4 March: A1 at 09:00, I2 at 09:30, I3 at 12:00, A2 at 12:00, I4 at 18:30. At an equal
    // moment the imported event goes before the agenda's own, even though I3 came in from the
    // middle of an unsorted file.
    EXPECT_EQ(titresAgenda(), QStringList({"I1 tôt", "A1 matin", "I2 matin", "I3 même moment", "A2 midi", "I4 soir",
                                           "A3 lendemain", "I5 tard"}));
    const QList<EvAgenda> apres = lireRecords(readFile("agenda/agenda.dat"));
    // Agenda records are copied as they were; imported ones as read.
    EXPECT_EQ(apres[1].toBytes(), agenda[0].toBytes());
    EXPECT_EQ(apres[4].toBytes(), agenda[1].toBytes());
    EXPECT_EQ(apres[6].toBytes(), agenda[2].toBytes());
    EXPECT_EQ(apres[5].commentaire.trimmed(), "à ne pas oublier");
    // The short hour is stored as it was typed, five characters and three blanks; it is not
    // widened to 18:30:00.
    EXPECT_EQ(apres[5].heureDebut, "18:30   ");
    EXPECT_EQ(apres[5].heureFin, "18:45   ");
    EXPECT_EQ(apres[0].codeRappel, -10);

    // The safety copy holds the agenda as it was, under its stamped name.
    EXPECT_EQ(r.nomCopieSecurite, "2008-11-26_14-30-00_save_agenda.dat");
    EXPECT_EQ(sauvegardes(), QStringList({"2008-11-26_14-30-00_save_agenda.dat"}));
    // Equal to the agenda before the merge, so putting this copy back undoes the import.
    EXPECT_EQ(readFile("agenda/sauvegardes/2008-11-26_14-30-00_save_agenda.dat"), records(agenda));
    const QString succes = ImportMerge::messageSucces(r.nomCopieSecurite);
    EXPECT_EQ(succes.split(u'\n').size(), 9);
    EXPECT_TRUE(succes.startsWith("Les événements ont été importés avec succès !\n\n"
                                  "Une copie des données avant l'importation a été créée :\n"));
    // The message shows paths in the platform's own form, with backslashes on Windows, so the
    // expected text is converted as well.
    EXPECT_TRUE(succes.contains(QDir::toNativeSeparators(dataPath("agenda/sauvegardes/2008-11-26_14-30-00_save_agenda.dat"))));
    EXPECT_TRUE(succes.endsWith(QDir::toNativeSeparators(dataPath("agenda/agenda.dat"))
                                + "\n\nUtilisez la fenêtre paramètres, onglet 'Restaurer'"));
}

TEST_F(ExchangeImport, RangeKindsAndDuplicatesChooseTheLines) {
    const QList<EvAgenda> agenda = {
        ev("Dentiste", QDate(2024, 5, 10), "09:00:00", "10:00:00", "", 12, -9),
    };
    const QByteArray fichierTexte = fichier({
        ExchangeFormat::enTete(),
        "\"Avant\";\"01/05/2024\";\"09:00:00\";\"\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        // Same title and date, another time: still a duplicate.
        "\"Dentiste\";\"10/05/2024\";\"15:00:00\";\"\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Alerte\";\"11/05/2024\";\"08:00:00\";\"\";\"\";\"1\";\"7\";\"1\";\"0\";\"Rappel -> 1 fois\"",
        // Twice in the file: both imported, the agenda before the import is the only reference.
        "\"Double\";\"12/05/2024\";\"08:00:00\";\"\";\"\";\"12\";\"-10\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Double\";\"12/05/2024\";\"08:00:00\";\"\";\"\";\"12\";\"-10\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Après\";\"20/05/2024\";\"09:00:00\";\"\";\"\";\"12\";\"-8\";\"0\";\"0\";\"Rendez-vous\"",
    });
    const struct {
        const char *nom;
        QDate debut, fin;
        bool alertes, rdv, doublons;
        QStringList attendus;
        // Counts lines passed over as duplicates among those that the range and kinds let in: in
        // "alerts only" and "narrow range" the Dentiste line is already out, so the count is 0.
        int doublonsVus;
    } cas[] = {
        // The window's first settings: appointments only, duplicates passed over.
        {"initial settings", QDate(2024, 5, 1), QDate(2024, 5, 20), false, true, true,
         {"Avant", "Dentiste", "Double", "Double", "Après"}, 1},
        {"alerts only", QDate(2024, 5, 1), QDate(2024, 5, 20), true, false, true, {"Dentiste", "Alerte"}, 0},
        {"duplicates kept", QDate(2024, 5, 1), QDate(2024, 5, 20), false, true, false,
         {"Avant", "Dentiste", "Dentiste", "Double", "Double", "Après"}, 0},
        {"narrow range", QDate(2024, 5, 11), QDate(2024, 5, 12), true, true, true,
         {"Dentiste", "Alerte", "Double", "Double"}, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The agenda goes back to its single record before each case.
        writeFile("agenda/agenda.dat", records(agenda));
        ImportMerge::OptionsImport o;
        o.debut = c.debut;
        o.fin = c.fin;
        o.alertes = c.alertes;
        o.rendezVous = c.rdv;
        o.ignorerDoublons = c.doublons;
        const auto r = ImportMerge::importer(fichierImport(fichierTexte), o);
        ASSERT_TRUE(r.remplace);
        EXPECT_EQ(titresAgenda(), c.attendus);
        EXPECT_EQ(r.doublons, c.doublonsVus);
        // The stored titles less the one that was there before: the first case ends with 5 titles,
        // so 4 were imported.
        EXPECT_EQ(r.importes, c.attendus.size() - 1);
    }
}

// Most lines are read straight from their bytes, the others (accents in a file
// read as UTF-8) from their decoded text: the agenda stored is the same as if
// every line had been decoded and read, whatever the mix.
TEST_F(ExchangeImport, EveryLineIsStoredAsItsDecodedTextReads) {
    const EvAgenda premier = ev("Premier", QDate(2024, 3, 1), "08:00:00", "", "", 1, 7);
    const EvAgenda reunion = ev("Réunion", QDate(2024, 3, 4), "10:00:00", "11:00:00", "", 12, -9);
    const EvAgenda dernier = ev("Dernier", QDate(2024, 3, 10), "08:00:00", "", "", 1, 7);
    const QByteArray agenda = premier.toBytes() + reunion.toBytes() + dernier.toBytes();
    // Positions matter, as lu() and enOrdre pick these by index. Items 3 and 4 fall at the same
    // moment, written 09:00 and 09:00:00. Item 2 has the title and day of the agenda's own
    // "Réunion", so it must be dropped although its time differs.
    const QStringList lignes = {
        "Étape 2;04/03/2024;10:00;;été " + QString(QChar(0x81)) + QChar(0x8D)
            + ";1;-9;0;0;",  // the agenda's moment: before its record
        "\"Étape 1\";\"03/03/2024\";\"8:00\";\"\";\"\";\"1\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "Réunion;04/03/2024;15:00;;doublon;1;-9;0;0;",           // the agenda's title and day: passed over
        "Plain;05/03/2024;09:00;09:30;ascii only;1;-9;1;3;",
        "Même moment;05/03/2024;09:00:00;;Noël ¤ ¸ ÿ;7;-10;0;0;",  // after the line of the same moment
        " Tôt ;02/03/2024;23:59;;;1;-8;0;0;",
    };
    // Expected: each line decoded and read, in date and start-time order (the file's
    // order within a moment), the agenda's record after the imported one of its moment.
    const auto lu = [&](int i) { return ExchangeFormat::lireLigne(lignes[i]).toBytes(); };
    // Item 0 stands before reunion, its equal in time, and items 3 and 4 keep their file order.
    // Item 2 is absent: 5 imported events and 3 agenda records make 8.
    const QByteArray attendu =
        premier.toBytes() + lu(5) + lu(1) + lu(0) + reunion.toBytes() + lu(3) + lu(4) + dernier.toBytes();
    // The same lines in date order: the merge then writes its result in place.
    const QStringList enOrdre = {lignes[5], lignes[1], lignes[0], lignes[2], lignes[3], lignes[4]};

    ImportMerge::OptionsImport o = tout();
    o.ignorerDoublons = true;
    // The UTF-8 texts come from join(), so their last line has no end mark, and one of them ends
    // its lines with LF alone. The expected agenda is the same for all.
    const struct {
        const char *nom;
        QByteArray contenu;
    } cas[] = {
        {"Windows-1252", fichier(QStringList{kEnTeteNu} + lignes)},
        {"Windows-1252 in date order", fichier(QStringList{kEnTeteNu} + enOrdre)},
        {"UTF-8", (QStringList{kEnTeteNu} + lignes).join("\r\n").toUtf8()},
        {"UTF-8 in date order", (QStringList{kEnTeteNu} + enOrdre).join("\r\n").toUtf8()},
        {"UTF-8 with a byte-order mark, LF", "\xEF\xBB\xBF" + (QStringList{kEnTeteNu} + lignes).join("\n").toUtf8()},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        writeFile("agenda/agenda.dat", agenda);
        const QString chemin = fichierImport(c.contenu);
        const auto v = ImportMerge::verifierFichier(chemin);
        EXPECT_EQ(v.issue, ImportMerge::IssueVerification::Accepte);
        // The check counts the six events of the file; it is the merge that sets one aside as a
        // duplicate and imports five.
        EXPECT_EQ(v.analyse.nbEvenements, 6);
        EXPECT_EQ(v.dateDebut, "02/03/2024");
        EXPECT_EQ(v.dateFin, "05/03/2024");
        const auto r = ImportMerge::importer(chemin, o);
        ASSERT_TRUE(r.remplace) << r.erreur.toStdString();
        EXPECT_EQ(r.doublons, 1);
        EXPECT_EQ(r.importes, 5);
        EXPECT_EQ(readFile("agenda/agenda.dat"), attendu);
        // With the clock fixed, the next case makes a copy of the same name; this way it starts
        // without one.
        QDir(dataPath("agenda/sauvegardes")).removeRecursively();
    }
}

TEST_F(ExchangeImport, ASingleRecordAgendaGetsEarlierEventsBeforeAndLaterOnesAfter) {
    writeFile("agenda/agenda.dat", records({ev("Seul", QDate(2024, 6, 15), "12:00:00", "", "", 1, 7, 1)}));
    // 12:00 and 12:00:00 are one moment, so "Même moment" goes before "Seul", while "Plus tard 1",
    // one second later, goes after. "Plus tard 2" and "Plus tard 3" share a moment and keep the
    // file's order.
    const QString chemin = fichierImport(fichier({
        kEnTeteNu,
        "Plus tard 2;20/06/2024;08:00;;;1;-9;0;0;",
        "Plus tard 1;15/06/2024;12:00:01;;;1;-9;0;0;",
        "Même moment;15/06/2024;12:00;;;1;-9;0;0;",
        "Premier;01/01/2024;00:00;;;1;-9;0;0;",
        "Plus tard 3;20/06/2024;08:00;;;1;-9;0;0;",
    }));
    const auto r = ImportMerge::importer(chemin, tout());
    ASSERT_TRUE(r.remplace);
    EXPECT_EQ(titresAgenda(), QStringList({"Premier", "Même moment", "Seul", "Plus tard 1", "Plus tard 2",
                                           "Plus tard 3"}));
}

TEST_F(ExchangeImport, AnUnreadableLineOrAFailedReplacementLeavesTheAgendaAsItWas) {
    const QByteArray agenda = records({ev("Seul", QDate(2024, 6, 15), "12:00:00", "", "", 1, 7, 1)});
    const QString bonne = "Bon;16/06/2024;08:00;;;1;-9;0;0;";

    // Lines the reader cannot read: the check refuses them already, with the
    // "Ligne 2" box, and the merge (the file may have changed since) refuses them too.
    for (const QString &illisible : {QString("Image;16/06/2024;08:00;;;40000;-9;0;0;"),
                                     QString("Sans RappelSave;16/06/2024;08:00;;;1;-9;0;")}) {
        writeFile("agenda/agenda.dat", agenda);
        const QString chemin = fichierImport(fichier({kEnTeteNu, bonne, illisible}));
        const auto v = ImportMerge::verifierFichier(chemin);
        EXPECT_EQ(v.issue, ImportMerge::IssueVerification::LigneFautive);
        // The header is not counted: the faulty line is the third of the file and the second
        // event.
        EXPECT_EQ(v.analyse.ligneFautive, 2);
        EXPECT_EQ(v.messageErreur, ImportMerge::messageLigneFautive(2, illisible));
        const auto r = ImportMerge::importer(chemin, tout());
        EXPECT_FALSE(r.remplace);
        // importer reports the line in a short form of its own, without the excerpt that the check
        // gives.
        EXPECT_EQ(r.erreur, "Ligne 2 illisible");
        EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
        EXPECT_TRUE(sauvegardes().isEmpty());
    }

    const QString chemin = fichierImport(fichier({kEnTeteNu, bonne}));
    // The safety copy cannot be made: nothing replaced.
    writeFile("agenda/sauvegardes", "un fichier où le dossier devrait être");
    // The copy is made before the replacement, so its failure ends the import with an error text.
    auto r = ImportMerge::importer(chemin, tout());
    EXPECT_FALSE(r.remplace);
    EXPECT_FALSE(r.erreur.isEmpty());
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    // The plain file held the name of the folder, which the next import needs for its copy.
    QFile::remove(dataPath("agenda/sauvegardes"));

    // The new copy cannot take the old one's place (a full disk): the old file stays whole.
    QStringList cibles;
    // The hook receives the target before a replacement: an error text stops it, an empty string
    // lets it go on.
    AgendaEngine::shared().beforeReplace = ([&](const QString &cible) {
        cibles << QFileInfo(cible).fileName();
        // The copy's name also ends with agenda.dat, so the second condition is needed to let the
        // copy through and fail the data file alone.
        return cible.endsWith("agenda.dat") && !cible.endsWith("save_agenda.dat") ? QString("Disque plein")
                                                                                    : QString();
    });
    r = ImportMerge::importer(chemin, tout());
    EXPECT_FALSE(r.remplace);
    EXPECT_EQ(r.erreur, "Disque plein");
    // The copy comes first and the data file second, so when the replacement fails the copy has
    // already been made.
    EXPECT_EQ(cibles, QStringList({"2008-11-26_14-30-00_save_agenda.dat", "agenda.dat"}));
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    // No scratch file is left beside the data file.
    EXPECT_EQ(QDir(dataPath("agenda")).entryList(QDir::Files), QStringList({"agenda.dat"}));
}

TEST_F(ExchangeImport, AnAgendaRecordWithAnUnreadableTimeIsPassedWithTheTestChronoBox) {
    // Eight characters, the full width of the field, but no time can be read from them.
    EvAgenda casse = ev("Cassé", QDate(2024, 6, 15), "xx:yy   ", "", "", 1, 7, 1);
    writeFile("agenda/agenda.dat", records({casse}));
    const auto r = ImportMerge::importer(fichierImport(fichier({kEnTeteNu, "Nouveau;20/06/2024;08:00;;;1;-9;0;0;"})),
                                         tout());
    ASSERT_TRUE(r.remplace);
    // The unreadable record is kept, and it stands after the imported event although its date, 15
    // June, is earlier than 20 June.
    EXPECT_EQ(titresAgenda(), QStringList({"Nouveau", "Cassé"}));
    // One box for the one unreadable record, and the import still succeeds.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "TestChrono");
    EXPECT_EQ(dialogs->shown[0].text, "Erreur de date et/ou d'heure");
}
