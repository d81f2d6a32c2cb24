#include "platform/NotificationArea.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

std::function<std::unique_ptr<NotificationArea>(QMenu *)> g_factory;

constexpr int kShowLimitMs = 1000;

// Calls back once, after the first paint of a widget (or when fired).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, std::function<void()> then) : QObject(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
    }
    void fire() {
        if (!then_)
            return;
        auto then = std::move(then_);
        then_ = nullptr;
        // After the paint has been done, and out of this object's own call.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(then));
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            fire();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
};

class TrayArea : public NotificationArea {
public:
    TrayArea() {
        QObject::connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            switch (r) {
            case QSystemTrayIcon::Trigger: Q_EMIT mouseMessage(LeftUp); break;
            case QSystemTrayIcon::Context: Q_EMIT mouseMessage(RightDown); break;
            case QSystemTrayIcon::DoubleClick: Q_EMIT mouseMessage(LeftDouble); break;
            default: break;
            }
        });
    }
    void add(const QIcon &icon, const QString &tip) override {
        tray_.setIcon(icon);
        tray_.setToolTip(cutTip(tip));
        tray_.show();
    }
    void modify(const QIcon &icon, const QString &tip) override {
        tray_.setIcon(icon);
        tray_.setToolTip(cutTip(tip));
    }
    void remove() override { tray_.hide(); }
    bool isShown() const override { return tray_.isVisible(); }
    void whenShown(std::function<void()> then) override {
        // On X the icon is a small window of Qt's that the notification area takes
        // in and shows: its first paint is the icon on screen. Elsewhere (a desktop
        // that draws the icon itself) nothing tells, and the loop's next turn does.
        QWidget *icone = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys"))
                icone = w;
        if (!icone || !tray_.isVisible()) {
            NotificationArea::whenShown(std::move(then));
            return;
        }
        auto *attente = new FirstPaint(icone, std::move(then));
        // A notification area that never shows it does not hold the rest back for long.
        QTimer::singleShot(kShowLimitMs, attente, &FirstPaint::fire);
    }
    void popup(QMenu *menu) override {
        if (menu)
            menu->popup(QCursor::pos());
    }
private:
    QSystemTrayIcon tray_;
};

// Where the desktop has no notification area: a small window with the icon,
// its tooltip and a button carrying the same menu.
class WindowArea : public NotificationArea {
public:
    explicit WindowArea(QMenu *menu) {
        window_.setWindowTitle("Corvane");
        // Not on top of everything: the program's own windows open over it.
        window_.setWindowFlags(Qt::Tool | Qt::WindowTitleHint);
        auto *lay = new QHBoxLayout(&window_);
        icon_ = new QLabel(&window_);
        button_ = new QToolButton(&window_);
        button_->setText("Menu");
        button_->setPopupMode(QToolButton::InstantPopup);
        button_->setMenu(menu);
        lay->addWidget(icon_);
        lay->addWidget(button_);
    }
    void add(const QIcon &icon, const QString &tip) override {
        modify(icon, tip);
        const bool premiere = !window_.testAttribute(Qt::WA_Moved);
        if (premiere)
            placeTopRight();
        window_.show();
        // The frame is only known once the desktop has mapped the window: square it up then.
        if (premiere)
            QTimer::singleShot(200, &window_, [this] { placeTopRight(); });
    }
    void modify(const QIcon &icon, const QString &tip) override {
        icon_->setPixmap(icon.pixmap(16, 16));
        window_.setToolTip(cutTip(tip));
        icon_->setToolTip(cutTip(tip));
    }
    void remove() override { window_.hide(); }
    bool isShown() const override { return window_.isVisible(); }
    void popup(QMenu *menu) override {
        if (menu)
            menu->popup(QCursor::pos());
    }
private:
    // In the corner where a notification area usually sits, clear of the windows
    // the program opens in the middle of the screen.
    void placeTopRight() {
        window_.adjustSize();
        const QScreen *ecran = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
        if (!ecran)
            return;
        const QRect libre = ecran->availableGeometry();
        const int largeur = std::max(window_.frameGeometry().width(), window_.width());
        window_.move(libre.right() + 1 - largeur, libre.top());
    }

    QWidget window_;
    QLabel *icon_;
    QToolButton *button_;
};

}  // namespace

std::unique_ptr<NotificationArea> NotificationArea::create(QMenu *menu) {
    if (g_factory)
        return g_factory(menu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return std::make_unique<TrayArea>();
    return std::make_unique<WindowArea>(menu);
}

void NotificationArea::setFactoryForTests(std::function<std::unique_ptr<NotificationArea>(QMenu *)> factory) {
    g_factory = std::move(factory);
}

void NotificationArea::whenShown(std::function<void()> then) { QTimer::singleShot(0, this, std::move(then)); }
