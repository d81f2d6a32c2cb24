#pragma once
#include "agenda/engine/ArchiveRecords.h"
#include "common/Forms.h"

#include <QAbstractListModel>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

// The archive file that the browser shows: full path, empty to ask for one.
extern QString fichierArchives;

// The browser's lines: the check mark ("* " or two blanks) and the display line
// of each record, built when a line is drawn; the hidden value (UserRole) is 1
// for a checked line.
class ArchiveListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ArchiveListModel(const Archive::Store &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // After the store was (re)loaded: every line unchecked.
    void reload();
    bool checked(qint64 row) const { return checked_[size_t(row)] != 0; }
    qint64 checkedCount() const { return checkedCount_; }
    // action 1 check, 0 uncheck, 2 invert; no repaint (see linesChanged).
    void cocherLigne(int action, qint64 row);
    void linesChanged(qint64 first, qint64 last);
    // The checked lines, in list order.
    std::vector<qint64> checkedRows() const;

private:
    const Archive::Store &store_;
    std::vector<char> checked_;
    qint64 checkedCount_ = 0;
};

// The archive browser "Corvane - Archives": the records of one archive file, one
// line each, selected and checked, one edited at a time in the working copy, the
// checked ones exported or imported into the agenda. Destroyed when closed.
class frmArchives : public Form {
    Q_OBJECT
public:
    frmArchives();
    ~frmArchives() override;
    void Form_Load() override;

    // The settings' "Voir Archives": shows the browser of `path` (empty: asks for a file).
    // A browser already open is brought forward as it is.
    static void ouvrir(const QString &path);
    // How the program ends after a successful import (the quit without its question).
    static void setProgramEnd(std::function<void()> end);

    // Controls, named as the archive windows know them.
    QLabel *Label1;
    QToolButton *CmdSource;
    QLineEdit *txtPath;
    QListView *ListArchives;
    QLabel *labWait;
    QPushButton *cmdImport;
    QPushButton *cmdExport;
    QPushButton *cmdAnnuler;
    QPushButton *cmdFiltrer;
    QPushButton *cmdEdit;
    QPushButton *cmdAll;
    QPushButton *cmdCocher;
    QPushButton *cmdDecocher;
    QPushButton *cmdInverser;
    QLabel *labInfos;

    QGroupBox *frameEdit;
    QLineEdit *txtEditTitre;
    QLineEdit *txtDate;
    QLineEdit *txtHeure;
    QTextEdit *rtbComment;
    QLabel *Label6;
    std::array<QRadioButton *, 6> optRappel{};
    QPushButton *cmdEditOk;
    QPushButton *cmdEditAnnul;

    QGroupBox *frmChoixExport;
    std::array<QRadioButton *, 4> optFormatExport{};
    QPushButton *cmdExportOk;
    QPushButton *cmdExportAnnul;

    // The records on show and their lines.
    const Archive::Store &store() const { return store_; }
    ArchiveListModel &model() { return *model_; }
    qint64 lineCount() const { return store_.count(); }
    // The selected lines, as sorted ranges [first, last] that do not overlap.
    std::vector<std::pair<qint64, qint64>> selectedRanges() const;
    qint64 selectedCount() const;

    // Procedures of the browser.
    void chargeArchives();
    void afficheInfos();
    void cocherSelection(int action);
    bool auMoinsUnCoche();
    void activeControles(bool flag);
    // The filter window's click: line `a` joins the selection and becomes the current line.
    void selectionneDepuisFiltre(qint64 a);

    // Handlers, public so that the keys and the tests take the same paths as a click.
    void cmdAll_Click();
    void cmdEdit_Click();
    void cmdEditOk_Click();
    void cmdEditAnnul_Click();
    void cmdExport_Click();
    void cmdExportOk_Click();
    void cmdExportAnnul_Click();
    void cmdImport_Click();
    void cmdFiltrer_Click();
    void CmdSource_Click();

    // Sizes in twips, as designed (title bar and borders included), and the least ones.
    static constexpr int kWidth = 16830, kHeight = 7590, kMinWidth = 15615, kMinHeight = 2990;
    static constexpr int kFrameWidth = 120, kFrameHeight = 510;

Q_SIGNALS:
    // Another file (or the same again) was loaded into the list.
    void listeRechargee();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildEditPanel();
    void buildExportPanel();
    // False when the user gave up choosing: the browser then closes.
    bool choixFichierArchives();
    // The list hidden while many lines change, "Patientez..." showing behind it.
    void hideList();
    void showList();
    // Twips the counts label needs for its longest text with this file's line count,
    // and the least outer width that shows it whole with the buttons after it.
    int largeurInfos() const;
    int largeurMinimale() const;
    void placeControls();
    void exporter(int format);
    bool exportDat(const QString &path);
    bool exportCsv(const QString &path, Archive::Format f);
    bool importer();

    Archive::Store store_;
    ArchiveListModel *model_ = nullptr;
    bool fichierCharge_ = false;  // the list shows a file that loaded
    bool fermerAuChargement_ = false;
    qint64 ligneEditee_ = -1;     // the record being edited (line index), -1 = none
    bool listHadFocus_ = false;   // the list held the keyboard focus when it was hidden
    EvAgenda evEdite_;
};
