#pragma once

// The update notice's course, in twips, tick by tick. The notice timer's
// interval is the state itself: 2000 waiting for the setup file, 10 sliding
// in, 1000 resting, 11 sliding out.
//
// Shown, the notice stands with its left edge 50 twips short of the screen's
// right edge less its width, its top 100 twips below the screen; it rises 15
// twips a tick until its top lies more than 600 twips above (screen height -
// its height), rests 30 ticks, then sinks 15 twips a tick; once its top is
// below the screen height the course is over. The screen is the whole screen,
// not its work area.
class NoticeMotion {
public:
    enum State { Waiting = 2000, SlidingIn = 10, Resting = 1000, SlidingOut = 11 };
    struct Screen {
        int widthTw = 0;
        int heightTw = 0;
    };

    NoticeMotion(int widthTw, int heightTw) : width_(widthTw), height_(heightTw) {}

    // Leaves the wait: the notice below the screen, sliding in. Where windows
    // cannot be placed (`canSlide` false) it goes straight to its resting place.
    void show(const Screen &screen, bool canSlide = true);
    // One tick of the timer in the current state. True when the course is over.
    bool tick(const Screen &screen);
    // A click: any visible state goes to sliding out from where it stands.
    void click();

    State state() const { return state_; }
    int interval() const { return static_cast<int>(state_); }
    bool visible() const { return state_ != Waiting; }
    int left() const { return left_; }
    int top() const { return top_; }
    short compteurAffichage() const { return compteurAffichage_; }
    // The top edge where the rise stops for this screen.
    int restingTop(const Screen &screen) const;

private:
    int width_, height_;
    State state_ = Waiting;
    int left_ = 0, top_ = 0;
    short compteurAffichage_ = 0;
    bool slides_ = true;
};
