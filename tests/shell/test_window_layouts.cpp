// Every control the agenda windows place keeps its class, name, place, size,
// texts, state and tab order: each window is compared, control by control, with
// the description kept in layouts/<window>.txt.
//
// After a deliberate change of a window's look, run this program once with
// CORVANE_RECORD_LAYOUTS=1 to write the descriptions again, and read the diff.
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/frmArchives.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QSet>

#include <functional>

namespace {

QString layoutPath(const QString &window) {
    return sourcePath(QStringLiteral("tests/shell/layouts/") + window + QStringLiteral(".txt"));
}

QString quoted(const QString &text) {
    QString s = text;
    s.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return u'"' + s + u'"';
}

QString nameOf(const QWidget *w) {
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QWidget *p = w->parentWidget();
    return (p ? nameOf(p) : QString()) + u'/' + QString::fromLatin1(w->metaObject()->className());
}

// The widgets a window's layout code places itself: the window's children, and
// the children of its frames. The inner parts of lists, combo boxes, grids and
// calendars are theirs to place.
bool holdsPlacedControls(const QWidget *w) {
    const QMetaObject *m = w->metaObject();
    return qobject_cast<const QGroupBox *>(w) || m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject;
}

// One line per control. The controls in `fitted` take their size from the
// desktop's fonts (their own tests check that they hold their text): their place
// is left out, so that the description holds on any desktop. "window" in
// `fitted` leaves out the window's own size.
void describe(const QWidget *w, const QSet<QString> &fitted, int depth, QStringList &out) {
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (!c || c->isWindow())
            continue;
        const QString name = nameOf(c);
        QString line = QString(depth * 2, u' ') + QString::fromLatin1(c->metaObject()->className()) + u' ' + name;
        if (fitted.contains(name))
            line += QStringLiteral(" fitted");
        else
            line += QStringLiteral(" @%1,%2 %3x%4").arg(c->x()).arg(c->y()).arg(c->width()).arg(c->height());
        if (c->isHidden())
            line += QStringLiteral(" hidden");
        if (!c->isEnabled())
            line += QStringLiteral(" disabled");
        if (c->font().bold())
            line += QStringLiteral(" bold");
        // Sizes and colours the window gives a control itself.
        if (c->testAttribute(Qt::WA_SetFont) && !fitted.contains(name))
            line += c->font().pixelSize() > 0 ? QStringLiteral(" font=%1px").arg(c->font().pixelSize())
                                              : QStringLiteral(" font=%1pt").arg(c->font().pointSizeF());
        if (c->testAttribute(Qt::WA_SetPalette)) {
            const QPalette &p = c->palette();
            line += QStringLiteral(" colours=%1/%2/%3/%4")
                        .arg(p.color(QPalette::WindowText).name(), p.color(QPalette::Window).name(),
                             p.color(QPalette::Text).name(), p.color(QPalette::Base).name());
        }
        if (c->autoFillBackground())
            line += QStringLiteral(" filled");
        if (auto *l = qobject_cast<const QLabel *>(c)) {
            line += QStringLiteral(" text=") + quoted(l->text());
            line += QStringLiteral(" align=%1 wrap=%2").arg(int(l->alignment())).arg(l->wordWrap());
        } else if (auto *b = qobject_cast<const QAbstractButton *>(c)) {
            line += QStringLiteral(" text=") + quoted(b->text());
            if (b->isCheckable())
                line += QStringLiteral(" checked=%1").arg(b->isChecked());
            line += QStringLiteral(" icon=%1").arg(!b->icon().isNull());
        } else if (auto *e = qobject_cast<const QLineEdit *>(c)) {
            line += QStringLiteral(" text=") + quoted(e->text());
            line += QStringLiteral(" align=%1 readOnly=%2").arg(int(e->alignment())).arg(e->isReadOnly());
        } else if (auto *g = qobject_cast<const QGroupBox *>(c)) {
            line += QStringLiteral(" title=") + quoted(g->title());
        } else if (auto *cb = qobject_cast<const QComboBox *>(c)) {
            line += QStringLiteral(" editable=%1 text=").arg(cb->isEditable()) + quoted(cb->currentText());
        }
        if (!c->toolTip().isEmpty())
            line += QStringLiteral(" tip=") + quoted(c->toolTip());
        if (!c->styleSheet().isEmpty())
            line += QStringLiteral(" style=") + quoted(c->styleSheet());
        line += QStringLiteral(" focus=%1").arg(int(c->focusPolicy()));
        out << line;
        if (holdsPlacedControls(c))
            describe(c, fitted, depth + 1, out);
    }
}

// The whole window: caption, size, controls, then the tab order.
QStringList description(QWidget *window, const QSet<QString> &fitted) {
    QStringList out;
    out << QStringLiteral("window ") + quoted(window->windowTitle())
               + (fitted.contains(QStringLiteral("window"))
                      ? QStringLiteral(" fitted")
                      : QStringLiteral(" %1x%2").arg(window->width()).arg(window->height()));
    describe(window, fitted, 1, out);
    QStringList tabs;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabs << nameOf(w);
    out << QStringLiteral("tab order: ") + tabs.join(QStringLiteral(", "));
    return out;
}

class WindowLayouts : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The type's size is the desktop's choice: the sizes the windows derive from it are checked at 9 points.
        savedFont_ = QApplication::font();
        QFont f = savedFont_;
        f.setPointSizeF(9);
        QApplication::setFont(f);
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
        writeFile("agenda/agenda.dat", fixtures::file({fixtures::ev(QDate(2026, 12, 15), "09:00:00", "Dentiste", 7)}));
    }

    void TearDown() override {
        CorvaneTest::TearDown();
        QApplication::setFont(savedFont_);
    }

    void check(const QString &name, QWidget &window, const QSet<QString> &fitted) {
        window.show();
        pumpEvents(0);
        // The test's own data folder shows in some texts: it has a fixed name here.
        const QStringList now = description(&window, fitted).replaceInStrings(tmp->path(), QStringLiteral("<tmp>"));
        QFile f(layoutPath(name));
        if (qEnvironmentVariableIsSet("CORVANE_RECORD_LAYOUTS")) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((now.join(u'\n') + u'\n').toUtf8());
            return;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QStringList kept = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::max(kept.size(), now.size()); ++i)
            EXPECT_EQ(i < now.size() ? now.at(i) : QString(), i < kept.size() ? kept.at(i) : QString())
                << name.toStdString() << " line " << i + 1;
    }

    QFont savedFont_;
};

}  // namespace

TEST_F(WindowLayouts, Editor) {
    check(QStringLiteral("frmAgenda"), Forms::get<frmAgenda>(), {});
}

TEST_F(WindowLayouts, Planner) {
    check(QStringLiteral("frmHebdo"), Forms::get<frmHebdo>(),
          {QStringLiteral("Label7"), QStringLiteral("txtEvSearch"), QStringLiteral("OptReso(0)"),
           QStringLiteral("OptReso(1)"), QStringLiteral("OptReso(2)"), QStringLiteral("OptReso(3)"),
           QStringLiteral("Label2"), QStringLiteral("TxtHdeb(0)"), QStringLiteral("Label3"),
           QStringLiteral("TxtHdeb(1)")});
}

TEST_F(WindowLayouts, Export) {
    frmExport &f = Forms::get<frmExport>();
    f.showExport();
    check(QStringLiteral("frmExport"), f,
          {QStringLiteral("window"), QStringLiteral("Frame1"), QStringLiteral("optFormatExport(0)"), QStringLiteral("optFormatExport(1)"),
           QStringLiteral("optFormatExport(2)"), QStringLiteral("chkTabComptes"), QStringLiteral("chkOpenCssDir"),
           QStringLiteral("labInfoExport"), QStringLiteral("labProg")});
}

TEST_F(WindowLayouts, Import) { check(QStringLiteral("frmImport"), Forms::get<frmImport>(), {}); }

TEST_F(WindowLayouts, Archives) {
    fichierArchives.clear();
    writeFile("tmp-agenda/full_archives.dat",
              fixtures::file({fixtures::ev(QDate(2022, 1, 10), "09:00:00", "Réunion de service", 4)}));
    frmArchives::ouvrir(dataPath("tmp-agenda/full_archives.dat"));
    frmArchives *w = Forms::find<frmArchives>();
    ASSERT_NE(w, nullptr);
    // The counts label is as wide as its text needs, the buttons after it follow.
    check(QStringLiteral("frmArchives"), *w,
          {QStringLiteral("labInfos"), QStringLiteral("cmdExport"), QStringLiteral("cmdImport"),
           QStringLiteral("cmdAnnuler")});
}
