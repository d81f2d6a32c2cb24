/*
 * Takes the import window from the choice of an exchange file to the merged agenda. A test writes
 * a file, opens the window with ouvert and picks the file with choisir. That runs the format
 * check, which fills in the path, dates and count and opens the options, or reports why it cannot.
 * A click on cmdOk then applies the options, saves a copy of the agenda, merges and reloads the
 * other windows. Results are compared with avant, the agenda as SetUp wrote it. Answers to dialogs
 * must be queued before the click that brings the dialogs up.
 */
#include "support/PlannerFixtures.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include "agenda/core/AlertScheduler.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ImportMerge.h"
#include "agenda/engine/import_check_cases.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

namespace {

using namespace planner_fixtures;

// The header with its nine titles in quotes, as the export writes it.
const QString kEnTete = QStringLiteral(
    "\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";\"n° image\";\"Code Rappel\";"
    "\"Beep\";\"RappelSave\"");
// The same nine titles without quotes. Either form is accepted without a question.
const QString kEnTeteNu =
    QStringLiteral("Titre Evénement;Date;Heure Début;Heure fin/save;Commentaire;n° image;Code Rappel;Beep;RappelSave");
// What the path box shows whenever the last choice gave no usable file, after a refused check as
// well as after a cancelled chooser.
const QString kAutreFichier = QStringLiteral("Choisissez un autre fichier !");

// Lines as the exchange file holds them: Windows-1252, each ended by CR LF.
QByteArray fichierEchange(const QStringList &lignes) {
    // An empty string in the list comes out as a bare CR LF, that is, an empty line, which one of
    // the cases below uses on purpose. An empty list gives no bytes at all.
    QByteArray out;
    QStringEncoder enc("windows-1252");
    for (const QString &l : lignes)
        out += QByteArray(enc.encode(l)) + "\r\n";
    return out;
}

// Opens the editor and the planner on a four-record agenda before each test, and keeps its bytes
// for comparison.
class ImportWindowTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        setAgendaUploadHandler([this] { ++uploads; });
        // The expected file names come from this time too: the proposed "Export_26 11 2008.txt"
        // and the safety copy starting with 2008-11-26_14-30-00.
        Clock::setFixed(QDateTime(QDate(2008, 11, 26), QTime(14, 30, 0)));  // week of Monday 24/11/2008
        uploads = 0;
        // In date order, numbered 1 to 4; the merge tests insert between them. Pharmacie, with
        // code 7, is the alert that the last test sets off; the other three are appointments.
        avant = recordFile({record(QDate(2008, 11, 20), "09:00:00", "10:00:00", -9, "Banque"),
                            record(QDate(2008, 11, 25), "14:30:00", "15:00:00", -8, "Coiffeur"),
                            record(QDate(2008, 11, 27), "08:00:00", "        ", 7, "Pharmacie"),
                            record(QDate(2008, 12, 5), "18:00:00", "19:00:00", -10, "Conseil")});
        writeFile("agenda/agenda.dat", avant);
        Forms::get<frmAgenda>();
        Forms::get<frmHebdo>().show();
        waitFill(Forms::get<frmHebdo>());
        dialogs->clear();
    }

    void TearDown() override {
        // The handler captures this and must be gone before the fixture is.
        setAgendaUploadHandler(nullptr);
        CorvaneTest::TearDown();
    }

    // Writes the lines as an exchange file in the test's temporary folder and returns its path.
    // The file is closed on return, so the window can read all of it.
    QString ecrireImport(const QStringList &lignes, const QString &nom = QStringLiteral("import.txt")) {
        const QString chemin = tmp->path() + u'/' + nom;
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(fichierEchange(lignes));
        return chemin;
    }

    frmImport &ouvert() {
        frmImport::ouvrir();
        return Forms::get<frmImport>();
    }

    // Chooses `chemin` with the window's file button (an empty text cancels the chooser).
    void choisir(frmImport &w, const QString &chemin) {
        // The chooser opens and is answered during the click, so the answer has to be waiting
        // beforehand.
        if (chemin.isEmpty())
            dialogs->answerCancel();
        else
            dialogs->answerText(chemin);
        QTest::mouseClick(w.CmdSource, Qt::LeftButton);
    }

    // True when the button, both dates, the three boxes and the two labels are all enabled. A
    // false result means that at least one is off, not that all of them are.
    bool optionsActives(const frmImport &w) const {
        return w.cmdOk->isEnabled() && w.txtDate[0]->isEnabled() && w.txtDate[1]->isEnabled()
               && w.chkAlerte->isEnabled() && w.chkRdv->isEnabled() && w.chkDoubl->isEnabled()
               && w.Label[0]->isEnabled() && w.Label[3]->isEnabled();
    }

    // Finds the first message box whose text starts with debut, passing over file choosers;
    // nullptr if there is none. The pointer leads into the recorded list, so it must be used
    // before dialogs->clear().
    const ShownDialog *message(const QString &debut) const {
        for (const ShownDialog &d : dialogs->shown)
            if (d.kind == ShownDialog::Message && d.text.startsWith(debut))
                return &d;
        return nullptr;
    }

    // Relative to the data folder; its date and time are those of the fixed clock.
    QString copieSecurite() const { return QStringLiteral("agenda/sauvegardes/2008-11-26_14-30-00_save_agenda.dat"); }

    // The agenda's bytes before any import. A refused or failed import must leave the file equal
    // to this.
    QByteArray avant;
    int uploads = 0;
};

TEST_F(ImportWindowTest, OpensInItsInitialState) {
    frmImport &w = ouvert();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Agenda : Importer des événement");
    EXPECT_EQ(w.labDesc->text(), "Importation d'événements dans l'agenda.    Cliquez ici pour plus d'information");
    EXPECT_EQ(w.txtPath->text(), "Chemin du fichier à importer");
    EXPECT_TRUE(w.txtPath->isReadOnly());
    // The date boxes open with these words in place of dates. They stay until a file has been
    // checked.
    EXPECT_EQ(w.txtDate[0]->text(), "dateDeb");
    EXPECT_EQ(w.txtDate[1]->text(), "dateFin");
    EXPECT_EQ(w.cmdOk->text(), "Importer");
    EXPECT_EQ(w.cmdOk->toolTip(), "Importer dans l'agenda");
    EXPECT_FALSE(w.cmdOk->isEnabled());
    EXPECT_FALSE(w.txtDate[0]->isEnabled());
    EXPECT_FALSE(w.chkRdv->isEnabled());
    // The starting options: appointments come in, alerts do not, and events already in the agenda
    // are passed over.
    EXPECT_FALSE(w.chkAlerte->isChecked());
    EXPECT_TRUE(w.chkRdv->isChecked());
    EXPECT_TRUE(w.chkDoubl->isChecked());
    EXPECT_TRUE(w.CmdSource->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());

    // The blue description gives the format help.
    QTest::mouseClick(w.labDesc, Qt::LeftButton);
    // Stops the test if no box came up, since the next lines read through the pointer.
    ASSERT_NE(dialogs->last(), nullptr);
    EXPECT_EQ(dialogs->last()->caption, "Format de fichier pour importation");
    EXPECT_TRUE(dialogs->last()->text.startsWith("Importer des événements :\n\n"));

    // Closing destroys it: the next opening starts afresh.
    w.txtPath->setText("x");
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    // The window is gone, not merely hidden, so the text typed above cannot come back.
    EXPECT_EQ(Forms::find<frmImport>(), nullptr);
    EXPECT_EQ(ouvert().txtPath->text(), "Chemin du fichier à importer");
}

// The switch must reach the window in both situations: opened while the group is off, and already
// open when the group is turned off.
TEST_F(ImportWindowTest, TheAgendaGroupSwitchesTheWindowAndOneOpenedMeanwhileOpensDisabled) {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    p.EnabledAllForms(false);
    // Opened while the others are disabled, it must not be a way round the switch.
    EXPECT_FALSE(ouvert().isEnabled());
    p.EnabledAllForms(true);
    EXPECT_TRUE(Forms::get<frmImport>().isEnabled());
    // The second round finds the window already open, and it must follow both ways.
    p.EnabledAllForms(false);
    EXPECT_FALSE(Forms::get<frmImport>().isEnabled());
    p.EnabledAllForms(true);
    EXPECT_TRUE(Forms::get<frmImport>().isEnabled());
}

TEST_F(ImportWindowTest, ThePlannersImportButtonOpensTheWindow) {
    QTest::mouseClick(Forms::get<frmHebdo>().cmdImport, Qt::LeftButton);
    // find does not create the window, so a result here shows that the button did.
    ASSERT_NE(Forms::find<frmImport>(), nullptr);
    EXPECT_TRUE(Forms::find<frmImport>()->isVisible());
}

// Both accepted header forms, each with its line form: the export's (ten fields)
// and the help's (nine fields and a final ";").
TEST_F(ImportWindowTest, ImportMergesInOrderAfterASafetyCopyAndReloads) {
    // One accepted pair of header and line ending.
    struct Cas {
        QString enTete;
        QString fin;  // what ends each event line
    };
    const Cas cas[] = {{kEnTete, QStringLiteral(";\"Rendez-vous\"")}, {kEnTeteNu, QStringLiteral(";")}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.enTete.toStdString());
        // An import changes the agenda and closes its window, so each header form starts again
        // from the four initial records.
        TearDown();
        SetUp();
        // Five events are offered and three come in: Garage, Notaire and Vacances. Banque is
        // dropped as a duplicate and Rappel because alerts are off.
        const QString chemin = ecrireImport({
            c.enTete,
            "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"Vidange\";\"12\";\"-9\";\"0\";\"0\"" + c.fin,
            // Same date and start as "Coiffeur": goes before it.
            "\"Notaire\";\"25/11/2008\";\"14:30:00\";\"15:00:00\";\"Signature\";\"12\";\"-10\";\"0\";\"0\"" + c.fin,
            // Already in the agenda (same date and title, another start): passed over.
            "\"Banque\";\"20/11/2008\";\"11:00:00\";\"12:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\"" + c.fin,
            // An alert: not imported with the initial settings.
            "\"Rappel\";\"26/11/2008\";\"10:00:00\";\"\";\"\";\"1\";\"7\";\"1\";\"0\"" + c.fin,
            "\"Vacances\";\"20/12/2008\";\"09:00:00\";\"18:00:00\";\"Ski\";\"12\";\"-8\";\"0\";\"0\"" + c.fin,
        });
        frmImport &w = ouvert();
        choisir(w, chemin);
        EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
        ASSERT_EQ(dialogs->count(ShownDialog::OpenFile), 1);
        // The name the chooser suggests is built from the current date, here the fixed one.
        EXPECT_EQ(dialogs->shown[0].proposed, "Export_26 11 2008.txt");
        EXPECT_EQ(w.txtPath->text(), chemin);
        // The dates are those of the earliest and the latest event in the file.
        EXPECT_EQ(w.txtDate[0]->text(), "20/11/2008");
        EXPECT_EQ(w.txtDate[1]->text(), "20/12/2008");
        EXPECT_TRUE(w.labNbEv->isVisibleTo(&w));
        // All five events are counted, even the two that will not come in, because the options are
        // applied at the import and not at the check.
        EXPECT_EQ(w.labNbEv->text(), "5 événement(s) trouvé(s) dans ce fichier \r\n     datés du 20/11/2008 au 20/12/2008");
        ASSERT_TRUE(optionsActives(w));

        // While the import runs every agenda window is switched off.
        bool fenetresInactives = false;
        // The progress text has to be caught while the box is up: a successful import destroys the
        // window, so w must not be used after the click.
        QString progression;
        dialogs->onShow = [&](const ShownDialog &) {
            fenetresInactives = !Forms::get<frmAgenda>().isEnabled() && !Forms::get<frmHebdo>().isEnabled()
                                && !Forms::get<frmParamAgenda>().isEnabled() && !w.isEnabled()
                                && !w.cmdCancel->isEnabled();
            progression = w.labProg->text();
        };
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        // The hook captures two locals of this loop by reference, so it must be removed before
        // they go out of scope.
        dialogs->onShow = nullptr;

        // The text is matched by its start here, then compared in full below, where the paths are
        // put together.
        const ShownDialog *succes = message("Les événements ont été importés avec succès !");
        ASSERT_NE(succes, nullptr);
        const QString dossier = QDir::toNativeSeparators(dataPath(""));
        EXPECT_EQ(succes->text,
                  "Les événements ont été importés avec succès !\n\n"
                  "Une copie des données avant l'importation a été créée :\n"
                      + QDir::toNativeSeparators(dataPath("agenda/sauvegardes/2008-11-26_14-30-00_save_agenda.dat"))
                      + "\n\nVous pouvez revenir en arrière en restaurant ce fichier à la place de\n"
                      + QDir::toNativeSeparators(dataPath("agenda/agenda.dat"))
                      + "\n\nUtilisez la fenêtre paramètres, onglet 'Restaurer'");
        // 0x70 keeps the icon part of the style.
        EXPECT_EQ(succes->style & 0x70, int(Msg::Information));
        EXPECT_TRUE(fenetresInactives);
        EXPECT_EQ(progression, "Importation en cours...");

        const QByteArray apres = readFile("agenda/agenda.dat");
        // Sorted by date, then by start: Garage at 08:00 goes before Banque at 09:00 on 20/11.
        // Notaire and Coiffeur start at the same time, and the imported one goes first.
        EXPECT_EQ(titles(apres), "Garage|Banque|Notaire|Coiffeur|Pharmacie|Conseil|Vacances");
        // Agenda records are carried over byte for byte.
        EXPECT_EQ(apres.mid(EvAgenda::kLength, EvAgenda::kLength), avant.mid(0, EvAgenda::kLength));
        // Coiffeur was second and is now fourth, so its bytes are expected three records in.
        EXPECT_EQ(apres.mid(3 * EvAgenda::kLength, EvAgenda::kLength), avant.mid(EvAgenda::kLength, EvAgenda::kLength));
        // Notaire is third in the new file, two record lengths from the start.
        const EvAgenda notaire = EvAgenda::fromBytes(apres.mid(2 * EvAgenda::kLength, EvAgenda::kLength));
        EXPECT_EQ(notaire.heureFin, "15:00:00");
        EXPECT_EQ(notaire.commentaire.trimmed(), "Signature");
        EXPECT_EQ(notaire.numImage, 12);
        EXPECT_EQ(notaire.codeRappel, -10);

        // The copy was taken before the merge and must equal the old agenda byte for byte.
        EXPECT_EQ(readFile(copieSecurite()), avant);
        EXPECT_FALSE(QFileInfo::exists(dataPath("agenda/agenda.tmp")));

        // Reloaded: the editor's index, the planner's week, the upload call, the windows back on.
        frmAgenda &ag = Forms::get<frmAgenda>();
        // Four records plus the three imported.
        EXPECT_EQ(editor::cmbNameEvent(ag)->count(), 7);
        // Items count from 0, so item 2 is record 3.
        EXPECT_EQ(editor::cmbDate(ag)->itemText(2), "25/11/2008 Notaire");
        EXPECT_TRUE(ag.clicEnab);
        EXPECT_EQ(uploads, 1);
        waitFill(Forms::get<frmHebdo>());
        // Notaire and Coiffeur, now 3 and 4, start in the same half hour and share one cell, in
        // record order.
        frmHebdo &h = Forms::get<frmHebdo>();
        // Tuesday 25/11 at 14:30: row 14 with the display from 08:00 by 30 minutes.
        EXPECT_EQ(h.MSHF->TextMatrix(14, 2), "R3, R4, ");
        EXPECT_TRUE(ag.isEnabled());
        EXPECT_TRUE(h.isEnabled());
        EXPECT_TRUE(Forms::get<frmParamAgenda>().isEnabled());
        // A successful import closes its own window.
        EXPECT_EQ(Forms::find<frmImport>(), nullptr);
    }
}

// Two imports of the same three lines with different options, so that the effect of each setting
// can be told apart.
TEST_F(ImportWindowTest, OptionsChooseKindsRangeAndDuplicates) {
    const QStringList lignes = {
        kEnTete,
        "\"Banque\";\"20/11/2008\";\"11:00:00\";\"12:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Rappel\";\"26/11/2008\";\"10:00:00\";\"\";\"\";\"1\";\"7\";\"1\";\"0\";\"Rappel -> 1 fois\"",
        "\"Vacances\";\"20/12/2008\";\"09:00:00\";\"18:00:00\";\"Ski\";\"12\";\"-8\";\"0\";\"0\";\"Rendez-vous\"",
    };
    QString chemin = ecrireImport(lignes);
    frmImport &w = ouvert();
    choisir(w, chemin);
    ASSERT_TRUE(optionsActives(w));
    // Alerts on, appointments off, duplicates kept, range ending before "Vacances".
    QTest::mouseClick(w.chkAlerte, Qt::LeftButton);
    // A click toggles the box: appointments were on at the start and are now off.
    QTest::mouseClick(w.chkRdv, Qt::LeftButton);
    QTest::mouseClick(w.chkDoubl, Qt::LeftButton);
    // Typed over the end date that the check filled in, 20/12/2008.
    w.txtDate[1]->setText("30/11/2008");
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    ASSERT_NE(message("Les événements ont été importés avec succès !"), nullptr);
    // Rappel alone is added. Banque and Vacances are appointments, which are now off, and Vacances
    // also lies past the end date.
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")),
              "Banque|Coiffeur|Rappel|Pharmacie|Conseil");

    // Duplicates kept and appointments back on: the second "Banque" comes in.
    TearDown();
    // The second half needs the initial agenda and the initial options again, so the environment
    // is rebuilt and the exchange file rewritten.
    SetUp();
    chemin = ecrireImport(lignes);
    frmImport &v = ouvert();
    choisir(v, chemin);
    // The other options keep their starting values, so alerts are still off and Rappel stays out
    // this time.
    QTest::mouseClick(v.chkDoubl, Qt::LeftButton);
    QTest::mouseClick(v.cmdOk, Qt::LeftButton);
    // The imported Banque starts at 11:00 and so follows the agenda's own at 09:00.
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")),
              "Banque|Banque|Coiffeur|Pharmacie|Conseil|Vacances");
}

// The lines run 10/12, 21/11, 10/12, and the two on the same day are in the wrong order as well,
// so both the date and the start time have to be sorted.
TEST_F(ImportWindowTest, AFileOutOfOrderIsSortedBeforeTheMerge) {
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Tard\";\"10/12/2008\";\"09:00:00\";\"10:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Tot\";\"21/11/2008\";\"09:00:00\";\"10:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Matin\";\"10/12/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
    });
    frmImport &w = ouvert();
    choisir(w, chemin);
    // The span runs from the earliest date to the latest.
    EXPECT_EQ(w.txtDate[0]->text(), "21/11/2008");
    // Neither box follows the order of the file: the latest date stands on its first line and the
    // earliest on its second.
    EXPECT_EQ(w.txtDate[1]->text(), "10/12/2008");
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    // Tot falls between Banque and Coiffeur. Matin at 08:00 and Tard at 09:00 close the list,
    // after Conseil on 05/12.
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")),
              "Banque|Tot|Coiffeur|Pharmacie|Conseil|Matin|Tard");
}

// One bad line refuses the whole file, even though the lines around it are valid.
TEST_F(ImportWindowTest, AFaultyLineIsReportedWithItsNumberAndNothingChanges) {
    // November has 30 days, so the date cannot exist. The comment is long enough to take the line
    // past the 80 characters that the box quotes.
    const QString ligneFautive =
        QStringLiteral("\"Faux\";\"31/11/2008\";\"09:00:00\";\"\";\"Un commentaire assez long pour dépasser quatre-vingts "
                       "caractères à l'affichage\";\"1\";\"7\";\"0\";\"0\"");
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        "\"Garage\";\"21/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
        ligneFautive,
        "\"Garage\";\"22/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
    });
    frmImport &w = ouvert();
    choisir(w, chemin);
    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    const ShownDialog *d = dialogs->last();
    // This box carries the application's name alone, while the header question is titled after the
    // window.
    EXPECT_EQ(d->caption, "Corvane");
    EXPECT_EQ(d->style & 0x70, int(Msg::Critical));
    EXPECT_EQ(d->text, "Erreur détectée sur le format du fichier :\n\nLigne 3\n\n" + ligneFautive.left(80)
                           + "...\n\nImpossible d'importer");
    EXPECT_EQ(w.txtPath->text(), kAutreFichier);
    EXPECT_FALSE(optionsActives(w));
    EXPECT_FALSE(w.labNbEv->isVisibleTo(&w));
    // A refused file empties the date boxes; the words they opened with do not come back.
    EXPECT_EQ(w.txtDate[0]->text(), "");
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    // Passes if the backup folder is absent or empty: the check alone must not make a safety copy.
    EXPECT_FALSE(QDir(dataPath("agenda/sauvegardes")).exists() && !QDir(dataPath("agenda/sauvegardes")).isEmpty());
    EXPECT_EQ(uploads, 0);
}

// Each case must stop with exactly the boxes listed, no more, and leave the options closed.
TEST_F(ImportWindowTest, UnusableFilesStopTheCheck) {
    struct Cas {
        const char *nom;
        QByteArray contenu;
        // Answers for the message boxes, used up in the order they are queued.
        QList<Msg::Answer> reponses;
        QStringList messages;  // the start of each box shown, in order
    };
    const QString ligne =
        QStringLiteral("\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";");
    const Cas cas[] = {
        {"vide", QByteArray(), {}, {"Le format du fichier n'est pas conforme", "Importer des événements :"}},
        {"en-tête refusé", fichierEchange({kEnTete + ";", ligne}), {Msg::No}, {"Après vérification de la ligne des titres,"}},
        {"ligne vide", fichierEchange({kEnTete, ligne, ""}), {}, {"Erreur détectée sur le format du fichier :\n\nLigne 2\n"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const QString chemin = tmp->path() + QStringLiteral("/fichier.txt");
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contenu);
        // f is still in scope when the window reads the file, so it is closed by hand to get the
        // buffered bytes onto the disk.
        f.close();
        dialogs->clear();
        frmImport &w = ouvert();
        dialogs->answerText(chemin);
        for (Msg::Answer a : c.reponses)
            dialogs->answer(a);
        QTest::mouseClick(w.CmdSource, Qt::LeftButton);
        QStringList vus;
        // The file chooser is recorded in the same list and has to be left out.
        for (const ShownDialog &d : dialogs->shown)
            if (d.kind == ShownDialog::Message)
                vus << d.text;
        // Must hold before the loop, which indexes both lists together.
        ASSERT_EQ(vus.size(), c.messages.size());
        for (int i = 0; i < vus.size(); ++i)
            EXPECT_TRUE(vus[i].startsWith(c.messages[i])) << vus[i].toStdString();
        EXPECT_EQ(w.txtPath->text(), kAutreFichier);
        EXPECT_FALSE(optionsActives(w));
        w.close();
    }
    // The header question is titled after the window, and Yes goes on past line 1.
    dialogs->clear();
    // An unknown header over a valid event line: once the question is answered Yes, nothing else
    // stands in the way.
    const QString chemin = ecrireImport({"Titres;de;Calc", ligne});
    frmImport &w = ouvert();
    dialogs->answerText(chemin);
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(w.CmdSource, Qt::LeftButton);
    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Agenda : Importer des événements");
    // 0x7 keeps the button part of the style, here Yes and No.
    EXPECT_EQ(dialogs->last()->style & 0x7, int(Msg::YesNo));
    EXPECT_EQ(w.txtPath->text(), chemin);
    EXPECT_TRUE(optionsActives(w));
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
}

// The check's boxes, in order, for every kind of refused or questioned file:
// the header question first (No ends the check there), then the faulty line, or
// the two boxes of a file that does not read.
TEST_F(ImportWindowTest, TheCheckShowsItsBoxesInOrderAndNeverTouchesTheAgenda) {
    using Issue = ImportMerge::IssueVerification;
    // The expected text comes from the same function as the program's, so a change of wording does
    // not break this test.
    const QString question = ImportMerge::questionEnTete();
    const QString chemin = tmp->path() + QStringLiteral("/fichier.txt");
    for (const exchange_test::ImportCheckCase &c : exchange_test::importCheckCases()) {
        // A case that raises the header question is run twice, once for each answer; the others
        // run once.
        for (const Msg::Answer reponse : {Msg::No, Msg::Yes}) {
            if (!c.questionEnTete && reponse == Msg::No)
                continue;  // no question: one run is enough
            SCOPED_TRACE(std::string(c.nom) + (c.questionEnTete ? (reponse == Msg::Yes ? ", Yes" : ", No") : ""));
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.contenu);
            f.close();
            frmImport &w = ouvert();
            // Cleared for each run, so that the boxes collected below belong to this file alone.
            dialogs->clear();
            dialogs->answerText(chemin);
            if (c.questionEnTete)
                dialogs->answer(reponse);
            QTest::mouseClick(w.CmdSource, Qt::LeftButton);

            std::vector<ShownDialog> boites;
            for (const ShownDialog &d : dialogs->shown)
                if (d.kind == ShownDialog::Message)
                    boites.push_back(d);
            // Counts the boxes accounted for so far. At the end it must equal the number shown, so
            // a box that nobody expected fails the test.
            size_t i = 0;
            if (c.questionEnTete) {
                ASSERT_GT(boites.size(), i);
                EXPECT_EQ(boites[i].caption, "Corvane - Agenda : Importer des événements");
                EXPECT_EQ(boites[i].style, int(Msg::YesNo));
                EXPECT_EQ(boites[i].text, question);
                ++i;
            }
            // The check goes past the header if there was nothing to ask or if the answer was Yes.
            // After No, a faulty line further down must not be reported.
            const bool continue_ = !c.questionEnTete || reponse == Msg::Yes;
            if (continue_ && c.issue == Issue::LigneFautive) {
                ASSERT_GT(boites.size(), i);
                EXPECT_EQ(boites[i].caption, "Corvane");
                EXPECT_EQ(boites[i].style, Msg::OkOnly | Msg::Critical);
                EXPECT_TRUE(boites[i].text.startsWith("Erreur détectée sur le format du fichier :\n\nLigne "
                                                      + QString::number(c.ligne) + "\n\n"))
                    << boites[i].text.toStdString();
                // A null debutLigne means that the case does not state the quoted text, and then
                // the line number alone is checked.
                if (!c.debutLigne.isNull()) {
                    EXPECT_EQ(boites[i].text, "Erreur détectée sur le format du fichier :\n\nLigne "
                                                  + QString::number(c.ligne) + "\n\n" + c.debutLigne
                                                  + "...\n\nImpossible d'importer");
                }
                ++i;
            }
            // A file that does not read gives exactly two boxes, the error and the help. Their
            // number leaves no room for a header question before them.
            if (c.issue == Issue::NonConforme) {
                ASSERT_EQ(boites.size(), 2u);
                EXPECT_EQ(boites[0].text, "Le format du fichier n'est pas conforme");
                EXPECT_EQ(boites[0].style, Msg::OkOnly | Msg::Critical);
                EXPECT_EQ(boites[1].caption, "Format de fichier pour importation");
                EXPECT_EQ(boites[1].style, int(Msg::OkOnly));
                EXPECT_EQ(boites[1].text, ImportMerge::aideFormat());
                i = 2;
            }
            EXPECT_EQ(boites.size(), i);
            // Accepted means that the check ran to its end: after No, even a file whose lines are
            // good counts as refused.
            const bool accepte = continue_ && c.issue == Issue::Accepte;
            EXPECT_EQ(w.txtPath->text(), accepte ? chemin : kAutreFichier);
            // An accepted file without events opens no options.
            EXPECT_EQ(optionsActives(w), accepte && c.evenements > 0);
            EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
            // The next file, or the next answer, then gets a new window in its initial state.
            w.close();
        }
    }
}

TEST_F(ImportWindowTest, BothHeaderFormsOpenTheOptionsWithoutAQuestion) {
    // Nine fields and a final ";", used here under both headers. The line form does not have to
    // match the header form.
    const QString ligne = "\"Rendez-vous chez le Maire\";\"26/11/2008\";\"14:30:00\";\"15:59:00\";"
                          "\"Prendre le dossier maison\";\"12\";\"-9\";\"0\";\"0\";";
    for (const QString &enTete : {kEnTete, kEnTeteNu}) {
        SCOPED_TRACE(enTete.toStdString());
        const QString chemin = ecrireImport({enTete, ligne});
        frmImport &w = ouvert();
        dialogs->clear();
        choisir(w, chemin);
        EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
        EXPECT_EQ(w.txtPath->text(), chemin);
        EXPECT_TRUE(optionsActives(w));
        // With a single event, both ends of the span are the same day.
        EXPECT_EQ(w.txtDate[0]->text(), "26/11/2008");
        EXPECT_EQ(w.txtDate[1]->text(), "26/11/2008");
        w.close();
    }
}

// A path that does not exist and a path that is a folder must end as an unreadable file does, with
// the error and then the help.
TEST_F(ImportWindowTest, AMissingFileOrAFolderIsNotConform) {
    for (const QString &chemin : {tmp->path() + "/absent.txt", tmp->path()}) {
        SCOPED_TRACE(chemin.toStdString());
        frmImport &w = ouvert();
        dialogs->clear();
        choisir(w, chemin);
        ASSERT_EQ(dialogs->count(ShownDialog::Message), 2);
        // The last two entries are the message boxes, as the chooser was recorded before them.
        EXPECT_EQ(dialogs->shown.at(dialogs->shown.size() - 2).text, "Le format du fichier n'est pas conforme");
        EXPECT_EQ(dialogs->last()->caption, "Format de fichier pour importation");
        EXPECT_EQ(w.txtPath->text(), kAutreFichier);
        EXPECT_FALSE(optionsActives(w));
        w.close();
    }
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
}

// The check accepts the file and keeps its path, but with no event there is nothing to import, so
// the options stay closed.
TEST_F(ImportWindowTest, AHeaderAloneOpensNoOptions) {
    const QString chemin = ecrireImport({kEnTete});
    frmImport &w = ouvert();
    choisir(w, chemin);
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
    EXPECT_EQ(w.txtPath->text(), chemin);
    EXPECT_FALSE(optionsActives(w));
    EXPECT_FALSE(w.labNbEv->isVisibleTo(&w));
    // The words the boxes opened with are cleared, though there is no date to put in their place.
    EXPECT_EQ(w.txtDate[0]->text(), "");
    EXPECT_EQ(w.txtDate[1]->text(), "");
}

// Cancelling rewrites the path box and nothing else. The window can therefore have its options
// open with no real file behind them, and the end of the test follows that state through an
// import.
TEST_F(ImportWindowTest, CancelInTheChooserChangesNothingButThePathBox) {
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
    });
    frmImport &w = ouvert();
    choisir(w, QString());  // cancelled at once
    EXPECT_EQ(w.txtPath->text(), kAutreFichier);
    EXPECT_FALSE(optionsActives(w));
    // Still the initial word: unlike a refused file, a cancelled choice does not empty the dates.
    EXPECT_EQ(w.txtDate[0]->text(), "dateDeb");
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);

    choisir(w, chemin);
    ASSERT_TRUE(optionsActives(w));
    choisir(w, QString());  // another file asked for, then cancelled: the options stay as they were
    EXPECT_EQ(w.txtPath->text(), kAutreFichier);
    EXPECT_TRUE(optionsActives(w));
    // The span of the file chosen before is still shown.
    EXPECT_EQ(w.txtDate[0]->text(), "20/11/2008");
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);

    // The import then finds no file under that name: a failure, and the agenda stays whole.
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    // The text is read through this pointer below.
    ASSERT_NE(dialogs->last(), nullptr);
    // The box says why: no file goes by the name the path box shows.
    EXPECT_TRUE(dialogs->last()->text.startsWith("L'importation n'a pas réussi.\n\n")) << dialogs->last()->text.toStdString();
    // The path box's text was used as the file name, so the message ends with it.
    EXPECT_TRUE(dialogs->last()->text.endsWith(kAutreFichier)) << dialogs->last()->text.toStdString();
    EXPECT_EQ(dialogs->last()->style & 0x70, int(Msg::Exclamation));
    EXPECT_EQ(message("Les événements ont été importés"), nullptr);
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    // The import stopped before the safety copy was made.
    EXPECT_FALSE(QFileInfo::exists(dataPath(copieSecurite())));
    EXPECT_EQ(uploads, 0);
    // The failure must give the windows and the clicks back, just as a success does, and it closes
    // the import window too.
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);
    EXPECT_EQ(Forms::find<frmImport>(), nullptr);
}

TEST_F(ImportWindowTest, AFailedReplacementLeavesTheOldFileAndNeverReportsSuccess) {
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
    });
    // Makes the replacement of the agenda itself fail, while letting the safety copy through. The
    // copy's name also ends in agenda.dat, hence the test on its folder. An empty string means no
    // error.
    AgendaEngine::shared().beforeReplace = ([](const QString &cible) {
        return cible.endsWith("agenda.dat") && !cible.contains("sauvegardes") ? QStringLiteral("Disque plein")
                                                                                : QString();
    });
    frmImport &w = ouvert();
    choisir(w, chemin);
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    EXPECT_EQ(message("Les événements ont été importés"), nullptr);
    ASSERT_NE(message("L'importation n'a pas réussi."), nullptr);
    // The hook's text is passed on to the user after the general sentence.
    EXPECT_EQ(message("L'importation n'a pas réussi.")->text, "L'importation n'a pas réussi.\n\nDisque plein");
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(uploads, 0);
    // The editor still lists the four old records.
    EXPECT_EQ(editor::cmbNameEvent(Forms::get<frmAgenda>())->count(), 4);
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_TRUE(Forms::get<frmParamAgenda>().isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);
}

// Wrong dates are refused at the click on cmdOk, and the window stays open so that they can be
// corrected.
TEST_F(ImportWindowTest, WrongDatesStopTheImport) {
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"",
    });
    // Shown once for each date that is wrong, so two bad dates give the same box twice.
    const QString dateIncorrecte =
        QStringLiteral("La date n'est pas correcte.\nFormat de la date jj/mm/aaaa\nVeuillez rectifier.");
    struct Cas {
        const char *debut, *fin;
        QStringList messages;
    };
    // April has 30 days, and 2009 is not a leap year. The second case also gives the start in
    // another format, so both dates fail. In the third both dates are valid but start is a day
    // after end.
    const Cas cas[] = {
        {"31/04/2008", "20/11/2008", {dateIncorrecte}},
        {"2008-11-20", "29/02/2009", {dateIncorrecte, dateIncorrecte}},
        {"21/11/2008", "20/11/2008", {"La date de début doit être \nplus petite ou égale à celle de fin"}},
    };
    // One window serves all the cases, which works because a refusal does not close it.
    frmImport &w = ouvert();
    choisir(w, chemin);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.debut);
        dialogs->clear();
        w.txtDate[0]->setText(c.debut);
        w.txtDate[1]->setText(c.fin);
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        QStringList vus;
        for (const ShownDialog &d : dialogs->shown)
            vus << d.text;
        // Compares the whole list, so an extra box of whatever kind would fail it.
        EXPECT_EQ(vus, c.messages);
        EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(uploads, 0);
}

// The same content with and without a byte-order mark must import alike; the mark must not become
// part of the header.
TEST_F(ImportWindowTest, AUtf8FileFromTheDesktopImportsAsWritten) {
    const QStringList lignes = {
        kEnTete,
        "\"Réunion\";\"21/11/2008\";\"09:00:00\";\"10:00:00\";\"Salle à côté\";\"12\";\"-9\";\"0\";\"0\"",
        "\"Vœux de Noël\";\"22/11/2008\";\"09:00:00\";\"10:00:00\";\"€ 5\";\"12\";\"-9\";\"0\";\"0\"",
    };
    // join leaves out the end of the last line, so it is added.
    const QByteArray utf8 = lignes.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    const QByteArray variantes[] = {utf8, QByteArray("\xEF\xBB\xBF") + utf8};
    for (const QByteArray &octets : variantes) {
        SCOPED_TRACE(octets.startsWith("\xEF") ? "with a byte-order mark" : "without");
        // The second variant would otherwise find the events of the first already in the agenda.
        TearDown();
        SetUp();
        const QString chemin = tmp->path() + QStringLiteral("/desktop.txt");
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octets);
        f.close();
        // Imported twice: the header is known, the accents come in whole, the second time adds nothing.
        for (int fois = 0; fois < 2; ++fois) {
            // Each successful import destroys its window, so both passes open a new one.
            frmImport &w = ouvert();
            choisir(w, chemin);
            EXPECT_EQ(dialogs->count(ShownDialog::Message), 0) << (dialogs->last() ? dialogs->last()->text.toStdString() : "");
            ASSERT_TRUE(optionsActives(w));
            QTest::mouseClick(w.cmdOk, Qt::LeftButton);
            ASSERT_NE(message("Les événements ont été importés avec succès !"), nullptr);
            // Otherwise the second pass would find the success box of the first and prove nothing.
            dialogs->clear();
            // The same list after both passes: the second time the two events are already there,
            // and duplicates are passed over by default.
            EXPECT_EQ(titles(readFile("agenda/agenda.dat")),
                      "Banque|Réunion|Vœux de Noël|Coiffeur|Pharmacie|Conseil");
        }
        const QByteArray dat = readFile("agenda/agenda.dat");
        // Third record, two lengths in. Its œ and € exist in Windows-1252, so the agenda can hold
        // them as they are.
        const EvAgenda voeux = EvAgenda::fromBytes(dat.mid(2 * EvAgenda::kLength, EvAgenda::kLength));
        EXPECT_EQ(voeux.commentaire.trimmed(), QStringLiteral("€ 5"));
        const EvAgenda reunion = EvAgenda::fromBytes(dat.mid(EvAgenda::kLength, EvAgenda::kLength));
        EXPECT_EQ(reunion.commentaire.trimmed(), QStringLiteral("Salle à côté"));
    }
}

TEST_F(ImportWindowTest, AWindows1252FileStillImportsAsBefore) {
    // Bytes above 127 that do not form UTF-8: the agenda's own code page.
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Réunion\";\"21/11/2008\";\"09:00:00\";\"10:00:00\";\"Salle à côté\";\"12\";\"-9\";\"0\";\"0\"",
    });
    // In this file é is the single byte E9 followed by a plain letter, which is not valid UTF-8.
    frmImport &w = ouvert();
    choisir(w, chemin);
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")), "Banque|Réunion|Coiffeur|Pharmacie|Conseil");
}

// While an alert is open, neither the import nor the export may start, even from a window that was
// already open and ready.
TEST_F(ImportWindowTest, AnOpenAlertHoldsTheImportAndTheExport) {
    const QString chemin = ecrireImport({
        kEnTete,
        "\"Garage\";\"20/11/2008\";\"08:00:00\";\"09:00:00\";\"Vidange\";\"12\";\"-9\";\"0\";\"0\"",
    });
    // Both windows opened before the alert.
    frmImport &w = ouvert();
    choisir(w, chemin);
    ASSERT_TRUE(optionsActives(w));
    frmExport &e = Forms::get<frmExport>();
    e.showExport();

    frmAgenda &ag = Forms::get<frmAgenda>();
    // Stopped so that the alert is checked when the test calls for it, and not at some moment of
    // the timer's choosing.
    editor::Timer1(ag)->stop();
    // Record 3 is the next alert after the fixed time of 26/11 at 14:30.
    ASSERT_EQ(ag.numAlerte, 3);  // "Pharmacie", Thursday 27/11 at 08:00
    // One second past Pharmacie's time, so the check finds it due.
    Clock::setFixed(QDateTime(QDate(2008, 11, 27), QTime(8, 0, 1)));
    ASSERT_TRUE(ag.alertCheck);
    ag.alertCheck();
    AlertScheduler *s = AlertScheduler::of(ag);
    ASSERT_TRUE(s && s->alertOpen());
    // Read once the alert is open, so that the comparison covers what the buttons do and not what
    // the alert itself may have written.
    const QByteArray pendant = readFile("agenda/agenda.dat");
    dialogs->clear();

    QPushButton *boutons[] = {w.cmdOk, e.cmdOk};
    // The same expectations hold for both windows. The import goes first, and the export must find
    // the alert still open.
    for (QPushButton *b : boutons) {
        SCOPED_TRACE(b->window()->objectName().toStdString());
        dialogs->clear();
        QTest::mouseClick(b, Qt::LeftButton);
        // Exactly one dialog: no file chooser and no second message may follow the refusal.
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Une alerte est en cours.")));
        // The agenda stays held: its file, its windows, its clicks and its alert timer.
        EXPECT_EQ(readFile("agenda/agenda.dat"), pendant);
        // A finished or failed import switches the windows back on. A refused one must not,
        // because it is the alert that holds them.
        EXPECT_FALSE(ag.isEnabled());
        EXPECT_FALSE(Forms::get<frmHebdo>().isEnabled());
        EXPECT_FALSE(ag.clicEnab);
        // The timer was stopped above, and the refusal must not start it again while the alert is
        // open.
        EXPECT_FALSE(editor::Timer1(ag)->isActive());
        EXPECT_TRUE(s->alertOpen());
    }
}

}  // namespace
