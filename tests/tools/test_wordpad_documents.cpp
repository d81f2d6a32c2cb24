/*
 * Drives the word processor window through its menus, keys and close requests, and checks the
 * outcome in captions, the modified flag, the text box and files on disk. Dialogs are scripted: a
 * test queues answers on `dialogs` first, then triggers the command, then reads what was displayed
 * from `shown`, in order of appearance. Queueing must come first because the command has run to
 * its end by the time the trigger returns. `clear()` between steps keeps indexes and counts tied
 * to a single command. Document state carries over from step to step inside a test, so the order
 * of the steps matters.
 */
#include "WordPadFixture.h"

#include "platform/DataRoot.h"
#include "platform/Program.h"
#include "platform/SafeFile.h"
#include "shell/frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QMenuBar>

namespace {
// The same wording is expected from New, Open, quitting and the end of the session. Only the
// caption differs: New and Open show kPromptTitle, the session end shows the window's untitled
// caption.
const QString kQuestion = QStringLiteral("Voulez-vous d'avoir enregistrer les changements ?");
const QString kPromptTitle = QStringLiteral("Dravost : Nouveau document");
const QString kSaveTitle = QStringLiteral("Dravost : Enregistrement d'un fichier rtf");
}  // namespace

TEST_F(WordPadTest, OpensUntitledWithItsListsMenusAndToolbar) {
    frmWPad &w = open();
    EXPECT_EQ(w.windowTitle(), "Dravost: Assitant - DocumentSansTitre.rtf");
    // An empty `complet` is what marks a document as having no file yet; the default name lives
    // apart, in `repTravail`.
    EXPECT_TRUE(w.docCourant().complet.isEmpty());
    EXPECT_FALSE(w.docModifie());
    EXPECT_EQ(modWordPad::repTravail.rep, DataRoot::root());
    EXPECT_EQ(modWordPad::repTravail.nom, "SansTitre1.rtf");
    QStringList sizes;
    for (int i = 0; i < w.cmbFontSize->count(); ++i)
        sizes << w.cmbFontSize->itemText(i);
    EXPECT_EQ(sizes.join(","), "6,7,8,9,10,11,12,14,16,18,20,22,24,26,28,36,48,72");
    EXPECT_EQ(w.cmbFonts->toolTip(), "Police de Caractères");
    EXPECT_EQ(w.cmbFontSize->toolTip(), "Taille");
    EXPECT_EQ(box().toPlainText(), QString());

    // The menu bar's captions, in order.
    QStringList menus;
    for (QAction *m : w.menuBar->actions()) {
        QStringList items;
        for (QAction *a : m->menu()->actions())
            items << a->text();
        // Each menu collapses to one string, for example "Edition: Copier | Coller", so a single
        // comparison covers captions, entries and their order.
        menus << m->text() + ": " + items.join(" | ");
    }
    EXPECT_EQ(menus, (QStringList{
                         "Fichier: Nouveau | Ouvrir | Enregistrer | Enregistrer sous | Enregistrer dans le répertoire de Travail",
                         "Edition: Copier | Coller",
                         "Insertion: Tableau | Champ | Image | Date | Heure",
                         "Format: Police"}));
    EXPECT_EQ(w.MenuNew->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(w.MenuOpen->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.MenuSave->shortcut(), QKeySequence("Ctrl+S"));

    // 25 toolbar entries: 17 keys, two empty places under the swatches, six separators.
    EXPECT_EQ(w.Toolbar1->actions().size(), 25);
    // `checkable` is for keys that stay pressed, such as bold or alignment. `drop` is for keys
    // with a separate arrow part, which Qt calls MenuButtonPopup.
    struct Key {
        const char *key, *tip;
        bool checkable, drop;
    } keys[] = {
        {"New", "Nouveau", false, false},
        {"Open", "Ouvrir", false, false},
        {"Save", "Enregistrer (voir Flèche)", false, true},
        {"Preview", "Aperçu", false, false},
        {"Bold", "Gras", true, false},
        {"Italic", "Italique", true, false},
        {"Under", "Souligné", true, false},
        {"Color", "Couleur du Texte", false, true},
        {"HighLight", "Surligner le texte ou fond tableau", false, true},
        {"Left", "à Gauche", true, false},
        {"Center", "Centré", true, false},
        {"Right", "à Droite", true, false},
        {"Date", "Insérer le champ Date", false, false},
        {"Time", "Insérer le champ Heure", false, false},
        {"Tab", "Insérer un tableau", false, false},
        {"Img", "Ajouter une image (sera enregistrée dans le Rtf)", false, false},
        {"imgLink", "Insérer un lien vers une image", false, false},
    };
    for (const Key &k : keys) {
        WPadButton *b = w.button(k.key);
        // A fatal check, since the next lines dereference the pointer.
        ASSERT_NE(b, nullptr) << k.key;
        // The tips hold accented letters in plain char arrays, so they are decoded explicitly as
        // UTF-8.
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(k.tip));
        EXPECT_EQ(b->isCheckable(), k.checkable) << k.key;
        EXPECT_EQ(b->popupMode() == QToolButton::MenuButtonPopup, k.drop) << k.key;
    }
    QStringList saveMenu;
    for (QAction *a : w.SaveMenu->actions())
        saveMenu << a->objectName() + "=" + a->text();
    EXPECT_EQ(saveMenu, (QStringList{"Save2=Enregistrer", "SaveAs=Enregistrer sous",
                                     "SaveDirWork=Enregistrer dans repertoire de travail"}));
    EXPECT_TRUE(w.PictureColor->isHidden());
    EXPECT_TRUE(w.PictureHighLight->isHidden());
    EXPECT_EQ(w.PictureColor->toolTip(), "Dernière couleur sélectionnée");
    EXPECT_EQ(w.PictureHighLight->toolTip(), "Dernière couleur du surlignage");
}

TEST_F(WordPadTest, SaveUntitledThenTitled) {
    frmWPad &w = open();
    type("Bonjour");
    EXPECT_TRUE(w.docModifie());

    // Untitled: the save dialog in the program folder, with no name.
    const QString path = file("lettre.rtf");
    // One answer is enough: the file doesn't exist yet, so no overwrite question follows the save
    // dialog.
    dialogs->answerText(path);
    QTest::keyClick(&box(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs->count(ShownDialog::SaveFile), 1);
    // For a save dialog, `text` holds the starting folder and `proposed` the suggested file name.
    EXPECT_EQ(dialogs->last()->text, DataRoot::root());
    EXPECT_EQ(dialogs->last()->proposed, QString());
    EXPECT_EQ(w.windowTitle(), "Dravost : Assistant - " + path);
    EXPECT_EQ(w.docCourant().complet, path);
    EXPECT_EQ(w.docCourant().nom, "lettre.rtf");
    EXPECT_FALSE(w.docModifie());
    EXPECT_TRUE(read(path).startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(read(path).contains("Bonjour"));

    // Titled: written at once, no dialog, no overwrite question.
    type(" encore");
    // Without this the record would still hold the first save dialog and the emptiness check below
    // would fail.
    dialogs->clear();
    w.MenuSave->trigger();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(read(path).contains("Bonjour encore"));
    EXPECT_FALSE(w.docModifie());

    // A name without extension gets ".rtf".
    dialogs->answerText(file("sans"));
    w.MenuSaveAs->trigger();
    EXPECT_EQ(w.docCourant().complet, file("sans.rtf"));
    EXPECT_TRUE(QFileInfo::exists(file("sans.rtf")));
}

TEST_F(WordPadTest, SaveAsAndTheOverwriteQuestion) {
    frmWPad &w = open();
    const QString existing = file("existe.rtf");
    write(existing, "ancien");
    type("texte");
    const QString question = existing + "\n\nCe fichier existe déjà.\nEcraser le fichier existant ?";

    // Cancel in the question: nothing changes.
    dialogs->answerText(existing).answer(Msg::Cancel);
    w.MenuSaveAs->trigger();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].caption, kSaveTitle);
    EXPECT_EQ(dialogs->shown[1].text, question);
    EXPECT_EQ(dialogs->shown[1].style, int(Msg::YesNoCancel));
    EXPECT_EQ(read(existing), "ancien");
    EXPECT_TRUE(w.docModifie());
    EXPECT_EQ(w.windowTitle(), frmWPad::untitledCaption());

    // No: the dialog again; its Cancel ends everything.
    dialogs->clear();
    // No leads back to the save dialog, so a third answer is needed to end the loop. The sequence
    // is save dialog, question, save dialog, hence a count of 2 below.
    dialogs->answerText(existing).answer(Msg::No).answerCancel();
    w.MenuSaveAs->trigger();
    EXPECT_EQ(dialogs->count(ShownDialog::SaveFile), 2);
    EXPECT_EQ(read(existing), "ancien");

    // Yes: written over.
    dialogs->clear();
    dialogs->answerText(existing).answer(Msg::Yes);
    w.MenuSaveAs->trigger();
    EXPECT_TRUE(read(existing).contains("texte"));
    EXPECT_EQ(w.windowTitle(), "Dravost : Assistant - " + existing);

    // Save As on a titled document proposes its full path.
    dialogs->clear();
    dialogs->answerCancel();
    w.MenuSaveAs->trigger();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].proposed, existing);
    // The starting folder is now the process's current directory, unlike an untitled document,
    // which starts in DataRoot::root().
    EXPECT_EQ(dialogs->shown[0].text, QDir::currentPath());

    // A folder is never saved over: told, then the dialog again.
    QDir().mkpath(file("dossier.rtf"));
    dialogs->clear();
    // The two answers belong to the two save dialogs; the message between them, at index 1, has
    // none scripted.
    dialogs->answerText(file("dossier.rtf")).answerCancel();
    w.MenuSaveAs->trigger();
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[1].text, file("dossier.rtf") + "\n\nC'est un dossier : choisissez un nom de fichier.");
    EXPECT_EQ(dialogs->shown[2].kind, ShownDialog::SaveFile);
    EXPECT_TRUE(QFileInfo(file("dossier.rtf")).isDir());
}

TEST_F(WordPadTest, FailedSaveSaysSoAndKeepsTheOldFile) {
    frmWPad &w = open();
    const QString path = file("garde.rtf");
    write(path, "{\\rtf1 ancien}");
    type("nouveau");
    dialogs->clear();
    dialogs->answerText(path).answer(Msg::Yes);
    // Makes the write break off after 10 bytes. The RTF header expected elsewhere, up to
    // "ansicpg1252", is already 23 bytes, so the failure falls in the middle of the document.
    SafeFile::failAfterBytesForTests(10);
    w.MenuSaveAs->trigger();
    // Reset before any check, because a failing ASSERT leaves the test at once and would otherwise
    // carry the simulated failure into later saves.
    SafeFile::failAfterBytesForTests(-1);
    // Save dialog, overwrite question, then the failure message at index 2.
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[2].caption, kSaveTitle);
    EXPECT_TRUE(dialogs->shown[2].text.startsWith("Le document n'a pas été enregistré dans " + path + "\n"));
    EXPECT_EQ(read(path), "{\\rtf1 ancien}");
    // The new path, the caption and the cleared flag are taken over only after a successful write,
    // so a failed save leaves the document untitled and modified.
    EXPECT_TRUE(w.docModifie());
    EXPECT_EQ(w.windowTitle(), frmWPad::untitledCaption());
    EXPECT_TRUE(w.docCourant().complet.isEmpty());

    // A read-only file: refused, kept as it was.
    const QString locked = file("lecture-seule.rtf");
    write(locked, "{\\rtf1 protege}");
    // Permissions are changed after the content is written, as the file could not be filled once
    // it is read-only.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadUser);
    {
        dialogs->clear();
        // The overwrite question still comes first for a read-only file; the refusal follows the
        // Yes.
        dialogs->answerText(locked).answer(Msg::Yes);
        w.MenuSaveAs->trigger();
        ASSERT_EQ(dialogs->shown.size(), 3u);
        EXPECT_EQ(dialogs->shown[2].text,
                  "Le document n'a pas été enregistré dans " + locked + "\nLe fichier est en lecture seule.");
        EXPECT_EQ(read(locked), "{\\rtf1 protege}");
        EXPECT_TRUE(w.docModifie());
    }

    // A vanished folder: the same.
    dialogs->clear();
    dialogs->answerText(file("parti/x.rtf"));
    w.MenuSaveAs->trigger();
    // Two dialogs rather than three: nothing exists at that path, so there is no overwrite
    // question before the failure message.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_TRUE(dialogs->shown[1].text.startsWith("Le document n'a pas été enregistré dans " + file("parti/x.rtf")));
    EXPECT_TRUE(w.docModifie());
}

TEST_F(WordPadTest, SaveChangesQuestionBeforeNewOpenAndClose) {
    frmWPad &w = open();
    // Not modified: nothing asked.
    w.MenuNew->trigger();
    EXPECT_TRUE(dialogs->shown.empty());

    type("brouillon");
    struct Case {
        const char *what;
        std::function<void()> command;
    } commands[] = {{"New", [&] { w.MenuNew->trigger(); }}, {"Open", [&] { w.MenuOpen->trigger(); }}};
    for (const Case &c : commands) {
        // Cancel: the command stops, the document stays.
        dialogs->clear();
        dialogs->answer(Msg::Cancel);
        c.command();
        ASSERT_EQ(dialogs->shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs->shown[0].caption, kPromptTitle);
        EXPECT_EQ(dialogs->shown[0].text, kQuestion);
        EXPECT_EQ(dialogs->shown[0].style, int(Msg::YesNoCancel));
        EXPECT_EQ(box().toPlainText(), "brouillon");
        // Yes then Cancel in the save dialog: stopped, still modified.
        dialogs->clear();
        // Yes on an untitled document needs a file name, so the save dialog opens; cancelling it
        // counts as cancelling the whole command.
        dialogs->answer(Msg::Yes).answerCancel();
        c.command();
        EXPECT_EQ(dialogs->count(ShownDialog::SaveFile), 1) << c.what;
        EXPECT_EQ(box().toPlainText(), "brouillon");
        EXPECT_TRUE(w.docModifie());
    }

    // Open answered No: the chosen file replaces the document, not modified.
    const QString other = file("autre.rtf");
    write(other, "{\\rtf1\\ansi Autre texte\\par}");
    dialogs->clear();
    // No answers the save question, and the path then answers the open dialog.
    dialogs->answer(Msg::No).answerText(other);
    w.MenuOpen->trigger();
    // The closing \par ends the paragraph and adds no empty line to the plain text.
    EXPECT_EQ(box().toPlainText(), "Autre texte");
    EXPECT_FALSE(w.docModifie());
    EXPECT_EQ(w.windowTitle(), "Dravost : Assistant - " + other);

    // New answered Yes saves first.
    type("!");
    dialogs->clear();
    // Yes alone suffices here, as the document already has a path and is saved without a dialog.
    dialogs->answer(Msg::Yes);
    w.MenuNew->trigger();
    EXPECT_TRUE(read(other).contains("!Autre texte"));
    EXPECT_EQ(box().toPlainText(), QString());
    EXPECT_EQ(w.windowTitle(), frmWPad::untitledCaption());
    EXPECT_TRUE(w.docCourant().complet.isEmpty());

    // Close: Cancel keeps the window, No closes it and the next opening is new.
    type("perdu?");
    dialogs->clear();
    dialogs->answer(Msg::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(Forms::exists<frmWPad>());
    EXPECT_TRUE(w.isVisible());
    dialogs->answer(Msg::No);
    EXPECT_TRUE(w.close());
    // Deferred deletions run from an event loop, which the test doesn't enter here, so they are
    // delivered by hand. From here on `w` refers to a destroyed window and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Forms::exists<frmWPad>());
    frmWPad &again = open();
    EXPECT_EQ(again.RichTextBox1->toPlainText(), QString());
    EXPECT_FALSE(again.docModifie());
}

// The quit check relies on the same question: Cancel makes mayEnd() return false and leaves the
// editor open, No makes it return true.
TEST_F(WordPadTest, QuittingAsksAboutUnsavedChanges) {
    open();
    EXPECT_TRUE(Program::mayEnd());  // nothing to save
    type("x");
    dialogs->answer(Msg::Cancel);
    EXPECT_FALSE(Program::mayEnd());
    EXPECT_TRUE(Forms::exists<frmWPad>());
    EXPECT_EQ(dialogs->last()->text, kQuestion);
    dialogs->answer(Msg::No);
    EXPECT_TRUE(Program::mayEnd());
}

// Logging out of the desktop asks the question of the program's quit; Cancel asks the
// session to stay. The session manager's request is played by a stand-in.
TEST_F(WordPadTest, SessionEndAsksAboutUnsavedChanges) {
    // Records which calls the program makes; `interaction` decides whether it is allowed to show a
    // question at all.
    struct Request : Program::SessionEndRequest {
        bool interaction = true, cancelled = false, released = false;
        bool allowsInteraction() override { return interaction; }
        void cancel() override { cancelled = true; }
        void release() override { released = true; }
    };
    struct Case {
        const char *what;
        bool modified, interaction;
        // Empty where no question is expected, so nothing is queued for that case.
        std::optional<Msg::Answer> answer;
        bool asked, cancelled, editorStays;
    } cases[] = {
        {"nothing to save", false, true, {}, false, false, false},
        {"Annuler: the session stays", true, true, Msg::Cancel, true, true, true},
        {"Non: the changes go", true, true, Msg::No, true, false, false},
        {"no leave to ask", true, false, {}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->clear();
        frmWPad &w = open();
        if (c.modified)
            type("x");
        if (c.answer)
            dialogs->answer(*c.answer);
        Request r;
        r.interaction = c.interaction;
        Program::answerSessionEnd(r);
        EXPECT_EQ(!dialogs->shown.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(dialogs->last()->text, kQuestion);
            EXPECT_EQ(dialogs->last()->caption, frmWPad::untitledCaption());
        }
        EXPECT_EQ(r.cancelled, c.cancelled);
        // Release goes with permission to interact: it is expected after Cancel and when there was
        // nothing to ask, but not when interaction was refused.
        EXPECT_EQ(r.released, c.interaction);
        EXPECT_EQ(Forms::exists<frmWPad>(), c.editorStays);
        // `w` may be read only if the editor outlived the request; otherwise the reference points
        // to a deleted window.
        if (c.editorStays) {
            EXPECT_EQ(w.docModifie(), c.modified);
        }
        // Cases that keep the editor leave modified text in it. Closing with No, then flushing the
        // deferred deletion, lets the next round open a fresh editor.
        if (Forms::exists<frmWPad>()) {
            dialogs->answer(Msg::No);
            w.close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WordPadTest, FilesThatCannotBeOpenedAreReported) {
    frmWPad &w = open();
    // Unsaved text is put in first, to prove that a failed opening doesn't replace it.
    type("gardé");
    const QString binary = file("image.rtf");
    // The PNG signature is 8 bytes and the four x's make 12; such content doesn't begin as RTF
    // does, despite the file's extension.
    write(binary, QByteArray("\x89PNG\r\n\x1a\nxxxx", 12));
    const QString deep = file("profond.rtf");
    // The header opens one group and the 1000 braces open as many more, reaching 1001 levels
    // against the limit of 256.
    write(deep, "{\\rtf1 " + QByteArray(1000, '{') + "}");
    struct Case {
        QString path;
        QString reason;
    } cases[] = {
        {binary, "Ce fichier n'est pas un document RTF."},
        {deep, "Ce document RTF imbrique ses groupes sur plus de 256 niveaux."},
        {file("absent.rtf"), ""},
        {tmp->path(), "C'est un dossier."},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        // No agrees to drop the changes, but the document is given up only once the new file has
        // loaded. Each case therefore finds the same modified text, and the message comes third,
        // after the question and the open dialog.
        dialogs->answer(Msg::No).answerText(c.path);
        w.MenuOpen->trigger();
        ASSERT_EQ(dialogs->shown.size(), 3u) << c.path.toStdString();
        EXPECT_EQ(dialogs->shown[2].caption, "Dravost : Ouvrir");
        EXPECT_TRUE(dialogs->shown[2].text.startsWith("Impossible d'ouvrir le fichier " + c.path + "\n"));
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(dialogs->shown[2].text, "Impossible d'ouvrir le fichier " + c.path + "\n" + c.reason);
        }
        EXPECT_EQ(box().toPlainText(), "gardé");
        EXPECT_TRUE(w.docModifie());
        EXPECT_EQ(w.windowTitle(), frmWPad::untitledCaption());
    }
}

TEST_F(WordPadTest, TrayQuestionOpensTheEditor) {
    frmMain &main = Forms::get<frmMain>();
    (void)main;
    ASSERT_TRUE(frmMain::hasOpener("MenuWordPad"));
    // The menu command asks a question before showing the editor, so an answer must be waiting.
    dialogs->answer(Msg::No);
    main.MenuWordPad->trigger();
    ASSERT_TRUE(Forms::exists<frmWPad>());
    frmWPad &w = Forms::get<frmWPad>();
    EXPECT_TRUE(w.isVisible());
    type("reste");
    // Shown again: brought forward, document untouched.
    dialogs->answer(Msg::No);
    main.MenuWordPad->trigger();
    // Comparing addresses proves that the same window is reused, not a new one holding equal text.
    EXPECT_EQ(&Forms::get<frmWPad>(), &w);
    EXPECT_EQ(box().toPlainText(), "reste");
}

TEST_F(WordPadTest, ResizeWaitsForTheButtonThenKeepsTheMinimumWidth) {
    frmWPad &w = open();
    // Waits until the window has settled after opening; otherwise a toolbar that is still hidden
    // would make the check after the resize meaningless.
    EXPECT_TRUE(waitFor([&] { return w.Toolbar1->isVisible(); }));
    w.resize(500, 500);
    // Checked without waiting: the toolbar disappears during the resize itself and returns only
    // later.
    EXPECT_FALSE(w.Toolbar1->isVisible());
    EXPECT_TRUE(waitFor([&] { return w.Toolbar1->isVisible(); }));
    // The requested 500 doesn't stick: the width is put back to the minimum afterwards, hence the
    // polling.
    EXPECT_TRUE(waitFor([&] { return w.width() == Form::tw(10560); })) << w.width();
    EXPECT_TRUE(waitFor([&] { return box().width() == w.width() - Form::tw(225); })) << box().width();
    // QRect::bottom() is top + height - 1, so 1 is added to get the real edge: top 10 and height
    // 20 give bottom() 29 and an edge at 30.
    EXPECT_TRUE(waitFor([&] { return box().geometry().bottom() + 1 == w.height() - Form::tw(105); })) << box().geometry().bottom() + 1;
}
