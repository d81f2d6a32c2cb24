#pragma once
#include <QColor>
#include <QString>
#include <vector>

// The colour table of an RTF text, in the one form this program writes:
// "{\colortbl ;" (the automatic colour), then "\redR\greenG\blueB;" per entry,
// then "}". Entries are numbered from 1; \cfN, \highlightN and \brdrcfN name them.
// Colour values are red + green x 256 + blue x 65536, each component 0 to 255.
namespace RtfColours {

struct couleurRvb {
    int rouge = 0;
    int vert = 0;
    int bleu = 0;
};

// A fault met on the way: shown as "Erreur dans <procedure>", a line feed and the
// description; with an empty procedure, the description is the whole box.
struct Fault {
    QString procedure;
    QString description;
};
using Faults = std::vector<Fault>;

// The text of the box shown when an RTF text has no place for a colour table.
QString noAnchorText();

// False (overflow) when a component falls outside 0 to 255, that is for a value
// outside 0 to 16777215.
bool LongToRgb(qint64 couleur, couleurRvb *out);
qint64 RgbToLong(const couleurRvb &c);

// "\redR\greenG\blueB;"; empty, with a fault, for a value out of range.
QString StringColor(qint64 couleur, Faults *faults = nullptr);

// The colour value of one entry without its ";" ("\red255\green0\blue0"); 0, with
// a fault, when the entry is not of that form or a component is not 0 to 255.
qint64 ConvCouleur(const QString &entree, Faults *faults = nullptr);

// The index of `couleur` in the colour table of `rtf`, added at the table's end when
// missing. A text without a colour table gets "{\colortbl ;\red0\green0\blue0;}"
// before "{\*\generator Msftedit" or else "\viewkind4"; with neither, -1 and the
// text unchanged.
int TableColor(qint64 couleur, QString &rtf, Faults *faults = nullptr);

inline qint64 valueOf(const QColor &c) { return c.red() + c.green() * 256 + qint64(c.blue()) * 65536; }
inline QColor colourOf(qint64 v) { return QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)); }

}  // namespace RtfColours
