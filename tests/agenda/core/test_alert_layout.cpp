// The alert windows show every caption whole in the dialog font, and in a
// larger one: no text cut at its control's edge, no control over another.
#include "agenda/core/frmAlert.h"
#include "agenda/core/frmAlerteProg.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>

namespace {

// The application font is shared by the whole test process, so TearDown puts the first one back;
// otherwise the tests that follow would run in the enlarged font.
class AlertLayoutTest : public CorvaneTest {
protected:
    void TearDown() override {
        QApplication::setFont(policeDOrigine_);
        CorvaneTest::TearDown();
    }
    void policeAgrandie() {
        QFont f = policeDOrigine_;
        // A 10 point font becomes 14 points.
        f.setPointSizeF(f.pointSizeF() * 1.4);
        QApplication::setFont(f);
    }

private:
    // Read while the test object is built, before a test body can change the font.
    QFont policeDOrigine_ = QApplication::font();
};

// The width, in the widget's own font, that shows `texte` whole.
int texteAvecMarges(QWidget *w, const QString &texte, int marges) {
    return w->fontMetrics().horizontalAdvance(texte) + marges;
}

// Every text control of `fenetre` is large enough for its text and lies inside the window.
void attendreTextesEntiers(QWidget *fenetre, const char *police) {
    const QRect dedans = fenetre->rect();
    // Direct children only: geometry() is relative to the parent, so a deeper control would be
    // compared with the window in the wrong coordinates.
    for (QWidget *w : fenetre->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString nom = w->objectName();
        EXPECT_TRUE(dedans.contains(w->geometry())) << police << ' ' << nom.toStdString();
        // An empty label fails this condition and, not being of the other types either, is checked
        // for its place in the window alone. The same holds for empty edits and buttons.
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) {
            // A wrapped label may be narrower than its text but needs the height of its lines at
            // that width; an unwrapped one needs the full width.
            if (l->wordWrap())
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << police << ' ' << nom.toStdString();
            else
                EXPECT_GE(l->width(), l->sizeHint().width()) << police << ' ' << nom.toStdString();
            EXPECT_GE(l->height(), l->fontMetrics().height()) << police << ' ' << nom.toStdString();
        } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
            EXPECT_GE(r->width(), r->sizeHint().width()) << police << ' ' << nom.toStdString();
        } else if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->text().isEmpty()) {
            // The 8 pixels are room beyond the bare text width, since the edit's frame and inner
            // margins take part of its width.
            EXPECT_GE(e->width(), texteAvecMarges(e, e->text(), 8)) << police << ' ' << nom.toStdString();
        } else if (auto *b = qobject_cast<QPushButton *>(w); b && !b->text().isEmpty()) {
            // The style's button margin counts twice, once for the left side and once for the
            // right.
            EXPECT_GE(b->width(), texteAvecMarges(b, b->text(), 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin)))
                << police << ' ' << nom.toStdString();
        }
    }
}

// No two of `controles` overlap.
void attendreSansChevauchement(const std::vector<QWidget *> &controles, const char *police) {
    // j starts after i, so a control is not compared with itself and a pair is tested once: three
    // controls give (0,1), (0,2) and (1,2).
    for (size_t i = 0; i < controles.size(); ++i)
        for (size_t j = i + 1; j < controles.size(); ++j)
            EXPECT_FALSE(controles[i]->geometry().intersects(controles[j]->geometry()))
                << police << ' ' << controles[i]->objectName().toStdString() << " / "
                << controles[j]->objectName().toStdString();
}

// Builds its own dialog on each call, so the layout is made in the application font of that
// moment. The second call of the test depends on this.
void verifierAlerteProg(const char *police) {
    frmAlerteProg d;
    // The date and hour are filled in first because attendreTextesEntiers skips the width of an
    // empty edit.
    d.txtDate->setText(QStringLiteral("17/12/2026"));
    d.txtHeure->setText(QStringLiteral("12:00:00"));
    attendreTextesEntiers(&d, police);
    std::vector<QWidget *> tous;
    for (QWidget *w : d.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        tous.push_back(w);
    attendreSansChevauchement(tous, police);
    // Still the same dialog: the nine options keep their three columns of three.
    for (int c = 0; c < 3; ++c)
        for (int r = 1; r < 3; ++r) {
            // Index c * 3 + r is row r of column c: option 7 is row 1 of column 2. A column shares
            // one x, and y grows from row to row.
            EXPECT_EQ(d.OptRappel[size_t(c * 3 + r)]->x(), d.OptRappel[size_t(c * 3)]->x()) << police;
            EXPECT_GT(d.OptRappel[size_t(c * 3 + r)]->y(), d.OptRappel[size_t(c * 3 + r - 1)]->y()) << police;
        }
    // The wording is checked too, so a caption cannot pass the width test by having been
    // shortened.
    EXPECT_EQ(d.OptRappel[7]->text(), QStringLiteral("2 jours avant"));
    EXPECT_EQ(d.Label4->text(), QStringLiteral("Voulez-vous programmer une alerte correspondant à ces paramètres ?"));
    EXPECT_LT(d.cmdYes->x(), d.cmdNo->x());
    EXPECT_LT(d.txtHeure->geometry().bottom(), d.cmdYes->y());
}

void verifierPause(const char *police) {
    frmAlert a;
    EXPECT_EQ(a.CmdPause->text(), QStringLiteral("Pause"));
    EXPECT_GE(a.CmdPause->width(),
              texteAvecMarges(a.CmdPause, a.CmdPause->text(), 2 * a.CmdPause->style()->pixelMetric(QStyle::PM_ButtonMargin)))
        << police;
    EXPECT_GE(a.cmdClose->width(),
              texteAvecMarges(a.cmdClose, a.cmdClose->text(), 2 * a.cmdClose->style()->pixelMetric(QStyle::PM_ButtonMargin)))
        << police;
    EXPECT_TRUE(a.rect().contains(a.cmdClose->geometry())) << police;
    // The two buttons clear of each other and of every control around them.
    std::vector<QWidget *> voisins = {a.rtbComment, a.txtHh, a.txtDay, a.LabJourSem};
    // The options are taken from index 1 to 7; index 0 is left out.
    for (int n = 1; n <= 7; ++n)
        voisins.push_back(a.OptionRap[size_t(n)]);
    // The two buttons are compared with each other here. The neighbours are compared with the
    // buttons below, but not among themselves.
    attendreSansChevauchement({a.CmdPause, a.cmdClose}, police);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *bouton : {static_cast<QWidget *>(a.CmdPause), static_cast<QWidget *>(a.cmdClose)})
        for (QWidget *v : voisins)
            EXPECT_FALSE(bouton->geometry().intersects(v->geometry()))
                << police << ' ' << bouton->objectName().toStdString() << " / " << v->objectName().toStdString();
    // The focus sink stays hidden under the close button.
    EXPECT_TRUE(a.cmdClose->geometry().contains(a.Command1->geometry())) << police;
}

}  // namespace

TEST_F(AlertLayoutTest, AlertBeforeAnAppointmentShowsEveryTextWhole) {
    verifierAlerteProg("police du dialogue");
    policeAgrandie();
    verifierAlerteProg("police agrandie");
}

TEST_F(AlertLayoutTest, ThePauseButtonOfTheAlertShowsItsCaption) {
    verifierPause("police du dialogue");
    // Comes between the two calls because a window takes the font when it is built; the second
    // call then measures a new window in the larger font.
    policeAgrandie();
    verifierPause("police agrandie");
}
