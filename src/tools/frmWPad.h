#pragma once
#include "common/Forms.h"
#include "tools/engine/modWordPad.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QToolButton>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTextDocument;
class QTextEdit;
class QTimer;
class QToolBar;

// A toolbar key: a button, a check that stays pressed, one of a group, or a face
// with an arrow. Checks show a third, mixed state when the selection is not uniform.
class WPadButton : public QToolButton {
    Q_OBJECT
public:
    explicit WPadButton(const QString &key, QWidget *parent = nullptr);
    QString key() const { return objectName(); }
    bool isMixed() const { return mixed_; }
    void setMixed(bool mixed);
    // The arrow part of a face-and-arrow key (empty for the others).
    QRect arrowRect() const;

Q_SIGNALS:
    void arrowClicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool mixed_ = false;
};

// The program's own rich-text editor: one RTF document at a time, a toolbar and
// two font lists over the text, a menu bar. Unloaded when closed; the table and
// picture dialogs are hidden instead and keep their fields.
class frmWPad : public Form {
    Q_OBJECT
public:
    frmWPad();
    ~frmWPad() override;
    void Form_Load() override;

    // Writes the document to FullFileName; true when saved (the document is then titled there).
    bool SaveFile(const QString &FullFileName);
    // Builds the table of the table dialog's fields and inserts it at the caret; the
    // caret then stands in the new table's first cell.
    void InsertTabl();
    // Puts raw RTF (a fragment of a document body) at the caret, in place of the
    // selection; false when the fragment could not be read (a box said so).
    bool AjouteRtf(const QString &fragment);
    // Back from a dialog that kept the editor disabled: the keyboard goes to the text,
    // at the caret.
    void giveTypingBack();
    // Puts a picture file's content at the caret, in place of the selection; false when
    // the bytes are not a picture.
    bool insertPicture(const QByteArray &fileBytes);

    // The colour and font choosers (tests answer them; the program shows Qt's dialogs).
    // The colour chooser returns an invalid colour on Cancel.
    struct FontChoice {
        QFont font;
        QColor colour;
    };
    using ColourChooser = std::function<QColor(QWidget *parent, const QColor &initial)>;
    using FontChooser = std::function<bool(QWidget *parent, FontChoice *choice)>;
    static void setChoosers(ColourChooser colour, FontChooser font);

    // Controls, by their names.
    QMenuBar *menuBar = nullptr;
    QMenu *File = nullptr, *MenuEdit = nullptr, *Menuinsert = nullptr, *MenuChamp = nullptr, *MenuFormat = nullptr;
    QAction *MenuNew = nullptr, *MenuOpen = nullptr, *MenuSave = nullptr, *MenuSaveAs = nullptr,
            *MenuSaveDirWork = nullptr, *MenuCopy = nullptr, *MenuPaste = nullptr, *MenuTab = nullptr,
            *MenuChampCol = nullptr, *MenuChampImg = nullptr, *MenuImage = nullptr, *MenuDate = nullptr,
            *MenuTime = nullptr, *MenuFont = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QMenu *SaveMenu = nullptr;  // the Save key's menu: Save2, SaveAs, SaveDirWork
    QLabel *PictureColor = nullptr;
    QLabel *PictureHighLight = nullptr;
    QComboBox *cmbFonts = nullptr;
    QComboBox *cmbFontSize = nullptr;
    QTextEdit *RichTextBox1 = nullptr;
    QTimer *TimerResize = nullptr;

    WPadButton *button(const QString &key) const { return buttons_.value(key); }

    // State, readable by tests.
    const modWordPad::cheminDoc &docCourant() const { return docCourant_; }
    bool docModifie() const { return docModifie_; }
    double derniereCouleur() const { return derniereCouleur_; }
    qint64 dernierSurlignage() const { return dernierSurlignage_; }

    static QString untitledCaption();

    // Shown, or shown again from the tray: what the user types goes into the document.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();
    void buildToolbar();
    void layoutBox();
    int textWidthTwips() const;
    void TimerResize_Timer();

    QTextDocument *newDocument();
    void setBoxDocument(QTextDocument *doc);
    void InitRtf();
    void NewDoc();
    void OpenDoc();
    bool SaveDoc();
    bool SaveFileAs(const QString &dossierInitial);
    bool askSaveChanges(const QString &caption);
    void showTableDialog();
    void keysToTheTableDialog();
    void showPictureDialog();
    void showDialog(QWidget &dialog);

    void ToolBar1_ButtonClick(const QString &key);
    void ToolBar1_ButtonDropDown(const QString &key);
    void ChoixCouleur();
    void ChoixSurligne();
    void InserHighLightText(qint64 couleur);
    void showSwatch(QLabel *swatch, const QColor &c);
    void applyColour(qint64 couleur);
    void toggle(const QString &key);
    void setAlignment(Qt::Alignment a);
    void MenuFont_Click();
    void cmbFonts_Click(int index);
    void cmbFontSize_Click(int index);
    void mirror();
    void setListText(QComboBox *list, bool matched);

    modWordPad::cheminDoc docCourant_;
    bool docModifie_ = false;
    bool redimActif_ = true;
    bool listesActives_ = true;
    bool loading_ = false;  // the box's content is being replaced: no change to count
    bool asking_ = false;   // the save-changes question (or the save it leads to) is open
    bool handingKeys_ = false;  // the table dialog is being given the keys
    double derniereCouleur_ = -1;
    qint64 dernierSurlignage_ = -1;
    QString dialogFolder_;  // the file dialogs' last folder and name
    QString dialogFile_;
    QHash<QString, WPadButton *> buttons_;
};
