#pragma once
#include "common/Forms.h"
#include "tools/FittedLabel.h"
#include "tools/engine/CalculatorEngine.h"

#include <array>

class QLabel;
class QPushButton;
class QKeyEvent;

// The memory calculator "VaviDido v3.0": stays above other windows, answers the
// keyboard, keeps its memories, modes and statistics while the program runs.
// Closing it hides it; the next opening starts a fresh calculation.
class frmVaviDido : public Form {
    Q_OBJECT
public:
    frmVaviDido();
    void Form_Load() override;

    CalculatorEngine &engine() { return calc_; }

    FittedLabel *resu;  // shows long texts whole, in a smaller type
    std::array<QPushButton *, 10> chiffre;
    QPushButton *point;
    std::array<QPushButton *, 5> ope;
    QPushButton *egal;
    QPushButton *eff;
    QPushButton *effTout;
    QPushButton *expo;
    QPushButton *parOuv;
    QPushButton *parFerm;
    QLabel *p;
    // The memory boxes draw a value too long for them as the labels do, in the
    // exponent form that keeps its size; MR still gives back every digit.
    std::array<FittedLabel *, 4> mem;
    std::array<QPushButton *, 4> memS, memMp, memMm, memR;
    QLabel *logo;
    // Function keys, modes and statistics.
    std::array<QPushButton *, 14> fonc;
    QPushButton *inv;
    QPushButton *unite;
    QPushButton *decmmss;
    QPushButton *stat;
    std::array<FittedLabel *, 6> stl;
    std::array<QPushButton *, 6> st;
    QPushButton *statEff;

    // Colours of the mode keys.
    static const char *const kOffColour;
    static const char *const kOnColour;
    static const char *const kInverseOffColour;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildKeys();
    void buildStatistics();
    // Runs a key of the engine, then shows the new state; the focus goes back to
    // "=" so that Enter and the space bar press it.
    template <class F>
    void press(F &&key, bool focusToEquals = true);
    bool handleKey(QKeyEvent *event);
    void refresh();
    void copyDisplay();
    void pasteDisplay();

    CalculatorEngine calc_;
    bool closed_ = false;
};
