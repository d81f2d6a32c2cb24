#pragma once
#include "common/Forms.h"

#include <QByteArray>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The editor's picture dialog: a volume (mount points stand for drives), a folder
// and a picture file; a preview scaled to fit with its size in pixels; "Insérer
// l'image" puts the picture at the editor's caret. Closing it only hides it.
class frmWordPadImportImage : public Form {
    Q_OBJECT
public:
    frmWordPadImportImage();
    void Form_Load() override;

    // The editor has closed: nothing can be inserted until one is open again.
    void editorGone();

    // The current folder of Dir1.
    QString dirPath() const { return dirPath_; }
    // Makes `path` the current folder, as a double click on it in Dir1 does.
    void setDirPath(const QString &path);

    QListWidget *Dir1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *LabInfoSize = nullptr;
    QPushButton *cmdRepWork = nullptr;
    QComboBox *Drive1 = nullptr;
    QListWidget *File1 = nullptr;
    QLineEdit *TxtDest = nullptr;
    QLabel *labImgPath = nullptr;
    QLabel *Picture1 = nullptr;
    QPushButton *cmdOk = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QString workFolder() const;
    void backToWorkFolder();
    void fillDrives();
    void selectDriveOf(const QString &path);
    void Drive1_Change();
    void fillFiles();
    void File1_Click(const QString &name);
    void cmdOk_Click();
    void refreshOk();

    QString dirPath_;
    QByteArray pictureBytes_;
    bool pictureReady_ = false;
    bool fillingDrives_ = false;
};
