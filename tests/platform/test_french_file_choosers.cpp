// The program's file choosers speak French whatever the system's locale: the tests
// run under the C locale (test_main) and start as the program does, so the real Qt
// chooser is opened here and read as the user sees it in its detailed view.
#include "support/TestEnv.h"

#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fcntl.h>
#include <functional>
#include <map>
#include <ostream>
#include <sys/stat.h>

// Failures name the texts, not their bytes.
static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

class FrenchFileChoosersTest : public CorvaneTest {};

struct Seen {
    bool native = true;  // no Qt widget dialog came up
    QStringList headers;
    std::map<QString, QStringList> rows;  // name -> size, type, date as shown
};

// Reads the chooser once it shows its detailed view of `folder`, where its `expectedRows` rows
// all have their date, then closes it.
void readChooserWhenShown(Seen *seen, int expectedRows) {
    auto *poll = new QTimer;
    auto deadline = QDateTime::currentDateTime().addSecs(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        const bool late = QDateTime::currentDateTime() > deadline;
        if (!dlg || !dlg->isVisible()) {
            if (late)
                poll->deleteLater();
            return;
        }
        seen->native = false;
        auto *detail = dlg->findChild<QToolButton *>(QStringLiteral("detailModeButton"));
        auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!detail || !tree) {
            poll->deleteLater();
            dlg->reject();
            return;
        }
        if (!tree->isVisible())
            QTest::mouseClick(detail, Qt::LeftButton);
        QAbstractItemModel *m = tree->model();
        const QModelIndex root = tree->rootIndex();
        seen->headers.clear();
        for (int c = 0; c < m->columnCount(root); ++c)
            seen->headers << m->headerData(c, Qt::Horizontal).toString();
        seen->rows.clear();
        bool complete = m->rowCount(root) == expectedRows;
        for (int r = 0; r < m->rowCount(root); ++r) {
            QStringList cells;
            for (int c = 1; c < m->columnCount(root); ++c)
                cells << m->index(r, c, root).data().toString();
            complete = complete && !cells.last().isEmpty() && !cells.at(1).isEmpty();
            seen->rows[m->index(r, 0, root).data().toString()] = cells;
        }
        if (complete || late) {
            poll->stop();
            poll->deleteLater();
            dlg->reject();
        }
    });
    poll->start(20);
}

}  // namespace

TEST_F(FrenchFileChoosersTest, ColumnsTypesSizesAndDatesAreFrenchUnderTheCLocale) {
    // The user's desktop as in the trial: a system locale that is not French.
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    Dialogs::useQtDialogs();
    Dialogs::setBackend(nullptr);  // the program's real back end

    const QString folder = dataPath("choix");
    ASSERT_TRUE(QDir().mkpath(folder + "/Photos"));
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("12345");
    notes.close();
    const QDateTime when(QDate(2026, 12, 17), QTime(14, 5));
    const timespec fois[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
    for (const char *nom : {"/Photos", "/notes.txt"})
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder + nom).constData(), fois, 0), 0) << nom;

    const QStringList dossier = {"", "Dossier", "17/12/2026 14:05"};
    const QStringList texte = {"5 octets", "document texte brut", "17/12/2026 14:05"};
    struct Cas {
        const char *quoi;
        std::function<void()> ouvrir;
        std::map<QString, QStringList> lignes;
    } cas[] = {
        {"ouvrir", [&] { Dialogs::openFile("Importer", folder); }, {{"Photos", dossier}, {"notes.txt", texte}}},
        {"enregistrer", [&] { Dialogs::saveFile("Exporter", folder, "export.txt"); },
         {{"Photos", dossier}, {"notes.txt", texte}}},
        {"dossier", [&] { Dialogs::chooseFolder("Choisissez un dossier", folder); }, {{"Photos", dossier}}},
    };
    for (const Cas &c : cas) {
        Seen seen;
        readChooserWhenShown(&seen, int(c.lignes.size()));
        c.ouvrir();
        EXPECT_FALSE(seen.native) << c.quoi;
        EXPECT_EQ(seen.headers, QStringList({"Nom", "Taille", "Type", "Dernière modification"})) << c.quoi;
        EXPECT_EQ(seen.rows, c.lignes) << c.quoi;
    }
    Dialogs::setBackend(dialogs.get());
    Dialogs::setDefaultBackend(nullptr);
}
