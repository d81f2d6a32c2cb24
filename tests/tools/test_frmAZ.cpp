// The repetitive formula window: its design values, "Calcul", and a fresh start
// after each closing.
#include "support/TestEnv.h"
#include "tools/QtPrint.h"

#include "common/Forms.h"
#include "tools/frmAZ.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using FormulaWindow = CorvaneTest;

// Ties the initial texts and ticks to the result of a first click, so changing a default means
// changing the expected formula too.
TEST_F(FormulaWindow, DesignValuesGiveTwentySixRepetitions) {
    frmAZ &w = Forms::get<frmAZ>();
    w.show();
    EXPECT_EQ(w.windowTitle(), "Calcul de formules répétitives pour EXCEL");
    EXPECT_EQ(w.size(), QSize(596, 354));
    EXPECT_EQ(w.txtFor->text(), "BONJOUR x ");
    EXPECT_EQ(w.txtDep->text(), "A");
    EXPECT_EQ(w.TxtArr->text(), "Z");
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_EQ(w.Check1->text(), "Ajouter = au début de la formule");
    EXPECT_TRUE(w.Check2->isChecked());
    EXPECT_EQ(w.Check2->text(), "Supprimer le dernier caractère de la formule");
    EXPECT_EQ(w.cmdOK->text(), "Calcul");
    EXPECT_TRUE(w.rtb1->toPlainText().isEmpty());
    QStringList labels;
    // The labels are searched by text among the window's children, so the check does not depend on
    // their order or on member names.
    for (QLabel *l : w.findChildren<QLabel *>())
        labels << l->text();
    for (const char *text : {"Formule", "x de", "à", "Résultat de votre calcul",
                             "Pour les formules dans EXCEL               utilisez copier/ coller"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    // The two runs of 44 and 32 spaces belong to the label's text and must match exactly.
    const QString help = QStringLiteral(
        "Dans votre formule, placez x quand vous voulez que ce soit le caractère à répéter depuis votre première "
        "valeur à votre dernière.  Exemple taper BONJOUR x dans votre formule               x de A à Z%1vous aurez "
        "BONJOUR A BONJOUR B  BONJOUR C ... etc%2évidemment, x est une lettre réservée dans votre formule.")
                             .arg(QString(44, u' '), QString(32, u' '));
    EXPECT_TRUE(labels.contains(help));

    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    // Each letter replaces x in "BONJOUR x ", whose trailing space separates the copies. The
    // second box then removes one character, the space after the final "Z", and the first puts "="
    // in front.
    QString expected = "=";
    for (char c = 'A'; c <= 'Z'; ++c)
        expected += QStringLiteral("BONJOUR %1 ").arg(QChar(c));
    expected.chop(1);
    EXPECT_EQ(w.rtb1->toPlainText(), expected);
}

// The bounds are characters walked in code order, so "1" to "9" gives nine copies. A reversed
// range such as "Z" to "A" gives no copy but keeps the "=", which the removal of the last
// character must not take. An empty bound gives no text at all, not even "=".
TEST_F(FormulaWindow, EachClickReadsTheBoxesAfresh) {
    frmAZ &w = Forms::get<frmAZ>();
    w.show();
    const struct {
        const char *pattern, *first, *last;
        bool check1, check2;
        const char *result;
    } cases[] = {
        {"x1+", "A", "E", true, true, "=A1+B1+C1+D1+E1"},
        {"x1+", "A", "E", false, false, "A1+B1+C1+D1+E1+"},
        {"x1+", "Z", "A", true, true, "="},
        {"x;", "1", "9", true, true, "=1;2;3;4;5;6;7;8;9"},
        {"x", "", "Z", true, true, ""},  // no range: nothing, and nothing said
    };
    // Sets all five inputs on every pass, so no case depends on what the previous one left.
    for (const auto &c : cases) {
        w.txtFor->setText(c.pattern);
        w.txtDep->setText(c.first);
        w.TxtArr->setText(c.last);
        w.Check1->setChecked(c.check1);
        w.Check2->setChecked(c.check2);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        EXPECT_EQ(w.rtb1->toPlainText(), QString::fromUtf8(c.result)) << c.pattern << " " << c.first;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FormulaWindow, BoundOutsideTheCodePageIsRefused) {
    frmAZ &w = Forms::get<frmAZ>();
    w.show();
    // Fills the result first; without it, the empty result checked after the refusal would prove
    // nothing.
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    ASSERT_FALSE(w.rtb1->toPlainText().isEmpty());
    w.TxtArr->setText(QStringLiteral("→"));
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(w.rtb1->toPlainText().isEmpty());  // no result of the earlier click left behind
    // An ASSERT, because the next lines read the first dialog and would go out of range if none
    // had been shown.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text,
              "Le caractère « → » n'existe pas dans le jeu de caractères Windows (Windows-1252) : "
              "choisissez un autre caractère.");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
}

TEST_F(FormulaWindow, ClosingDiscardsTheWindow) {
    frmAZ &w = Forms::get<frmAZ>();
    w.show();
    w.txtFor->setText("x");
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    w.close();
    // Runs the deletion that closing has queued, since no event loop is running here to do it.
    // After this line the reference w is dangling and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Forms::exists<frmAZ>());
    // With the old window gone, get builds a new one, so the typed "x" and its result are lost and
    // the design values return.
    frmAZ &again = Forms::get<frmAZ>();
    EXPECT_EQ(again.txtFor->text(), "BONJOUR x ");
    EXPECT_TRUE(again.rtb1->toPlainText().isEmpty());
}
