// Titles and comments of any bytes through the agenda's exports: the RTF document
// keeps its groups balanced and the HTML table its markup, exactly as they are
// for plain titles of the same shape. A hostile text never opens or closes an
// RTF group nor an HTML element.
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/Windows1252.h"
#include "platform/Dialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "export rule broken: %s\n", what);
        std::abort();
    }
}

// The RTF's own braces (escaped ones are text): the depth must never go below
// zero and must end at zero. Returns the number of groups opened.
int groups(const QByteArray &rtf) {
    int depth = 0, opened = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            ++i;  // \{ \} \\ and the first character of any control word
            continue;
        }
        if (c == '{') {
            ++depth;
            ++opened;
        } else if (c == '}') {
            require(--depth >= 0, "an RTF group closed that was not opened");
        }
    }
    require(depth == 0, "every RTF group is closed");
    return opened;
}

qsizetype markup(const QString &html) { return html.count(u'<') + html.count(u'>'); }

// The same text with every character that is not a blank replaced by "x".
QString plain(const QString &s) {
    QString out = s;
    for (QChar &c : out)
        if (c != u' ')
            c = u'x';
    return out;
}

QList<EvAgenda> events(const QByteArray &input, bool plainTexts) {
    QList<EvAgenda> out;
    const QList<QByteArray> pieces = input.split('\0');
    for (qsizetype i = 0; i < pieces.size() && out.size() < 40; i += 2) {
        EvAgenda e;
        e.titre = Windows1252::decode(pieces.at(i).left(EvAgenda::kTitre));
        e.commentaire = i + 1 < pieces.size() ? Windows1252::decode(pieces.at(i + 1).left(EvAgenda::kCommentaire)) : QString();
        if (plainTexts) {
            e.titre = plain(e.titre);
            e.commentaire = plain(e.commentaire);
        }
        e.setDate(QDate(2030, 5, 1 + int(out.size() % 28)));
        e.heureDebut = QStringLiteral("09:00:00");
        e.heureFin = QStringLiteral("10:30:00");
        e.numImage = 1;
        e.codeRappel = int16_t(out.size() % 2 ? -9 : 7);
        e.normaliseWidths();
        out.append(e);
    }
    // The records stay in date order, as agenda.dat keeps them.
    std::stable_sort(out.begin(), out.end(), [](const EvAgenda &a, const EvAgenda &b) { return a.dateEv < b.dateEv; });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ScriptedDialogs *silent = new ScriptedDialogs();
    silent->clear();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<EvAgenda> hostile = events(input, false), tame = events(input, true);

    ExportDocuments::Selection sel;
    sel.debut = QDate(2030, 5, 1);
    sel.fin = QDate(2030, 5, 31);
    sel.alertes = true;
    sel.rendezVous = true;
    sel.commentaires = true;
    sel.calendrier = true;
    sel.tableauComptes = size % 2 == 1;

    const ExportDocuments::Resultat rtf = ExportDocuments::documentRtf(hostile, sel, QDate(2030, 5, 1));
    const ExportDocuments::Resultat rtfTame = ExportDocuments::documentRtf(tame, sel, QDate(2030, 5, 1));
    require(rtf.ok == rtfTame.ok, "hostile texts do not make the RTF fail");
    if (rtf.ok) {
        require(rtf.octets.startsWith("{\\rtf"), "an RTF document");
        require(groups(rtf.octets) == groups(rtfTame.octets), "texts open no RTF group");
    }

    const ExportDocuments::Evenements ev = ExportDocuments::tableEvents(hostile, sel);
    const ExportDocuments::Evenements evTame = ExportDocuments::tableEvents(tame, sel);
    require(ev.lignes.size() == evTame.lignes.size(), "one row per record");
    const QString table = ExportDocuments::InsertTablHtml(ev.lignes, true, sel.tableauComptes);
    require(markup(table) == markup(ExportDocuments::InsertTablHtml(evTame.lignes, true, sel.tableauComptes)),
            "texts add no HTML markup");
    const QString page = ExportDocuments::texteHtml(QStringLiteral("<html><body>"), sel, ev.tabRdv);
    require(markup(page) == markup(ExportDocuments::texteHtml(QStringLiteral("<html><body>"), sel, evTame.tabRdv)),
            "the HTML page has the same markup");
    require(page.endsWith(QStringLiteral("</body></html>")), "the page is closed");
    const QByteArray bytes = ExportDocuments::octetsHtml(page);
    require(bytes.endsWith("\r\n"), "the file ends with CR LF");
    return 0;
}
