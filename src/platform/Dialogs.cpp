#include "platform/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QPointer<QWidget> g_parent;

QWidget *ownerWidget() {
    if (g_parent)
        return g_parent;
    return QApplication::activeWindow();
}

class QtDialogs : public DialogBackend {
public:
    Msg::Answer message(const QString &text, int style, const QString &caption) override {
        QMessageBox box(ownerWidget());
        box.setWindowTitle(caption);
        box.setText(text);
        switch (style & 0x70) {
        case Msg::Critical: box.setIcon(QMessageBox::Critical); break;
        case Msg::Question: box.setIcon(QMessageBox::Question); break;
        case Msg::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Msg::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        struct B { Msg::Answer a; QString label; QMessageBox::ButtonRole role; };
        std::vector<B> buttons;
        switch (style & 0x7) {
        case Msg::OkCancel: buttons = {{Msg::Ok, "OK", QMessageBox::AcceptRole}, {Msg::Cancel, "Annuler", QMessageBox::RejectRole}}; break;
        case Msg::AbortRetryIgnore: buttons = {{Msg::Abort, "Abandonner", QMessageBox::RejectRole}, {Msg::Retry, "Réessayer", QMessageBox::AcceptRole}, {Msg::Ignore, "Ignorer", QMessageBox::AcceptRole}}; break;
        case Msg::YesNoCancel: buttons = {{Msg::Yes, "Oui", QMessageBox::YesRole}, {Msg::No, "Non", QMessageBox::NoRole}, {Msg::Cancel, "Annuler", QMessageBox::RejectRole}}; break;
        case Msg::YesNo: buttons = {{Msg::Yes, "Oui", QMessageBox::YesRole}, {Msg::No, "Non", QMessageBox::NoRole}}; break;
        case Msg::RetryCancel: buttons = {{Msg::Retry, "Réessayer", QMessageBox::AcceptRole}, {Msg::Cancel, "Annuler", QMessageBox::RejectRole}}; break;
        default: buttons = {{Msg::Ok, "OK", QMessageBox::AcceptRole}}; break;
        }
        std::vector<QPushButton *> made;
        for (const B &b : buttons)
            made.push_back(box.addButton(b.label, b.role));
        int def = 0;
        if (style & Msg::DefaultButton2) def = 1;
        if (style & Msg::DefaultButton3) def = 2;
        if (def < int(made.size()))
            box.setDefaultButton(made[def]);
        // Escape answers Cancel where there is one, else the only button.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].a == Msg::Cancel || buttons.size() == 1)
                box.setEscapeButton(made[i]);
        box.exec();
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i])
                return buttons[i].a;
        return buttons.size() == 1 ? Msg::Ok : Msg::Cancel;
    }

    bool input(const QString &prompt, const QString &caption, const QString &def, bool password,
               QString *out) override {
        QInputDialog dlg(ownerWidget());
        dlg.setWindowTitle(caption);
        dlg.setLabelText(prompt);
        dlg.setTextValue(def);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setOkButtonText("OK");
        dlg.setCancelButtonText("Annuler");
        if (dlg.exec() != QDialog::Accepted)
            return false;
        *out = dlg.textValue();
        return true;
    }

    QString openFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter) override {
        QFileDialog dlg(ownerWidget(), caption, folder, filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
        Dialogs::frenchLabels(dlg);
        if (!proposed.isEmpty())
            dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }

    QString saveFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter, bool confirmOverwrite) override {
        QFileDialog dlg(ownerWidget(), caption, folder, filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        Dialogs::frenchLabels(dlg);
        if (!confirmOverwrite)
            dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!proposed.isEmpty())
            dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }

    QString folder(const QString &title, const QString &start) override {
        // The same chooser as QFileDialog::getExistingDirectory, with our labels.
        QFileDialog dlg(ownerWidget(), title, start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        Dialogs::frenchLabels(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }
};

QtDialogs g_qt;
DialogBackend *g_backend = nullptr;

}  // namespace

namespace Dialogs {

bool loadQtFrench() {
    static QTranslator *charge = nullptr;
    if (charge)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    charge = t;
    return true;
}

void frenchLabels(QFileDialog &dlg) {
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
    dlg.setLabelText(QFileDialog::FileName, dlg.fileMode() == QFileDialog::Directory ? QStringLiteral("Dossier :")
                                                                                      : QStringLiteral("Nom du fichier :"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Type de fichier :"));
    dlg.setLabelText(QFileDialog::Accept, dlg.fileMode() == QFileDialog::Directory ? QStringLiteral("Choisir")
                                          : dlg.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("Enregistrer")
                                                                                         : QStringLiteral("Ouvrir"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
}

}  // namespace Dialogs

namespace Dialogs {

void setParentWidget(QWidget *w) { g_parent = w; }
void setBackend(DialogBackend *b) { g_backend = b; }
DialogBackend *backend() { return g_backend ? g_backend : &g_qt; }

QString normaliseBreaks(const QString &text) {
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

Msg::Answer msgBox(const QString &text, int style, const QString &caption) {
    return backend()->message(normaliseBreaks(text), style, caption.isEmpty() ? QStringLiteral("Corvane") : caption);
}

void reportError(const QString &description, const QString &procedure) {
    msgBox(description + "\n" + "Erreur dans " + procedure, Msg::OkOnly | Msg::Critical);
}

bool inputBox(const QString &prompt, const QString &caption, const QString &def, QString *out) {
    QString value;
    const bool ok = backend()->input(normaliseBreaks(prompt), caption.isEmpty() ? QStringLiteral("Corvane") : caption,
                                     def, false, &value);
    if (ok && out)
        *out = value;
    return ok;
}

QString passwordBox(const QString &prompt, const QString &caption) {
    QString value;
    if (!backend()->input(normaliseBreaks(prompt), caption.isEmpty() ? QStringLiteral("Corvane") : caption,
                          QString(), true, &value))
        return QStringLiteral("CancelUserPassWord");
    return value;
}

QString openFile(const QString &caption, const QString &folder, const QString &proposed, const QString &filter) {
    return backend()->openFile(caption, folder, proposed, filter);
}

QString saveFile(const QString &caption, const QString &folder, const QString &proposed, const QString &filter,
                 bool confirmOverwrite) {
    return backend()->saveFile(caption, folder, proposed, filter, confirmOverwrite);
}

QString chooseFolder(const QString &title, const QString &start) { return backend()->folder(title, start); }

}  // namespace Dialogs

// ---- scripted back end -------------------------------------------------------

ScriptedDialogs::ScriptedDialogs() {
    previous_ = g_backend;
    Dialogs::setBackend(this);
}

ScriptedDialogs::~ScriptedDialogs() { Dialogs::setBackend(previous_); }

ScriptedDialogs &ScriptedDialogs::answer(Msg::Answer button) {
    answers.push_back({button, QString(), false});
    return *this;
}
ScriptedDialogs &ScriptedDialogs::answerText(const QString &text) {
    answers.push_back({Msg::Ok, text, false});
    return *this;
}
ScriptedDialogs &ScriptedDialogs::answerCancel() {
    answers.push_back({Msg::Cancel, QString(), true});
    return *this;
}

int ScriptedDialogs::count(ShownDialog::Kind kind) const {
    int n = 0;
    for (const auto &d : shown)
        n += d.kind == kind;
    return n;
}

Msg::Answer ScriptedDialogs::message(const QString &text, int style, const QString &caption) {
    shown.push_back({ShownDialog::Message, caption, text, style, QString()});
    if (onShow)
        onShow(shown.back());
    if (!answers.empty()) {
        const ScriptedAnswer a = answers.front();
        answers.pop_front();
        return a.button;
    }
    static const Msg::Answer firsts[] = {Msg::Ok, Msg::Ok, Msg::Abort, Msg::Yes, Msg::Yes, Msg::Retry};
    static const Msg::Answer seconds[] = {Msg::Ok, Msg::Cancel, Msg::Retry, Msg::No, Msg::No, Msg::Cancel};
    static const Msg::Answer thirds[] = {Msg::Ok, Msg::Cancel, Msg::Ignore, Msg::Cancel, Msg::No, Msg::Cancel};
    const int kind = style & 0x7;
    if (kind > 5)
        return Msg::Ok;
    if (style & Msg::DefaultButton3)
        return thirds[kind];
    if (style & Msg::DefaultButton2)
        return seconds[kind];
    return firsts[kind];
}

QString ScriptedDialogs::takeText(bool *cancelled) {
    if (answers.empty()) {
        *cancelled = true;
        return QString();
    }
    const ScriptedAnswer a = answers.front();
    answers.pop_front();
    *cancelled = a.cancelled || a.button == Msg::Cancel;
    return a.text;
}

bool ScriptedDialogs::input(const QString &prompt, const QString &caption, const QString &def, bool password,
                            QString *out) {
    shown.push_back({password ? ShownDialog::Password : ShownDialog::Input, caption, prompt, 0, def});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    if (cancelled)
        return false;
    *out = t;
    return true;
}

QString ScriptedDialogs::openFile(const QString &caption, const QString &folder, const QString &proposed,
                                  const QString &) {
    shown.push_back({ShownDialog::OpenFile, caption, folder, 0, proposed});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}

QString ScriptedDialogs::saveFile(const QString &caption, const QString &folder, const QString &proposed,
                                  const QString &, bool) {
    shown.push_back({ShownDialog::SaveFile, caption, folder, 0, proposed});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}

QString ScriptedDialogs::folder(const QString &title, const QString &start) {
    shown.push_back({ShownDialog::Folder, title, title, 0, start});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}
