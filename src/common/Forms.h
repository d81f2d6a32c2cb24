#pragma once
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <typeindex>

// Base of the program's windows. A window is created hidden on first access and
// its Form_Load runs once, right then (see Forms::get).
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    // Runs once, when the owner creates the window.
    virtual void Form_Load() {}

    // 15 twips make one pixel.
    static int tw(int twips) { return (twips + 7) / 15; }
    void setTwipsSize(int widthTwips, int heightTwips);
    void setTwipsGeometry(QWidget *w, int left, int top, int width, int height);

    // Time the desktop takes to place a newly mapped window and report its frame.
    static constexpr int kDesktopPlacementDelayMs = 200;
    // A busy desktop may place the window later still: where it puts it within this
    // time after the show is checked too. Later moves are the user's own.
    static constexpr int kDesktopPlacementLimitMs = 3000;

signals:
    // The place the desktop gave the window has been checked (kDesktopPlacementDelayMs after each show).
    void placementChecked();

protected:
    // A window shown partly off its screen is brought back inside it (see keepOnScreen).
    void showEvent(QShowEvent *event) override;

private:
    void followDesktopPlacement();
    QDeadlineTimer placementOpen_;  // until then, the desktop's moves are checked
    QPointer<QWindow> followed_;  // the native window whose moves are followed
};

namespace Forms {

namespace detail {
Form *lookup(std::type_index type);
void store(std::type_index type, Form *form);
void forget(std::type_index type);
// Hides the window and destroys it; while a box it owns is open (the box lives
// inside its own event loop), it goes once the last such box has closed.
void retire(Form *form);
}  // namespace detail

// The single instance of T: created hidden on first access, its load run once.
// A call made while its load runs gets the same instance.
template <class T>
T &get() {
    if (Form *f = detail::lookup(typeid(T)))
        return *static_cast<T *>(f);
    T *created = new T();
    detail::store(typeid(T), created);
    created->Form_Load();
    return *created;
}

// The instance when it exists, without creating it.
template <class T>
T *find() {
    return static_cast<T *>(detail::lookup(typeid(T)));
}

template <class T>
bool exists() {
    return find<T>() != nullptr;
}

// Destroys the window; the next access creates a fresh one in its initial state.
// A window that owns an open box is hidden now and destroyed when the box closes.
template <class T>
void unload() {
    if (Form *f = detail::lookup(typeid(T))) {
        detail::forget(typeid(T));
        detail::retire(f);
    }
}

// Destroys every window at once (end of the program, end of a test).
void unloadAll();

}  // namespace Forms
