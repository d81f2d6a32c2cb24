/*
 * Turns colour values into entries of an RTF colour table and back, working on the text itself.
 * TableColor() finds or creates the table, has ConvCouleur() read the entries until one matches,
 * and otherwise inserts what StringColor() builds. LongToRgb() and RgbToLong() do the arithmetic
 * beneath them. No state is kept between calls; faults go to the caller's list when one is given.
 */
#include "common/rtf/RtfColours.h"

#include <QStringList>

namespace RtfColours {

namespace {

void add(Faults *faults, const char *procedure, const QString &description) {
    if (faults)
        faults->push_back({QString::fromLatin1(procedure), description});
}

const QString kOverflow = QStringLiteral("Dépassement de capacité");
const QString kType = QStringLiteral("Incompatibilité de type");

}  // namespace

QString noAnchorText() {
    return QStringLiteral(
        "Désolé,\n\nVotre fichier rtf n'est peut être pas standard\n\nImpossible d'insérer la table des "
        "couleurs.\n\nimpossible de trouver {\\*\\generator Msftedit ou \\viewkind4 dans le code rtf\n\n"
        "Essayer par exemple d'ouvrir wordPad et de copier coller");
}

// For 16744448, blue is 255, the remainder 32768 gives green 128, and red is what is left, 0. Out
// of range, `out` keeps its old content.
bool LongToRgb(qint64 couleur, couleurRvb *out) {
    if (couleur < 0 || couleur > 0xFFFFFF)
        return false;
    const qint64 bleu = couleur / 65536;
    const qint64 reste = couleur - bleu * 65536;
    const qint64 vert = reste / 256;
    out->bleu = int(bleu);
    out->vert = int(vert);
    out->rouge = int(reste - vert * 256);
    return true;
}

qint64 RgbToLong(const couleurRvb &c) { return c.rouge + c.vert * 256 + qint64(c.bleu) * 65536; }

QString StringColor(qint64 couleur, Faults *faults) {
    couleurRvb c;
    if (!LongToRgb(couleur, &c)) {
        add(faults, "StringColor", kOverflow);
        return QString();
    }
    return QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.rouge).arg(c.vert).arg(c.bleu);
}

qint64 ConvCouleur(const QString &entree, Faults *faults) {
    // Positions as the entry is laid out: "\red" R "\green" G "\blue" B.
    const qsizetype p1 = entree.indexOf(u'\\', 4);
    // The "n" of green and the "e" of blue mark where their numbers start: "\red255\green0\blue0"
    // gives positions 7, 12, 14 and 18. Once a search fails the later ones stay at -1, so testing
    // p4 covers all four.
    const qsizetype p2 = p1 < 0 ? -1 : entree.indexOf(u'n', p1 + 1);
    const qsizetype p3 = p2 < 0 ? -1 : entree.indexOf(u'\\', p2 + 1);
    const qsizetype p4 = p3 < 0 ? -1 : entree.indexOf(u'e', p3 + 1);
    if (!entree.startsWith(QLatin1String("\\red")) || p4 < 0) {
        add(faults, "ConvCouleur", kType);
        return 0;
    }
    const QString texts[3] = {entree.mid(4, p1 - 4), entree.mid(p2 + 1, p3 - p2 - 1), entree.mid(p4 + 1)};
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = texts[i].trimmed().toInt(&ok);
        if (!ok) {
            add(faults, "ConvCouleur", kType);
            return 0;
        }
        if (v[i] < 0 || v[i] > 255) {
            add(faults, "ConvCouleur", kOverflow);
            return 0;
        }
    }
    return RgbToLong({v[0], v[1], v[2]});
}

int TableColor(qint64 couleur, QString &rtf, Faults *faults) {
    static const QString kTable = QStringLiteral("{\\colortbl");
    qsizetype a = rtf.indexOf(kTable);
    if (a < 0) {
        a = rtf.indexOf(QLatin1String("{\\*\\generator Msftedit"));
        if (a < 0)
            a = rtf.indexOf(QLatin1String("\\viewkind4"));
        if (a < 0) {
            if (faults)
                faults->push_back({QString(), noAnchorText()});
            return -1;
        }
        // Inserted at `a`, so `a` now points at the new table and the search below finds its
        // closing brace.
        rtf.insert(a, QLatin1String("{\\colortbl ;\\red0\\green0\\blue0;}"));
    }
    const qsizetype b = rtf.indexOf(u'}', a + 12);
    if (b < 0) {
        add(faults, "TableColor", QString());
        return -1;
    }
    // The entries between "{\colortbl ;" and the table's last ";".
    const qsizetype length = b - a - 13;
    // With black as the only entry, b - a is 31 and the length 18, the entry without its ";". An
    // empty table gives -1, hence no entries.
    const QStringList entries = length > 0 ? rtf.mid(a + 12, length).split(u';') : QStringList();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (ConvCouleur(entries.at(i), faults) == couleur)
            return int(i + 1);
    }
    const QString entry = StringColor(couleur, faults);
    if (entry.isEmpty())
        return int(entries.size() + 1);
    // Inserting at the closing brace keeps the existing numbers valid: after black alone, value
    // 255 becomes entry 2.
    rtf.insert(b, entry);
    return int(entries.size() + 1);
}

}  // namespace RtfColours
