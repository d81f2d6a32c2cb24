#include "support/PlannerFixtures.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "agenda/engine/EvAgenda.h"
#include "platform/Clock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace {

using namespace planner_fixtures;

// The planner and the editor over a small agenda, the search typed as a user does.
class PlannerSearchTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));  // week of Monday 14/03/2005
        std::vector<EvAgenda> r;
        r.push_back(record(QDate(2005, 3, 14), "09:00:00", "        ", 7, "Réunion"));                   // 1
        r.push_back(record(QDate(2005, 3, 22), "10:00:00", "11:00:00", -8, "Dentiste"));               // 2
        r.push_back(record(QDate(2005, 4, 5), "14:00:00", "15:00:00", -8, "Hélène au téléphone"));      // 3
        r.push_back(record(QDate(2005, 5, 2), "16:00:00", "17:00:00", -8, "Dentiste encore, le contrôle "
                                                                          "annuel des dents"));           // 4
        writeFile("agenda/agenda.dat", recordFile(r));
    }

    frmAgenda &editor() {
        frmAgenda &ag = Forms::get<frmAgenda>();
        editor::Timer1(ag)->stop();  // no alert window in the middle of the test
        ag.offerAlertBeforeAppointment = [](const EvAgenda &) {};  // nor the offer after saving an appointment
        return ag;
    }
    frmHebdo &planner() {
        frmHebdo &w = Forms::get<frmHebdo>();
        waitFill(w);
        w.show();
        return w;
    }
    // Types `text` in place of the box's text and waits for the search's end.
    static void type(QLineEdit *box, const QString &text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        for (const QChar c : text) {  // accents too, which QTest::keyClicks cannot type
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        EXPECT_TRUE(waitFor([] { return Forms::get<frmAgenda>().search()->state() == EventSearch::State::Finished; }));
    }
    // Opens the list and clicks its line `row`, as the user picks a result.
    static void pick(QComboBox *box, int row) {
        box->showPopup();
        QAbstractItemView *v = box->view();
        ASSERT_TRUE(waitFor([v] { return v->isVisible(); }));
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(waitFor([v] { return !v->isVisible(); }));
    }
};

TEST_F(PlannerSearchTest, PickingAResultShowsItsEventAndSearchesNothingMore) {
    frmAgenda &ag = editor();
    frmHebdo &w = planner();
    type(w.cmbSearch->lineEdit(), QStringLiteral("hél"));
    ASSERT_EQ(w.cmbSearch->count(), 1);
    EXPECT_EQ(w.cmbSearch->itemText(0), QStringLiteral("05/04/2005 Hélène au téléphone"));

    pick(w.cmbSearch, 0);
    EXPECT_EQ(ag.lastShownEvent(), 3);
    EXPECT_EQ(w.txtDate->text(), QStringLiteral("04/04/2005"));
    waitFill(w);
    // The box keeps the typed text and the list its result: no new search ran.
    pumpEvents(3 * EventSearch::kIntervalMs);  // a new search would have shown its first batch
    EXPECT_EQ(w.cmbSearch->currentText(), QStringLiteral("hél"));
    EXPECT_EQ(ag.search()->searchedText(), QStringLiteral("hél"));
    ASSERT_EQ(w.cmbSearch->count(), 1);
    EXPECT_EQ(w.cmbSearch->itemText(0), QStringLiteral("05/04/2005 Hélène au téléphone"));

    // The week buttons go on from there, with no message.
    QTest::mouseClick(w.cmdSemPlusMoins[1], Qt::LeftButton);
    EXPECT_EQ(w.txtDate->text(), QStringLiteral("11/04/2005"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PlannerSearchTest, NoResultLineIsNoEventAndWeekButtonsSkipAnUnreadableDate) {
    frmAgenda &ag = editor();
    frmHebdo &w = planner();
    const long avant = ag.lastShownEvent();
    type(w.cmbSearch->lineEdit(), QStringLiteral("zzz"));
    ASSERT_EQ(w.cmbSearch->count(), 1);
    ASSERT_EQ(w.cmbSearch->itemText(0), EventSearch::noResultItem());

    pick(w.cmbSearch, 0);
    pumpEvents(3 * EventSearch::kIntervalMs);  // a new search would have shown its first batch
    EXPECT_EQ(w.cmbSearch->currentText(), QStringLiteral("zzz"));
    EXPECT_EQ(ag.lastShownEvent(), avant);
    EXPECT_EQ(w.txtDate->text(), QStringLiteral("14/03/2005"));
    EXPECT_TRUE(dialogs->shown.empty());

    // A date box holding no date: both buttons count from the week shown.
    const std::pair<int, const char *> cases[] = {{1, "21/03/2005"}, {0, "14/03/2005"}};
    for (const auto &[bouton, lundi] : cases) {
        w.txtDate->setText(QStringLiteral("Aucun évén"));
        QTest::mouseClick(w.cmdSemPlusMoins[bouton], Qt::LeftButton);
        EXPECT_EQ(w.txtDate->text(), QString::fromUtf8(lundi)) << bouton;
        waitFill(w);
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PlannerSearchTest, TypedTextKeepsItsCaseInBothBoxes) {
    frmAgenda &ag = editor();
    frmHebdo &w = planner();
    struct Case {
        const char *where;
        QLineEdit *box;
    } cases[] = {{"planner", w.cmbSearch->lineEdit()}, {"editor", editor::cmbDate(ag)->lineEdit()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        type(c.box, QStringLiteral("DENT"));
        EXPECT_EQ(w.cmbSearch->currentText(), QStringLiteral("DENT"));
        EXPECT_EQ(editor::cmbDate(ag)->currentText(), QStringLiteral("DENT"));
        EXPECT_EQ(w.cmbSearch->count(), 2);
        // The captions give the searched text lower-cased.
        EXPECT_EQ(w.frameSearch->title(), QStringLiteral("Recherche de dent : 2 événements trouvés"));
    }
}

TEST_F(PlannerSearchTest, EditorSearchCaptionIsOneWholeLine) {
    frmAgenda &ag = editor();
    ag.show();
    frmHebdo &w = planner();
    const QString cases[] = {QStringLiteral("dent"), QStringLiteral("dentiste encore, le contrôle annuel")};
    for (const QString &texte : cases) {
        SCOPED_TRACE(texte.toStdString());
        type(w.cmbSearch->lineEdit(), texte);
        QLabel *l = editor::labListArchive(ag);
        EXPECT_FALSE(l->wordWrap());
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width());
        EXPECT_LE(QFontMetrics(l->font()).height(), l->height());
        EXPECT_TRUE(l->text().endsWith(u" trouvés") || l->text().endsWith(u" trouvé")) << l->text().toStdString();
        // Between the day's list and the results, overlapping neither.
        EXPECT_LE(editor::listDay(ag)->geometry().bottom(), l->geometry().top());
        EXPECT_LE(l->geometry().bottom(), editor::ListResult(ag)->geometry().top());
    }
}

TEST_F(PlannerSearchTest, SameSearchAgainLeavesOneNoResultLine) {
    frmAgenda &ag = editor();
    frmHebdo &w = planner();
    type(w.cmbSearch->lineEdit(), QStringLiteral("zzz"));
    ASSERT_EQ(editor::ListResult(ag)->model()->rowCount(), 1);
    // The same text in capitals, pasted over it in one go: the same search once more.
    QApplication::clipboard()->setText(QStringLiteral("ZZZ"));
    w.cmbSearch->lineEdit()->selectAll();
    w.cmbSearch->lineEdit()->paste();
    ASSERT_EQ(editor::cmbDate(ag)->currentText(), QStringLiteral("ZZZ"));
    EXPECT_TRUE(waitFor([&] { return ag.search()->state() == EventSearch::State::Finished; }));
    pumpEvents(3 * EventSearch::kIntervalMs);  // a new search would have shown its first batch
    ASSERT_EQ(editor::ListResult(ag)->model()->rowCount(), 1);
    EXPECT_EQ(editor::ListResult(ag)->model()->index(0, 0).data().toString(), EventSearch::noResultItem());
    ASSERT_EQ(w.cmbSearch->count(), 1);
    EXPECT_EQ(w.cmbSearch->itemText(0), EventSearch::noResultItem());
}

TEST_F(PlannerSearchTest, OpenListIsAsWideAsItsLongestLine) {
    editor();
    frmHebdo &w = planner();
    type(w.cmbSearch->lineEdit(), QStringLiteral("dent"));
    ASSERT_EQ(w.cmbSearch->count(), 2);
    w.cmbSearch->showPopup();
    QAbstractItemView *v = w.cmbSearch->view();
    ASSERT_TRUE(waitFor([v] { return v->isVisible(); }));
    const QString longest = w.cmbSearch->itemText(1);
    EXPECT_GE(v->viewport()->width(), v->fontMetrics().horizontalAdvance(longest)) << v->viewport()->width();
    EXPECT_LE(v->window()->width(), w.screen()->availableGeometry().width());
    w.cmbSearch->hidePopup();
}

// ---- The grid's commands

class PlannerGridTest : public PlannerSearchTest {
protected:
    void clickCell(frmHebdo &w, int r, int c, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, m,
                          w.MSHF->visualRect(w.MSHF->model()->index(r - 1, c)).center());
    }
    // The grid as the keyboard's target, its window in front.
    static void focusGrid(frmHebdo &w) {
        w.activateWindow();
        ASSERT_TRUE(waitFor([&] { return w.isActiveWindow(); }));
        w.MSHF->setFocus();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == w.MSHF; }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    // The record the planner's add command just made (the last title "titre du ...").
    EvAgenda added() const {
        const QByteArray b = readFile("agenda/agenda.dat");
        EvAgenda found;
        for (qsizetype i = 0; i + EvAgenda::kLength <= b.size(); i += EvAgenda::kLength) {
            const EvAgenda ev = EvAgenda::fromBytes(b.mid(i, EvAgenda::kLength));
            if (ev.titre.trimmed() == QStringLiteral("titre du rendez-vous"))
                found = ev;
        }
        return found;
    }
};

TEST_F(PlannerGridTest, AppointmentFromACellStoresItsEndWithTheLeadingZero) {
    // Rows from 08:00 every 30 minutes: row 2 is 08:30. Wednesday 16/03.
    struct Case {
        int row;
        int rows;
        const char *debut, *fin, *details;
    } cases[] = {{2, 1, "08:30:00", "08:59:00", "De 08:30 à 08:59"},
                 {3, 3, "09:00:00", "10:29:00", "De 09:00 à 10:29"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.debut);
        TearDown();
        SetUp();
        frmAgenda &ag = editor();
        frmHebdo &w = planner();
        clickCell(w, c.row, 3);
        if (c.rows > 1)
            clickCell(w, c.row + c.rows - 1, 3, Qt::ShiftModifier);
        w.menuRdvAdd->trigger();
        const EvAgenda e = added();
        EXPECT_EQ(e.heureDebut, QString::fromLatin1(c.debut));
        EXPECT_EQ(e.heureFin, QString::fromLatin1(c.fin));
        editor::cmdValid(ag)->click();  // drops the pending-change marker
        w.RemplirGrille();
        waitFill(w);
        clickCell(w, c.row, 3);
        const QString details = w.rtbOut[0]->toPlainText() + w.rtbOut[1]->toPlainText();
        EXPECT_TRUE(details.contains(QString::fromUtf8(c.details))) << details.toStdString();
    }
}

TEST_F(PlannerGridTest, CtrlInsAndDelWorkOnTheGridWithTheMenuClosed) {
    frmAgenda &ag = editor();
    frmHebdo &w = planner();
    const int avant = editor::cmbNameEvent(ag)->count();

    // A block over two days takes no appointment.
    clickCell(w, 2, 2);
    clickCell(w, 3, 3, Qt::ShiftModifier);
    focusGrid(w);
    QTest::keyClick(w.MSHF, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(editor::cmbNameEvent(ag)->count(), avant);

    // Tuesday 15/03 at 08:30.
    clickCell(w, 2, 2);
    focusGrid(w);
    QTest::keyClick(w.MSHF, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(editor::cmbNameEvent(ag)->count(), avant + 1);
    EXPECT_EQ(added().date(), QDate(2005, 3, 15));
    EXPECT_EQ(added().heureDebut, QStringLiteral("08:30:00"));
    editor::cmdValid(ag)->click();

    // Del opens the list to delete the events of the selected cells.
    waitFill(w);
    clickCell(w, 1, 1);
    focusGrid(w);
    ASSERT_TRUE(ag.clicEnab);
    ASSERT_TRUE(w.menuDel->isEnabled());
    QTest::keyClick(w.MSHF, Qt::Key_Delete);
    frmHebdoEdit *list = Forms::find<frmHebdoEdit>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Agenda : Supprimer des événements"));
    list->close();
}

}  // namespace
