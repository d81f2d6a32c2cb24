#pragma once
#include "support/TestEnv.h"

#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <string>
#include <vector>

// Records and agenda files for the tests of the planner's windows.
namespace planner_fixtures {

// Times as they are stored ("09:00:00", or eight blanks for no end); picture 1
// and the comment "Commentaire de <titre>", so a detail box shows which record it is.
inline EvAgenda record(const QDate &d, const char *debut, const char *fin, int code, const QString &titre) {
    EvAgenda ev;
    ev.titre = titre;
    ev.setDate(d);
    ev.heureDebut = QString::fromLatin1(debut);
    ev.heureFin = QString::fromLatin1(fin);
    ev.commentaire = QStringLiteral("Commentaire de ") + titre;
    ev.numImage = 1;
    ev.codeRappel = int16_t(code);
    ev.normaliseWidths();
    return ev;
}

// The records one after another, as the data file holds them.
inline QByteArray recordFile(const std::vector<EvAgenda> &records) {
    QByteArray b;
    for (const EvAgenda &ev : records)
        b += ev.toBytes();
    return b;
}

// The titles of a record file, in order, joined by "|".
inline std::string titles(const QByteArray &file) {
    QStringList t;
    for (qsizetype i = 0; i + EvAgenda::kLength <= file.size(); i += EvAgenda::kLength)
        t << EvAgenda::fromBytes(file.mid(i, EvAgenda::kLength)).titre.trimmed();
    return t.join(u'|').toStdString();
}

// The planner fills its grid from a timer: let it run until the week is drawn.
inline void waitFill(frmHebdo &w) {
    ASSERT_TRUE(waitFor([&] { return !w.TimerFeel->isActive(); }));
}

}  // namespace planner_fixtures
