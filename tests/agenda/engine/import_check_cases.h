#pragma once
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/ImportMerge.h"
#include "agenda/engine/test_exchange_helpers.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Files the import's check refuses or questions, with its verdict. The engine's
// tests check the verdict; the import window's tests check the boxes it leads to.
namespace exchange_test {

struct ImportCheckCase {
    const char *nom;
    QByteArray contenu;
    bool questionEnTete;              // an unknown header: the window asks first
    ImportMerge::IssueVerification issue;  // the verdict when the user goes on
    int ligne;                        // the "Ligne n" box, 0 when none
    QString debutLigne;               // the first 80 characters that box shows (null: not checked)
    int evenements;                   // lines after the header of an accepted file
};

inline std::vector<ImportCheckCase> importCheckCases() {
    using Issue = ImportMerge::IssueVerification;
    const QString bon = "\"a\";\"02/01/2024\";\"09:00:00\";\"\";\"c\";\"1\";\"-9\";\"0\";\"0\";\"Rendez-vous\"";
    const QString enTete = ExchangeFormat::enTete();
    QByteArray junk;
    for (int i = 0; i < 3000; ++i)
        junk += char((i * 7919 + 13) % 256);
    const QString longue(10000, u'x');
    const QString titreLong =
        "\"" + QString(10000, u'T') + "\";\"02/01/2024\";\"09:00:00\";\"\";\"c\";\"1\";\"-9\";\"0\";\"0\";";
    return {
        {"wrong header", fichier({"Titre;Date", bon}), true, Issue::Accepte, 0, {}, 1},
        {"header with a final ;", fichier({enTete + ";", bon}), true, Issue::Accepte, 0, {}, 1},
        {"wrong header and a faulty line", fichier({"Titre;Date", bon, "b;03/01/2024"}), true, Issue::LigneFautive,
         2, "b;03/01/2024", 0},
        {"missing fields", fichier({enTete, bon, "\"b\";\"03/01/2024\";\"09:00:00\""}), false, Issue::LigneFautive, 2,
         "\"b\";\"03/01/2024\";\"09:00:00\"", 0},
        {"eleven fields", fichier({enTete, bon + ";\"x\""}), false, Issue::LigneFautive, 1, {}, 0},
        {"no such day", fichier({enTete, bon, bon, "a;31/04/2024;09:00;;c;1;-9;0;0;"}), false, Issue::LigneFautive,
         3, "a;31/04/2024;09:00;;c;1;-9;0;0;", 0},
        {"date with a time", fichier({enTete, "a;02/01/2024 09:00:00;09:00;;c;1;-9;0;0;"}), false,
         Issue::LigneFautive, 1, {}, 0},
        {"American date", fichier({enTete, "a;2024-01-02;09:00;;c;1;-9;0;0;"}), false, Issue::LigneFautive, 1, {}, 0},
        {"code above 7", fichier({enTete, "a;02/01/2024;09:00;;c;1;8;0;0;"}), false, Issue::LigneFautive, 1, {}, 0},
        {"code below -10", fichier({enTete, "a;02/01/2024;09:00;;c;1;-11;0;0;"}), false, Issue::LigneFautive, 1, {}, 0},
        {"beep 2", fichier({enTete, bon, "a;02/01/2024;09:00;;c;1;-9;2;0;"}), false, Issue::LigneFautive, 2, {}, 0},
        {"picture 0", fichier({enTete, "a;02/01/2024;09:00;;c;0;-9;0;0;"}), false, Issue::LigneFautive, 1, {}, 0},
        {"empty line", fichier({enTete, bon, "", bon}), false, Issue::LigneFautive, 2, "", 0},
        {"10,000-character junk line", fichier({enTete, longue}), false, Issue::LigneFautive, 1, QString(80, u'x'), 0},
        // Its CR and LF bytes end lines too: the line after the first is no event.
        {"binary junk", junk, true, Issue::LigneFautive, 1, {}, 0},
        {"binary junk after a header", Windows1252::encode(enTete) + "\r\n" + junk, false, Issue::LigneFautive, 1,
         {}, 0},
        // What the desktop's editors write: read as UTF-8, its header known.
        {"UTF-8 with accents",
         (enTete + "\r\n\"Fête\";\"02/01/2024\";\"09:00\";\"\";\"Noël\";\"1\";\"-9\";\"0\";\"0\";\r\n").toUtf8(), false,
         Issue::Accepte, 0, {}, 1},
        {"empty file", QByteArray(), false, Issue::NonConforme, 0, {}, 0},
        {"a 10,000-character title is fine", fichier({enTete, titreLong}), false, Issue::Accepte, 0, {}, 1},
    };
}

}  // namespace exchange_test
