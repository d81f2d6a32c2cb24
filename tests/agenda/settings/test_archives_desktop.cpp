// The archive browser as a user drives it on the desktop: key after key in its
// list, an appointment moved in the edit panel, texts shown whole.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/ArchiveRecords.h"
#include "agenda/settings/frmArchives.h"
#include "agenda/settings/frmFiltrage.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using fixtures::ev;

namespace {

// An end of eight spaces means that no end time was saved. The default code, -9, makes an
// appointment; the alert case below passes 4 instead.
EvAgenda rdv(const QDate &d, const char *debut, const char *fin, const QString &titre, int code = -9) {
    EvAgenda e = ev(d, debut, titre, code);
    e.heureFin = QString::fromLatin1(fin);
    e.normaliseWidths();
    return e;
}

class ArchivesDesktop : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // This global outlives a test, so it is emptied to keep one test's archive files out of
        // the next.
        fichierArchives.clear();
    }
    // Returns a reference, so the checks inside are EXPECT ones: ASSERT would need a void
    // function.
    frmArchives &open(const QByteArray &bytes) {
        writeFile("tmp-agenda/full_archives.dat", bytes);
        frmArchives::ouvrir(dataPath("tmp-agenda/full_archives.dat"));
        frmArchives *w = Forms::find<frmArchives>();
        EXPECT_NE(w, nullptr);
        // The tests look at QApplication::focusWidget(), which is null while no window of the
        // program is active, so the window must be active before any key is sent.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return *w;
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // around it. The row has to be in view.
    static void click(QListView *list, int row) {
        const QModelIndex i = list->model()->index(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(i).center());
    }
    // A key typed into the browser's window, which hands it to its focus as the keyboard's
    // are: whatever else is active meanwhile on a loaded machine.
    static void type(frmArchives &w, char c) { QTest::keyClick(w.windowHandle(), c); }
    // Adds up the check state that the model gives under UserRole, 1 for a checked row and 0 for
    // the others, so three checked rows give 3.
    static int checked(frmArchives &w) {
        int n = 0;
        for (int r = 0; r < w.model().rowCount(); ++r)
            n += w.model().data(w.model().index(r), Qt::UserRole).toInt();
        return n;
    }
    // Measures the text in the widget's own font; extra is for room taken by something other than
    // the text.
    static bool wholeText(const QWidget *w, const QString &text, int extra = 0) {
        return w->fontMetrics().horizontalAdvance(text) + extra <= w->width();
    }
};

}  // namespace

TEST_F(ArchivesDesktop, EveryKeyActsWhileTheListKeepsTheFocus) {
    frmArchives &w = open(fixtures::file({ev(QDate(2022, 1, 10), "09:00:00", "Un"), ev(QDate(2022, 1, 11), "09:00:00", "Deux"),
                                          ev(QDate(2022, 1, 12), "09:00:00", "Trois")}));
    click(w.ListArchives, 0);
    ASSERT_EQ(QApplication::focusWidget(), w.ListArchives);

    // The rows build on each other and must stay in this order. After "a" selects the three lines,
    // "c" checks them and "d" unchecks them; "i" inverts 0 checked to 3, "I" inverts them back to
    // 0, and "C" checks them again. Capitals act as small letters do.
    const struct {
        char key;
        const char *infos;
    } keys[] = {{'a', "3 lignes sélectionnées / 0 ligne cochée"}, {'c', "3 lignes sélectionnées / 3 lignes cochées"},
                {'d', "3 lignes sélectionnées / 0 ligne cochée"}, {'i', "3 lignes sélectionnées / 3 lignes cochées"},
                {'I', "3 lignes sélectionnées / 0 ligne cochée"}, {'C', "3 lignes sélectionnées / 3 lignes cochées"}};
    for (const auto &k : keys) {
        type(w, k.key);
        EXPECT_EQ(w.labInfos->text(), QString::fromUtf8(k.infos)) << k.key;
        EXPECT_EQ(QApplication::focusWidget(), w.ListArchives) << k.key;
    }

    // "e" opens the panel; once it is closed, by OK or by ANNULER, the keys act again.
    click(w.ListArchives, 1);
    for (QPushButton *close : {w.cmdEditAnnul, w.cmdEditOk}) {
        type(w, 'e');
        ASSERT_TRUE(w.frameEdit->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_FALSE(w.frameEdit->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w.ListArchives) << close->text().toStdString();
        // Inverting the clicked line moves the count up or down depending on its state, so the
        // test asks only for a different count.
        const int before = checked(w);
        type(w, 'i');
        EXPECT_NE(checked(w), before) << close->text().toStdString();
    }
}

// The edit panel moves a record's start; an appointment keeps its length within
// its day, an alert's saved time follows the start.
TEST_F(ArchivesDesktop, AMovedAppointmentKeepsItsLength) {
    // The length is carried over to the new start: 14:00:00 to 15:45:30 lasts 1:45:30, so a start
    // at 08:15 ends at 10:00:30. A 1:30 appointment moved to 23:00 would end after midnight and is
    // cut to 23:59:59. With a blank end, or for the alert with code 4, the end becomes the new
    // start. "9:30" also shows that a one-digit hour is accepted and stored with two.
    const struct {
        EvAgenda record;
        const char *nouvelleHeure;
        const char *debut;
        const char *fin;
    } cas[] = {
        {rdv(QDate(2022, 1, 10), "09:00:00", "10:00:00", "Réunion de service"), "9:30", "09:30:00", "10:30:00"},
        {rdv(QDate(2022, 1, 11), "14:00:00", "15:45:30", "Dentiste"), "08:15", "08:15:00", "10:00:30"},
        {rdv(QDate(2022, 1, 12), "22:00:00", "23:30:00", "Veillée"), "23:00", "23:00:00", "23:59:59"},
        {rdv(QDate(2022, 1, 13), "09:00:00", "        ", "Sans fin"), "10:00", "10:00:00", "10:00:00"},
        {rdv(QDate(2022, 1, 14), "09:00:00", "09:00:00", "Rappel", 4), "11:00", "11:00:00", "11:00:00"},
    };
    QByteArray bytes;
    for (const auto &c : cas)
        bytes += c.record.toBytes();
    frmArchives &w = open(bytes);
    for (int i = 0; i < int(std::size(cas)); ++i) {
        SCOPED_TRACE(cas[i].record.titre.trimmed().toStdString());
        click(w.ListArchives, i);
        QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
        ASSERT_TRUE(w.frameEdit->isVisible());
        // keyClicks inserts into the text already there, so the old time has to go first.
        w.txtHeure->clear();
        QTest::keyClicks(w.txtHeure, cas[i].nouvelleHeure);
        QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
        ASSERT_FALSE(w.frameEdit->isVisible());
        // The edit is looked up in tmpArchive.dat, the working copy, not in the file that was
        // opened. recordOf counts from 1, so list row i is record i + 1.
        const EvAgenda apres = fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), i + 1);
        EXPECT_EQ(apres.heureDebut, cas[i].debut);
        EXPECT_EQ(apres.heureFin, cas[i].fin);
        EXPECT_EQ(apres.codeRappel, cas[i].record.codeRappel);
    }
    // None of the edits, the one cut at midnight included, may have raised a message.
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ArchivesDesktop, CountsAndTheFilterOptionShowTheirWholeText) {
    QByteArray bytes;
    // A three-digit count in both halves of the text makes the label wide enough to test the room
    // it has.
    for (int i = 0; i < 120; ++i)
        bytes += ev(QDate(2022, 1, 1).addDays(i), "09:00:00", QStringLiteral("Réunion %1").arg(i)).toBytes();
    frmArchives &w = open(bytes);
    w.resize(w.minimumSize());  // the least width the user can give it
    QTest::mouseClick(w.cmdAll, Qt::LeftButton);
    QTest::mouseClick(w.cmdCocher, Qt::LeftButton);
    EXPECT_EQ(w.labInfos->text(), "120 lignes sélectionnées / 120 lignes cochées");
    EXPECT_TRUE(wholeText(w.labInfos, w.labInfos->text()));
    // The buttons after the counts follow them, within the window.
    EXPECT_GT(w.cmdExport->x(), w.labInfos->geometry().right());
    // Together with the check above, this bounds the row of buttons on both sides at the window's
    // smallest width.
    EXPECT_LE(w.cmdAnnuler->geometry().right(), w.width());

    QTest::mouseClick(w.cmdFiltrer, Qt::LeftButton);
    frmFiltrage *f = Forms::find<frmFiltrage>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->chkAccents->text(), "Ignorer l'accentuation ");
    // A check box needs room for its indicator as well as its text, so its size hint is compared
    // instead of the text's width alone.
    EXPECT_GE(f->chkAccents->width(), f->chkAccents->sizeHint().width());
    EXPECT_GT(f->labNbEv->x(), f->chkAccents->geometry().right());
    // Typed without the accent or the capital of "Réunion", and with the option left as the window
    // opened it, the filter must still find all 120 titles.
    QTest::keyClicks(f->txtFiltre, "reunion");
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "120 éléments trouvés");
    EXPECT_TRUE(wholeText(f->labNbEv, f->labNbEv->text()));
}
