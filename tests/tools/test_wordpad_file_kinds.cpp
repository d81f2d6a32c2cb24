// A document chosen in Dravost's open box that is not a file: a named pipe, a
// device, a socket or a link to one. The open is refused by a box that names
// it and says what stands there; the text in the editor stays; nothing waits
// on the pipe nor reads the device without end (each case in a process of its
// own, with a deadline).
#include "WordPadFixture.h"

#include "support/SpecialFiles.h"

TEST_F(WordPadTest, ADocumentThatIsNotAFileIsRefusedByName) {
    for (const special_files::Case &c : special_files::kCases) {
        if (c.kind == special_files::Kind::Folder)
            continue;  // a folder has its own words ("C'est un dossier.")
        const QString name = QString::fromUtf8(c.name);
        if (!special_files::runsHere(name, 20000))
            continue;
        frmWPad &w = open();
        type("gardé");
        const QString path = file("document.rtf");
        ASSERT_TRUE(special_files::make(c.kind, path));
        dialogs->answer(Msg::No).answerText(path);
        w.MenuOpen->trigger();
        ASSERT_EQ(dialogs->shown.size(), 3u);
        EXPECT_EQ(dialogs->shown[2].caption, "Dravost : Ouvrir");
        EXPECT_EQ(dialogs->shown[2].text, "Impossible d'ouvrir le fichier " + path + "\nLecture impossible du fichier "
                                              + path + " : " + QString::fromUtf8(c.whatItIs));
        EXPECT_EQ(box().toPlainText(), "gardé");
        EXPECT_TRUE(special_files::stillThere(c.kind, path));
    }
}
