// Any bytes as the file to import: what the window's check accepts, the merge
// imports; a merge keeps every agenda record, byte for byte and in order, beside
// the imported ones, and a refused one leaves agenda.dat as it was.
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ImportMerge.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "import rule broken: %s\n", what);
        std::abort();
    }
}

void put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "fixture written");
}

QByteArray get(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

EvAgenda record(const QDate &d, const char *heure, const char *titre, int code) {
    EvAgenda e;
    e.titre = QString::fromLatin1(titre);
    e.setDate(d);
    e.heureDebut = QString::fromLatin1(heure);
    e.commentaire = QStringLiteral("agenda");
    e.numImage = 1;
    e.codeRappel = int16_t(code);
    e.normaliseWidths();
    return e;
}

struct Place {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;  // the comparison message of unreadable moments must not wait for a click
    QByteArray agenda;
    Place() {
        DataRoot::setRoot(dir.path());
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(10, 0, 0)));
        QDir().mkpath(dir.path() + "/agenda/sauvegardes");
        agenda = record(QDate(2024, 3, 4), "09:00:00", "A1", -9).toBytes() +
                 record(QDate(2024, 3, 4), "12:00:00", "A2", 7).toBytes() +
                 record(QDate(2025, 1, 1), "08:00:00", "A3", 4).toBytes();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Place *place = new Place();
    place->dialogs.clear();
    const QString datFile = AgendaEngine::dataFile();
    const QString importFile = DataRoot::path("import.txt");
    put(datFile, place->agenda);
    put(importFile, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QDir(DataRoot::path("agenda/sauvegardes")).removeRecursively();

    const ImportMerge::AnalyseFichier a = ImportMerge::analyserFichier(importFile);
    require(a.ligneFautive >= 0 && a.nbEvenements >= a.ligneFautive, "line counts");

    ImportMerge::OptionsImport o;
    o.debut = QDate(1753, 1, 1);
    o.fin = QDate(9999, 12, 31);
    o.alertes = true;
    o.rendezVous = true;
    o.ignorerDoublons = size % 2 == 0;
    AgendaEngine engine;
    const ImportMerge::ResultatImport r = ImportMerge::importer(importFile, o, engine);

    // The window offers the import only for a file whose every line passed the check.
    if (a.lisible && a.ligneFautive == 0)
        require(r.remplace, "a file the check accepts is imported");
    const QByteArray after = get(datFile);
    if (!r.remplace) {
        require(after == place->agenda, "a refused import leaves agenda.dat as it was");
        require(!r.erreur.isEmpty(), "a refused import says why");
        return 0;
    }
    constexpr int L = EvAgenda::kLength;
    require(after.size() == place->agenda.size() + qsizetype(r.importes) * L, "every imported record and no other");
    require(r.importes + r.doublons <= a.nbEvenements || !a.lisible, "no more records than lines");
    // The agenda's records stand in the merge in their order, unchanged.
    qsizetype next = 0;
    for (qsizetype o2 = 0; o2 < after.size() && next < place->agenda.size(); o2 += L)
        if (after.mid(o2, L) == place->agenda.mid(next, L))
            next += L;
    require(next == place->agenda.size(), "the agenda's records are kept in order");
    require(get(DataRoot::path("agenda/sauvegardes/") + r.nomCopieSecurite) == place->agenda,
            "the safety copy holds the agenda as it was");
    return 0;
}
