// Exchange files written on this desktop rather than by the agenda's export:
// other line ends, and characters the agenda cannot hold.
#include "support/PlannerFixtures.h"
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>

namespace {

using namespace planner_fixtures;

// The nine quoted titles of the export's header line. The event lines built by rdv carry a tenth
// field, which the header does not name.
const QString kEnTete = QStringLiteral(
    "\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";\"n° image\";\"Code Rappel\";"
    "\"Beep\";\"RappelSave\"");

// Builds the line of an appointment from 09:00 to 10:00. The texts go between the quotes as they
// are, so they must not contain a double quote themselves.
QString rdv(const QString &titre, const QString &date, const QString &commentaire = QString()) {
    return "\"" + titre + "\";\"" + date + "\";\"09:00:00\";\"10:00:00\";\"" + commentaire
           + "\";\"12\";\"-9\";\"0\";\"0\";\"Rendez-vous\"";
}

// Starts from an agenda with one record, Banque on 20/11/2008. The events imported below are all
// later, so they follow it from record 2 on.
class ImportDesktopFiles : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // Uploads are not counted here; the empty handler simply takes the call.
        setAgendaUploadHandler([] {});
        Clock::setFixed(QDateTime(QDate(2008, 11, 26), QTime(14, 30, 0)));
        writeFile("agenda/agenda.dat", recordFile({record(QDate(2008, 11, 20), "09:00:00", "10:00:00", -9, "Banque")}));
        Forms::get<frmAgenda>();
        Forms::get<frmHebdo>().show();
        waitFill(Forms::get<frmHebdo>());
        dialogs->clear();
    }
    void TearDown() override {
        setAgendaUploadHandler(nullptr);
        CorvaneTest::TearDown();
    }
    // Writes raw bytes, so that the test alone decides the code page and the line ends. The file
    // is closed when f goes out of scope, which puts the content on disk before the window reads
    // it.
    QString fichier(const QByteArray &octets) {
        const QString chemin = tmp->path() + QStringLiteral("/desktop.txt");
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octets);
        return chemin;
    }
    // Opens the import window and chooses `chemin` with its file button.
    frmImport &choisir(const QString &chemin) {
        frmImport::ouvrir();
        frmImport &w = Forms::get<frmImport>();
        // The answer must be queued before the click, because the chooser opens while the click is
        // being handled.
        dialogs->answerText(chemin);
        QTest::mouseClick(w.CmdSource, Qt::LeftButton);
        return w;
    }
    // Reads one record straight from the file. Numbers start at 1: record 2 begins kLength bytes
    // in.
    EvAgenda enregistrement(int numero) const {
        return EvAgenda::fromBytes(readFile("agenda/agenda.dat").mid((numero - 1) * EvAgenda::kLength, EvAgenda::kLength));
    }
};

}  // namespace

// Six events, one with a line break in its comment, in both code pages with each line end.
TEST_F(ImportDesktopFiles, EveryLineEndEndsALineButABreakInsideAField) {
    // The break inside Dentiste's comment is a plain LF in all six cases, even where the lines end
    // in CR or CR LF. It must stay part of the field.
    const QStringList lignes = {kEnTete,
                                rdv("Réunion", "21/11/2008", "Salle à côté"),
                                rdv("Dentiste", "22/11/2008", "Ligne 1\nLigne 2"),
                                rdv("Garage", "23/11/2008"),
                                rdv("Notaire", "24/11/2008"),
                                rdv("Café", "25/11/2008"),
                                rdv("Théâtre", "26/11/2008")};
    const struct {
        const char *codage;
        const char *finLigne;
    } cas[] = {{"UTF-8", "\n"},         {"UTF-8", "\r"},         {"UTF-8", "\r\n"},
               {"windows-1252", "\n"}, {"windows-1252", "\r"}, {"windows-1252", "\r\n"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.codage) + (QByteArray(c.finLigne) == "\n" ? " LF" : QByteArray(c.finLigne) == "\r" ? " CR" : " CR LF"));
        TearDown();
        SetUp();
        QStringEncoder enc(c.codage);
        // join puts the line end between the lines; the one added after it closes the last line
        // too.
        const QByteArray octets = enc.encode(lignes.join(QString::fromLatin1(c.finLigne)) + QString::fromLatin1(c.finLigne));
        frmImport &w = choisir(fichier(octets));
        EXPECT_EQ(dialogs->count(ShownDialog::Message), 0) << (dialogs->last() ? dialogs->last()->text.toStdString() : "");
        // Six events for seven lines, the header not being counted. Had the break inside the
        // comment ended a line, the check would not have come out at six.
        EXPECT_EQ(w.labNbEv->text(), "6 événement(s) trouvé(s) dans ce fichier \r\n     datés du 21/11/2008 au 26/11/2008");
        EXPECT_EQ(w.txtDate[0]->text(), "21/11/2008");
        EXPECT_EQ(w.txtDate[1]->text(), "26/11/2008");
        ASSERT_TRUE(w.cmdOk->isEnabled());
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        EXPECT_EQ(titles(readFile("agenda/agenda.dat")), "Banque|Réunion|Dentiste|Garage|Notaire|Café|Théâtre");
        EXPECT_EQ(enregistrement(2).commentaire.trimmed(), "Salle à côté");
        EXPECT_EQ(enregistrement(3).commentaire.trimmed(), "Ligne 1\nLigne 2");
    }
}

// The characters are named in one box before anything is written, and each then becomes a question
// mark in the saved records.
TEST_F(ImportDesktopFiles, CharactersTheAgendaCannotHoldAreNamedOnceBeforeTheMerge) {
    const QByteArray avant = readFile("agenda/agenda.dat");
    const QStringList lignes = {kEnTete,
                                rdv("☕ Pause", "21/11/2008", "Thé 🍵 ou ☕"),
                                rdv("Réunion ☕", "22/11/2008"),
                                // Outside the dates imported: not named.
                                rdv("Étoile ★", "30/11/2008")};
    frmImport &w = choisir(fichier((lignes.join("\n") + "\n").toUtf8()));
    ASSERT_TRUE(w.cmdOk->isEnabled());
    // The file's own span runs to 30/11. Ending one day earlier leaves out the event with the
    // star.
    w.txtDate[1]->setText("29/11/2008");
    QByteArray agendaAuMessage;
    // Runs while a box is being shown, so the agenda is read at the moment the user is told.
    dialogs->onShow = [&](const ShownDialog &d) {
        if (d.caption == "Agenda : Caractères non enregistrés")
            agendaAuMessage = readFile("agenda/agenda.dat");
    };
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);

    int nommes = 0;
    for (const ShownDialog &d : dialogs->shown)
        if (d.caption == "Agenda : Caractères non enregistrés") {
            ++nommes;
            // The cup occurs three times in the two events imported, but is named once. The order
            // is that of first appearance.
            EXPECT_EQ(d.text, "L'agenda ne peut pas enregistrer ces caractères, ils seront remplacés par « ? » :\n\n☕ 🍵");
            EXPECT_EQ(d.style, Msg::OkOnly | Msg::Information);
        }
    EXPECT_EQ(nommes, 1);
    EXPECT_EQ(agendaAuMessage, avant);  // told before the merge
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")), "Banque|? Pause|Réunion ?");
    // One question mark for each character, including the second one, which takes two UTF-16 units
    // in a QString.
    EXPECT_EQ(enregistrement(2).commentaire.trimmed(), "Thé ? ou ?");
}
