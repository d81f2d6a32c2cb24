/*
 * Checks the numbered picture list that joins the 33 built-in pictures, numbers 1 to 33, to the
 * readable files of agenda/images, numbered from 34. Tests write files under the data folder, load
 * them with ChargeImages, and read pictures back by number. Those that add a picture first queue
 * answers in dialogs, then call addPicture, which uses them in order and returns the new number,
 * or 0 when none was gained. A second PictureLibrary loaded on the same folder plays the next
 * start of the program, showing whether numbers hold.
 */
#include "agenda/core/PictureLibrary.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QSet>

namespace {

// A 1 x 1 GIF of one colour (Qt reads GIF but does not write it).
QByteArray gifOf(const QColor &c) {
    // Only the three colour bytes differ from one call to the next, so equal colours give equal
    // files; the byte comparison of the copied Im000.gif relies on this.
    QByteArray b("GIF89a");
    b += QByteArray::fromHex("01000100800000");  // 1 x 1, global table of 2 colours
    b += char(c.red());
    b += char(c.green());
    b += char(c.blue());
    b += QByteArray::fromHex("000000");
    b += QByteArray::fromHex("2c00000000010001000002024401003b");
    return b;
}

// Already 100 x 65, the size the library holds, unlike the 1 x 1 GIFs.
QByteArray pngOf(const QColor &c) {
    QImage img(100, 65, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The format must be named, since a buffer has no file extension to take it from.
    img.save(&buf, "PNG");
    return bytes;
}

// The middle of a 100 x 65 picture. On a null image pixelColor gives an invalid colour, so a
// comparison with a real colour fails instead of crashing.
QColor centreOf(const QImage &img) { return img.pixelColor(50, 32); }

}  // namespace

class EditorPictures : public CorvaneTest {
protected:
    // Writes outside agenda/images, so the source is not picked up by ChargeImages; the returned
    // full path is what the test answers in the file box.
    QString sourceGif(const QString &name, const QColor &c) {
        const QString rel = "source/" + name;
        writeFile(rel, gifOf(c));
        return dataPath(rel);
    }
    // Lists folders as well as files, so anything unexpected shows up; a missing folder gives an
    // empty list.
    QStringList imagesFolder() const {
        return QDir(dataPath("agenda/images")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(EditorPictures, ThirtyThreeDistinctBuiltInPictures) {
    // Holds one hash per picture: if two pictures had the same pixels, the set would end with
    // fewer than 33 entries.
    QSet<size_t> seen;
    for (int n = 1; n <= PictureLibrary::kBuiltIn; ++n) {
        const QImage img = PictureLibrary::builtInPicture(n);
        ASSERT_FALSE(img.isNull()) << n;
        EXPECT_EQ(img.size(), QSize(100, 65)) << n;
        // Each draws a motif: more than its background colour.
        QSet<QRgb> colours;
        // Every third pixel both ways, 34 x 22 = 748 samples, is enough to meet more than three
        // colours.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << n;
        seen.insert(qHashBits(img.constBits(), img.sizeInBytes()));
        EXPECT_FALSE(PictureLibrary::builtInSubject(n).isEmpty());
    }
    EXPECT_EQ(seen.size(), 33u);
    // Numbers start at 1, so 0 and 34 are the nearest ones outside the range.
    EXPECT_TRUE(PictureLibrary::builtInPicture(0).isNull());
    EXPECT_TRUE(PictureLibrary::builtInPicture(34).isNull());
    EXPECT_EQ(PictureLibrary::builtInSubject(PictureLibrary::kRendezVous), QString("meeting"));
}

TEST_F(EditorPictures, WithoutImagesFolderOnlyBuiltIns) {
    PictureLibrary lib;
    lib.ChargeImages();
    EXPECT_EQ(lib.count(), 33);
    // Loading must not create the folder as a side effect.
    EXPECT_FALSE(QDir(dataPath("agenda/images")).exists());
}

TEST_F(EditorPictures, FolderFilesFollowInNameOrderAndNonPicturesTakeNoNumber) {
    writeFile("agenda/images/b.gif", gifOf(Qt::green));
    writeFile("agenda/images/A.png", pngOf(Qt::red));
    writeFile("agenda/images/Im000.gif", gifOf(Qt::blue));
    writeFile("agenda/images/notes.txt", "pas une image");
    writeFile("agenda/images/Im001.gif", "GIF89a tronqué");
    writeFile("agenda/images/zz.gif", gifOf(Qt::yellow));
    QDir().mkpath(dataPath("agenda/images/sub.gif"));

    PictureLibrary lib;
    lib.ChargeImages();
    ASSERT_EQ(lib.count(), 37);
    EXPECT_EQ(centreOf(lib.image(34)), QColor(Qt::red));
    EXPECT_EQ(centreOf(lib.image(35)), QColor(Qt::green));
    EXPECT_EQ(centreOf(lib.image(36)), QColor(Qt::blue));
    EXPECT_EQ(centreOf(lib.image(37)), QColor(Qt::yellow));
    EXPECT_EQ(lib.image(36).size(), QSize(100, 65));  // held at the library's size

    lib.ChargeImages();  // a second load does not append twice
    EXPECT_EQ(lib.count(), 37);
}

TEST_F(EditorPictures, OutOfRangeNumbersShowNoPicture) {
    // ChargeImages is not called here: the built-in pictures must be there from construction.
    PictureLibrary lib;
    for (int n : {-1, 0, 34, 32767}) {
        EXPECT_TRUE(lib.image(n).isNull()) << n;
        EXPECT_TRUE(lib.pixmap(n).isNull()) << n;
        EXPECT_FALSE(lib.contains(n)) << n;
    }
    EXPECT_FALSE(lib.pixmap(1).isNull());
    EXPECT_FALSE(lib.image(33).isNull());
    // What the editor's display falls back to.
    EXPECT_EQ(lib.displayNumber(0), 1);
    EXPECT_EQ(lib.displayNumber(-4), 1);
    EXPECT_EQ(lib.displayNumber(12), 12);
    // Above the range the number is brought down to the last picture, 33 here, while 0 and below
    // become 1.
    EXPECT_EQ(lib.displayNumber(34), 33);
}

TEST_F(EditorPictures, FirstAddedPictureIsIm000AndNumber34) {
    PictureLibrary lib;
    lib.ChargeImages();
    const QString src = sourceGif("photo.gif", QColor(10, 200, 30));
    // Queued in the order the boxes come: Yes to the question, then the path for the file box.
    dialogs->answer(Msg::Yes).answerText(src);

    EXPECT_EQ(lib.addPicture(true), 34);
    EXPECT_EQ(lib.count(), 34);
    EXPECT_EQ(centreOf(lib.image(34)), QColor(10, 200, 30));
    EXPECT_EQ(imagesFolder(), QStringList({"Im000.gif"}));
    // The file is copied byte for byte, while the picture in memory is the one brought to the
    // library's size.
    EXPECT_EQ(readFile("agenda/images/Im000.gif"), gifOf(QColor(10, 200, 30)));

    ASSERT_EQ(dialogs->shown.size(), 2u);
    const ShownDialog &ask = dialogs->shown[0];
    EXPECT_EQ(ask.kind, ShownDialog::Message);
    EXPECT_EQ(ask.caption, QString("Agenda"));
    EXPECT_EQ(ask.text, QString("Voulez-vous ajouter une image\ndans votre bibliothèque ?"));
    // The default button is part of the check: Enter alone must land on the second button, not on
    // Yes.
    EXPECT_EQ(ask.style, Msg::YesNo | Msg::Question | Msg::DefaultButton2);
    const ShownDialog &choose = dialogs->shown[1];
    EXPECT_EQ(choose.kind, ShownDialog::OpenFile);
    EXPECT_EQ(choose.caption, QString("Ajouter une image 100 x 65 pixels"));
}

// A picture chosen that is not a file (a pipe, a device, a socket, a folder, a
// link to one): a box names it and nothing is copied.
TEST_F(EditorPictures, AChosenPictureThatIsNotAFileIsRefusedByName) {
    PictureLibrary lib;
    lib.ChargeImages();
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        // The kind goes into the name so that the cases, which share one temporary folder, do not
        // collide.
        const QString src = tmp->path() + QStringLiteral("/choisie-%1.gif").arg(int(c.kind));
        ASSERT_TRUE(special_files::make(c.kind, src));
        dialogs->clear();
        dialogs->answer(Msg::Yes).answerText(src);
        EXPECT_EQ(lib.addPicture(true), 0);
        // The question, the file box, then the refusal, which is the third box.
        ASSERT_EQ(dialogs->shown.size(), 3u);
        EXPECT_EQ(dialogs->shown[2].caption, QString("Agenda"));
        EXPECT_EQ(dialogs->shown[2].text, "Lecture impossible du fichier " + src + " : " + QString::fromUtf8(c.whatItIs));
        EXPECT_TRUE(imagesFolder().isEmpty());
        // The refusal must also leave the chosen item where it was.
        EXPECT_TRUE(special_files::stillThere(c.kind, src));
    }
}

// New names never fill a gap: the pictures after it would all move by one at the next start.
TEST_F(EditorPictures, AddedPictureTakesHighestNumberPlusOneAndKeepsItsNumber) {
    writeFile("agenda/images/Im000.gif", gifOf(Qt::red));
    writeFile("agenda/images/Im002.gif", gifOf(Qt::green));
    PictureLibrary lib;
    lib.ChargeImages();
    ASSERT_EQ(lib.count(), 35);
    dialogs->answer(Msg::Yes).answerText(sourceGif("x.gif", Qt::blue));
    // Im000 is 34 and Im002 is 35, so Im003 becomes 36. Had the gap been filled, Im001 would take
    // 35 at the next start and push Im002 to 36, and a stored number would then show another
    // picture.
    EXPECT_EQ(lib.addPicture(true), 36);
    EXPECT_EQ(imagesFolder(), QStringList({"Im000.gif", "Im002.gif", "Im003.gif"}));

    PictureLibrary nextStart;
    nextStart.ChargeImages();
    EXPECT_EQ(centreOf(nextStart.image(35)), QColor(Qt::green));
    EXPECT_EQ(centreOf(nextStart.image(36)), QColor(Qt::blue));
}

// The result is the highest number in use plus one, found from names alone: im041.GIF counts
// whatever its case and although its content is no picture. Names need exactly three digits, so
// Im1000.gif is ignored, and once 999 is taken the answer is -1.
TEST_F(EditorPictures, NextFileNumbers) {
    const QString dir = dataPath("agenda/images");
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), 0);  // no folder yet
    writeFile("agenda/images/photo.gif", gifOf(Qt::red));
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), 0);
    writeFile("agenda/images/im041.GIF", "x");
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), 42);
    QDir().mkpath(dir + "/Im100.gif");  // a folder takes the name too
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), 101);
    writeFile("agenda/images/Im1000.gif", "x");  // not one of the names
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), 101);
    writeFile("agenda/images/Im999.gif", "x");
    EXPECT_EQ(PictureLibrary::nextFileNumber(dir), -1);
    EXPECT_EQ(PictureLibrary::fileNameFor(7), QString("Im007.gif"));
}

TEST_F(EditorPictures, FullLibraryIsToldAndNothingIsAsked) {
    // One file is enough to fill the library, because the highest number decides and not how many
    // files there are.
    writeFile("agenda/images/Im999.gif", gifOf(Qt::red));
    PictureLibrary lib;
    lib.ChargeImages();
    dialogs->answer(Msg::Yes);
    EXPECT_EQ(lib.addPicture(true), 0);
    EXPECT_EQ(lib.count(), 34);
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].kind, ShownDialog::Message);
    EXPECT_EQ(dialogs->shown[1].caption, QString("Agenda"));
    EXPECT_TRUE(dialogs->shown[1].text.contains("pleine"));
    // The user must not be sent to choose a file that could not be given a name.
    EXPECT_EQ(dialogs->count(ShownDialog::OpenFile), 0);
}

TEST_F(EditorPictures, NothingAddedOnNoCancelOrDisabledClicks) {
    PictureLibrary lib;
    lib.ChargeImages();

    EXPECT_EQ(lib.addPicture(false), 0);  // clicEnab False: not even asked
    EXPECT_TRUE(dialogs->shown.empty());

    dialogs->answer(Msg::No);
    EXPECT_EQ(lib.addPicture(true), 0);
    // The boxes are not cleared between steps, so this count is cumulative: 0 after No, then 1
    // once Yes has led to a cancelled file box.
    EXPECT_EQ(dialogs->count(ShownDialog::OpenFile), 0);

    dialogs->answer(Msg::Yes).answerCancel();
    EXPECT_EQ(lib.addPicture(true), 0);
    EXPECT_EQ(dialogs->count(ShownDialog::OpenFile), 1);

    dialogs->answer(Msg::Yes).answerText(dataPath("source/absent.gif"));
    EXPECT_EQ(lib.addPicture(true), 0);

    EXPECT_EQ(lib.count(), 33);
    // No failed attempt may leave an empty folder behind.
    EXPECT_FALSE(QDir(dataPath("agenda/images")).exists());
}

TEST_F(EditorPictures, FileThatIsNotAPictureIsCopiedButTakesNoNumber) {
    PictureLibrary lib;
    lib.ChargeImages();
    writeFile("source/faux.gif", "ceci n'est pas une image");
    dialogs->answer(Msg::Yes).answerText(dataPath("source/faux.gif"));
    // The return value tells whether a picture was gained, not whether a file was copied: here
    // Im000.gif exists and the result is still 0.
    EXPECT_EQ(lib.addPicture(true), 0);
    EXPECT_EQ(lib.count(), 33);
    EXPECT_EQ(imagesFolder(), QStringList({"Im000.gif"}));

    // The next one goes after it, and reading the folder again gives it number 34.
    dialogs->answer(Msg::Yes).answerText(sourceGif("ok.gif", Qt::cyan));
    // File names and picture numbers part here: the file is Im001.gif, but as Im000.gif takes no
    // number the picture is still 34.
    EXPECT_EQ(lib.addPicture(true), 34);
    EXPECT_EQ(imagesFolder(), QStringList({"Im000.gif", "Im001.gif"}));
    PictureLibrary nextStart;
    nextStart.ChargeImages();
    EXPECT_EQ(nextStart.count(), 34);
    EXPECT_EQ(centreOf(nextStart.image(34)), QColor(Qt::cyan));
}
