#include "common/Forms.h"

#include "common/WindowHelpers.h"

#include <QShowEvent>
#include <QTimer>
#include <map>

Form::Form(QWidget *parent) : QWidget(parent) {}

void Form::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A restore from the taskbar shows the window where the user left it.
    if (!isWindow() || event->spontaneous())
        return;
    // A place the program gave is checked before the window appears...
    if (testAttribute(Qt::WA_Moved))
        keepOnScreen(this);
    // ...a place the desktop chooses is only known once it has mapped the window, frame included.
    QTimer::singleShot(kDesktopPlacementDelayMs, this, [this] {
        if (isVisible())
            keepOnScreen(this);
        emit placementChecked();
    });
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
