/*
 * Moves the notice through its states: show() leaves the wait, tick() moves it or counts the rest,
 * and click() cuts to the slide out.
 */
#include "updater/engine/NoticeMotion.h"

int NoticeMotion::restingTop(const Screen &screen) const {
    int top = screen.heightTw + 100;
    // With a screen 10000 high and a notice 2000 high, the top steps down from 10100 by 15 to
    // 7385, the first value below 7400, just where tick() stops.
    do
        top -= 15;
    while (!(screen.heightTw - height_ - 600 > top));
    return top;
}

void NoticeMotion::show(const Screen &screen, bool canSlide) {
    slides_ = canSlide;
    left_ = screen.widthTw - width_ - 50;
    if (slides_) {
        top_ = screen.heightTw + 100;
        state_ = SlidingIn;
    } else {
        top_ = restingTop(screen);
        state_ = Resting;
        compteurAffichage_ = 0;
    }
}

bool NoticeMotion::tick(const Screen &screen) {
    switch (state_) {
    case Waiting:
        return false;
    case SlidingIn:
        top_ -= 15;
        if (screen.heightTw - height_ - 600 > top_) {
            state_ = Resting;
            compteurAffichage_ = 0;
        }
        return false;
    case Resting:
        ++compteurAffichage_;
        if (compteurAffichage_ >= 30)
            state_ = SlidingOut;
        return false;
    case SlidingOut:
        if (!slides_)
            return true;  // it cannot move: it just goes
        top_ += 15;
        return top_ > screen.heightTw;
    }
    return false;
}

void NoticeMotion::click() {
    // A click during the wait is ignored.
    if (visible())
        state_ = SlidingOut;
}
