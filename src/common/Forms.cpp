#include "common/Forms.h"

#include "common/WindowHelpers.h"

#include <QDialog>
#include <QShowEvent>
#include <QTimer>
#include <map>

namespace {
// Time a desktop's move takes to settle before the window looks at its place.
constexpr int kDesktopMoveSettleMs = 100;
}  // namespace

Form::Form(QWidget *parent) : QWidget(parent) {}

void Form::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A restore from the taskbar shows the window where the user left it.
    if (!isWindow() || event->spontaneous())
        return;
    // A place the program gave is checked before the window appears...
    if (testAttribute(Qt::WA_Moved))
        keepOnScreen(this);
    // ...a place the desktop chooses is only known once it has mapped the window, frame included,
    // and a loaded desktop may give it later still.
    placementOpen_.setRemainingTime(kDesktopPlacementLimitMs);
    followDesktopPlacement();
    QTimer::singleShot(kDesktopPlacementDelayMs, this, [this] {
        if (isVisible())
            keepOnScreen(this);
        emit placementChecked();
    });
}

void Form::followDesktopPlacement() {
    QWindow *natif = windowHandle();
    if (!natif || natif == followed_)
        return;
    followed_ = natif;
    // Checked once the desktop's move has settled: a window moved back at once, while
    // the desktop still answers its own move, can be left where the desktop put it.
    auto *settled = new QTimer(natif);
    settled->setSingleShot(true);
    settled->setInterval(kDesktopMoveSettleMs);
    connect(settled, &QTimer::timeout, this, [this] {
        if (isVisible())
            keepOnScreen(this);
    });
    auto moved = [this, settled] {
        if (isVisible() && !placementOpen_.hasExpired())
            settled->start();
    };
    connect(natif, &QWindow::xChanged, this, moved);
    connect(natif, &QWindow::yChanged, this, moved);
    connect(natif, &QWindow::widthChanged, this, moved);
    connect(natif, &QWindow::heightChanged, this, moved);
}

void Form::setTwipsSize(int widthTwips, int heightTwips) { resize(tw(widthTwips), tw(heightTwips)); }

void Form::setTwipsGeometry(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

namespace {
std::map<std::type_index, QPointer<Form>> &registry() {
    static std::map<std::type_index, QPointer<Form>> forms;
    return forms;
}
}  // namespace

namespace Forms {
namespace detail {
Form *lookup(std::type_index type) {
    auto &r = registry();
    auto it = r.find(type);
    if (it == r.end())
        return nullptr;
    if (it->second.isNull()) {  // destroyed by itself (closed with delete-on-close)
        r.erase(it);
        return nullptr;
    }
    return it->second.data();
}
void store(std::type_index type, Form *form) { registry()[type] = form; }
void forget(std::type_index type) { registry().erase(type); }

namespace {
// The modal boxes open over `owner` (its children, at any depth), but `leaving`.
QList<QDialog *> openBoxes(const QWidget *owner, const QObject *leaving = nullptr) {
    QList<QDialog *> boxes;
    for (QDialog *d : owner->findChildren<QDialog *>())
        if (d != leaving && d->isVisible() && d->isModal())
            boxes.append(d);
    return boxes;
}

void retireWhenBoxesClose(Form *form) {
    const QPointer<Form> guard(form);
    for (QDialog *box : openBoxes(form))
        QObject::connect(box, &QObject::destroyed, form, [guard](QObject *gone) {
            // The box is gone from its exec by now; the window follows once no other box holds it.
            if (guard && openBoxes(guard, gone).isEmpty())
                guard->deleteLater();
        });
}
}  // namespace

void retire(Form *form) {
    form->hide();
    // A box on the stack of an exec would be destroyed a second time with its owner.
    if (openBoxes(form).isEmpty())
        form->deleteLater();
    else
        retireWhenBoxesClose(form);
}
}  // namespace detail

void unloadAll() {
    auto &r = registry();
    std::vector<QPointer<Form>> all;
    for (auto &kv : r)
        all.push_back(kv.second);
    r.clear();
    for (auto &f : all)
        delete f.data();
}
}  // namespace Forms
