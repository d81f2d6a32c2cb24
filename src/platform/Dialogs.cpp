/*
 * Passes messages, input boxes and file choices to the current back end: the one set by
 * setBackend, else the default one, else a silent built-in that answers without showing anything.
 * ScriptedDialogs takes the first of these places when constructed and gives it back when
 * destroyed, so nested instances must end in reverse order. For each dialog it records what was
 * shown, calls onShow, then takes the next queued answer.
 */
#include "platform/Dialogs.h"

namespace {

// Where no window system answers (an engine run alone, before the program
// installs its dialogs): every message gets its default button, every input
// box and chooser is cancelled.
class NoDialogs : public DialogBackend {
public:
    Msg::Answer message(const QString &, int style, const QString &) override {
        // The low three bits hold the button set; icons start at 16 and default buttons at 256.
        // YesNo with Question and DefaultButton2 is 292, whose low bits give 4, so the answer is
        // No.
        switch (style & 0x7) {
        case Msg::YesNo:
        case Msg::YesNoCancel: return (style & Msg::DefaultButton2) ? Msg::No : Msg::Yes;
        case Msg::RetryCancel: return (style & Msg::DefaultButton2) ? Msg::Cancel : Msg::Retry;
        case Msg::OkCancel: return (style & Msg::DefaultButton2) ? Msg::Cancel : Msg::Ok;
        case Msg::AbortRetryIgnore: return Msg::Abort;
        default: return Msg::Ok;
        }
    }
    bool input(const QString &, const QString &, const QString &, bool, QString *) override { return false; }
    QString openFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &, bool) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
};

NoDialogs g_none;
// Neither pointer owns its object: a back end must live as long as it is registered here.
DialogBackend *g_default = nullptr;
DialogBackend *g_backend = nullptr;

}  // namespace


namespace Dialogs {

void setBackend(DialogBackend *b) { g_backend = b; }
void setDefaultBackend(DialogBackend *b) { g_default = b; }
// Looked up for each dialog, so a newly set back end serves from the next one on. The result is
// never null.
DialogBackend *backend() { return g_backend ? g_backend : g_default ? g_default : &g_none; }

QString normaliseBreaks(const QString &text) {
    QString t = text;
    // The pair has to be replaced first; otherwise the CR of a CR LF would become a second line
    // break.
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
    // A local value receives the text, so `out` keeps its content on Cancel. A null `out` is
    // allowed when only the Ok or Cancel matters.
    QString value;
    const bool ok = backend()->input(normaliseBreaks(prompt), caption.isEmpty() ? QStringLiteral("Corvane") : caption,
                                     def, false, &value);
    if (ok && out)
        *out = value;
    return ok;
}

QString passwordBox(const QString &prompt, const QString &caption) {
    QString value;
    // An empty entry that was confirmed comes back as an empty text, distinct from the word
    // returned for Cancel.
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
    // Takes the raw pointer rather than backend(): it may be null, and putting null back makes the
    // default back end current again.
    previous_ = g_backend;
    Dialogs::setBackend(this);
}

ScriptedDialogs::~ScriptedDialogs() { Dialogs::setBackend(previous_); }

ScriptedDialogs &ScriptedDialogs::answer(Msg::Answer button) {
    answers.push_back({button, QString(), false});
    return *this;
}
// Should a message box take this entry, it gets Ok.
ScriptedDialogs &ScriptedDialogs::answerText(const QString &text) {
    answers.push_back({Msg::Ok, text, false});
    return *this;
}
// Sets both forms of Cancel: a message box reads the button, while takeText accepts either the
// button or the flag.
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
    // Runs before the queue is read, so the callback can still queue the answer to this very
    // dialog. The reference it receives may dangle once `shown` grows, for example when the
    // callback opens another dialog.
    if (onShow)
        onShow(shown.back());
    if (!answers.empty()) {
        // Copied before pop_front, which destroys the front element.
        const ScriptedAnswer a = answers.front();
        answers.pop_front();
        return a.button;
    }
    // Indexed by the button set, in the order of Msg::Style. YesNoCancel is 3, so its three
    // defaults are Yes, No and Cancel. Sets with fewer buttons repeat their last one.
    static const Msg::Answer firsts[] = {Msg::Ok, Msg::Ok, Msg::Abort, Msg::Yes, Msg::Yes, Msg::Retry};
    static const Msg::Answer seconds[] = {Msg::Ok, Msg::Cancel, Msg::Retry, Msg::No, Msg::No, Msg::Cancel};
    static const Msg::Answer thirds[] = {Msg::Ok, Msg::Cancel, Msg::Ignore, Msg::Cancel, Msg::No, Msg::Cancel};
    const int kind = style & 0x7;
    // The mask also lets 6 and 7 through, which have no entry in the tables.
    if (kind > 5)
        return Msg::Ok;
    // Tested first, so it wins when both default-button bits are set.
    if (style & Msg::DefaultButton3)
        return thirds[kind];
    if (style & Msg::DefaultButton2)
        return seconds[kind];
    return firsts[kind];
}

// Shared by the input box and the choosers. An entry queued with answer(Msg::Cancel) cancels here
// too; another button without text counts as a confirmed empty text.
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

// The record keeps the start folder as its text and the file name as `proposed`. The scripted text
// is returned as it stands, without the folder, so a test queues the full path it wants.
QString ScriptedDialogs::openFile(const QString &caption, const QString &folder, const QString &proposed,
                                  const QString &) {
    shown.push_back({ShownDialog::OpenFile, caption, folder, 0, proposed});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}

// The filter and the overwrite choice are not recorded, so tests cannot check them through
// `shown`.
QString ScriptedDialogs::saveFile(const QString &caption, const QString &folder, const QString &proposed,
                                  const QString &, bool) {
    shown.push_back({ShownDialog::SaveFile, caption, folder, 0, proposed});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}

// Here the start folder is recorded in `proposed`, and the title serves as both caption and text.
QString ScriptedDialogs::folder(const QString &title, const QString &start) {
    shown.push_back({ShownDialog::Folder, title, title, 0, start});
    if (onShow)
        onShow(shown.back());
    bool cancelled = false;
    const QString t = takeText(&cancelled);
    return cancelled ? QString() : t;
}
