/*
 * Drives the weekly planner form through its controls and public members, and checks the grid, the
 * settings, the captions and the options file that result. A test arranges the fixed clock and,
 * where it matters, the options file before the first planner() call, because loading the form
 * reads both. From there a click, a key press or a direct call changes the form, and the test
 * reads back grid cells, boxes, recorded dialogs and file bytes. Tests that loop over loads call
 * Forms::unloadAll() between cases, since otherwise the next planner() call would return the form
 * already loaded with the old settings.
 */
#include "support/TestEnv.h"

#include "agenda/planner/PlannerOptions.h"
#include "agenda/planner/frmHebdo.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Builds the exact bytes of an options file: four resolution flags, then the start and end hours,
// each line closed by CR LF, the last one included. Tests compare whole files with it, so a
// missing final line end would show as a failure.
QByteArray optionsBytes(const char *l1, const char *l2, const char *l3, const char *l4, const char *debut,
                        const char *fin) {
    return QByteArray(l1) + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n" + debut + "\r\n" + fin + "\r\n";
}

// Third flag set, so 30 minutes, from 08:00 to 20:00: the settings expected when there is no
// usable file. Also used to put the file back between cases.
const QByteArray kDesignOptions = optionsBytes("False", "False", "True", "False", "08:00", "20:00");

// Gives the tests a known today and short ways to reach the form and its hour boxes. The form is
// not created here, so a test can still write an options file first.
class PlannerLayoutTest : public CorvaneTest {
protected:
    void SetUp() override {
        // The base set-up runs first; the clock must then be fixed before a form is loaded,
        // because loading shows the week of today.
        CorvaneTest::SetUp();
        // Wednesday 16 March 2005.
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));
    }

    // The first call loads the form and later calls return the same one, until Forms::unloadAll().
    // After that the reference has to be fetched again.
    frmHebdo &planner() { return Forms::get<frmHebdo>(); }

    // Types into a display-hour box and presses Enter.
    void typeHour(int index, const QString &text) {
        // setText replaces the whole content without checking it; the Return key is what makes the
        // form check and apply the hour.
        QLineEdit *box = planner().TxtHdeb[index];
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

// One resolution with its display hours, and the grid expected from them. The row count is the
// number of steps plus one, as both end hours have a row: 08:00 to 20:00 at 1800 seconds is 24
// steps, so 25 rows.
struct LayoutCase {
    int reso;           // OptReso index chosen
    const char *debut;  // display hours
    const char *fin;
    int rows;           // nbLignes
    int seconds;        // Reso
    const char *second; // label of row 2
    const char *last;   // label of the last row
    // Markers come every four rows from row 1, so the second stands at row 5, four steps after the
    // start: 08:00 plus 4 times 15 minutes gives 09:00.
    int firstMarkerAfter1;  // the next marker row is always 5; its label:
    const char *markerLabel;
};

// Loads the form once per case from a file written beforehand, so the grid is built from the
// file's settings and not from a click.
TEST_F(PlannerLayoutTest, RowsLabelsAndMarkersFollowTheResolutionAndHours) {
    const LayoutCase cases[] = {
        {0, "08:00", "20:00", 145, 300, "08:05", "20:00", 5, "08:20"},
        {1, "08:00", "20:00", 49, 900, "08:15", "20:00", 5, "09:00"},
        {2, "08:00", "20:00", 25, 1800, "08:30", "20:00", 5, "10:00"},
        {3, "08:00", "20:00", 13, 3600, "09:00", "20:00", 5, "12:00"},
        {2, "00:00", "23:00", 47, 1800, "00:30", "23:00", 5, "02:00"},
        {3, "06:00", "10:00", 5, 3600, "07:00", "10:00", 5, "10:00"},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(std::string(c.debut) + "-" + c.fin + " reso " + std::to_string(c.reso));
        const char *flags[4] = {"False", "False", "False", "False"};
        flags[c.reso] = "True";
        // Has to come before planner(), which reads the file while loading.
        writeFile("agenda/optionsSemainier.txt",
                  optionsBytes(flags[0], flags[1], flags[2], flags[3], c.debut, c.fin));
        frmHebdo &w = planner();
        EXPECT_EQ(w.Reso, c.seconds);
        EXPECT_EQ(w.nbLignes, c.rows);
        // Row 0 holds the headers and column 0 the times, hence one row more than nbLignes and
        // eight columns for seven days.
        EXPECT_EQ(w.MSHF->Rows(), c.rows + 1);
        EXPECT_EQ(w.MSHF->Cols(), 8);
        EXPECT_EQ(w.MSHF->TextMatrix(1, 0), QString::fromLatin1(c.debut));
        EXPECT_EQ(w.MSHF->TextMatrix(2, 0), QString::fromLatin1(c.second));
        EXPECT_EQ(w.MSHF->TextMatrix(c.rows, 0), QString::fromLatin1(c.last));
        EXPECT_EQ(w.MSHF->TextMatrix(c.firstMarkerAfter1, 0), QString::fromLatin1(c.markerLabel));
        // Checks the time column and the first and last day. Rows 1, 5, 9 and so on carry picture
        // 1, the rows between them 0.
        for (int r = 1; r <= c.rows; ++r)
            for (int col : {0, 1, 7})
                ASSERT_EQ(w.MSHF->CellPicture(r, col), (r - 1) % 4 == 0 ? 1 : 0) << "row " << r;
        // Without this the next case would get the same form back and its options file would not
        // be read.
        Forms::unloadAll();
    }
}

// A click on a resolution acts at once: it recomputes the rows, relabels the grid and saves all
// six lines. The hours stay, so 12 hours give 49 rows at 15 minutes and 13 at one hour.
TEST_F(PlannerLayoutTest, ResolutionButtonRebuildsTheGridAndWritesTheOptions) {
    frmHebdo &w = planner();
    ASSERT_EQ(w.nbLignes, 25);
    w.show();
    QTest::mouseClick(w.OptReso[1], Qt::LeftButton);
    EXPECT_EQ(w.Reso, 900);
    EXPECT_EQ(w.nbLignes, 49);
    EXPECT_EQ(w.MSHF->TextMatrix(2, 0), "08:15");
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"),
              optionsBytes("False", "True", "False", "False", "08:00", "20:00"));
    QTest::mouseClick(w.OptReso[3], Qt::LeftButton);
    EXPECT_EQ(w.nbLignes, 13);
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"),
              optionsBytes("False", "False", "False", "True", "08:00", "20:00"));
}

// A clicked day and the Monday-to-Sunday week it must bring up. The day numbers count from 30
// December 1899 as day 0, so Monday 25 December 1899 is -5 and dates before day 0 stay valid.
struct WeekCase {
    QDate clicked;
    const char *year;
    // Headers carry day and month only; the year stands apart in cell (0, 0) and is that of the
    // Monday, so 1 January 2005 shows 2004.
    const char *monday;
    const char *sunday;
    const char *txtDate;
    qint64 firstDay;  // ColData(1)
};

// Any day of a week leads to the same Monday. Sunday counts as the last day, so 20 March 2005 goes
// back to the 14th and not on to the 21st.
TEST_F(PlannerLayoutTest, ShowingAWeekWritesHeadersDayNumbersAndTheDateBox) {
    frmHebdo &w = planner();
    // The load shows the week of today (Wednesday 16/03/2005).
    EXPECT_EQ(w.MSHF->TextMatrix(0, 1), "lundi 14/03");
    EXPECT_EQ(w.txtDate->text(), "14/03/2005");

    const WeekCase cases[] = {
        {QDate(2005, 3, 20), "2005", "lundi 14/03", "dimanche 20/03", "14/03/2005", 38425},  // a Sunday
        {QDate(2005, 3, 14), "2005", "lundi 14/03", "dimanche 20/03", "14/03/2005", 38425},
        {QDate(2005, 3, 31), "2005", "lundi 28/03", "dimanche 03/04", "28/03/2005", 38439},  // month end
        {QDate(2005, 1, 1), "2004", "lundi 27/12", "dimanche 02/01", "27/12/2004", 38348},   // year end
        {QDate(1899, 12, 31), "1899", "lundi 25/12", "dimanche 31/12", "25/12/1899", -5},
    };
    for (const WeekCase &c : cases) {
        SCOPED_TRACE(c.txtDate);
        w.MonthView1_DateClick(c.clicked);
        EXPECT_EQ(w.MSHF->TextMatrix(0, 0), c.year);
        EXPECT_EQ(w.MSHF->TextMatrix(0, 1), c.monday);
        EXPECT_EQ(w.MSHF->TextMatrix(0, 7), c.sunday);
        EXPECT_EQ(w.txtDate->text(), c.txtDate);
        // Each day column holds its own day number, one more than the column to its left, also
        // across a month or year end.
        for (int col = 1; col <= 7; ++col)
            EXPECT_EQ(w.MSHF->ColData(col), c.firstDay + col - 1);
    }
    w.MonthView1_DateClick(QDate(2005, 3, 16));
    // The empty first entry only makes the index match the grid column.
    const char *names[8] = {"", "lundi 14/03", "mardi 15/03", "mercredi 16/03", "jeudi 17/03",
                            "vendredi 18/03", "samedi 19/03", "dimanche 20/03"};
    for (int col = 1; col <= 7; ++col)
        EXPECT_EQ(w.MSHF->TextMatrix(0, col), names[col]);
}

// The row is 1 plus the whole steps since the start, held between 1 and the last row. 10:59 is 179
// minutes after 08:00, five full half hours, so row 6; 07:15 gives row 1 and 22:00 row 25. Text
// that is no time also gives row 1.
TEST_F(PlannerLayoutTest, RowOfATimeStaysWithinTheGrid) {
    frmHebdo &w = planner();  // 08:00 to 20:00 at 30 minutes
    const std::pair<const char *, int> cases[] = {
        {"07:15:00", 1}, {"06:00", 1}, {"08:00:00", 1}, {"08:29:59", 1}, {"08:30:00", 2},
        {"10:00:00", 5}, {"11:00:00", 7}, {"10:59:00", 6}, {"20:00:00", 25}, {"22:00:00", 25},
        {"not a time", 1},
    };
    for (const auto &[heure, row] : cases)
        EXPECT_EQ(w.ligneHeure(QString::fromLatin1(heure)), row) << heure;
}

// ------------------------------------------------------------- captions

// Where the frame's style draws its caption.
QRect captionRect(const QGroupBox *frame) {
    // QGroupBox keeps its own option set-up protected, so the option is filled by hand from the
    // frame. The style needs the title, alignment and label sub-control to place the caption.
    QStyleOptionGroupBox opt;
    opt.initFrom(frame);
    opt.text = frame->title();
    opt.textAlignment = frame->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.lineWidth = 1;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, frame);
}

// Width in pixels of the text in the widget's own font, so the layout checks hold for whatever
// font the test machine supplies.
int advance(const QWidget *w, const QString &text) { return w->fontMetrics().horizontalAdvance(text); }

// Compares measured text with the real geometry, so a change of font, text or position that cuts
// off a caption fails here.
TEST_F(PlannerLayoutTest, EveryCaptionOfTheSettingsAndSearchFramesShowsWhole) {
    frmHebdo &w = planner();
    w.show();
    for (QRadioButton *b : w.OptReso) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        // Strictly wider than the text, because the round indicator takes part of the button's
        // width.
        EXPECT_GT(b->width(), advance(b, b->text()));
        EXPECT_TRUE(w.Frame1->rect().contains(b->geometry()));
    }
    // Each label leads into its box without running under it or over a button.
    const std::tuple<QLabel *, QWidget *, QWidget *> leads[] = {
        {w.Label2, w.TxtHdeb[0], w.OptReso[2]},
        {w.Label3, w.TxtHdeb[1], w.OptReso[3]},
        {w.Label7, w.txtEvSearch, nullptr},
    };
    for (const auto &[label, box, before] : leads) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), advance(label, label->text()));
        EXPECT_GE(label->width(), label->sizeHint().width());
        // Geometries are relative to the parent, so this comparison only means something while the
        // label and its box share one.
        EXPECT_FALSE(label->geometry().intersects(box->geometry()));
        if (before) {
            EXPECT_FALSE(label->geometry().intersects(before->geometry()));
        }
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
    }
    // The order stays: buttons, then "Debut ->"/"fin ->", then the hour boxes in one column.
    EXPECT_LT(w.OptReso[0]->x(), w.OptReso[2]->x());
    EXPECT_EQ(w.TxtHdeb[0]->x(), w.TxtHdeb[1]->x());
    EXPECT_GT(w.TxtHdeb[0]->width(), advance(w.TxtHdeb[0], "20:00"));
    EXPECT_EQ(w.Label7->x(), w.cmbSearch->x());
    EXPECT_GT(w.txtEvSearch->width(), advance(w.txtEvSearch, "999999"));
}

// setSearchCaption first tries a smaller font and shortens the text only when that is not enough.
// The three captions in the loop must therefore come back as titles unchanged.
TEST_F(PlannerLayoutTest, SearchCaptionFitsTheFrameInASmallerTypeOrCutInTheMiddle) {
    frmHebdo &w = planner();
    w.show();
    const QString designCaption = w.frameSearch->title();
    EXPECT_EQ(designCaption, "Rechercher des événements ");
    EXPECT_TRUE(w.frameSearch->rect().contains(captionRect(w.frameSearch)));

    for (const char *caption : {"Recherche de 15/12/2026 dentiste(Pas trouvé)",
                                "Recherche de réunion : 12 événements trouvés", "Recherche de x(Pas trouvé)"}) {
        SCOPED_TRACE(caption);
        w.setSearchCaption(QString::fromUtf8(caption));
        EXPECT_EQ(w.frameSearch->title(), QString::fromUtf8(caption));
        const QRect r = captionRect(w.frameSearch);
        EXPECT_GE(r.width(), QFontMetrics(w.frameSearch->font()).horizontalAdvance(w.frameSearch->title()));
        EXPECT_TRUE(w.frameSearch->rect().contains(r));
        // Eight pixels is the least type size accepted here for a caption shown whole.
        EXPECT_GE(w.frameSearch->font().pixelSize(), 8);
        // The frame's own controls keep the window's type.
        EXPECT_EQ(w.cmbSearch->font().pixelSize(), w.font().pixelSize());
        // Qt hands a parent's font down to children without one of their own, so shrinking the
        // frame's type could shrink these controls too.
        EXPECT_EQ(w.Label7->font().pixelSize(), w.font().pixelSize());
    }
    // A short caption takes the window's type back.
    w.setSearchCaption("Recherche de x(Pas trouvé)");
    // The size is worked out afresh for each caption; a long one must not leave the frame small
    // for good.
    EXPECT_EQ(w.frameSearch->font().pixelSize(), w.font().pixelSize());

    // Too long for any readable type: the middle goes, the outcome stays.
    const QString longCaption = "Recherche de " + QString(120, u'w') + "(Pas trouvé)";
    w.setSearchCaption(longCaption);
    EXPECT_TRUE(w.frameSearch->title().startsWith("Recherche de "));
    EXPECT_TRUE(w.frameSearch->title().endsWith("(Pas trouvé)"));
    EXPECT_TRUE(w.frameSearch->rect().contains(captionRect(w.frameSearch)));
    // The shortened title is measured in the font finally set on the frame, not in the window's
    // font.
    EXPECT_LE(QFontMetrics(w.frameSearch->font()).horizontalAdvance(w.frameSearch->title()),
              w.searchCaptionRoom());
}

// ------------------------------------------------------------- options file

TEST_F(PlannerLayoutTest, MissingOptionsFileIsWrittenFromTheDesignValues) {
    // There is no options file yet, so loading the form is what creates it, without any click.
    frmHebdo &w = planner();
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"), kDesignOptions);
    EXPECT_TRUE(w.OptReso[2]->isChecked());
    EXPECT_EQ(w.Reso, 1800);
    EXPECT_EQ(w.TxtHdeb[0]->text(), "08:00");
    EXPECT_EQ(w.TxtHdeb[1]->text(), "20:00");
}

// Goes the whole way round: file to form, click to file, file to a new form.
TEST_F(PlannerLayoutTest, OptionsWrittenAreReadBackByTheNextLoad) {
    writeFile("agenda/optionsSemainier.txt", optionsBytes("False", "False", "False", "True", "07:00", "19:00"));
    {
        frmHebdo &w = planner();
        EXPECT_EQ(w.Reso, 3600);
        EXPECT_EQ(w.TxtHdeb[0]->text(), "07:00");
        EXPECT_EQ(w.TxtHdeb[1]->text(), "19:00");
        w.show();
        QTest::mouseClick(w.OptReso[0], Qt::LeftButton);
    }
    // Read before the unload, which shows that the click itself saved the settings.
    const QByteArray written = readFile("agenda/optionsSemainier.txt");
    EXPECT_EQ(written, optionsBytes("True", "False", "False", "False", "07:00", "19:00"));
    Forms::unloadAll();
    frmHebdo &again = planner();
    EXPECT_EQ(again.Reso, 300);
    EXPECT_TRUE(again.OptReso[0]->isChecked());
    EXPECT_EQ(again.TxtHdeb[0]->text(), "07:00");
    // Twelve hours with twelve five-minute steps each, plus the row of the end hour: 145.
    EXPECT_EQ(again.nbLignes, 12 * 12 + 1);
}

// One file content, the settings the form must make of it, and the file expected afterwards.
struct OptionsCase {
    const char *name;
    QByteArray file;
    int reso;
    const char *debut;
    const char *fin;
    QByteArray fileAfter;  // empty: the file stays as written by the test
};

// Hours are cut to whole hours, the end is held to 23:00 and at least four steps after the start.
// With 25:00 and 26:00 at 30 minutes the end becomes 23:00 and the start 21:00. Corrected hours
// are not written back, but a bad or missing flag line has the file rewritten. Reading stops at a
// bad flag: flags before it count, and the hours keep their design values.
TEST_F(PlannerLayoutTest, OptionsFromTheFileAreHeldToTheTypedBounds) {
    const OptionsCase cases[] = {
        {"two True lines: the last stays chosen", optionsBytes("False", "True", "False", "True", "08:00", "20:00"),
         3600, "08:00", "20:00", {}},
        {"numbers count as flags", optionsBytes("0", "1", "0", "0", "08:00", "20:00"), 900, "08:00", "20:00", {}},
        {"lower case", optionsBytes("false", "true", "false", "false", "08:00", "20:00"), 900, "08:00", "20:00", {}},
        {"no resolution chosen: 30 minutes", optionsBytes("False", "False", "False", "False", "09:00", "18:00"),
         1800, "09:00", "18:00", {}},
        {"end before start: four rows at least", optionsBytes("False", "False", "True", "False", "18:00", "08:00"),
         1800, "18:00", "20:00", {}},
        {"minutes dropped", optionsBytes("False", "False", "True", "False", "8:45", "19:30"), 1800, "08:00",
         "19:00", {}},
        {"hour past the day", optionsBytes("False", "False", "True", "False", "25:00", "26:00"), 1800, "21:00",
         "23:00", {}},
        {"one hour near midnight", optionsBytes("False", "False", "False", "True", "22:00", "23:00"), 3600,
         "19:00", "23:00", {}},
        {"no time of day counts as 00:00", optionsBytes("False", "False", "True", "False", "abc", "xyz"), 1800,
         "00:00", "02:00", {}},
        {"five minutes: the end rounded up to the hour",
         optionsBytes("True", "False", "False", "False", "08:00", "08:00"), 300, "08:00", "09:00", {}},
        {"short file keeps the design hours", QByteArray("False\r\nTrue\r\nFalse\r\nFalse\r\n"), 900, "08:00",
         "20:00", {}},
        {"LF alone", QByteArray("False\nFalse\nFalse\nTrue\n10:00\n16:00\n"), 3600, "10:00", "16:00", {}},
        {"bad flag: rewritten from the controls", optionsBytes("True", "Yes", "False", "False", "10:00", "12:00"),
         300, "08:00", "20:00", optionsBytes("True", "False", "False", "False", "08:00", "20:00")},
        {"bad flag first: design values", optionsBytes("maybe", "True", "False", "False", "10:00", "12:00"), 1800,
         "08:00", "20:00", kDesignOptions},
        {"too few flag lines", QByteArray("False\r\nTrue\r\n"), 900, "08:00", "20:00",
         optionsBytes("False", "True", "False", "False", "08:00", "20:00")},
        {"empty file", QByteArray(), 1800, "08:00", "20:00", kDesignOptions},
    };
    for (const OptionsCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("agenda/optionsSemainier.txt", c.file);
        frmHebdo &w = planner();
        EXPECT_EQ(w.Reso, c.reso);
        EXPECT_EQ(w.TxtHdeb[0]->text(), c.debut);
        EXPECT_EQ(w.TxtHdeb[1]->text(), c.fin);
        // Four steps make five rows, the smallest grid allowed.
        EXPECT_GE(w.nbLignes, 5);
        EXPECT_EQ(w.MSHF->TextMatrix(1, 0), c.debut);
        // The {} in the table is a null array, which means that the bytes must be just those the
        // test wrote.
        EXPECT_EQ(readFile("agenda/optionsSemainier.txt"), c.fileAfter.isNull() ? c.file : c.fileAfter);
        // Bad file content is put right silently; the format message belongs to typed hours.
        EXPECT_TRUE(dialogs->shown.empty());
        Forms::unloadAll();
    }
}

// Works on PlannerOptions without the form. An hour with an accent passes through unchanged, so
// the reader and writer treat hours as plain text and the bounds are applied elsewhere.
TEST_F(PlannerLayoutTest, OptionsFileIsWindows1252WithCrLf) {
    PlannerOptions::Values v;
    v.reso = {false, true, false, false};
    v.debut = QStringLiteral("é8:00");
    v.fin = QStringLiteral("20:00");
    ASSERT_TRUE(PlannerOptions::write(v));
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows,
    // and the 8 would become part of it.
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"),
              QByteArray("False\r\nTrue\r\nFalse\r\nFalse\r\n\xe9" "8:00\r\n20:00\r\n"));
    PlannerOptions::Values back;
    ASSERT_EQ(PlannerOptions::read(back), PlannerOptions::ReadStatus::Read);
    EXPECT_EQ(back.debut, QStringLiteral("é8:00"));
    EXPECT_EQ(back.reso, v.reso);
}

// ------------------------------------------------------------- display hours

TEST_F(PlannerLayoutTest, HourWithoutColonShowsTheFormatMessageAndResetsTheBox) {
    // An entry needs a colon with a number before it. A refused one resets its box only: the rows
    // and the file stay as they were.
    frmHebdo &w = planner();
    w.show();
    const QByteArray before = readFile("agenda/optionsSemainier.txt");
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        dialogs->clear();
        for (const char *typed : {"8", "ab:00", ":30", ""}) {
            typeHour(index, QString::fromLatin1(typed));
            ASSERT_NE(dialogs->last(), nullptr) << typed;
            EXPECT_EQ(dialogs->last()->caption, "Corvane");
            EXPECT_EQ(dialogs->last()->text, "Format de l'heure : \n\nhh:00 (exemple 08:00)");
            EXPECT_EQ(dialogs->last()->style, Msg::OkOnly);
            EXPECT_EQ(w.TxtHdeb[index]->text(), index == 0 ? "08:00" : "21:00");
        }
        // One message for each of the four entries, so none is reported twice.
        EXPECT_EQ(dialogs->shown.size(), 4u);
        EXPECT_EQ(w.nbLignes, 25);
        EXPECT_EQ(readFile("agenda/optionsSemainier.txt"), before);
    }
}

// An hour typed into one box, with both boxes and the row count expected after it.
struct HourCase {
    int reso;          // OptReso index
    int index;         // box typed into
    const char *typed;
    const char *debut;  // both boxes afterwards
    const char *fin;
    int rows;
};

// Below the day limit the typed box gives way and the other keeps its value. At 30 minutes four
// steps are two hours, so a start of 19:00 before an end of 20:00 becomes 18:00. At five minutes
// 08:00 plus 20 minutes is rounded up to 09:00, giving 13 rows.
TEST_F(PlannerLayoutTest, TypedHoursAreCheckedAppliedAndSaved) {
    const HourCase cases[] = {
        {2, 0, "8:45", "08:00", "20:00", 25},
        {2, 0, "7:00", "07:00", "20:00", 27},
        {2, 0, "19:00", "18:00", "20:00", 5},   // four rows before the end at least
        {2, 0, "-3:00", "00:00", "20:00", 41},
        {2, 1, "25:00", "08:00", "23:00", 31},  // lowered to 23:00
        {2, 1, "9:00", "08:00", "10:00", 5},    // raised to the start plus four rows
        {3, 0, "22:00", "16:00", "20:00", 5},
        {1, 1, "8:00", "08:00", "09:00", 5},
        {0, 1, "8:00", "08:00", "09:00", 13},   // four 5-minute rows, shown as whole hours
    };
    for (const HourCase &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in box " + std::to_string(c.index));
        frmHebdo &w = planner();
        w.show();
        QTest::mouseClick(w.OptReso[c.reso], Qt::LeftButton);
        typeHour(c.index, QString::fromLatin1(c.typed));
        // An hour out of range is corrected without a message.
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_EQ(w.TxtHdeb[0]->text(), c.debut);
        EXPECT_EQ(w.TxtHdeb[1]->text(), c.fin);
        EXPECT_EQ(w.nbLignes, c.rows);
        EXPECT_EQ(w.MSHF->TextMatrix(1, 0), c.debut);
        EXPECT_EQ(w.MSHF->TextMatrix(w.nbLignes, 0).left(2), QString::fromLatin1(c.fin).left(2));
        const char *flags[4] = {"False", "False", "False", "False"};
        flags[c.reso] = "True";
        EXPECT_EQ(readFile("agenda/optionsSemainier.txt"),
                  optionsBytes(flags[0], flags[1], flags[2], flags[3], c.debut, c.fin));
        Forms::unloadAll();
        // The case has just saved its own hours, so the design file is put back for the next load.
        writeFile("agenda/optionsSemainier.txt", kDesignOptions);
    }
}

// Losing the focus runs the same check as Return: 18:30 drops its minutes, and 08:00 to 18:00 at
// 30 minutes gives 21 rows.
TEST_F(PlannerLayoutTest, LeavingAnHourBoxChecksItToo) {
    frmHebdo &w = planner();
    w.show();
    // Qt sends focus events only within the active window; without this the move to txtDate would
    // not trigger the check.
    QApplication::setActiveWindow(&w);
    w.TxtHdeb[1]->setFocus();
    w.TxtHdeb[1]->setText("18:30");
    w.txtDate->setFocus();
    EXPECT_EQ(w.TxtHdeb[1]->text(), "18:00");
    EXPECT_EQ(w.nbLignes, 21);
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"),
              optionsBytes("False", "False", "True", "False", "08:00", "18:00"));

    w.TxtHdeb[0]->setFocus();
    w.TxtHdeb[0]->setText("9");
    w.txtDate->setFocus();
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(w.TxtHdeb[0]->text(), "08:00");
    EXPECT_EQ(w.nbLignes, 21);
}

// The label is refreshed only while the form is visible, at once on showing and then by a timer.
TEST_F(PlannerLayoutTest, ClockLabelShowsTodayWhileVisible) {
    frmHebdo &w = planner();
    EXPECT_EQ(w.labJour->text(), "Aujourd'hui :  vendredi");  // hidden: the design text stays
    w.show();
    EXPECT_EQ(w.labJour->text(), "Aujourd'hui : mercredi\n16/03/2005  09:00:00");
    // Fifteen hours after 09:00:00 is midnight; 61 seconds more gives 00:01:01 on Thursday.
    Clock::advance(3600 * 15 + 61);
    // The clock's next second-tick shows the new day.
    EXPECT_TRUE(waitFor([&] { return w.labJour->text() == "Aujourd'hui : jeudi\n17/03/2005  00:01:01"; }))
        << w.labJour->text().toStdString();
}

// With the end at 23:00, the last hour allowed, a start of 21:00 cannot push it later. Four
// one-hour steps back from 23:00 give 19:00.
TEST_F(PlannerLayoutTest, EndAtTheDayLimitMovesTheStartBack) {
    frmHebdo &w = planner();
    w.show();
    QTest::mouseClick(w.OptReso[3], Qt::LeftButton);
    typeHour(1, "23:00");
    typeHour(0, "21:00");  // the start yields: 19:00
    EXPECT_EQ(w.TxtHdeb[0]->text(), "19:00");
    EXPECT_EQ(w.TxtHdeb[1]->text(), "23:00");
    EXPECT_EQ(w.nbLignes, 5);
    EXPECT_TRUE(dialogs->shown.empty());
}

// Closing hides the form without unloading it, so the same object comes back with its week and
// resolution, and its mouse hook is in place once it is shown again.
TEST_F(PlannerLayoutTest, ClosingHidesAndKeepsWeekAndSettings) {
    frmHebdo &w = planner();
    w.show();
    QTest::mouseClick(w.OptReso[1], Qt::LeftButton);
    w.MonthView1_DateClick(QDate(2005, 1, 1));
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Forms::find<frmHebdo>(), &w);
    w.show();
    EXPECT_EQ(w.txtDate->text(), "27/12/2004");
    EXPECT_EQ(w.Reso, 900);
    EXPECT_TRUE(w.MouseEvent1.hooked());
}

// ------------------------------------------------------------- date box and week buttons

TEST_F(PlannerLayoutTest, DateBoxMovesToTheTypedWeek) {
    // Blanks around a typed date are ignored, and 2 January 2005, a Sunday, belongs to the week of
    // 27 December 2004.
    frmHebdo &w = planner();
    w.show();
    w.txtDate->setText(" 02/01/2005 ");
    QTest::keyClick(w.txtDate, Qt::Key_Return);
    EXPECT_EQ(w.txtDate->text(), "27/12/2004");
    EXPECT_EQ(w.MSHF->TextMatrix(0, 0), "2004");
    // The calendar keeps the day typed, while the date box changes to that week's Monday.
    EXPECT_EQ(w.MonthView1->value(), QDate(2005, 1, 2));

    // Two days that do not exist, 2005 being no leap year, and a real date in the wrong format.
    for (const char *bad : {"31/02/2005", "29/02/2005", "2005-03-01"}) {
        dialogs->clear();
        w.txtDate->setText(bad);
        QTest::keyClick(w.txtDate, Qt::Key_Return);
        ASSERT_NE(dialogs->last(), nullptr) << bad;
        EXPECT_EQ(dialogs->last()->caption, "Format de la date") << bad;
        EXPECT_EQ(w.MSHF->ColData(1), 38348) << bad;  // the week did not change
    }

    w.txtDate->setText("27/12/2004");
    // Button 1 goes a week forward and button 0 a week back, so one step on and two back from 27
    // December end at the 20th.
    QTest::mouseClick(w.cmdSemPlusMoins[1], Qt::LeftButton);
    EXPECT_EQ(w.txtDate->text(), "03/01/2005");
    QTest::mouseClick(w.cmdSemPlusMoins[0], Qt::LeftButton);
    QTest::mouseClick(w.cmdSemPlusMoins[0], Qt::LeftButton);
    EXPECT_EQ(w.txtDate->text(), "20/12/2004");
    EXPECT_EQ(w.MSHF->TextMatrix(0, 7), "dimanche 26/12");
}

// Each click moves the calendar three months and carries the year: January 2006 goes back to
// October 2005, November 2005 on to February 2006.
TEST_F(PlannerLayoutTest, CalendarButtonsScrollThreeMonths) {
    frmHebdo &w = planner();
    w.show();
    const std::tuple<QDate, int, int, int> cases[] = {
        {QDate(2006, 1, 15), -1, 2005, 10},
        {QDate(2005, 11, 15), 1, 2006, 2},
        {QDate(2005, 4, 10), -1, 2005, 1},
        {QDate(2005, 9, 10), 1, 2005, 12},
    };
    for (const auto &[d, direction, year, month] : cases) {
        w.MonthView1->setValue(d);
        QTest::mouseClick(direction < 0 ? w.cmdMoinsMois : w.cmdPlusMois, Qt::LeftButton);
        EXPECT_EQ(w.MonthView1->Year(), year);
        EXPECT_EQ(w.MonthView1->Month(), month);
    }
    // The week shown does not follow the calendar's pages.
    EXPECT_EQ(w.txtDate->text(), "14/03/2005");
}

}  // namespace
