#pragma once
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

// The agenda's numbered picture library (frmAgenda.ImageList1): 33 built-in
// pictures of 100 x 65 pixels, then every picture file of agenda\images in name
// order. A record's numImage is the 1-based position in this list.
//
// The editor holds one instance:
//   - its Load handler calls ChargeImages() before the data file is read, then
//     HScrollImage->setMaximum(count());
//   - HScrollImage Change shows pixmap(value) in Image1 (an empty pixmap when the
//     number is out of range: "no picture", never a wrong one);
//   - cmdAddIm Click: n = addPicture(clicEnab); when n > 0,
//     HScrollImage->setMaximum(count()) then HScrollImage->setValue(n) (which shows
//     it and marks the record as changed);
//   - the alert window shows pixmap(numImage) of its record.
//
// Added files are named Im000.gif .. Im999.gif. A new file takes the highest number
// present + 1 (never a gap left by a removed file), so that the pictures already
// chosen by records keep their numbers at the next start; past Im999.gif the user
// is told that the library is full.
class PictureLibrary {
public:
    static constexpr int kBuiltIn = 33;
    static constexpr int kWidth = 100, kHeight = 65;
    static constexpr int kAlerte = 1;       // new alerts
    static constexpr int kRendezVous = 12;  // new appointments

    PictureLibrary();  // holds the built-in pictures

    // Rebuilds the list: the built-in pictures, then the files of agenda\images
    // (sorted by name, case ignored; files that do not load are left out and take no number).
    void ChargeImages();

    int count() const { return images_.size(); }
    bool contains(int numImage) const { return numImage >= 1 && numImage <= images_.size(); }
    // The picture the editor shows for a record's numImage: 0 (and below) shows
    // picture 1, a number past the library its last picture (AfficheEvent).
    int displayNumber(int numImage) const { return numImage < 1 ? 1 : (numImage > count() ? count() : numImage); }
    // Picture numImage (1-based); a null image/pixmap when out of range.
    QImage image(int numImage) const;
    QPixmap pixmap(int numImage) const;

    // The "+" button (cmdAddIm). Asks, lets the user choose a .gif file, copies it as
    // agenda\images\ImNNN.gif and appends it. Returns the new picture's number, 0 when
    // nothing was added (clicEnab False, No, cancel, a file that does not load, full library).
    int addPicture(bool clicEnab);

    // Appends a picture file; false when it does not load as a picture.
    bool append(const QString &path);

    // agenda\images under the data root.
    static QString folder();
    // "Im" + three digits + ".gif".
    static QString fileNameFor(int n);
    // The number the next added picture takes in `dir`: highest ImNNN.gif present + 1,
    // 0 when there is none, -1 when Im999.gif is taken.
    static int nextFileNumber(const QString &dir);

    // Built-in picture n (1..33), drawn at 100 x 65; a null image otherwise.
    static QImage builtInPicture(int n);
    // What built-in picture n shows (for the curious reader of the code and the tests).
    static QString builtInSubject(int n);

private:
    QList<QImage> images_;
};
