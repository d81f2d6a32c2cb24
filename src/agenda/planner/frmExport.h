#pragma once
#include "agenda/engine/ExportDocuments.h"
#include "common/Forms.h"

#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The export window: the agenda between two dates to an RTF document, an HTML
// page or a CSV file of month calendars (full mode, the planner's export
// button), or to the text exchange file (text mode, set by switchToTextMode).
// Unloaded by "Annuler", by its close box and after each export, so every
// opening starts in full mode again. It also owns the file chooser SaveFileAs
// that the import window and the archive browser use.
//
// Callers:
//   planner's document button:           frmExport::ouvrir();
//   planner's and editor's text export:  frmExport::ouvrir(true);
//   import / archive browser:            frmExport::SaveFileAs(".txt", true);  (no window made)
class frmExport : public Form {
    Q_OBJECT
public:
    frmExport();
    void Form_Load() override;

    // Opens the window (created when need be), in text mode with `texte`.
    static void ouvrir(bool texte = false);
    // Shows the window, centred on the screen the first time.
    void showExport();
    // The text export's layout: shorter window, buttons moved up, "Exporter en .txt",
    // calendar and comment boxes hidden, its own caption and description.
    void switchToTextMode();
    // A hidden chkComment is the sign of text mode.
    bool textMode() const;

    // Asks for a file (open dialog when Ouvrir) proposing "Export_jj mm aaaa" + Extens
    // in the current folder; "" when the user gives up. In save mode the answer
    // always ends with Extens, and an existing file is overwritten only on Yes.
    static QString SaveFileAs(const QString &Extens, bool Ouvrir = false);

    // Enables or disables the editor, the planner, this window (then frmAgenda.clicEnab)
    // and this window's date, kind and button controls.
    void activeForms(bool flag);

    // The dispatcher behind "Exporter": dates checked, file chosen, windows disabled,
    // the writer run, the file opened, windows enabled again, window unloaded.
    // True when a file was written; a failure is reported and opens nothing.
    bool lancerExport();

    // The writers, each with the chosen path; false (after its message) when nothing usable was written.
    // The text export shows the spreadsheet notice after its first success of the run.
    bool ecrireTxt(const QString &chemin);
    static bool avisTableurMontre();
    static void oublierAvisTableur();  // tests: as after a new start of the program
    bool exportRtf(const QString &chemin);
    bool exportHtml(const QString &chemin);
    bool exportCsv(const QString &chemin);

    // The page head from css\style.css, after the question about the style sheet.
    // False (after its message) when the sheet can be neither read nor created.
    bool enteteHtml(QString *tete);

    // What the controls ask for.
    ExportDocuments::Selection selection() const;

    // Controls, named as the agenda windows know them.
    QLabel *labDesc = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    std::array<QLineEdit *, 2> txtDate{};
    QLabel *Label2 = nullptr;
    QCheckBox *chkAlerte = nullptr;
    QCheckBox *chkRdv = nullptr;
    QCheckBox *chkCalen = nullptr;
    QCheckBox *chkComment = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 3> optFormatExport{};  // ".rtf", ".html", ".csv"
    QCheckBox *chkTabComptes = nullptr;
    QCheckBox *chkOpenCssDir = nullptr;
    QLabel *labInfoExport = nullptr;
    QLabel *labProg = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The HTML or CSV text being built, and the appointments of each day of the export.
    QString texteSortie;
    ExportDocuments::TabRdv tabRdv;

    // Window sizes in twips, as given (title bar and borders included).
    static constexpr int kWidth = 5400, kHeight = 4980, kTextModeHeight = 3480;
    // What the title bar and the fixed borders take of those sizes.
    static constexpr int kFrameWidth = 90, kFrameHeight = 405;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool avisTableurMontre_;
    void buildControls();
    // Places the format frame's two rows inside its border and sizes it to them.
    void fitFormatFrame();
    void cmdOk_Click();
    void cmdCancel_Click();
    void optFormatExport_Click(int index);
    void labInfoExport_Click();
    void progression(const QString &texte);
    bool lireAgenda(QList<EvAgenda> *records);
    // What the three formats share: the agenda read, then `document` builds the
    // file's bytes (false after its own message), then the file is written, a
    // failure reported under `procedure`.
    using Document = std::function<bool(const QList<EvAgenda> &, const ExportDocuments::Selection &,
                                        const ExportDocuments::Progression &, QByteArray *)>;
    bool ecrireExport(const QString &chemin, const QString &procedure, const Document &document);

    bool centred_ = false;
};

// The small help window of the export formats.
class frmInfoExport : public Form {
    Q_OBJECT
public:
    frmInfoExport();
    void Form_Load() override;

    QLabel *labInfos = nullptr;
    QPushButton *OKButton = nullptr;

    static QString texteInfos();
};
