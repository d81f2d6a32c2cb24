#pragma once
#include "common/Forms.h"
#include "updater/engine/HttpTransfer.h"
#include "updater/engine/NoticeMotion.h"
#include "updater/engine/UpdaterArgs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ProcessWatch;
class ProgramEnder;
class QLabel;
class QThread;
class QTimer;

// Where the updater finds and puts things.
struct UpdaterPlaces {
    QString programFolder;   // the program's folder: the setup is downloaded here
    QString installFolder;   // where the main program's executable lies
    QString quitChannel;     // the running main program's quit channel
    QString url;             // urlMisesAJour
    QByteArray publicKey;    // signs the setups
    int quitWaitMs = 20000;  // how long the main program gets to answer the request to quit
    HttpTransfer::Limits download;  // each download of the setup and of its signature

    static UpdaterPlaces fromEnvironment();
};

// The updater's one window: hidden while it loads the listing page, analyses it
// and downloads the setup; then the notice that slides in at the bottom right.
class Form1 : public Form {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;
    void Form_Load() override;

    // Set before the window is created.
    static void configure(const QString &commandLine, const UpdaterPlaces &places);
    // Tests: the screen the notice moves on (twips) and whether it can be placed.
    static void setScreenForTests(std::function<NoticeMotion::Screen()> screen, bool canSlide = true);

    QStringList fields;
    QString titreMiseAJour;
    QString urlMisesAJour;
    bool pageLoaded = false;
    qint32 compteurAttente = 0;
    QString cheminSetup;

    QTimer *Timer1;
    QTimer *TimerSplash;
    QLabel *labMess;

    void AnalysePage();
    void LanceSetup(const QString &chemin);

    const NoticeMotion &motion() const { return motion_; }
    bool hasEnded() const { return ended_; }

public Q_SLOTS:
    void Timer1_Timer();
    void TimerSplash_Timer();
    void Form_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void WebBrowser1_DocumentComplete();
    NoticeMotion::Screen screen() const;
    void place();
    void endProgram();
    void handoverDone(int outcome);
    void watchSetup();
    void endWhenHandoverOver();

    std::optional<UpdaterArgs> args_;
    UpdaterPlaces places_;
    NoticeMotion motion_;
    std::unique_ptr<QThread> browser_;  // loads the page; waited for before it goes
    std::atomic_bool abortPage_ {false};
    QByteArray page_;
    ProgramEnder *ender_ = nullptr;
    QString privateCopy_;
    std::unique_ptr<ProcessWatch> setup_;  // the setup started, until it ends
    QTimer *setupWatch_ = nullptr;
    bool clicked_ = false;
    bool slidOut_ = false;
    bool ended_ = false;
};
