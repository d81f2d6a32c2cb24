#pragma once
#include "common/Forms.h"
#include "agenda/engine/ImportMerge.h"

#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmHebdo;

// After every rewrite of agenda.dat by the import or the multi-event delete, the
// FTP upload countdown is asked for here (ProgrammeUpload; the FTP mirror sets the
// handler when the agenda starts).
void scheduleAgendaUpload();
void setAgendaUploadHandler(std::function<void()> handler);

// The import window: a file in the text exchange format is chosen and checked
// line by line, then its events, narrowed by dates and kinds, are merged into
// agenda.dat after a safety copy in agenda\sauvegardes. Closing the window
// destroys it; the next opening starts from its initial state.
class frmImport : public Form {
    Q_OBJECT
public:
    frmImport();
    ~frmImport() override;

    // Shows the window without making it modal (the agenda's import buttons).
    static void ouvrir();

    QLabel *labDesc;
    QLabel *Label1;
    QPushButton *CmdSource;
    QLineEdit *txtPath;
    QLabel *labNbEv;
    std::array<QLabel *, 4> Label{};
    std::array<QLineEdit *, 2> txtDate{};
    QCheckBox *chkAlerte;
    QCheckBox *chkRdv;
    QCheckBox *chkDoubl;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;
    QLabel *labProg;

    QString cheminImport;      // the path the file chooser returned
    QString nomCopieSecurite;  // the safety copy made by the last import

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void CmdSource_Click();
    void cmdOk_Click();
    void labDesc_Click();

    // The export window's file chooser, in its open mode.
    QString choisirFichier();
    // The chosen file's check with its boxes: the format's faults, the question
    // on an unknown header (a No gives Abandonne), the faulty line.
    ImportMerge::Verification verifierFichier(const QString &chemin);
    void activeControles(bool etat);
    void activeOptions(bool etat);
    void focusChemin();
    // The merge and the reload; true once agenda.dat has been replaced, else
    // `erreur` says why.
    bool importer(QString *erreur);
};
