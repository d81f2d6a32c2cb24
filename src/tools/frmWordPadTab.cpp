#include "tools/frmWordPadTab.h"

#include "platform/Dialogs.h"
#include "platform/UserLocale.h"
#include "tools/engine/modWordPad.h"
#include "tools/frmWPad.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>

frmWordPadTab::frmWordPadTab() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Dravost : Insérer un tableau"));
    setFixedSize(tw(4215), tw(3735));

    fraLignes = new QGroupBox(QStringLiteral("Lignes"), this);
    setTwipsGeometry(fraLignes, 120, 60, 3975, 720);
    Label1 = new QLabel(QStringLiteral("Nombre de lignes :"), fraLignes);
    setTwipsGeometry(Label1, 150, 330, 2300, 300);
    txtTab[0] = new QLineEdit(QStringLiteral("2"), fraLignes);
    setTwipsGeometry(txtTab[0], 2700, 300, 900, 330);

    fraColonnes = new QGroupBox(QStringLiteral("Colonnes"), this);
    setTwipsGeometry(fraColonnes, 120, 900, 3975, 2310);
    Label2 = new QLabel(QStringLiteral("Nombre de colonnes :"), fraColonnes);
    setTwipsGeometry(Label2, 150, 330, 2500, 300);
    txtTab[1] = new QLineEdit(QStringLiteral("3"), fraColonnes);
    setTwipsGeometry(txtTab[1], 2700, 300, 900, 330);
    Label3 = new QLabel(QStringLiteral("Largeur des colonnes :"), fraColonnes);
    setTwipsGeometry(Label3, 150, 720, 2500, 300);
    OptLarg[0] = new QRadioButton(QStringLiteral("Largeur Automatique"), fraColonnes);
    setTwipsGeometry(OptLarg[0], 150, 1020, 2300, 300);
    OptLarg[1] = new QRadioButton(QStringLiteral("Spécifier la largeur"), fraColonnes);
    setTwipsGeometry(OptLarg[1], 150, 1350, 2300, 300);
    // Three and a half centimetres, written as the user writes numbers, so that
    // the field passes the check that reads it.
    txtTab[2] = new QLineEdit(QStringLiteral("3") + UserLocale::numbers().decimalPoint() + QStringLiteral("5"),
                              fraColonnes);
    setTwipsGeometry(txtTab[2], 2520, 1335, 780, 330);
    labcm = new QLabel(QStringLiteral("cm"), fraColonnes);
    setTwipsGeometry(labcm, 3360, 1365, 450, 300);
    LabMess = new QLabel(fraColonnes);
    setTwipsGeometry(LabMess, 450, 1650, 3450, 630);
    LabMess->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    setTwipsGeometry(cmdOk, 1500, 3270, 1215, 390);

    for (int i = 0; i < 3; ++i) {
        txtTab[i]->setObjectName(QStringLiteral("txtTab%1").arg(i));
        txtTab[i]->setAlignment(Qt::AlignCenter);
    }
    OptLarg[0]->setObjectName("OptLarg0");
    OptLarg[1]->setObjectName("OptLarg1");
    cmdOk->setObjectName("cmdOk");
    LabMess->setObjectName("LabMess");
    labcm->setObjectName("labcm");
    OptLarg[0]->setChecked(true);
    OptLarg_Click(0);

    connect(OptLarg[0], &QRadioButton::toggled, this, [this](bool on) { if (on) OptLarg_Click(0); });
    connect(OptLarg[1], &QRadioButton::toggled, this, [this](bool on) { if (on) OptLarg_Click(1); });
    connect(cmdOk, &QPushButton::clicked, this, &frmWordPadTab::cmdOk_Click);
    // Escape closes the dialog as its close box does, wherever the focus is in it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Return presses Ok wherever the focus is in it, as a dialog's default button.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *ok = new QShortcut(key, this);
        ok->setContext(Qt::WindowShortcut);
        connect(ok, &QShortcut::activated, cmdOk, &QPushButton::click);
    }
}

void frmWordPadTab::showEvent(QShowEvent *e) {
    // Each opening starts in the rows field, as the first does; the dialog would
    // otherwise give the keys back to whatever had them last (Ok, an option). A
    // window brought back by the desktop keeps its focus.
    if (!e->spontaneous())
        txtTab[0]->setFocus(Qt::OtherFocusReason);
    Form::showEvent(e);
}

void frmWordPadTab::Form_Load() {
    LabMess->setText(QStringLiteral("En fonction de la largeur\nde la fenêtre\nactuellement affichée"));
}

void frmWordPadTab::OptLarg_Click(int index) {
    const bool specified = index == 1;
    labcm->setVisible(specified);
    txtTab[2]->setVisible(specified);
    LabMess->setVisible(!specified);
}

void frmWordPadTab::cmdOk_Click() {
    const QString box = modWordPad::checkTableFields(txtTab[0]->text(), txtTab[1]->text(), txtTab[2]->text(),
                                                     OptLarg[0]->isChecked(), UserLocale::numbers());
    if (!box.isEmpty()) {
        Dialogs::msgBox(box);
        return;
    }
    fermer(true);
}

void frmWordPadTab::fermer(bool inserer) {
    frmWPad *editor = Forms::find<frmWPad>();
    if (editor) {
        editor->setEnabled(true);
        if (inserer)
            editor->InsertTabl();
    }
    hide();
    // Disabled meanwhile, the editor lost its keyboard focus: what the user types
    // next belongs in the text.
    if (editor)
        editor->giveTypingBack();
}

void frmWordPadTab::closeEvent(QCloseEvent *e) {
    e->ignore();
    fermer(false);
}
