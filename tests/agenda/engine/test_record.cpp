// The 274-byte record: layout byte for byte, code page, padding, labels, counts.
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/Windows1252.h"
#include "support/TestEnv.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <limits>

namespace {

QByteArray textField(const QByteArray &bytes, int width) {
    QByteArray b = bytes;
    b.append(QByteArray(width - b.size(), ' '));
    return b;
}

}  // namespace

TEST(EvAgendaRecord, BytesMatchAHandBuiltRecord) {
    // Built field by field as another installation would store it.
    QByteArray golden;
    golden += textField(QByteArray("R\xE9union d'\xE9quipe"), 40);            // titre, Windows-1252
    golden += QByteArray::fromHex("00000000 00f9e540");                        // 45000.0 = 15/03/2023
    golden += QByteArray("09:30:00");                                          // heureDebut
    golden += QByteArray("        ");                                          // heureFin
    golden += textField(QByteArray("\x80 5; \"cit\xE9\"  "), 200);             // commentaire
    golden += QByteArray::fromHex("0300 f7ff 0100 fcff 0100");                 // 3, -9, 1, -4, 1
    ASSERT_EQ(golden.size(), 274);

    EvAgenda e;
    e.titre = QStringLiteral("Réunion d'équipe");
    e.setDate(QDate(2023, 3, 15));
    e.heureDebut = QStringLiteral("09:30:00");
    e.heureFin = QString();
    e.commentaire = QStringLiteral("€ 5; \"cité\"");
    e.numImage = 3;
    e.codeRappel = -9;
    e.Beep = 1;
    e.RappelSave = -4;
    e.alerteEnCours = 1;
    EXPECT_DOUBLE_EQ(e.dateEv, 45000.0);
    EXPECT_EQ(e.toBytes(), golden);

    const EvAgenda back = EvAgenda::fromBytes(golden);
    EXPECT_EQ(back.titre, QStringLiteral("Réunion d'équipe").leftJustified(40));
    EXPECT_EQ(back.date(), QDate(2023, 3, 15));
    EXPECT_EQ(back.heureDebut, QStringLiteral("09:30:00"));
    EXPECT_EQ(back.heureFin, QString(8, u' '));
    EXPECT_EQ(back.commentaire, QStringLiteral("€ 5; \"cité\"  ").leftJustified(200));
    EXPECT_EQ(back.numImage, 3);
    EXPECT_EQ(back.codeRappel, -9);
    EXPECT_EQ(back.Beep, 1);
    EXPECT_EQ(back.RappelSave, -4);
    EXPECT_EQ(back.alerteEnCours, 1);
    EXPECT_EQ(back.toBytes(), golden);
}

TEST(EvAgendaRecord, TextsAreCutToTheirWidthAndUnknownCharactersBecomeQuestionMarks) {
    EvAgenda e;
    e.titre = QString(45, u'x');
    e.heureDebut = QStringLiteral("12:00:00 et plus");
    e.commentaire = QStringLiteral("中文 ok 😀 \u0001a");
    const QByteArray b = e.toBytes();
    EXPECT_EQ(b.mid(0, 40), QByteArray(40, 'x'));
    EXPECT_EQ(b.mid(48, 8), QByteArray("12:00:00"));
    // One "?" per character, the surrogate pair included; a genuine control byte stays.
    EXPECT_EQ(b.mid(64, 12), QByteArray("?? ok ? \x01" "a  "));
}

TEST(EvAgendaRecord, EveryByteValueOfATitleSurvivesReadAndWrite) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QByteArray rec = EvAgenda::blankBytes();
    for (int off = 0; off < 256; off += 40) {
        rec.replace(0, 40, all.mid(off, 40).leftJustified(40, ' ', true));
        EXPECT_EQ(EvAgenda::fromBytes(rec).toBytes(), rec) << "from byte " << off;
    }
    // The table agrees with Qt's own converter.
    QStringDecoder dec("windows-1252");
    EXPECT_EQ(Windows1252::decode(all), dec.decode(all));
    EXPECT_EQ(Windows1252::encode(Windows1252::decode(all)), all);
}

TEST(Windows1252Codec, EncodesEveryCharacterAsQtsConverterWithQuestionMarksForTheRest) {
    int held = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QString c = QString(QChar(char16_t(u)));
        QStringEncoder enc("windows-1252");
        const QByteArray qt = enc.encode(c);
        const QByteArray ours = Windows1252::encode(c);
        if (enc.hasError()) {
            ASSERT_EQ(ours, QByteArray("?")) << std::hex << unsigned(u);
        } else {
            ASSERT_EQ(ours, qt) << std::hex << unsigned(u);
            ++held;
        }
    }
    EXPECT_EQ(held, 256);
}

TEST(Windows1252Codec, NamesEachCharacterItCannotHoldOnce) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Café œuf € « »"), QString()},
        {QStringLiteral("☕ fait ✓, ✓ et ☕"), QStringLiteral("☕✓")},
        {QStringLiteral("a🚀b🚀"), QStringLiteral("🚀")},
        {QString(), QString()},
    };
    for (const auto &[texte, perdus] : cases) {
        EXPECT_EQ(Windows1252::unencodable(texte), perdus) << texte.toStdString();
        // Exactly what the encoding turns into "?".
        EXPECT_EQ(Windows1252::encode(texte).count('?') == 0, perdus.isEmpty()) << texte.toStdString();
    }
}

TEST(EvAgendaRecord, AShortBufferReadsAsBlanksAndZeros) {
    const QByteArray partial = QByteArray("Titre").leftJustified(40, ' ') + QByteArray::fromHex("00000000 00f9e540") + "10:00";
    const EvAgenda e = EvAgenda::fromBytes(partial);
    EXPECT_EQ(e.titre.trimmed(), QStringLiteral("Titre"));
    EXPECT_EQ(e.date(), QDate(2023, 3, 15));
    EXPECT_EQ(e.heureDebut, QStringLiteral("10:00   "));
    EXPECT_EQ(e.heureFin, QString(8, u' '));
    EXPECT_EQ(e.commentaire, QString(200, u' '));
    EXPECT_EQ(e.numImage, 0);
    EXPECT_EQ(e.codeRappel, 0);
    EXPECT_EQ(EvAgenda::fromBytes(QByteArray()).toBytes(), EvAgenda::blankBytes());
}

TEST(EvAgendaRecord, UnusableDateValuesGiveNoDate) {
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300,
                     -1e300, 2958466.0 /* 01/01/10000 */}) {
        EvAgenda e;
        e.dateEv = d;
        EXPECT_FALSE(e.date().isValid()) << d;
    }
    EvAgenda e;
    e.dateEv = 0;
    EXPECT_EQ(e.date(), QDate(1899, 12, 30));
}

TEST(Rappel, LabelsFollowTheTable) {
    const struct { int code; const char *label; } cases[] = {
        {1, "Rappel 5'"}, {2, "Rappel 15'"}, {3, "Rappel Toutes les heures"}, {4, "Rappel Tous les jours"},
        {5, "Rappel Toutes les semaines"}, {6, "Rappel Tous les mois"}, {7, "Rappel -> 1 fois"},
        {0, ""}, {-1, "Inactif"}, {-7, "Inactif"}, {-8, "Rendez-vous"}, {-9, "Rendez-vous"},
        {-10, "Rendez-vous"}, {-11, ""}, {8, ""}, {32767, ""}, {-32768, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rappel::label(c.code), QString::fromUtf8(c.label)) << c.code;
    EXPECT_TRUE(Rappel::isActive(7));
    EXPECT_FALSE(Rappel::isActive(8));
    EXPECT_FALSE(Rappel::isActive(0));
}

TEST(RecordFile, CountRoundsToNearestHalfToEven) {
    const struct { qint64 length, count; } cases[] = {
        {0, 0}, {9, 0}, {10, 0}, {136, 0}, {137, 0}, {138, 1}, {274, 1}, {410, 1},
        {411, 2} /* 1.5 -> 2 */, {685, 2} /* 2.5 -> 2 */, {959, 4} /* 3.5 -> 4 */, {548, 2},
        {274LL * 100000, 100000}, {274LL * 40000 + 200, 40001},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordFile::recordCount(c.length), c.count) << c.length;
}

TEST(RecordFile, CountedCompletesALastRecordThatRoundsUpAndDropsOneThatRoundsDown) {
    const QByteArray one = EvAgenda::blankBytes();
    QByteArray withTail = one + one.left(200);
    QByteArray c = RecordFile::counted(withTail);
    ASSERT_EQ(c.size(), 548);
    EXPECT_EQ(c.mid(274), EvAgenda::blankBytes());
    EXPECT_EQ(RecordFile::counted(one + QByteArray(100, 'z')), one);
}
