#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>


// Every message box, input box, file and folder chooser of the program goes
// through here: the program shows Qt dialogs (installed from QtDialogs.h, in the
// widget layer), tests script the answers and read back what was shown. Needs no
// Qt Widgets itself, so that the engines that ask questions link without them.
namespace Msg {
// Buttons and icons, combinable as the classic message-box styles.
enum Style : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
enum Answer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}  // namespace Msg

// What a dialog showed, as the user saw it.
struct ShownDialog {
    enum Kind { Message, Input, Password, OpenFile, SaveFile, Folder } kind;
    QString caption;
    QString text;      // message text or prompt (CR and LF turned into "\n")
    int style = 0;     // Msg::Style for messages
    QString proposed;  // default text, proposed file name or start folder
};

// One answer a test prepares. For messages `button`; for the others `text`
// (an empty optional text with cancelled = true stands for Cancel).
struct ScriptedAnswer {
    Msg::Answer button = Msg::Ok;
    QString text;
    bool cancelled = false;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual Msg::Answer message(const QString &text, int style, const QString &caption) = 0;
    // Returns false when the user cancels.
    virtual bool input(const QString &prompt, const QString &caption, const QString &def, bool password,
                       QString *out) = 0;
    virtual QString openFile(const QString &caption, const QString &folder, const QString &proposed,
                             const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &folder, const QString &proposed,
                             const QString &filter, bool confirmOverwrite) = 0;
    virtual QString folder(const QString &title, const QString &start) = 0;
};

namespace Dialogs {


// Message box; caption "Corvane" when empty. CR LF, CR and LF in the text are line breaks.
Msg::Answer msgBox(const QString &text, int style = Msg::OkOnly, const QString &caption = QString());
// "Erreur dans <procedure>" boxes: the error's description, a line break, then the name.
void reportError(const QString &description, const QString &procedure);
// Input box. Returns false on Cancel (told apart from an empty entry).
bool inputBox(const QString &prompt, const QString &caption, const QString &def, QString *out);
// The same box with the typed characters masked; "CancelUserPassWord" on Cancel.
QString passwordBox(const QString &prompt, const QString &caption);
// File choosers; an empty text when the user cancels.
QString openFile(const QString &caption, const QString &folder, const QString &proposed = QString(),
                 const QString &filter = QString());
QString saveFile(const QString &caption, const QString &folder, const QString &proposed = QString(),
                 const QString &filter = QString(), bool confirmOverwrite = true);
// Folder chooser; an empty text on Cancel.
QString chooseFolder(const QString &title, const QString &start = QString());

// Turns CR LF, CR and LF into "\n".
QString normaliseBreaks(const QString &text);

// The back end a test installs (ScriptedDialogs); null: the default one.
void setBackend(DialogBackend *backend);
// The program's own back end, the Qt dialogs (QtDialogs.h, useQtDialogs()); until
// one is set, messages take their default button and choosers are cancelled.
void setDefaultBackend(DialogBackend *backend);
DialogBackend *backend();

}  // namespace Dialogs

// Test back end: answers from a queue, records everything shown. Installs itself
// for its lifetime. With an empty queue a message gets its default button
// (Ok, Yes, or No with DefaultButton2...), an input or chooser gets Cancel.
class ScriptedDialogs : public DialogBackend {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    ScriptedDialogs &answer(Msg::Answer button);
    ScriptedDialogs &answerText(const QString &text);
    ScriptedDialogs &answerCancel();
    // Called when a dialog shows, before its answer is taken (for checks from inside a modal step).
    std::function<void(const ShownDialog &)> onShow;

    std::vector<ShownDialog> shown;
    std::deque<ScriptedAnswer> answers;

    const ShownDialog *last() const { return shown.empty() ? nullptr : &shown.back(); }
    int count(ShownDialog::Kind kind) const;
    void clear() { shown.clear(); answers.clear(); }

    Msg::Answer message(const QString &text, int style, const QString &caption) override;
    bool input(const QString &prompt, const QString &caption, const QString &def, bool password,
               QString *out) override;
    QString openFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter) override;
    QString saveFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter, bool confirmOverwrite) override;
    QString folder(const QString &title, const QString &start) override;

private:
    DialogBackend *previous_ = nullptr;
    QString takeText(bool *cancelled);
};
