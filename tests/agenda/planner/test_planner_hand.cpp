// The planner's display-hour boxes under a real hand: a box loses the focus when
// the agenda windows are held (an alert opening, the settings' hold) and that is
// no end of the user's typing.
#include "support/TestEnv.h"

#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/frmHebdo.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

class PlannerHandTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));
    }
};

}  // namespace

TEST_F(PlannerHandTest, AHoldWhileAnHourIsTypedLeavesTheTypingAsItIs) {
    const struct {
        const char *typed;
        AgendaSession::Windows held;
        const char *why;
    } cases[] = {
        {"7", AgendaSession::Editor | AgendaSession::Planner, "an hour half typed when an alert opens"},
        {"06:00", AgendaSession::Editor | AgendaSession::Planner, "a whole hour when an alert opens"},
        {"7", AgendaSession::group(), "the settings hold every agenda window"},
    };
    for (int index : {0, 1})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.why) + " in box " + std::to_string(index));
            dialogs->clear();
            frmHebdo &w = Forms::get<frmHebdo>();
            w.show();
            QApplication::setActiveWindow(&w);
            const QString before[2] = {w.TxtHdeb[0]->text(), w.TxtHdeb[1]->text()};
            const int rows = w.nbLignes;
            QLineEdit *box = w.TxtHdeb[index];
            box->setFocus(Qt::MouseFocusReason);
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typed));

            AgendaSession::shared().setWindowsEnabled(c.held, false, false);
            pumpEvents(0);
            // No box pops up under the alert, nothing is applied, the typing stays.
            EXPECT_TRUE(dialogs->shown.empty());
            EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(w.TxtHdeb[1 - index]->text(), before[1 - index]);
            EXPECT_EQ(w.nbLignes, rows);

            // Once the agenda is given back, Enter checks the typing as ever.
            AgendaSession::shared().setWindowsEnabled(c.held, true, true);
            QTest::keyClick(box, Qt::Key_Return);
            if (QString::fromLatin1(c.typed).contains(u':')) {
                EXPECT_TRUE(dialogs->shown.empty());
                EXPECT_EQ(w.TxtHdeb[0]->text(), index == 0 ? "06:00" : before[0]);
                EXPECT_NE(w.nbLignes, rows);
            } else {
                ASSERT_EQ(dialogs->shown.size(), 1u);
                EXPECT_EQ(dialogs->shown[0].text, "Format de l'heure : \n\nhh:00 (exemple 08:00)");
            }
            Forms::unloadAll();
            QFile::remove(dataPath("agenda/optionsSemainier.txt"));
        }
}
