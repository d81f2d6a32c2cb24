#include "agenda/engine/SearchResultsModel.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

namespace {

// Lines made by a counting function, so that a test sees when they are made.
struct Lines {
    int made = 0;
    std::function<QString(int)> fn() {
        return [this](int n) {
            ++made;
            return QStringLiteral("ligne %1").arg(n);
        };
    }
};

QStringList texts(const QAbstractItemModel &m, int role = Qt::DisplayRole) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.index(i, 0).data(role).toString();
    return out;
}

}  // namespace

TEST(SearchResultsModel, ResultRowsAreDrawnWhenShownWithTheirDataOffset) {
    Lines lines;
    struct Case {
        int offset;
        QStringList data;
    } cases[] = {{-1, {"2", "6", "99999"}}, {0, {"3", "7", "100000"}}};
    for (const Case &c : cases) {
        SearchResultsModel m(lines.fn(), c.offset);
        lines.made = 0;
        QList<int> tout;
        for (int n = 1; n <= 100000; ++n)
            tout << n;
        m.appendResults(tout);
        EXPECT_EQ(m.rowCount(), 100000);
        EXPECT_EQ(lines.made, 0);  // nothing made until a row is shown
        m.clear();
        m.appendResults({3, 7});
        m.appendResults({});
        m.appendResults({100000});
        EXPECT_EQ(texts(m), (QStringList{"ligne 3", "ligne 7", "ligne 100000"}));
        EXPECT_EQ(texts(m, Qt::EditRole), texts(m));
        EXPECT_EQ(texts(m, Qt::UserRole), c.data);
        EXPECT_EQ(lines.made, 9);  // three rows, three times
        EXPECT_FALSE(m.index(0, 0).data(Qt::ToolTipRole).isValid());
        EXPECT_EQ(m.flags(m.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// The calls a combo box or a list makes on its rows: a plain item, inserted rows
// given their data, a result row given other data, rows removed, all removed.
TEST(SearchResultsModel, PlainItemsAndTheItemCalls) {
    Lines lines;
    SearchResultsModel m(lines.fn(), 0);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    m.appendItem(QStringLiteral("Aucun événement trouvé."), 0);
    m.appendItem(QStringLiteral("sans donnée"));
    EXPECT_EQ(texts(m), (QStringList{"Aucun événement trouvé.", "sans donnée"}));
    EXPECT_EQ(m.index(0, 0).data(Qt::UserRole), QVariant(0));
    EXPECT_FALSE(m.index(1, 0).data(Qt::UserRole).isValid());

    ASSERT_TRUE(m.insertRows(1, 2));
    ASSERT_TRUE(m.setItemData(m.index(1, 0), {{Qt::EditRole, QStringLiteral("20/03/2005 Soirée")}, {Qt::UserRole, 48}}));
    ASSERT_TRUE(m.setData(m.index(2, 0), QStringLiteral("autre")));
    EXPECT_EQ(texts(m), (QStringList{"Aucun événement trouvé.", "20/03/2005 Soirée", "autre", "sans donnée"}));
    EXPECT_EQ(m.index(1, 0).data(Qt::UserRole), QVariant(48));

    m.appendResults({5});
    ASSERT_TRUE(m.setData(m.index(4, 0), 9, Qt::UserRole));
    EXPECT_EQ(m.index(4, 0).data().toString(), QStringLiteral("ligne 5"));  // keeps its line
    EXPECT_EQ(m.index(4, 0).data(Qt::UserRole), QVariant(9));
    EXPECT_EQ(changed.size(), 3);

    ASSERT_TRUE(m.removeRows(0, 2));
    EXPECT_EQ(texts(m), (QStringList{"autre", "sans donnée", "ligne 5"}));
    EXPECT_FALSE(m.removeRows(2, 2));
    EXPECT_FALSE(m.insertRows(4, 1));
    EXPECT_FALSE(m.setData(m.index(3, 0), 1));
    ASSERT_TRUE(m.removeRows(0, 3));
    EXPECT_EQ(m.rowCount(), 0);
    m.clear();  // nothing left: no signal
    EXPECT_EQ(inserted.size(), 4);
    EXPECT_EQ(removed.size(), 2);
}
