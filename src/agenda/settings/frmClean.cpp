#include "agenda/settings/frmClean.h"

#include "platform/DataRoot.h"
#include "platform/Launcher.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

frmClean::frmClean() {
    setWindowTitle("Corvane - Nettoyage des fichiers de sauvegarde");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The designed size counts the title bar and the fixed border; the caption is
    // long, so the window is wider where the desktop's title font needs it.
    setFixedSize(std::max(tw(kWidth - kFrameWidth), captionWidth(windowTitle())), tw(kHeight - kFrameHeight));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setStyleSheet("color: #0000c0;");
    Label1->setGeometry(tw(120), tw(75), width() - tw(120) - tw(135), tw(1530));

    cmdOpen = new QPushButton("Ouvrir ce dossier", this);
    cmdOpen->setObjectName("cmdOpen");
    cmdOpen->setToolTip("ouvre le dossier de sauvegardes");
    // At its designed place from the right edge.
    cmdOpen->setGeometry(width() - tw(kWidth - kFrameWidth - 3420), tw(1680), tw(1680), tw(375));
    connect(cmdOpen, &QPushButton::clicked, this,
            [] { Launcher::openDocument(DataRoot::path("agenda\\sauvegardes")); });
}

int frmClean::captionWidth(const QString &caption) {
    // Title fonts are bold, and the bar also holds the window's icon and buttons.
    QFont titre = QApplication::font();
    titre.setBold(true);
    const int barre = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(titre).horizontalAdvance(caption) + 4 * barre;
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
