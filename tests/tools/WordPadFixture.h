#pragma once
#include "support/TestEnv.h"

#include "common/Forms.h"
#include "common/rtf/RtfDocument.h"
#include "platform/UserLocale.h"
#include "tools/frmWPad.h"
#include "tools/frmWordPadImportImage.h"
#include "tools/frmWordPadTab.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <deque>

// The editor opened as the tray opens it, with scripted colour and font choosers.
class WordPadTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The table dialog reads numbers as the user writes them: French here,
        // unless a test says otherwise.
        UserLocale::setForTests(QLocale(QLocale::French, QLocale::France));
        frmWPad::setChoosers(
            [this](QWidget *, const QColor &) {
                ++colourDialogs;
                if (colours.empty())
                    return QColor();
                const QColor c = colours.front();
                colours.pop_front();
                return c;
            },
            [this](QWidget *, frmWPad::FontChoice *choice) {
                ++fontDialogs;
                if (!font)
                    return false;
                *choice = *font;
                return true;
            });
    }
    void TearDown() override {
        frmWPad::setChoosers(nullptr, nullptr);
        CorvaneTest::TearDown();
        UserLocale::setForTests(std::nullopt);
    }

    frmWPad &open() {
        frmWPad &w = Forms::get<frmWPad>();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    // Waits until `window` itself holds the keys. (QTest's wait for an active window takes
    // a dialog for active as soon as the editor that owns it is, and the editor for active
    // while its dialog is.)
    static bool waitForKeys(QWidget &window) {
        return waitFor([&] { return window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle(); });
    }
    QTextEdit &box() { return *Forms::get<frmWPad>().RichTextBox1; }
    // Typed key by key; characters beyond ASCII, which the test keyboard lacks, as one input.
    void type(const QString &text) {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(&box(), text);
        else
            box().insertPlainText(text);
    }
    void select(int from, int to) {
        QTextCursor c = box().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        box().setTextCursor(c);
    }
    void click(const QString &key) { QTest::mouseClick(Forms::get<frmWPad>().button(key), Qt::LeftButton); }
    void clickArrow(const QString &key) {
        WPadButton *b = Forms::get<frmWPad>().button(key);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->arrowRect().center());
    }
    QString file(const QString &name) const { return tmp->path() + "/" + name; }
    static QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray picture(const char *kind, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(20, 120, 200));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, kind);
        return bytes;
    }

    std::deque<QColor> colours;
    std::optional<frmWPad::FontChoice> font;
    int colourDialogs = 0;
    int fontDialogs = 0;
};
