#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

class QLocale;
class QTextCursor;

// The rich-text editor's procedures that need no window: documents' paths, the
// text of a new document, the table dialog's checks and the table it builds, the
// picture dialog's preview, and the selection's look shown on the toolbar.
namespace modWordPad {

// A document's path: `complet` is the full path, `rep` the folder before its last
// separator, `nom` the file name after it.
struct cheminDoc {
    QString rep;
    QString nom;
    QString complet;
};

// Sets `rep` and `nom` from `complet` (split at its last "/" or "\").
void splitPath(cheminDoc &chemin);

// The editor's working directory: the program folder with "SansTitre1.rtf".
extern cheminDoc repTravail;

// The RTF text of a new document: Arial 12 points, one empty paragraph.
QString InitRtf();

// ---- font list -----------------------------------------------------------------

// A family as documents name it: the desktop's font list tells apart the foundries
// of a family it has twice ("C059 [urw]"); the document names the family only.
QString familyName(const QString &listed);
// The font list's entries: one per family, sorted.
QStringList fontListEntries(const QStringList &families);

// ---- table dialog -----------------------------------------------------------

// A field read as the user writes numbers: `numbers` is the user's own locale
// (its decimal separator); false when the text is not a number.
bool readNumber(const QString &text, const QLocale &numbers, double *value);

// The widest table accepted, in twips: larger right edges overflow the 16-bit
// numbers that many RTF readers keep them in.
constexpr int kMaxTableTwips = 32767;

// The box shown for the dialog's fields, or an empty text when they pass: rows,
// columns, then width, the first failure only. With a specified width, a table
// wider than kMaxTableTwips gets the same box as a field that is not a number.
QString checkTableFields(const QString &rows, const QString &columns, const QString &width, bool autoWidth,
                         const QLocale &numbers);

// Row alignment codes as the table words name them; -1: several alignments.
enum TableAlign { AlignNone = -1, AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

// The empty bordered table of the dialog's fields as an RTF fragment. `boxWidthTwips`
// is the editor's text box width (automatic width). False, with a description, when
// the fields do not give a table (they were not checked, or the box is too narrow).
bool tableFragment(const QString &rows, const QString &columns, const QString &width, bool autoWidth,
                   const QLocale &numbers, int boxWidthTwips, int align, QString *fragment, QString *error);

// ---- picture dialog -----------------------------------------------------------

// The preview of a picture of the given size in pixels, all in twips (15 a pixel).
struct Preview {
    QString sizeLabel;  // "Taille 400 x 300 (affichée réduite)"
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int labelTop = 0;  // the size label, below the preview
};
Preview previewOf(QSize pixels);

// The path label: "img->/", the chosen folder below the working folder, "/", the file.
QString picturePathLabel(const QString &folder, const QString &workFolder, const QString &fileName);

// ---- selection mirror -----------------------------------------------------------

// One attribute of a selection: not set, set, or mixed.
enum class Tri { Off, On, Mixed };

struct SelectionLook {
    Tri bold = Tri::Off, italic = Tri::Off, underline = Tri::Off, strike = Tri::Off;
    QString family;     // empty when several
    double size = 0;    // 0 when several
    int alignment = 0;  // TableAlign; AlignNone when several
};

// The look of the cursor's selection (or of the text typed at the caret).
SelectionLook lookOf(const QTextCursor &cursor);

}  // namespace modWordPad
