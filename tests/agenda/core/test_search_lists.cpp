// The editor's result list and the planner's search box after a search: the
// lines they show, their order and their item data, for a table of searches,
// against the lines made record by record from the decoded events.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/planner/frmHebdo.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

using fixtures::ev;

namespace {

struct Line {
    QString texte;
    QVariant data;
    bool operator==(const Line &o) const { return texte == o.texte && data == o.data; }
};

std::ostream &operator<<(std::ostream &os, const Line &l) {
    return os << l.texte.toStdString() << " [" << l.data.toString().toStdString() << "]";
}

class SearchListsTest : public CorvaneTest {
protected:
    QList<EvAgenda> events;

    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 0)));
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
        events = {
            ev(QDate(2029, 5, 2), "09:00:00", "Dentiste", -8),
            ev(QDate(2030, 5, 2), "10:30:00", "   Réunion de service   ", -9),
            ev(QDate(2030, 5, 2), "10:39:59", "", -9),
            ev(QDate(2030, 5, 3), "14:00:00", "Élodie à l'école € 02/05", 5),
            ev(QDate(2030, 5, 6), "07:30:00", QString(40, u'x'), -7),
            ev(QDate(2031, 1, 15), "23:59:00", "dent de lait", -1),
        };
        events[2].commentaire = QStringLiteral("Dîner chez ÉLODIE").leftJustified(200);
        // Enough events for the search to hand its results over in several batches.
        for (int k = 0; k < 1500; ++k)
            events.append(ev(QDate(2031, 2, 1).addDays(k / 10), "08:00:00", QStringLiteral("Tâche %1").arg(k), -7));
        QByteArray bytes;
        for (const EvAgenda &e : events)
            bytes += e.toBytes();
        writeFile("agenda/agenda.dat", bytes);
    }

    // The lines of a search as made one record after the other from the decoded
    // event: the date text, a blank and the trimmed title, with the record number.
    QList<std::pair<QString, int>> expected(const QString &texte) const {
        QList<std::pair<QString, int>> out;
        const QString s = texte.toLower();
        for (int k = 0; k < events.size(); ++k) {
            const EvAgenda e = EvAgenda::fromBytes(events[k].toBytes());
            const SearchRecord r = SearchRecord::fromEvAgenda(e);
            if (EventSearch::matches(r, s))
                out.append({r.dateTexte + u' ' + fonctionsTrov::trimBlanks(e.titre), k + 1});
        }
        return out;
    }

    static QList<Line> shown(const QAbstractItemModel *m) {
        QList<Line> out;
        for (int i = 0; i < m->rowCount(); ++i)
            out.append({m->index(i, 0).data().toString(), m->index(i, 0).data(Qt::UserRole)});
        return out;
    }
    static QList<Line> shown(const QComboBox *c) {
        QList<Line> out;
        for (int i = 0; i < c->count(); ++i)
            out.append({c->itemText(i), c->itemData(i)});
        return out;
    }

    // The box's text replaced by `texte`, typed key by key, accents included.
    static void type(QLineEdit *box, const QString &texte) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        for (const QChar c : texte) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &release);
        }
    }
};

}  // namespace

TEST_F(SearchListsTest, BothListsShowTheLinesOfTheDecodedEvents) {
    frmAgenda &f = Forms::get<frmAgenda>();
    editor::Timer1(f)->stop();
    f.show();
    frmHebdo &h = Forms::get<frmHebdo>();
    const char *searches[] = {"dent", "DENT", "", "   ", "é", "élodie", "02/05", "10:3", "€", "tâche 14", "xxxxx",
                              "zzz"};
    for (const char *t : searches) {
        const QString texte = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        type(editor::cmbDate(f)->lineEdit(), texte);
        ASSERT_TRUE(waitFor([&] {
            return f.search()->searchedText() == texte.toLower() && f.search()->state() == EventSearch::State::Finished;
        }));
        QList<Line> liste, boite;
        for (const auto &[ligne, numero] : expected(texte)) {
            liste.append({ligne, numero - 1});
            boite.append({ligne, numero});
        }
        if (liste.isEmpty()) {
            liste.append({EventSearch::noResultItem(), QVariant()});
            boite.append({EventSearch::noResultItem(), 0});
        }
        EXPECT_EQ(shown(editor::ListResult(f)->model()), liste);
        EXPECT_EQ(shown(h.cmbSearch), boite);
        // The planner's box keeps the text of the search (as typed when it started).
        EXPECT_EQ(h.cmbSearch->currentText().toLower(), texte.toLower());
    }
}

// A click on a line far down a long list shows that line's event.
TEST_F(SearchListsTest, AClickOnALineShowsItsEvent) {
    frmAgenda &f = Forms::get<frmAgenda>();
    editor::Timer1(f)->stop();
    f.show();
    type(editor::cmbDate(f)->lineEdit(), QStringLiteral("tâche 1"));
    ASSERT_TRUE(waitFor([&] { return f.search()->state() == EventSearch::State::Finished; }));
    const QList<std::pair<QString, int>> attendu = expected(QStringLiteral("tâche 1"));
    ASSERT_EQ(editor::ListResult(f)->model()->rowCount(), attendu.size());
    const int row = int(attendu.size()) - 1;
    const QModelIndex index = editor::ListResult(f)->model()->index(row, 0);
    editor::ListResult(f)->scrollTo(index);
    QTest::mouseClick(editor::ListResult(f)->viewport(), Qt::LeftButton, {}, editor::ListResult(f)->visualRect(index).center());
    EXPECT_EQ(f.numEvCourant(), attendu[row].second);
    EXPECT_EQ(editor::ListResult(f)->currentIndex().row(), row);
    EXPECT_EQ(editor::ListResult(f)->selectionModel()->selectedIndexes(), QModelIndexList{index});
}

// The lines a search lists are made when they show, not all at once as they
// are added: the planner's box used to match every added line against the line
// it showed before (the no-result line, or the previous search's first line).
TEST_F(SearchListsTest, AddedLinesAreNotAllReadAtOnce) {
    frmAgenda &f = Forms::get<frmAgenda>();
    editor::Timer1(f)->stop();
    f.show();
    frmHebdo &h = Forms::get<frmHebdo>();
    h.show();
    for (const char *before : {"zzz", "dentiste"}) {
        SCOPED_TRACE(before);
        type(editor::cmbDate(f)->lineEdit(), QString::fromUtf8(before));
        ASSERT_TRUE(waitFor([&] { return f.search()->state() == EventSearch::State::Finished; }));
        const qint64 avant = EventSearch::linesMade();
        type(editor::cmbDate(f)->lineEdit(), QStringLiteral("tâche"));
        ASSERT_TRUE(waitFor([&] {
            return f.search()->searchedText() == QStringLiteral("tâche") && f.search()->state() == EventSearch::State::Finished;
        }));
        ASSERT_EQ(h.cmbSearch->count(), 1500);
        EXPECT_LT(EventSearch::linesMade() - avant, 300);
    }
}
