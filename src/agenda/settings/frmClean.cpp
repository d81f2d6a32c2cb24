#include "agenda/settings/frmClean.h"

#include "platform/DataRoot.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

frmClean::frmClean() {
    setWindowTitle("Corvane - Nettoyage des fichiers de sauvegarde");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The designed size counts the title bar and the fixed border.
    setFixedSize(tw(kWidth - kFrameWidth), tw(kHeight - kFrameHeight));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setStyleSheet("color: #0000c0;");
    setTwipsGeometry(Label1, 120, 75, 4980, 1530);

    cmdOpen = new QPushButton("Ouvrir ce dossier", this);
    cmdOpen->setObjectName("cmdOpen");
    cmdOpen->setToolTip("ouvre le dossier de sauvegardes");
    setTwipsGeometry(cmdOpen, 3420, 1680, 1680, 375);
    connect(cmdOpen, &QPushButton::clicked, this,
            [] { Launcher::openDocument(DataRoot::path("agenda\\sauvegardes")); });
}

QString frmClean::message() const {
    return "Le dossier de sauvegarde :\n" + QDir::toNativeSeparators(DataRoot::path("agenda\\sauvegardes")) +
           "\n\ncontient " + QString::number(Nbre) + " fichiers\n\nVous devriez penser à nettoyer...";
}

// The count is set after the window exists, so the text is built when it shows.
void frmClean::showEvent(QShowEvent *event) {
    Label1->setText(message());
    Form::showEvent(event);
}
