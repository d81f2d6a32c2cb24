/*
 * Lets the user walk from a volume to a folder to a picture file, previews the file and hands its
 * bytes to the open editor. A choice in Drive1 or Dir1 goes through setDirPath, which rebuilds the
 * folder list and the file list; a choice in File1 decodes the file and keeps its content for
 * cmdOk_Click. pictureReady_ ties the two halves together: a successful preview sets it, and a
 * change of drive or folder clears it and disables the insert button. The button also needs an
 * open editor, so it is worked out again each time the dialog is shown.
 */
#include "tools/frmWordPadImportImage.h"

#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "tools/engine/modWordPad.h"
#include "tools/frmWPad.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStorageInfo>

#include <algorithm>

namespace {
// These filter the names only. entryList is called without QDir::CaseSensitive, so a name ending
// in ".Jpg" is listed too.
const QStringList kPattern = QStringLiteral("*.jpg;*.JPG;*.jpeg;*.JPEG;*.gif;*.GIF;*.bmp;*.BMP").split(u';');
// Picture files larger than this are not read (no preview could show them anyway).
constexpr qint64 kMaxPictureBytes = 64LL * 1024 * 1024;
}  // namespace

frmWordPadImportImage::frmWordPadImportImage() {
    // A dialog window, so that the desktop keeps it above the editor that owns it.
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Dravost : Insérer un champ Image"));
    setTwipsSize(6030, 4680);

    Dir1 = new QListWidget(this);
    setTwipsGeometry(Dir1, 120, 120, 2775, 1890);
    Image1 = new QLabel(this);
    setTwipsGeometry(Image1, 120, 2160, 2775, 2175);
    // The label stretches its pixmap to its own size whatever the proportions, so the geometry
    // File1_Click takes from previewOf decides the shape shown.
    Image1->setScaledContents(true);
    Image1->hide();
    LabInfoSize = new QLabel(this);
    // "Taille 4000 x 3000 (affichée réduite)" is wider than the preview's column in
    // the desktop's font: the label wraps onto a second line, and the window is tall
    // enough for two lines below the tallest preview.
    LabInfoSize->setWordWrap(true);
    LabInfoSize->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int labelHeight = 2 * LabInfoSize->fontMetrics().lineSpacing() + 4;
    LabInfoSize->setGeometry(tw(120), tw(4440), tw(2775), labelHeight);
    // A picture of 1 x 1000 is the probe for a tall preview: its label position, two text lines
    // and a 60 twip margin give the least height the window needs. The 4680 twips set above stay
    // when they are already enough.
    resize(width(), std::max(height(), tw(modWordPad::previewOf(QSize(1, 1000)).labelTop) + labelHeight + tw(60)));
    cmdRepWork = new QPushButton(QStringLiteral("Répertoire de travail"), this);
    setTwipsGeometry(cmdRepWork, 3000, 120, 2895, 255);
    Drive1 = new QComboBox(this);
    setTwipsGeometry(Drive1, 3000, 480, 2895, 315);
    File1 = new QListWidget(this);
    setTwipsGeometry(File1, 3000, 840, 2895, 2430);
    TxtDest = new QLineEdit(QStringLiteral("\\ImagesCopiees"), this);
    setTwipsGeometry(TxtDest, 3000, 3240, 2895, 285);
    TxtDest->setToolTip(QStringLiteral("dossier destination des images copiées"));
    labImgPath = new QLabel(this);
    setTwipsGeometry(labImgPath, 3000, 3600, 2895, 735);
    labImgPath->setWordWrap(true);
    labImgPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stays hidden: it receives the picture at full size, while Image1 shows the scaled view.
    Picture1 = new QLabel(this);
    Picture1->move(tw(3000), tw(4200));
    Picture1->hide();
    cmdOk = new QPushButton(QStringLiteral("Insérer l'image"), this);
    setTwipsGeometry(cmdOk, 3000, 4320, 2895, 255);
    cmdOk->setEnabled(false);

    Dir1->setObjectName("Dir1");
    Image1->setObjectName("Image1");
    LabInfoSize->setObjectName("LabInfoSize");
    cmdRepWork->setObjectName("cmdRepWork");
    Drive1->setObjectName("Drive1");
    File1->setObjectName("File1");
    TxtDest->setObjectName("TxtDest");
    labImgPath->setObjectName("labImgPath");
    Picture1->setObjectName("Picture1");
    cmdOk->setObjectName("cmdOk");

    connect(cmdRepWork, &QPushButton::clicked, this, &frmWordPadImportImage::backToWorkFolder);
    // Clearing, filling and selecting in the combo box also emit this signal. Without the flag, a
    // refill would count as a user's choice and move the folder list.
    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] {
        if (!fillingDrives_)
            Drive1_Change();
    });
    // The path is copied out of the item before the call, since setDirPath clears Dir1 and so
    // deletes the item.
    connect(Dir1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setDirPath(item->data(Qt::UserRole).toString()); });
    connect(File1, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            File1_Click(name);
    });
    connect(cmdOk, &QPushButton::clicked, this, &frmWordPadImportImage::cmdOk_Click);
    // Escape closes the dialog as its close box does, wherever the focus is in it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// Read afresh at each call, so a change of the working folder counts from the next use.
QString frmWordPadImportImage::workFolder() const { return modWordPad::repTravail.rep; }

void frmWordPadImportImage::Form_Load() { backToWorkFolder(); }

void frmWordPadImportImage::backToWorkFolder() {
    // Each step on its own: a working folder that is not there leaves the lists where they are.
    const QString work = workFolder();
    fillDrives();
    if (!work.isEmpty() && QFileInfo(work).isDir()) {
        selectDriveOf(work);
        setDirPath(work);
    }
    // Needed even though setDirPath fills the list: when the working folder is missing, this is
    // the only refresh of the files shown.
    fillFiles();
    cmdOk->setEnabled(false);
    pictureReady_ = false;
    labImgPath->setText(QStringLiteral(
        "Formats .jpg .jpeg .gif ou .bmp\nLes images doivent être dans votre répertoire de travail"));
    cmdRepWork->setToolTip(work);
}

// Rebuilds the list of mount points and selects the former one again by its path, not by its
// index, which may have shifted. If that volume has gone, the combo box stays on the first entry.
void frmWordPadImportImage::fillDrives() {
    fillingDrives_ = true;
    const QString current = Drive1->currentData().toString();
    Drive1->clear();
    QStringList roots;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid())
            roots << v.rootPath();
    roots.removeDuplicates();
    roots.sort();
    for (const QString &r : roots)
        Drive1->addItem(r, r);
    const int i = Drive1->findData(current);
    if (i >= 0)
        Drive1->setCurrentIndex(i);
    fillingDrives_ = false;
}

// Shows the volume that holds the path without changing the folder. A root absent from the list is
// added at its end; an empty root leaves the selection as it was.
void frmWordPadImportImage::selectDriveOf(const QString &path) {
    const QString root = QStorageInfo(path).rootPath();
    fillingDrives_ = true;
    int i = Drive1->findData(root);
    if (i < 0 && !root.isEmpty()) {
        Drive1->addItem(root, root);
        i = Drive1->count() - 1;
    }
    if (i >= 0)
        Drive1->setCurrentIndex(i);
    fillingDrives_ = false;
}

void frmWordPadImportImage::Drive1_Change() {
    cmdOk->setEnabled(false);
    pictureReady_ = false;
    const QString root = Drive1->currentData().toString();
    if (root.isEmpty() || !QDir(root).isReadable()) {
        Dialogs::msgBox(QStringLiteral("Ce périphérique n'est pas accessible"), Msg::OkOnly,
                        QStringLiteral("Dravost : Importer une Image"));
        selectDriveOf(dirPath_);  // the folder list stays where it was
        return;
    }
    setDirPath(root);
}

// A path that does not exist changes nothing, not even the picture already chosen. Otherwise the
// path is made absolute and cleaned, so that it compares equal to the last entry of the chain.
void frmWordPadImportImage::setDirPath(const QString &path) {
    const QDir dir(path);
    if (!dir.exists())
        return;
    dirPath_ = QDir::cleanPath(dir.absolutePath());
    // The folder's path from its root, one line a level, then its subfolders.
    Dir1->clear();
    QStringList chain;
    for (QDir d(dirPath_);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    // Two spaces a level: /srv/photos gives "/", "srv" after two spaces and "photos" after four,
    // then its subfolders after six.
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = QDir(p).isRoot() ? p : QFileInfo(p).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + name, Dir1);
        // The visible text is only an indented name; the full path travels in the item's data,
        // where the activation handler reads it.
        item->setData(Qt::UserRole, p);
        if (p == dirPath_)
            Dir1->setCurrentItem(item);
        ++depth;
    }
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + sub.fileName(), Dir1);
        item->setData(Qt::UserRole, sub.absoluteFilePath());
    }
    fillFiles();
    cmdOk->setToolTip(QStringLiteral("Copie la sélection dans le répertoire :") + workFolder() + TxtDest->text());
    cmdOk->setEnabled(false);
    pictureReady_ = false;
}

// Signals are blocked so that emptying or refilling the list does not pass for a file choice. An
// empty dirPath_ must be tested, because QDir would take it for the process's current directory.
void frmWordPadImportImage::fillFiles() {
    const QSignalBlocker block(File1);
    File1->clear();
    if (!dirPath_.isEmpty())
        File1->addItems(QDir(dirPath_).entryList(kPattern, QDir::Files, QDir::Name));
}

void frmWordPadImportImage::File1_Click(const QString &name) {
    Image1->hide();
    const QString path = dirPath_ + QStringLiteral("/") + name;
    QFile f(path);
    QImage img;
    QByteArray bytes;
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    // The size is tested before the read, so a file over 64 MiB never enters memory; one of
    // exactly 67,108,864 bytes is still read.
    if (RegularFile::openForReading(f, &kind) && f.size() <= kMaxPictureBytes) {
        bytes = f.readAll();
        img = QImage::fromData(bytes);
    }
    // A null image covers a failed opening, an oversized file and undecodable bytes alike.
    // pictureBytes_ may still hold the previous picture here, and clearing pictureReady_ keeps it
    // from being inserted.
    if (img.isNull()) {
        labImgPath->setText(RegularFile::standsInTheWay(kind) ? RegularFile::cannotRead(path, kind)
                                                              : QStringLiteral("Format d'image non pris en charge"));
        cmdOk->setEnabled(false);
        pictureReady_ = false;
        return;
    }
    const QPixmap full = QPixmap::fromImage(img);
    Picture1->setPixmap(full);
    Picture1->resize(full.size());
    // The file's own bytes are kept, not the decoded pixels, because insertPicture takes a file's
    // content. What is inserted is therefore what was previewed, even if the file changes
    // afterwards.
    pictureBytes_ = bytes;

    const modWordPad::Preview p = modWordPad::previewOf(img.size());
    LabInfoSize->setText(p.sizeLabel);
    setTwipsGeometry(Image1, p.left, p.top, p.width, p.height);
    Image1->setPixmap(full);
    LabInfoSize->move(LabInfoSize->x(), tw(p.labelTop));
    labImgPath->setText(modWordPad::picturePathLabel(dirPath_, workFolder(), name));
    cmdOk->setToolTip(QStringLiteral("Insère l'image sélectionnée :") + labImgPath->text());
    // Must be set before refreshOk, which reads it.
    pictureReady_ = true;
    refreshOk();
    Image1->show();
}

void frmWordPadImportImage::cmdOk_Click() {
    frmWPad *editor = Forms::find<frmWPad>();
    // The tests run in this order so that insertPicture is called only with an editor and a valid
    // preview; its own refusal leads to the same box.
    if (editor && pictureReady_ && editor->insertPicture(pictureBytes_))
        return;
    const QString text = QStringLiteral("Erreur de lecture ou bien \nVotre répertoire de destination :\n") +
                         TxtDest->text() +
                         QStringLiteral("\nn'est pas un répertoire valide!\ncaractères non acceptés \\/:*?\"<>| et "
                                        "évitez les accents\n\nVoulez-vous revenir au répertoire par défaut ?");
    if (Dialogs::msgBox(text, Msg::YesNo, QStringLiteral("Dravost : Copier une image")) == Msg::Yes)
        TxtDest->clear();
}

void frmWordPadImportImage::refreshOk() { cmdOk->setEnabled(pictureReady_ && Forms::exists<frmWPad>()); }

// pictureReady_ is left alone, so the picture already previewed can be inserted once an editor is
// open and the dialog is shown again.
void frmWordPadImportImage::editorGone() { cmdOk->setEnabled(false); }

void frmWordPadImportImage::showEvent(QShowEvent *e) {
    // Each opening starts in the folder list, the first field, as the table dialog starts
    // in its first: the window would otherwise give the keys back to whatever had them
    // last. A window brought back by the desktop keeps its focus.
    if (!e->spontaneous())
        Dir1->setFocus(Qt::OtherFocusReason);
    Form::showEvent(e);
    // An editor may have opened or closed while the dialog was hidden.
    refreshOk();
}

// Refusing the close and hiding instead keeps the window, its folder and the chosen picture for
// the next opening. Escape comes through here too.
void frmWordPadImportImage::closeEvent(QCloseEvent *e) {
    e->ignore();
    hide();
}
