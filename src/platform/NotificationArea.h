#pragma once
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

// The program's icon in the desktop's notification area. Mouse notifications come
// as the classic mouse messages (0x200 move, 0x201 left down, 0x202 left up,
// 0x203 left double-click, 0x204 right down, 0x205 right up).
class NotificationArea : public QObject {
    Q_OBJECT
public:
    enum MouseMessage { Move = 0x200, LeftDown = 0x201, LeftUp = 0x202, LeftDouble = 0x203, RightDown = 0x204,
                        RightUp = 0x205 };
    static constexpr int kMaxTip = 63;  // the notification area shows at most 63 characters

    virtual void add(const QIcon &icon, const QString &tip) = 0;
    virtual void modify(const QIcon &icon, const QString &tip) = 0;
    virtual void remove() = 0;
    virtual bool isShown() const = 0;
    // Pops the menu up at the mouse position.
    virtual void popup(QMenu *menu) = 0;
    // Runs `then` once the icon added is on screen (painted in the notification
    // area), or at the loop's next turn where that cannot be known.
    virtual void whenShown(std::function<void()> then);

    // Picks the desktop's notification area, or a small window carrying the menu
    // where the desktop has none. Tests install a factory of their own.
    static std::unique_ptr<NotificationArea> create(QMenu *menu);
    static void setFactoryForTests(std::function<std::unique_ptr<NotificationArea>(QMenu *)> factory);

    static QString cutTip(const QString &tip) { return tip.left(kMaxTip); }

Q_SIGNALS:
    void mouseMessage(int message);
};

// Test back end: keeps the icon's state, pops nothing.
class FakeNotificationArea : public NotificationArea {
    Q_OBJECT
public:
    void add(const QIcon &icon, const QString &tip) override { ++adds; shown = true; current = icon; this->tip = cutTip(tip); }
    void modify(const QIcon &icon, const QString &tip) override { ++modifies; current = icon; this->tip = cutTip(tip); }
    void remove() override { ++removes; shown = false; }
    bool isShown() const override { return shown; }
    void popup(QMenu *menu) override { ++popups; lastMenu = menu; }
    void click(int message) { Q_EMIT mouseMessage(message); }

    int adds = 0, modifies = 0, removes = 0, popups = 0;
    bool shown = false;
    QIcon current;
    QString tip;
    QMenu *lastMenu = nullptr;
};
