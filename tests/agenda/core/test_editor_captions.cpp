// The editor window's captions against this platform's fonts.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaFixtures.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// Opens the editor on a one-record agenda at a fixed time, so the label is measured in the same
// state on each run.
class EditorCaptionsTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        // Cleaned today: no archiving during the tests.
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
        writeFile("agenda/agenda.dat",
                  fixtures::file({fixtures::ev(QDate(2030, 5, 6), "07:30:00", "Poubelles", 5)}));
    }
};

TEST_F(EditorCaptionsTest, RecordNumberLabelHoldsACreationWithASixDigitNumber) {
    frmAgenda &f = Forms::get<frmAgenda>();
    f.show();
    const QString longest = frmAgenda::longestRecordNumberCaption();
    // Six nines stand for the widest number the label must hold; the width checks below use this
    // same text.
    EXPECT_EQ(longest, QStringLiteral("Création de l'événement n°999999"));
    editor::labNumbEvent(f)->setText(longest);
    EXPECT_GE(editor::labNumbEvent(f)->width(), editor::labNumbEvent(f)->fontMetrics().horizontalAdvance(longest));
    // The size hint adds whatever margins the label itself needs, which the bare text advance
    // above leaves out.
    EXPECT_GE(editor::labNumbEvent(f)->width(), editor::labNumbEvent(f)->sizeHint().width());
    // Still bold, still on its row, clear of the planner button.
    EXPECT_TRUE(editor::labNumbEvent(f)->font().bold());
    // QRect::right() is x + width - 1, so strictly less than the button's x means that no pixel
    // column is shared.
    EXPECT_LT(editor::labNumbEvent(f)->geometry().right(), editor::cmdHebdo(f)->x());
    EXPECT_LE(editor::labNumbEvent(f)->font().pointSize(), 12);
    // pointSize() gives -1 for a font sized in pixels, so this bound rejects that too.
    EXPECT_GE(editor::labNumbEvent(f)->font().pointSize(), 7);
}

}  // namespace
