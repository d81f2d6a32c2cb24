/*
 * Lays out a small window around the formula generator and shows what it returns. The constructor
 * builds the fields with their starting values and connects the button. A click copies the fields
 * into a request, runs the generator and puts the text in the result box, with a message when a
 * bound is refused. Editing a field alone recalculates nothing.
 */
#include "tools/frmAZ.h"

#include "platform/Dialogs.h"
#include "tools/engine/FormulaGenerator.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The label belongs to its parent, which deletes it; callers keep the pointer only to style it.
QLabel *label(QWidget *parent, const QString &text, QRect place) {
    auto *l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

}  // namespace

frmAZ::frmAZ() {
    setWindowTitle(QStringLiteral("Calcul de formules répétitives pour EXCEL"));
    // With CustomizeWindowHint the title bar has just the buttons listed here, so there is no
    // maximize button to go with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The children are placed in pixels and reach 588 across and 346 down, so a smaller window
    // would cut them off.
    setFixedSize(tw(8940), tw(5310));

    // The runs of blanks place the lines inside the labels' width.
    auto *copyHint = label(this,
                           QStringLiteral("Pour les formules dans EXCEL               utilisez copier/ coller"),
                           {8, 6, 250, 40});
    auto *help = label(this,
                       QStringLiteral(
                           "Dans votre formule, placez x quand vous voulez que ce soit le caractère à répéte"
                           "r depuis votre première valeur à votre dernière.  Exemple taper BONJOUR x dans v"
                           "otre formule               x de A à Z                                           "
                           " vous aurez BONJOUR A BONJOUR B  BONJOUR C ... etc                              "
                           "  évidemment, x est une lettre réservée dans votre formule."),
                       {270, 6, 318, 110});
    for (QLabel *l : {copyHint, help}) {
        // As rich text, the runs of blanks would collapse into single ones and the lines would
        // shift.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setStyleSheet("color: #000080;");
    }

    label(this, QStringLiteral("Formule"), {8, 106, 200, 18});
    // The blank at the end separates the repeats. With both boxes checked, the starting values
    // give "=BONJOUR A BONJOUR B" and so on to "BONJOUR Z", the last blank being the character
    // dropped.
    txtFor = new QLineEdit(QStringLiteral("BONJOUR x "), this);
    txtFor->setObjectName("txtFor");
    txtFor->setGeometry(8, 124, 580, 24);

    label(this, QStringLiteral("x de"), {8, 158, 34, 24});
    txtDep = new QLineEdit(QStringLiteral("A"), this);
    txtDep->setObjectName("txtDep");
    txtDep->setGeometry(44, 158, 40, 24);
    txtDep->setAlignment(Qt::AlignCenter);
    label(this, QStringLiteral("à"), {92, 158, 14, 24});
    TxtArr = new QLineEdit(QStringLiteral("Z"), this);
    TxtArr->setObjectName("TxtArr");
    TxtArr->setGeometry(110, 158, 40, 24);
    TxtArr->setAlignment(Qt::AlignCenter);

    Check1 = new QCheckBox(QStringLiteral("Ajouter = au début de la formule"), this);
    Check1->setObjectName("Check1");
    Check1->setGeometry(170, 152, 300, 20);
    Check1->setChecked(true);
    Check2 = new QCheckBox(QStringLiteral("Supprimer le dernier caractère de la formule"), this);
    Check2->setObjectName("Check2");
    Check2->setGeometry(170, 172, 300, 20);
    Check2->setChecked(true);

    cmdOK = new QPushButton(QStringLiteral("Calcul"), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(488, 156, 100, 28);
    connect(cmdOK, &QPushButton::clicked, this, &frmAZ::cmdOK_Click);

    label(this, QStringLiteral("Résultat de votre calcul"), {8, 196, 300, 18});
    // The box stays editable, so the formula can be touched up before copying; the next
    // calculation replaces it.
    rtb1 = new QPlainTextEdit(this);
    rtb1->setObjectName("rtb1");
    rtb1->setGeometry(8, 214, 580, 132);
}

// The bounds are passed as typed, because the generator does the choosing of characters and the
// checking.
void frmAZ::cmdOK_Click() {
    FormulaGenerator::Request request;
    request.pattern = txtFor->text();
    request.first = txtDep->text();
    request.last = TxtArr->text();
    request.addEquals = Check1->isChecked();
    request.dropLastChar = Check2->isChecked();
    const FormulaGenerator::Result r = FormulaGenerator::build(request);
    // A refused range leaves no partial result behind.
    rtb1->setPlainText(r.text);
    // An empty bound brings no message; the result box simply shows the text returned.
    if (r.status == FormulaGenerator::Result::BoundOutsideCodePage)
        Dialogs::msgBox(QStringLiteral("Le caractère « %1 » n'existe pas dans le jeu de caractères Windows "
                                       "(Windows-1252) : choisissez un autre caractère.")
                            .arg(r.refused),
                        Msg::OkOnly | Msg::Exclamation);
}

void frmAZ::closeEvent(QCloseEvent *event) {
    event->accept();
    // Unloading comes last, so the handler does not use the form after giving it up.
    Forms::unload<frmAZ>();
}
