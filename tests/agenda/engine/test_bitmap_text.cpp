/*
 * Checks that a short text hidden in one pixel row of a 24-bit BMP can be read back, first on
 * bytes in memory, then through HideMp on files. One byte per pixel carries data: the first of the
 * span holds the length, the next ones the text under the key, and the unused ones a filler. The
 * usual arguments are row 3 and pixels 3 to 46, which make 44 bytes and leave room for 43
 * characters.
 */
#include "agenda/engine/BitmapText.h"
#include "agenda/engine/PasswordStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QtEndian>

namespace {

// A 24-bit bitmap with every pixel byte distinct from its neighbours.
QByteArray makeBmp(int width, int height, int bpp = 24, quint32 compression = 0) {
    const int bytesPerPixel = bpp / 8;
    // BMP rows are padded to a multiple of 4 bytes: 47 pixels of 3 bytes make 141 and take 144.
    const int row = ((width * bytesPerPixel) + 3) / 4 * 4;
    // A negative height marks a top-down bitmap, so the size uses its absolute value while the
    // header keeps the sign.
    QByteArray pix(row * std::abs(height), '\0');
    for (int i = 0; i < pix.size(); ++i)
        pix[i] = char((i * 7 + 3) & 0xFF);
    // 14 bytes of file header and 40 of info header, with little-endian numbers; the pixels follow
    // at offset 54.
    QByteArray h(54, '\0');
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(54 + pix.size(), h.data() + 2);
    qToLittleEndian<quint32>(54, h.data() + 10);
    qToLittleEndian<quint32>(40, h.data() + 14);
    qToLittleEndian<qint32>(width, h.data() + 18);
    qToLittleEndian<qint32>(height, h.data() + 22);
    qToLittleEndian<quint16>(1, h.data() + 26);
    qToLittleEndian<quint16>(bpp, h.data() + 28);
    qToLittleEndian<quint32>(compression, h.data() + 30);
    return h + pix;
}

const QByteArray kKey = "Kx7!pQ2#wE9$rT4%yU6";

using BitmapText::Status;

}  // namespace

// A row of 3w bytes needs w % 4 more to reach a multiple of 4, because 3w + w = 4w: for 47 pixels,
// 141 + 3 = 144.
TEST(BitmapText, RowTailBytesIsWidthModFour) {
    for (int w : {1, 2, 3, 4, 45, 46, 47, 48})
        EXPECT_EQ(BitmapText::RowTailBytes(w), w % 4) << w;
}

TEST(BitmapText, HiddenTextComesBackAndOnlyCarryingBytesChange) {
    const QByteArray logo = modEncodeDecode::templateLogo();
    ASSERT_EQ(logo.size(), 54 + 48 * 48 * 3);
    QList<QByteArray> texts{"", "a", QByteArray(43, 'z')};
    // Every one-byte code, 43 at a time.
    for (int start = 0; start < 256; start += 43) {
        // The starts run from 0 to 215, so the last text has only 41 codes, 215 to 255, and leaves
        // room for the filler.
        QByteArray t;
        for (int c = start; c < std::min(256, start + 43); ++c)
            t.append(char(c));
        texts << t;
    }
    for (const QByteArray &text : texts) {
        const auto hidden = BitmapText::hide(logo, text, kKey, 3, 3, 46);
        ASSERT_EQ(hidden.status, Status::Ok);
        ASSERT_EQ(hidden.bytes.size(), logo.size());
        QSet<qint64> carrying;
        for (int k = 3; k <= 46; ++k)
            carrying.insert(BitmapText::carryingOffset(logo, 3, k));
        for (qint64 i = 0; i < logo.size(); ++i) {
            if (!carrying.contains(i)) {
                ASSERT_EQ(hidden.bytes.at(i), logo.at(i)) << "byte " << i << " changed";
            }
        }
        // Length byte, then the text, then the filler 50.
        EXPECT_EQ(quint8(hidden.bytes.at(BitmapText::carryingOffset(logo, 3, 3))), text.size());
        if (text.size() < 43) {
            EXPECT_EQ(quint8(hidden.bytes.at(BitmapText::carryingOffset(logo, 3, 46))), 50);
        }
        const auto back = BitmapText::extract(hidden.bytes, kKey, 3, 3, 46);
        EXPECT_EQ(back.status, Status::Ok);
        EXPECT_EQ(back.text, text);
    }
}

// The length byte does not depend on the key, so the status cannot reveal a wrong key: the call
// returns Ok with ten other characters.
TEST(BitmapText, AnotherKeyGivesTheSameLengthAndOtherCharacters) {
    const QByteArray logo = modEncodeDecode::templateLogo();
    const auto hidden = BitmapText::hide(logo, "motdepasse", kKey, 3, 3, 46);
    const auto back = BitmapText::extract(hidden.bytes, "another-key-0123456", 3, 3, 46);
    ASSERT_EQ(back.status, Status::Ok);
    EXPECT_EQ(back.text.size(), 10);
    EXPECT_NE(back.text, QByteArray("motdepasse"));
}

TEST(BitmapText, CarryingBytesFollowTheRowPadding) {
    // 47 pixels: three filler bytes per row; row 3 starts after two padded rows.
    const QByteArray bmp = makeBmp(47, 3);
    // Rows and pixels count from 1, so two rows of 144 bytes and two pixels of 3 come before this
    // one: 54 + 288 + 6 = 348.
    EXPECT_EQ(BitmapText::carryingOffset(bmp, 3, 3), 54 + 2 * (3 * 47 + 3) + 3 * 2);
    // The smallest size this span accepts: its last pixel is 46 and its row is 3.
    EXPECT_EQ(BitmapText::hide(makeBmp(46, 3), "x", kKey, 3, 3, 46).status, Status::Ok);
    EXPECT_EQ(BitmapText::hide(bmp, "x", kKey, 3, 3, 46).status, Status::Ok);
}

TEST(BitmapText, RefusesWhatCannotCarryTheText) {
    // Each of these four starts as a consistent 48 x 48 bitmap and gets one wrong header field:
    // pixel offset, height, width or info header size. Three times a width of 0x7FFFFFFF does not
    // fit in 32 bits.
    QByteArray lyingOffset = makeBmp(48, 48);
    qToLittleEndian<quint32>(0x7FFFFFF0, lyingOffset.data() + 10);
    QByteArray tooManyRows = makeBmp(48, 48);
    qToLittleEndian<qint32>(49, tooManyRows.data() + 22);
    QByteArray hugeWidth = makeBmp(48, 48);
    qToLittleEndian<qint32>(0x7FFFFFFF, hugeWidth.data() + 18);
    QByteArray shortInfo = makeBmp(48, 48);
    qToLittleEndian<quint32>(12, shortInfo.data() + 14);
    const struct {
        const char *what;
        QByteArray bmp;
        Status status;
    } cases[] = {
        {"not a bitmap", QByteArray("GIF89a") + QByteArray(200, 'x'), Status::NotBmp},
        {"empty file", QByteArray(), Status::NotBmp},
        {"45 pixels wide", makeBmp(45, 3), Status::Unsuitable},
        {"2 rows", makeBmp(48, 2), Status::Unsuitable},
        {"top-down", makeBmp(48, -48), Status::Unsuitable},
        {"32 bits", makeBmp(48, 48, 32), Status::Unsuitable},
        {"8 bits", makeBmp(48, 48, 8), Status::Unsuitable},
        {"compressed", makeBmp(48, 48, 24, 1), Status::Unsuitable},
        {"core header", shortInfo, Status::Unsuitable},
        {"cut headers", makeBmp(48, 48).left(30), Status::Damaged},
        {"cut pixels", makeBmp(48, 48).left(54 + 144 * 10), Status::Damaged},
        {"pixel offset past the end", lyingOffset, Status::Damaged},
        {"more rows than the file holds", tooManyRows, Status::Damaged},
        {"width beyond the file", hugeWidth, Status::Damaged},
    };
    for (const auto &c : cases) {
        // Hiding and extracting must refuse alike. The ten rows left in "cut pixels" include row 3
        // and still count as damaged, since the file must hold every row its header declares.
        EXPECT_EQ(BitmapText::hide(c.bmp, "abc", kKey, 3, 3, 46).status, c.status) << c.what;
        EXPECT_EQ(BitmapText::extract(c.bmp, kKey, 3, 3, 46).status, c.status) << c.what;
    }
    const QByteArray logo = modEncodeDecode::templateLogo();
    EXPECT_EQ(BitmapText::hide(logo, QByteArray(44, 'a'), kKey, 3, 3, 46).status, Status::TextTooLong);
    EXPECT_EQ(BitmapText::hide(logo, "a", kKey, 3, 1, 256).status, Status::Unsuitable);  // span of 256 bytes
    EXPECT_EQ(BitmapText::hide(logo, "a", QByteArray(), 3, 3, 46).status, Status::BadArguments);
}

TEST(BitmapText, LengthBeyondTheSpanReadsAsNoText) {
    QByteArray logo = modEncodeDecode::templateLogo();
    // 44 exceeds the 43 bytes behind the length byte. Such a picture counts as one without text,
    // not as an error.
    logo[BitmapText::carryingOffset(logo, 3, 3)] = char(44);
    const auto back = BitmapText::extract(logo, kKey, 3, 3, 46);
    EXPECT_EQ(back.status, Status::Ok);
    EXPECT_TRUE(back.text.isEmpty());
}

class HideMpFiles : public CorvaneTest {};

// One function works both ways: true hides the text and writes the second path, false fills the
// text and needs no output path. A text that is too long sets only the error, while a file that is
// no bitmap also gives a message to show the user.
TEST_F(HideMpFiles, WritesTheOutputOnlyOnSuccessAndNamesANonBitmap) {
    writeFile("logo.bmp", modEncodeDecode::templateLogo());
    writeFile("other.txt", "not a picture at all");
    QString text = "secret";
    const auto hidden = HideMp(text, dataPath("logo.bmp"), dataPath("out.bmp"), "key", true, 3, 3, 46);
    EXPECT_TRUE(hidden.ok);
    EXPECT_TRUE(hidden.message.isEmpty());
    QString back;
    EXPECT_TRUE(HideMp(back, dataPath("out.bmp"), QString(), "key", false, 3, 3, 46));
    EXPECT_EQ(back, "secret");

    QString tooLong(44, 'a');
    const auto refused = HideMp(tooLong, dataPath("logo.bmp"), dataPath("none.bmp"), "key", true, 3, 3, 46);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.isEmpty());  // refused silently
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_FALSE(QFile::exists(dataPath("none.bmp")));

    // Not a bitmap, in either mode: the message for the user comes back with the refusal.
    for (bool hide : {true, false}) {
        const auto notBmp = HideMp(text, dataPath("other.txt"), dataPath("none.bmp"), "key", hide, 3, 3, 46);
        EXPECT_FALSE(notBmp.ok) << hide;
        EXPECT_EQ(notBmp.message, "Ce n'est pas un format BMP. Abandon du traitement......") << hide;
    }
    EXPECT_FALSE(QFile::exists(dataPath("none.bmp")));
    EXPECT_EQ(readFile("other.txt"), "not a picture at all");
    // The hider shows nothing itself.
    EXPECT_EQ(dialogs->shown.size(), 0u);
}
