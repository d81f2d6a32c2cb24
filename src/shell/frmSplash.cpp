/*
 * Builds a small borderless window whose constructor fixes the size, fetches a picture of that
 * size and places two labels with placeholder texts. Form_Load then swaps in the version numbers
 * and the program file's date, relying on the positions already set. Painting draws the stored
 * picture, and a mouse press unloads the form.
 */
#include "shell/frmSplash.h"

#include "platform/DataRoot.h"
#include "shell/ShellPictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {
QLabel *makeLabel(QWidget *parent, const QString &caption, double pointSize, bool italic) {
    auto *l = new QLabel(caption, parent);
    QFont f("Arial");
    f.setPointSizeF(pointSize);
    f.setItalic(italic);
    l->setFont(f);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 192));
    l->setPalette(pal);
    return l;
}
}  // namespace

frmSplash::frmSplash() {
    // No border, no title-bar buttons, no taskbar button.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setWindowTitle("Corvane");
    setTwipsSize(4500, 2880);
    // Needs the size set just above, since paintEvent draws the picture unscaled.
    background_ = ShellPictures::splashBackground(size());

    lblVersion = makeLabel(this, "Version", 12, true);
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->move(tw(600), tw(1440));
    lblVersion->adjustSize();

    labYear = makeLabel(this, "annee", 9.75, false);
    labYear->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labYear->move(tw(2880), tw(2010));
    // The width of this placeholder fixes the right edge that Form_Load later keeps, so another
    // text or font here shifts the date.
    labYear->adjustSize();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

QString frmSplash::programFileDate(const QString &folder) {
    const QFileInfo program(folder + "/corvane");
    if (!program.isFile() || !program.isReadable())
        return QString();
    const QDateTime when = program.lastModified();
    return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
}

void frmSplash::Form_Load() {
    lblVersion->setText(QStringLiteral("V%1.%2.%3")
                            .arg(CORVANE_VERSION_MAJOR)
                            .arg(CORVANE_VERSION_MINOR)
                            .arg(CORVANE_VERSION_REVISION));
    lblVersion->adjustSize();

    const QString date = programFileDate(QFileInfo(DataRoot::executablePath()).absolutePath());
    // With no readable date the label keeps its placeholder text.
    if (!date.isEmpty()) {
        // Right-aligned and sized to its text: it grows to the left, its right edge stays.
        const int right = labYear->geometry().right();
        labYear->setText(datePrefix() + date);
        labYear->adjustSize();
        // QRect::right() is x + width - 1, hence the + 1: a label at x 190, 40 wide, has right
        // 229; at 110 wide it moves to 120 and still ends at 229.
        labYear->move(right - labYear->width() + 1, labYear->y());
    }
}

void frmSplash::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
}

void frmSplash::mousePressEvent(QMouseEvent *) {
    // Gone at once; the fade timer will not bring it back (its opacity is past 8).
    Forms::unload<frmSplash>();
}
