/*
 * Drives the export window as a user would, with real clicks, while the answers to its choosers
 * and message boxes are queued beforehand and the files it would open are only recorded. A test
 * opens the window, sets dates, kinds and format, queues the answers in the order the dialogs will
 * come, clicks OK and lets pending deletions run. It then looks at the file on disk, the boxes
 * shown, the launcher's list and whether the window is gone. A successful export unloads the
 * window; a cancelled or failed one leaves it open with the agenda's windows enabled again.
 */
#include "support/PlannerFixtures.h"
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace planner_fixtures;

// The caption of the date format box alone; the box about the order of the dates carries the
// program's name.
const QString kFormatDate = QStringLiteral("Format de la date");
const QString kDateIncorrecte =
    QStringLiteral("La date n'est pas correcte.\nFormat de la date jj/mm/aaaa\nVeuillez rectifier.");

// The agenda holds two events in the week of the fixed clock: one on Tuesday 15/12 with code -9,
// counted as "Rdv" in the exports, and one on Thursday 17/12 with code 7, written as "Alerte".
class ExportWindowTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));  // week of Monday 14/12/2026
        // The first title carries the characters that mean something in RTF (braces, backslash)
        // and in HTML (angle brackets, ampersand), to show what each format does with them.
        writeFile("agenda/agenda.dat",
                  recordFile({record(QDate(2026, 12, 15), "09:00:00", "10:30:00", -9, "Dentiste {Dr} \\ <b>&"),
                              record(QDate(2026, 12, 17), "08:15:00", "        ", 7, "Garage")}));
        // A new, empty folder, so a test can prove that nothing was written by finding it still
        // empty.
        out = tmp->path() + QStringLiteral("/exports");
        QDir().mkpath(out);
    }

    // Several tests call this again in a loop while the window of the previous round is still
    // loaded, so each round has to set the controls it depends on.
    frmExport &opened() {
        frmExport &f = Forms::get<frmExport>();
        f.showExport();
        return f;
    }

    void clickOk(frmExport &f) { QTest::mouseClick(f.cmdOk, Qt::LeftButton); }

    // Qt holds back a deleteLater until control returns to the event loop, so the deferred
    // deletions are sent here by hand. Without this step the window would still seem to exist
    // after a successful export.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pumpEvents(0);
    }

    // An export disables these windows while it runs. This is checked after successes and failures
    // alike, because a path that forgot to enable them would leave the agenda stuck.
    void expectAgendaEnabled() {
        EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
        EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);
        EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    }

    // A missing file and an empty one both give an empty array, so a test for which the difference
    // matters also checks that the file exists.
    static QByteArray fileBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Leaves the file choosers out. The pointers lead into dialogs->shown, so take a new list
    // after clearing it or after another dialog.
    std::vector<const ShownDialog *> boxes() const {
        std::vector<const ShownDialog *> v;
        for (const ShownDialog &d : dialogs->shown)
            if (d.kind == ShownDialog::Message)
                v.push_back(&d);
        return v;
    }

    QString out;  // a folder for the exports
};

}  // namespace

// The clock says Wednesday 16/12/2026, and the dates proposed are the Monday and the Sunday around
// it. HTML, index 1, is the format at the start, which is why its two options are visible.
TEST_F(ExportWindowTest, OpensInFullModeOnThePlannersWeek) {
    frmExport &f = opened();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Exporter l'Agenda  -> document .rtf .html ou .csv"));
    EXPECT_EQ(f.txtDate[0]->text(), QStringLiteral("14/12/2026"));
    EXPECT_EQ(f.txtDate[1]->text(), QStringLiteral("20/12/2026"));
    EXPECT_FALSE(f.textMode());
    EXPECT_EQ(f.labDesc->text(), QStringLiteral("L'agenda. va être exporté vers un fichier rtf ou csv"));
    EXPECT_EQ(f.cmdOk->text(), QStringLiteral("Exporter"));
    EXPECT_EQ(f.cmdCancel->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(f.Frame1->title(), QStringLiteral("Format de l''exportation"));
    EXPECT_FALSE(f.chkAlerte->isChecked());
    EXPECT_FALSE(f.chkRdv->isChecked());
    EXPECT_TRUE(f.chkCalen->isChecked());
    EXPECT_FALSE(f.chkComment->isChecked());
    EXPECT_TRUE(f.optFormatExport[1]->isChecked());
    EXPECT_TRUE(f.chkTabComptes->isVisible());
    EXPECT_TRUE(f.chkOpenCssDir->isVisible());
    // The format frame and the progress label are inside the full window.
    EXPECT_LT(f.labProg->geometry().bottom(), f.height());
    EXPECT_LT(f.Frame1->geometry().bottom(), f.height());
}

TEST_F(ExportWindowTest, FormatFrameHoldsItsControlsWhole) {
    frmExport &f = opened();
    // contentsRect is in the frame's own coordinates, the same ones in which its children give
    // their geometry, so the two can be compared directly.
    const QRect inside = f.Frame1->contentsRect();
    QWidget *controls[] = {f.optFormatExport[0], f.optFormatExport[1], f.optFormatExport[2], f.chkTabComptes,
                           f.chkOpenCssDir,      f.labInfoExport};
    for (QWidget *w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(inside.contains(w->geometry())) << w->geometry().y() << " " << w->geometry().bottom() << " in "
                                                    << inside.top() << ".." << inside.bottom();
        // A control smaller than its size hint would cut its text, even if it lies inside the
        // frame.
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_GE(w->height(), w->sizeHint().height());
        for (QWidget *o : controls) {
            // A widget always intersects itself, so it is left out of its own comparison.
            if (o != w) {
                EXPECT_FALSE(o->geometry().intersects(w->geometry()))
                    << o->objectName().toStdString() << " x" << o->x() << " w" << o->width() << " / x" << w->x()
                    << " w" << w->width();
            }
        }
    }
    // The progress line under the frame, both inside the window.
    EXPECT_GT(f.labProg->y(), f.Frame1->geometry().bottom());
    EXPECT_LT(f.labProg->geometry().bottom(), f.height());
}

TEST_F(ExportWindowTest, FormatButtonsShowTheHtmlOptionsOnlyForHtml) {
    frmExport &f = opened();
    struct Case {
        int index;
        // The window opens on HTML, so the first click checks that the options go away. The last
        // one comes back from CSV and checks that they return.
        bool visible;
    } cases[] = {{0, false}, {1, true}, {2, false}, {1, true}};
    for (const Case &c : cases) {
        QTest::mouseClick(f.optFormatExport[c.index], Qt::LeftButton);
        EXPECT_TRUE(f.optFormatExport[c.index]->isChecked());
        EXPECT_EQ(f.chkTabComptes->isVisible(), c.visible) << c.index;
        EXPECT_EQ(f.chkOpenCssDir->isVisible(), c.visible) << c.index;
    }
}

TEST_F(ExportWindowTest, TextModeHidesTheFormatFrameAndProposesATxtFile) {
    frmExport &f = opened();
    f.switchToTextMode();
    EXPECT_TRUE(f.textMode());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Exporter l'Agenda -> fichier.txt"));
    EXPECT_EQ(f.cmdOk->text(), QStringLiteral("Exporter en .txt"));
    EXPECT_EQ(f.cmdOk->toolTip(), QStringLiteral("Exporte dans un fichier texte (standard .csv)"));
    EXPECT_EQ(f.labDesc->text(), QStringLiteral("Les données, en clair dans un fichier texte, pourront être "
                                                "importées (rôle de sauvegarde)"));
    EXPECT_EQ(f.labDesc->width(), Form::tw(5175));
    EXPECT_EQ(f.cmdOk->y(), Form::tw(2400));
    EXPECT_EQ(f.cmdCancel->y(), Form::tw(2400));
    // These two boxes are really hidden, while the frame and the progress label are only pushed
    // out of view, so isVisible would not tell for them.
    EXPECT_FALSE(f.chkCalen->isVisible());
    EXPECT_FALSE(f.chkComment->isVisible());
    EXPECT_LE(f.cmdOk->geometry().bottom(), f.height());
    // Out of view: below the shortened window.
    EXPECT_GE(f.Frame1->y(), f.height());
    EXPECT_GE(f.labProg->y(), f.height());

    // Cancelling is enough to read the proposed name without writing a file. The name takes the
    // clock's date, with spaces between its parts.
    dialogs->answerCancel();
    clickOk(f);
    ASSERT_EQ(dialogs->count(ShownDialog::SaveFile), 1);
    EXPECT_EQ(dialogs->last()->proposed, QStringLiteral("Export_16 12 2026.txt"));
}

TEST_F(ExportWindowTest, DateChecks) {
    // Both fields are checked before their order: two wrong dates give two boxes and no word about
    // the order. April has 30 days and 2027 is no leap year, so 31/04/2027 and 29/02/2027 are
    // refused. Equal dates are accepted, and so are spaces around a date.
    struct Case {
        const char *debut, *fin;
        QStringList textes;  // boxes shown, in order
        bool chooser;        // the file chooser comes
    } cases[] = {
        {"32/12/2026", "aa", {kDateIncorrecte, kDateIncorrecte}, false},
        {"14/12/2026", "31/04/2027", {kDateIncorrecte}, false},
        {"29/02/2027", "01/03/2027", {kDateIncorrecte}, false},
        {"dateDeb", "20/12/2026", {kDateIncorrecte}, false},
        {"20/12/2026", "19/12/2026",
         {QStringLiteral("La date de début doit être \nplus petite ou égale à celle de fin")}, false},
        {"20/12/2026", "20/12/2026", {}, true},
        {" 14/12/2026 ", "20/12/2026", {}, true},
    };
    for (const Case &c : cases) {
        frmExport &f = opened();
        dialogs->clear();
        // Queued for each case, though only the valid dates bring the chooser that uses it.
        dialogs->answerCancel();
        f.txtDate[0]->setText(QString::fromUtf8(c.debut));
        f.txtDate[1]->setText(QString::fromUtf8(c.fin));
        clickOk(f);
        QStringList textes;
        for (const ShownDialog *d : boxes()) {
            textes << d->text;
            if (d->text == kDateIncorrecte)
                EXPECT_EQ(d->caption, kFormatDate);
            else
                EXPECT_EQ(d->caption, QStringLiteral("Corvane"));
        }
        EXPECT_EQ(textes, c.textes) << c.debut << " " << c.fin;
        EXPECT_EQ(dialogs->count(ShownDialog::SaveFile), c.chooser ? 1 : 0) << c.debut << " " << c.fin;
        // A refusal or a cancelled chooser leaves the window loaded, and the next round goes on
        // with it.
        EXPECT_TRUE(Forms::exists<frmExport>());
    }
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(ExportWindowTest, CancelInTheChooserExportsNothing) {
    frmExport &f = opened();
    f.chkAlerte->setChecked(true);
    QTest::mouseClick(f.optFormatExport[0], Qt::LeftButton);
    dialogs->answerCancel();
    clickOk(f);
    settle();
    ASSERT_EQ(dialogs->count(ShownDialog::SaveFile), 1);
    // The suffix follows the format button, here RTF.
    EXPECT_EQ(dialogs->last()->proposed, QStringLiteral("Export_16 12 2026.rtf"));
    EXPECT_EQ(dialogs->last()->text, QDir::currentPath());  // the chooser starts in the current folder
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(launcher->opened.isEmpty());
    ASSERT_TRUE(Forms::exists<frmExport>());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.isEnabled());
    // The choices made before the cancelled chooser are still there for another try.
    EXPECT_TRUE(f.chkAlerte->isChecked());
}

TEST_F(ExportWindowTest, RtfExportIsWrittenOpenedAndTheWindowUnloaded) {
    frmExport &f = opened();
    f.chkAlerte->setChecked(true);
    f.chkRdv->setChecked(true);
    QTest::mouseClick(f.optFormatExport[0], Qt::LeftButton);
    // The name typed without its suffix gets it.
    dialogs->answerText(out + QStringLiteral("/semaine"));
    // Becomes null when the window is destroyed. After a successful export `f` refers to a deleted
    // object and must not be used any more.
    QPointer<frmExport> p(&f);
    clickOk(f);
    settle();
    const QString path = out + QStringLiteral("/semaine.rtf");
    ASSERT_TRUE(QFileInfo::exists(path));
    const QByteArray rtf = fileBytes(path);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("Edition du 16/12/2026 \\par "));
    // Braces and the backslash are escaped for RTF, while the angle brackets and the ampersand
    // pass unchanged.
    EXPECT_TRUE(rtf.contains("  Dentiste \\{Dr\\} \\\\ <b>&"));
    // Accented letters are written as their Windows-1252 code in hexadecimal: e0 for "à" here, c9
    // for the "É" of the month below.
    EXPECT_TRUE(rtf.contains("Alerte \\'e0 08:15"));
    EXPECT_TRUE(rtf.contains("\\b D\\'c9CEMBRE 2026 \\b0 \\par "));
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    EXPECT_EQ(launcher->opened, QStringList{path});
    EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(Forms::exists<frmExport>());
    expectAgendaEnabled();
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ExportWindowTest, AgendaWindowsWaitWhileTheExportRuns) {
    Forms::get<frmAgenda>();  // the editor runs, as in the program
    frmExport &f = opened();  // HTML by default: its question comes in the middle of the export
    f.chkRdv->setChecked(true);
    bool checked = false;
    // The callback runs while a box is on screen, in the middle of the export; before the click
    // and after it the windows are enabled. The chooser calls it as well, hence the filter on the
    // kind.
    dialogs->onShow = [&](const ShownDialog &d) {
        if (d.kind != ShownDialog::Message)
            return;
        checked = true;
        EXPECT_FALSE(Forms::get<frmAgenda>().isEnabled());
        EXPECT_FALSE(Forms::get<frmAgenda>().clicEnab);
        EXPECT_FALSE(Forms::get<frmHebdo>().isEnabled());
        EXPECT_FALSE(f.isEnabled());
        EXPECT_FALSE(f.cmdOk->isEnabled());
        EXPECT_FALSE(f.txtDate[0]->isEnabled());
    };
    // Answers are used in order: the file name for the chooser, then No to the question about the
    // style sheet.
    dialogs->answerText(out + QStringLiteral("/page.html")).answer(Msg::No);
    clickOk(f);
    // The callback holds references to locals of this test, so it must not outlive them.
    dialogs->onShow = nullptr;
    settle();
    // Without this flag the test would pass even if no box had come and none of the checks above
    // had run.
    EXPECT_TRUE(checked);
    expectAgendaEnabled();
}

TEST_F(ExportWindowTest, HtmlExportAsksAboutTheStyleSheetAndOpensItsFolder) {
    frmExport &f = opened();
    f.chkRdv->setChecked(true);
    f.chkOpenCssDir->setChecked(true);
    dialogs->answerText(out + QStringLiteral("/page.html")).answer(Msg::Yes);
    clickOk(f);
    settle();

    const QString css = dataPath("css/style.css");
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->caption, QStringLiteral("Corvane : Exporter en html"));
    EXPECT_EQ(shown[0]->text, QStringLiteral("L'exportation dépend du fichier style.css que vous pouvez modifier.\n")
                                  + QDir::toNativeSeparators(css) + QStringLiteral("\n\nVoulez-vous voir ce fichier ?"));
    // The mask keeps the part of the style that says which buttons the box has, so an icon or
    // another flag does not disturb the comparison.
    EXPECT_EQ(shown[0]->style & 7, int(Msg::YesNo));

    // Yes: the sheet in a text editor (or its own program where there is none).
    bool sheetShown = launcher->opened.contains(css);
    // An editor started as a program gets the sheet among its arguments, so both lists have to be
    // searched.
    for (const auto &s : launcher->started)
        sheetShown = sheetShown || s.args.contains(css);
    EXPECT_TRUE(sheetShown);
    EXPECT_TRUE(launcher->opened.contains(QFileInfo(css).absolutePath()));
    // The page comes last, after the sheet and its folder, so it is what the user ends up looking
    // at.
    EXPECT_EQ(launcher->opened.last(), out + QStringLiteral("/page.html"));

    const QByteArray page = fileBytes(out + QStringLiteral("/page.html"));
    // octetsHtml ends its bytes with CR LF. In the page the body follows the head at that place,
    // so the two bytes are cut off to leave a true beginning of the file.
    const QByteArray head =
        ExportDocuments::octetsHtml(ExportDocuments::avecJeuDeCaracteres(ExportDocuments::feuilleIntegree())).chopped(2);
    EXPECT_TRUE(page.startsWith(head));
    // The page names its code page, so that browsers read its accents right.
    EXPECT_TRUE(page.startsWith("<html><head><meta charset=\"windows-1252\"><style>"));
    // The calendar cell of the 15th shows the number of appointments and not their titles.
    EXPECT_TRUE(page.contains("<td> 15   1 Rdv </td>"));
    EXPECT_FALSE(page.contains("Dentiste"));  // the events table is no part of the page
    EXPECT_TRUE(page.endsWith("</body></html>\r\n"));
    EXPECT_TRUE(QFileInfo::exists(dataPath("css/style_par_defaut.css")));
}

TEST_F(ExportWindowTest, HtmlQuestionComesAtEveryExportAndNoLeavesTheSheetClosed) {
    // The second round shows that an answer of No is not remembered: the question comes again.
    for (int i = 0; i < 2; ++i) {
        frmExport &f = opened();
        dialogs->clear();
        dialogs->answerText(out + QStringLiteral("/p%1.html").arg(i)).answer(Msg::No);
        clickOk(f);
        settle();
        ASSERT_EQ(boxes().size(), 1u) << i;
        EXPECT_EQ(boxes()[0]->caption, QStringLiteral("Corvane : Exporter en html"));
    }
    // After No, neither the sheet nor an editor is opened, and the launcher's list holds just the
    // two pages.
    EXPECT_TRUE(launcher->started.empty());
    EXPECT_EQ(launcher->opened, (QStringList{out + "/p0.html", out + "/p1.html"}));
}

TEST_F(ExportWindowTest, CsvExportWithoutCalendarIsOneLineEnd) {
    frmExport &f = opened();
    QTest::mouseClick(f.optFormatExport[2], Qt::LeftButton);
    // The events are no part of the CSV, so without the calendar its text is empty and only the
    // final CR LF remains, two bytes.
    f.chkCalen->setChecked(false);
    dialogs->answerText(out + QStringLiteral("/cal.csv"));
    clickOk(f);
    settle();
    EXPECT_EQ(fileBytes(out + QStringLiteral("/cal.csv")), QByteArray("\r\n"));
    EXPECT_EQ(launcher->opened, QStringList{out + QStringLiteral("/cal.csv")});
}

TEST_F(ExportWindowTest, ExistingFileAskedYesNoCancel) {
    const QString path = out + QStringLiteral("/deja.csv");
    {
        // The file lives in its own block so that it is flushed and closed before the export looks
        // at it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien");
    }
    const QString question = path + QStringLiteral("\n\nCe fichier existe déjà.\nEcraser le fichier existant ?");

    // No: the chooser again with the default name; Cancel: nothing written, window left open.
    frmExport &f = opened();
    QTest::mouseClick(f.optFormatExport[2], Qt::LeftButton);
    // Four answers in order: the existing name, No, the same name again, Cancel. No leads back to
    // the chooser, Cancel ends the export.
    dialogs->answerText(path).answer(Msg::No).answerText(path).answer(Msg::Cancel);
    clickOk(f);
    settle();
    ASSERT_EQ(dialogs->count(ShownDialog::SaveFile), 2);
    for (const ShownDialog &d : dialogs->shown)
        if (d.kind == ShownDialog::SaveFile) {
            // The second chooser proposes the default name again, not the one typed the first
            // time.
            EXPECT_EQ(d.proposed, QStringLiteral("Export_16 12 2026.csv"));
        }
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0]->caption, QStringLiteral("Agenda : Enregistrement d'un fichier .rtf"));
    EXPECT_EQ(boxes()[0]->text, question);
    EXPECT_EQ(boxes()[0]->style & 7, int(Msg::YesNoCancel));
    EXPECT_EQ(fileBytes(path), QByteArray("ancien"));
    EXPECT_TRUE(Forms::exists<frmExport>());
    EXPECT_TRUE(launcher->opened.isEmpty());

    // Yes: overwritten.
    dialogs->clear();
    // The cancelled export left the window open with CSV still chosen, so the same `f` serves for
    // this run.
    dialogs->answerText(path).answer(Msg::Yes);
    clickOk(f);
    settle();
    EXPECT_NE(fileBytes(path), QByteArray("ancien"));
    EXPECT_EQ(launcher->opened, QStringList{path});
}

TEST_F(ExportWindowTest, FailingWriteIsReportedAndOpensNothing) {
    struct Case {
        int format;
        QString path;
        QString procedure;
        // Yes means that the case brings the overwrite question; Ok stands for a case without it,
        // and no answer is queued. A missing parent folder raises no such question, since nothing
        // bears the name yet.
        Msg::Answer overwrite;
    } cases[] = {
        {0, out + QStringLiteral("/absent/doc.rtf"), QStringLiteral("Erreur dans exportRtf"), Msg::Ok},
        {2, out + QStringLiteral("/absent/doc.csv"), QStringLiteral("Erreur dans exportCsv"), Msg::Ok},
        {1, out + QStringLiteral("/absent/doc.html"), QStringLiteral("Erreur dans exportHtml"), Msg::Ok},
        // A folder bearing the chosen name cannot be replaced by the file.
        {0, out + QStringLiteral("/dossier.rtf"), QStringLiteral("Erreur dans exportRtf"), Msg::Yes},
    };
    QDir().mkpath(out + QStringLiteral("/dossier.rtf"));
    for (const Case &c : cases) {
        frmExport &f = opened();
        f.chkRdv->setChecked(true);
        QTest::mouseClick(f.optFormatExport[c.format], Qt::LeftButton);
        dialogs->clear();
        dialogs->answerText(c.path);
        if (c.overwrite == Msg::Yes)
            dialogs->answer(Msg::Yes);
        // The HTML export first asks about the style sheet, so it needs one more answer after the
        // path.
        if (c.format == 1)
            dialogs->answer(Msg::No);
        clickOk(f);
        settle();
        ASSERT_FALSE(boxes().empty());
        // The error is the last box: the overwrite and style sheet questions come before the
        // write.
        const ShownDialog *err = boxes().back();
        EXPECT_TRUE(err->text.endsWith(c.procedure)) << err->text.toStdString();
        EXPECT_TRUE(err->text.contains(QDir::toNativeSeparators(c.path))) << err->text.toStdString();
        EXPECT_TRUE(launcher->opened.isEmpty());
        // isFile and not exists, because in the last case a folder of that name is there and stays
        // there.
        EXPECT_FALSE(QFileInfo(c.path).isFile());
        // Reported, windows back, and the export window still there to choose another file.
        ASSERT_TRUE(Forms::exists<frmExport>());
        EXPECT_TRUE(f.isEnabled());
        EXPECT_TRUE(f.cmdOk->isEnabled());
        EXPECT_TRUE(f.labProg->text().isEmpty());
        expectAgendaEnabled();
    }
    // After the loop the last box belongs to the case of the folder bearing the file's name.
    EXPECT_TRUE(boxes().back()->text.startsWith(QStringLiteral("Erreur d'accès au chemin/fichier")))
        << boxes().back()->text.toStdString();
}

TEST_F(ExportWindowTest, UnwritableStyleSheetFailsTheHtmlExport) {
    QDir().mkpath(dataPath("css/style.css"));  // a folder where the sheet should be
    frmExport &f = opened();
    dialogs->answerText(out + QStringLiteral("/page.html"));
    clickOk(f);
    settle();
    // One box only: the sheet fails before the question about it could be asked, so no answer is
    // queued for one. The page is not written either.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0]->text.endsWith(QStringLiteral("Erreur dans enteteHtml")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/page.html")));
    EXPECT_TRUE(launcher->opened.isEmpty());
    expectAgendaEnabled();
}

TEST_F(ExportWindowTest, TheSpreadsheetNoticeComesWithTheFirstExportOfTheRunOnly) {
    // The mark that the notice was shown outlives the window, so it is cleared here for a known
    // start and again at the end, so that other tests do not depend on this one.
    frmExport::oublierAvisTableur();
    const QByteArray agenda = readFile("agenda/agenda.dat");
    frmExport &f = opened();
    f.switchToTextMode();

    // A failure shows its error, not the notice.
    const QString impossible = tmp->path() + "/pas/de/dossier/export.txt";
    QDir().mkpath(tmp->path() + "/pas");
    {
        QFile bouchon(tmp->path() + "/pas/de");  // a file where the folder should be
        ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(f.ecrireTxt(impossible));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.endsWith("\nErreur dans ecrireTxt"));
    EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly | Msg::Critical);
    // A failed export does not use up the notice; the next successful one still shows it.
    EXPECT_FALSE(frmExport::avisTableurMontre());
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);

    EXPECT_TRUE(f.ecrireTxt(tmp->path() + "/a.txt"));
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].caption, "Corvane");
    EXPECT_EQ(dialogs->shown[1].text,
              "Ce format de fichier est comptatible avec un tableur (OpenOffice-Calc ou Excel)\n\n"
              "Vous pouvez faire \"Ouvrir avec\" puis\n"
              "Paramétrez dans ces logiciels le séparateur de champ ; et de texte \"\n\n"
              "ou renommez ce fichier .txt en .csv pour l'ouvrir directement avec xcel ou autre tableur");
    EXPECT_TRUE(f.ecrireTxt(tmp->path() + "/b.txt"));
    // Still two dialogs: the second successful export brought no notice.
    EXPECT_EQ(dialogs->shown.size(), 2u);
    frmExport::oublierAvisTableur();
}

TEST_F(ExportWindowTest, TextExportWritesTheExchangeFile) {
    frmExport::oublierAvisTableur();
    frmExport &f = opened();
    f.switchToTextMode();
    f.chkAlerte->setChecked(true);
    f.chkRdv->setChecked(true);
    // The name is typed without a suffix, and the file lands as agenda.txt.
    dialogs->answerText(out + QStringLiteral("/agenda"));
    clickOk(f);
    settle();
    const QString path = out + QStringLiteral("/agenda.txt");
    const QByteArray txt = fileBytes(path);
    const QList<QByteArray> lines = txt.split('\n');
    // Splitting at LF gives the header, two records and an empty last piece. Each line keeps its
    // CR, which is why one is added to the expected header below.
    ASSERT_EQ(lines.size(), 4);  // header, two records, nothing after the last CR LF
    EXPECT_EQ(lines[0], ExchangeFormat::encoderFichier(ExchangeFormat::enTete()) + "\r");
    // In the text format the braces, the backslash and the angle brackets of the title need no
    // escaping.
    EXPECT_TRUE(lines[1].startsWith("\"Dentiste {Dr} \\ <b>&\";\"15/12/2026\";\"09:00:00\";\"10:30:00\""));
    EXPECT_EQ(launcher->opened, QStringList{path});
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->text, ExchangeFormat::avisTableur());
    EXPECT_FALSE(Forms::exists<frmExport>());
    expectAgendaEnabled();
}

TEST_F(ExportWindowTest, NoKindCheckedStillExports) {
    frmExport &f = opened();
    QTest::mouseClick(f.optFormatExport[0], Qt::LeftButton);
    dialogs->answerText(out + QStringLiteral("/vide.rtf"));
    clickOk(f);
    settle();
    const QByteArray rtf = fileBytes(out + QStringLiteral("/vide.rtf"));
    // The calendar box is checked when the window opens, so the month heading follows the edition
    // line at once, with no event in between.
    EXPECT_TRUE(rtf.contains("Edition du 16/12/2026 \\par \\par\\pard\\par\\b D\\'c9CEMBRE"));
    EXPECT_FALSE(rtf.contains("Rdv"));
    EXPECT_EQ(launcher->opened.size(), 1);
}

TEST_F(ExportWindowTest, CancelButtonAndCloseBoxUnloadTheWindow) {
    QPointer<frmExport> p(&opened());
    p->switchToTextMode();
    // cmdCancel and the window's close must both destroy the form and not merely hide it; the text
    // mode would otherwise still be there at the next opening.
    QTest::mouseClick(p->cmdCancel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(p.isNull());
    // The next opening is in full mode again.
    p = &opened();
    EXPECT_FALSE(p->textMode());
    p->close();
    settle();
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ExportWindowTest, InfoWindowFromTheBlueLabel) {
    frmExport &f = opened();
    QTest::mouseClick(f.labInfoExport, Qt::LeftButton);
    QPointer<frmInfoExport> info = Forms::find<frmInfoExport>();
    ASSERT_FALSE(info.isNull());
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Infos - Exportation"));
    EXPECT_EQ(frmInfoExport::texteInfos(),
              QStringLiteral(".rtf : S'ouvre avec WordPad ou logiciel Word/libreOffice\r\n\r\n\r\n"
                             ".csv : s'ouvre avec excel/libreOffice,\r\n"
                             "   format : texte guillemets et séparateur ;\r\n\r\n\r\n"
                             ".html : s'ouvre avec un navigateur web.\r\n"
                             "   (s'ouvrir aussi avec excel/libreOffice\r\n"
                             "   L'export tient compte du fichier style.css"));
    // The source text has CR LF line ends while the label holds plain LF, so the expected text is
    // converted first.
    EXPECT_EQ(info->labInfos->text(), QString(frmInfoExport::texteInfos()).replace("\r\n", "\n"));
    QTest::mouseClick(info->OKButton, Qt::LeftButton);
    settle();
    EXPECT_TRUE(info.isNull());
    // Closing the information window leaves the export window loaded.
    EXPECT_TRUE(Forms::exists<frmExport>());
}

TEST_F(ExportWindowTest, SaveFileAsInOpenModeTakesTheNameAsGiven) {
    frmExport &f = Forms::get<frmExport>();
    // The name has no suffix on purpose: when opening, ".txt" is not added to it, as it is when
    // saving.
    const QString existing = out + QStringLiteral("/import");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialogs->answerText(existing);
    EXPECT_EQ(f.SaveFileAs(QStringLiteral(".txt"), true), existing);
    ASSERT_EQ(dialogs->count(ShownDialog::OpenFile), 1);
    EXPECT_EQ(dialogs->last()->proposed, QStringLiteral("Export_16 12 2026.txt"));
    EXPECT_TRUE(boxes().empty());  // no overwrite question when opening
    dialogs->answerCancel();
    // A cancelled chooser gives back an empty name.
    EXPECT_EQ(f.SaveFileAs(QStringLiteral(".dat"), true), QString());
}

TEST_F(ExportWindowTest, SettingsGroupEnablingIncludesTheExportWindow) {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    p.EnabledAllForms(false);
    // Opened while the group is off, it opens disabled, on the planner's week.
    frmExport &f = Forms::get<frmExport>();
    // Showing the window must not enable it while the group is off. It still fills in its dates,
    // so it is ready when the group comes back on.
    f.showExport();
    EXPECT_FALSE(f.isEnabled());
    EXPECT_EQ(f.txtDate[0]->text(), QStringLiteral("14/12/2026"));
    p.EnabledAllForms(true);
    EXPECT_TRUE(f.isEnabled());
}

TEST_F(ExportWindowTest, ReadOnlyFolderIsReportedAndOpensNothing) {
    const QString folder = out + QStringLiteral("/protege");
    QDir().mkpath(folder);
    // Reading and entering stay allowed, writing does not.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // A privileged user may write there whatever the permissions say, so the failure could not be
    // produced and the test is skipped.
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "folder permissions do not bind this user";
    }
    frmExport &f = opened();
    QTest::mouseClick(f.optFormatExport[0], Qt::LeftButton);
    dialogs->answerText(folder + QStringLiteral("/doc.rtf"));
    clickOk(f);
    settle();
    // Restored before the checks, because a failing ASSERT leaves the function at once and the
    // folder would stay protected when the temporary files are cleaned up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0]->text.startsWith(QStringLiteral("Erreur d'accès au chemin/fichier")));
    EXPECT_TRUE(boxes()[0]->text.endsWith(QStringLiteral("Erreur dans exportRtf")));
    EXPECT_TRUE(launcher->opened.isEmpty());
    EXPECT_TRUE(Forms::exists<frmExport>());
    expectAgendaEnabled();
}

TEST_F(ExportWindowTest, ProgressShowsInTheLabelWhileTheExportRuns) {
    struct Case {
        bool calendrier;
        // The calendar is built after the events pass, so with it the label ends on the month, and
        // without it on the 100 % of the events table.
        QString dernier;  // the label when the write fails, the document built
    } cases[] = {
        {true, QStringLiteral("Exportation calendrier : Décembre 2026")},
        {false, QStringLiteral("Ecriture du tableau des événements 100 %")},
    };
    for (const Case &c : cases) {
        frmExport &f = opened();
        f.chkRdv->setChecked(true);
        f.chkCalen->setChecked(c.calendrier);
        QTest::mouseClick(f.optFormatExport[0], Qt::LeftButton);
        QString seen;
        dialogs->clear();
        // The write into a missing folder fails once the document is complete, and the error box
        // gives the moment to read the label before it is cleared.
        dialogs->onShow = [&](const ShownDialog &d) {
            if (d.kind == ShownDialog::Message)
                seen = f.labProg->text();
        };
        dialogs->answerText(out + QStringLiteral("/absent/doc.rtf"));
        clickOk(f);
        dialogs->onShow = nullptr;
        settle();
        EXPECT_EQ(seen, c.dernier);
        EXPECT_TRUE(f.labProg->text().isEmpty());  // cleared once the export is over
    }
}

TEST_F(ExportWindowTest, EachFormatWritesTheEnginesDocumentByteForByte) {
    // The window reads the agenda, runs the events pass and writes the file the same
    // way for the three formats: what lands on disk is what the engine built. The
    // style sheet is there first, so that every page takes the same head from it.
    ASSERT_TRUE(ExportDocuments::lireOuCreerFeuille().ok);
    QList<EvAgenda> records;
    QString erreur;
    ASSERT_TRUE(ExportDocuments::lireAgenda(&records, &erreur)) << erreur.toStdString();
    // Builds with the engine alone what the window should write. The RTF comes straight from the
    // records; HTML and CSV go through the events pass first. The RTF carries the edition date, so
    // it takes the same fixed clock as the window.
    const auto expected = [&](int format, const ExportDocuments::Selection &s) -> QByteArray {
        if (format == 0)
            return ExportDocuments::documentRtf(records, s, Clock::today()).octets;
        const ExportDocuments::TabRdv tabRdv = ExportDocuments::tableEvents(records, s).tabRdv;
        if (format == 2)
            return ExportDocuments::octetsCsv(ExportDocuments::texteCsv(s, tabRdv));
        const QString tete = ExportDocuments::lireOuCreerFeuille().tete;
        return ExportDocuments::octetsHtml(
            ExportDocuments::avecJeuDeCaracteres(ExportDocuments::texteHtml(tete, s, tabRdv)));
    };
    const struct {
        int format;
        const char *file;
    } cases[] = {{0, "/tout.rtf"}, {1, "/tout.html"}, {2, "/tout.csv"}};
    for (const auto &c : cases) {
        frmExport &f = opened();
        f.chkAlerte->setChecked(true);
        f.chkRdv->setChecked(true);
        f.chkComment->setChecked(true);
        QTest::mouseClick(f.optFormatExport[c.format], Qt::LeftButton);
        f.chkTabComptes->setChecked(c.format == 1);
        // Read before the click, since a successful export unloads the window and its controls
        // with it.
        const ExportDocuments::Selection s = f.selection();
        const QString path = out + QString::fromLatin1(c.file);
        dialogs->clear();
        dialogs->answerText(path);
        if (c.format == 1)
            dialogs->answer(Msg::No);
        clickOk(f);
        settle();
        const QByteArray written = fileBytes(path);
        // A file that was never written reads as empty, so this separates a missing file from a
        // wrong one.
        EXPECT_FALSE(written.isEmpty()) << c.file;
        EXPECT_EQ(written, expected(c.format, s)) << c.file;
    }
}
