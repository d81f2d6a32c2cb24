#include "platform/QtDialogs.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace {

QPointer<QWidget> g_parent;

QWidget *ownerWidget() {
    if (g_parent)
        return g_parent;
    return QApplication::activeWindow();
}

// A dialog whose owner window is destroyed while it is open (the about box ends
// 10 s after the start, whatever box is up) goes with it: dialogs live on the
// heap, watched, never on the stack where their owner would delete them.
template <typename Dialog>
struct Owned {
    QPointer<Dialog> dialog;
    template <typename... Args>
    explicit Owned(Args &&...args) : dialog(new Dialog(std::forward<Args>(args)...)) {}
    ~Owned() { delete dialog.data(); }
    Dialog *operator->() const { return dialog.data(); }
    explicit operator bool() const { return !dialog.isNull(); }
};

// A short message makes a narrow box, whose title bar would cut its caption down
// to "C...": the box is made at least as wide as the caption, in the bold type
// of title bars, beside the desktop's icon and buttons.
int captionWidth(const QWidget &box) {
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + Dialogs::kTitleBarRoom;
}

void leaveRoomForTheCaption(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = captionWidth(box);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QLocale french() { return QLocale(QLocale::French, QLocale::France); }

// Qt writes the chooser's sizes and dates in the system's locale ("5 bytes",
// "17 Dec 2026"), not the program's: its columns are written again the French way.
class FrenchFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    enum Column { Name, Size, Type, Modified };

    QVariant data(const QModelIndex &index, int role) const override {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case Size:
            if (files->isDir(source))
                break;
            return french().formattedDataSize(files->size(source));
        case Modified:
            return french().toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Every chooser of ours: Qt's widget dialog (a desktop's own chooser would speak the
// system's language), French labels and French columns.
void prepareFileDialog(QFileDialog &dlg) {
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialogs::frenchLabels(dlg);
    dlg.setProxyModel(new FrenchFileColumns(&dlg));
}

// Texts of Qt's file dialogs that its installed French translation lacks (they
// changed context in Qt 6). Asked after Qt's translation, so a newer one wins.
class QtFrenchSupplement : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        struct Text { const char *context, *source, *french; };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "Dossier"},
            {"QAbstractFileIconProvider", "File", "Fichier"},
            {"QAbstractFileIconProvider", "Drive", "Lecteur"},
            {"QAbstractFileIconProvider", "Shortcut", "Raccourci"},
            {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
        };
        if (!context || !sourceText)
            return QString();
        for (const Text &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.french);
        return QString();
    }
};

class QtDialogs : public DialogBackend {
public:
    Msg::Answer message(const QString &text, int style, const QString &caption) override {
        Owned<QMessageBox> owned(ownerWidget());
        QMessageBox &box = *owned.dialog;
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
        leaveRoomForTheCaption(box);
        box.exec();
        if (!owned)  // gone with its owner: as if closed
            return buttons.size() == 1 ? Msg::Ok : Msg::Cancel;
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i])
                return buttons[i].a;
        return buttons.size() == 1 ? Msg::Ok : Msg::Cancel;
    }

    bool input(const QString &prompt, const QString &caption, const QString &def, bool password,
               QString *out) override {
        Owned<QInputDialog> owned(ownerWidget());
        QInputDialog &dlg = *owned.dialog;
        dlg.setWindowTitle(caption);
        dlg.setLabelText(prompt);
        dlg.setTextValue(def);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setOkButtonText("OK");
        dlg.setCancelButtonText("Annuler");
        // The password prompt's caption names the account: keep it whole too. The
        // dialog's layout sets its size from its controls, so the prompt is widened.
        if (auto *label = dlg.findChild<QLabel *>()) {
            const QMargins m = dlg.layout() ? dlg.layout()->contentsMargins() : QMargins();
            label->setMinimumWidth(captionWidth(dlg) - m.left() - m.right());
        }
        if (dlg.exec() != QDialog::Accepted || !owned)
            return false;
        *out = dlg.textValue();
        return true;
    }

    QString openFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter) override {
        Owned<QFileDialog> owned(ownerWidget(), caption, folder, filter);
        QFileDialog &dlg = *owned.dialog;
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
        prepareFileDialog(dlg);
        if (!proposed.isEmpty())
            dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || !owned || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }

    QString saveFile(const QString &caption, const QString &folder, const QString &proposed,
                     const QString &filter, bool confirmOverwrite) override {
        Owned<QFileDialog> owned(ownerWidget(), caption, folder, filter);
        QFileDialog &dlg = *owned.dialog;
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        prepareFileDialog(dlg);
        if (!confirmOverwrite)
            dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!proposed.isEmpty())
            dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || !owned || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }

    QString folder(const QString &title, const QString &start) override {
        // The same chooser as QFileDialog::getExistingDirectory, with our labels.
        Owned<QFileDialog> owned(ownerWidget(), title, start);
        QFileDialog &dlg = *owned.dialog;
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        prepareFileDialog(dlg);
        if (dlg.exec() != QDialog::Accepted || !owned || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }
};

QtDialogs g_qt;

}  // namespace

namespace Dialogs {

bool loadQtFrench() {
    static QTranslator *charge = nullptr;
    if (charge)
        return true;
    static QTranslator *complement = nullptr;
    if (!complement) {
        // Installed first: Qt asks the translators installed last first.
        complement = new QtFrenchSupplement(QCoreApplication::instance());
        QCoreApplication::installTranslator(complement);
    }
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(french(), QStringLiteral("qtbase"), QStringLiteral("_"),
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
void useQtDialogs() { setDefaultBackend(&g_qt); }

void startInFrench() {
    QLocale::setDefault(french());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    loadQtFrench();
}

}  // namespace Dialogs
