#pragma once
#include <QBrush>
#include <QDate>
#include <QFlags>
#include <QList>
#include <QSize>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// What the agenda windows share, without any window: the event the editor shows,
// whether user clicks act (clicEnab), which agenda windows are held (disabled) by
// an operation in progress, whether the alert checks run, the help-bubble switch,
// and whether an alert or the alert-before-appointment question is open.
//
// Windows ask it and follow its signals; none reads or toggles another window's
// controls. An operation that must keep the user out of the agenda (an alert, the
// appointment question, an export, an import, a restore, an archive import, a
// change of remote agenda) holds the windows it needs through it:
//     { AgendaSession::WindowsHeld busy; ...rewrite the agenda... }
// and every window that can be held follows its own flag:
//     AgendaSession::shared().follow(this, AgendaSession::Planner);
class AgendaSession : public QObject {
    Q_OBJECT
public:
    // The agenda windows that can be held; the group order is the enum's order.
    enum Window {
        Editor = 0x01,
        Planner = 0x02,
        Settings = 0x04,
        Import = 0x08,
        Export = 0x10,
        Alert = 0x20,
        AlerteProg = 0x40,
    };
    Q_DECLARE_FLAGS(Windows, Window)
    Q_FLAG(Windows)
    // The whole group, as the settings window switches it.
    static constexpr Windows group() {
        return Windows(Editor | Planner | Settings | Import | Export | Alert | AlerteProg);
    }

    AgendaSession();
    ~AgendaSession() override;

    // The program's one session.
    static AgendaSession &shared();
    // Tests: the next shared() starts a fresh session.
    static void releaseShared();

    // ---- Clicks: the agenda windows' user handlers act only while this is true.
    bool clicksEnabled() const { return clicks_; }
    void setClicksEnabled(bool on);

    // Clicks off for its lifetime (code is filling controls), given back as they
    // were on every way out.
    class ClicksHeld {
    public:
        ClicksHeld();
        ~ClicksHeld();
        ClicksHeld(const ClicksHeld &) = delete;
        ClicksHeld &operator=(const ClicksHeld &) = delete;

    private:
        bool before_;
    };

    // ---- The windows held by an operation in progress.
    bool isEnabled(Window w) const { return !held_.testFlag(w); }
    Windows heldWindows() const { return held_; }
    // Enables or disables `which`, window by window in the group's order
    // (windowEnabledChanged for each), then sets the clicks when `clicks` says so.
    void setWindowsEnabled(Windows which, bool on);
    void setWindowsEnabled(Windows which, bool on, bool clicks);

    // The group (or `which`) disabled with the clicks for its lifetime, and enabled
    // again with the clicks on every way out, errors included.
    class WindowsHeld {
    public:
        explicit WindowsHeld(Windows which = group());
        ~WindowsHeld();
        WindowsHeld(const WindowsHeld &) = delete;
        WindowsHeld &operator=(const WindowsHeld &) = delete;

    private:
        Windows which_;
    };

    // A window follows its own flag: its enabled state now and at each change.
    template <class W>
    void follow(W *window, Window which) {
        window->setEnabled(isEnabled(which));
        connect(this, &AgendaSession::windowEnabledChanged, window, [window, which](Window w, bool on) {
            if (w == which)
                window->setEnabled(on);
        });
    }

    // ---- The editor's one-second alert check (its clock too) running or stopped.
    bool alertChecksRunning() const { return alertChecks_; }
    void setAlertChecksRunning(bool on);

    // The alert checks stopped for its lifetime, back as they were on every way out.
    class AlertChecksHeld {
    public:
        AlertChecksHeld();
        ~AlertChecksHeld();
        AlertChecksHeld(const AlertChecksHeld &) = delete;
        AlertChecksHeld &operator=(const AlertChecksHeld &) = delete;

    private:
        bool before_;
    };

    // ---- The event the editor shows (0: none) and its title as shown.
    long currentEvent() const { return currentEvent_; }
    QString currentTitle() const { return currentTitle_; }
    void setCurrentEvent(long numero, const QString &titre);

    // ---- Set when the agenda starts; the alert window's first showing clears
    // it and skips its flash.
    bool firstAlert() const { return firstAlert_; }
    void setFirstAlert(bool first) { firstAlert_ = first; }

    // ---- The editor has changes not validated yet (its validate button shows).
    bool pendingChanges() const { return pendingChanges_; }
    void setPendingChanges(bool pending);

    // ---- The alert window, and the question asked after an appointment is saved:
    // while either is open the agenda must not be replaced under it.
    bool alertShowing() const { return alertShowing_; }
    void setAlertShowing(bool showing);
    bool appointmentQuestionOpen() const { return appointmentQuestion_; }
    void setAppointmentQuestionOpen(bool open);
    // From an alert's start to its end, and while the appointment question
    // exists, however they end (the alert scheduler says so): no import or export.
    bool agendaHeldByAlert() const { return heldByAlert_; }
    void setAgendaHeldByAlert(bool held);

    // ---- An upload of the agenda pending or running: the replacements of agenda.dat
    // (restore, archive import) refuse meanwhile with the probe's text.
    void setTransferProbe(std::function<QString()> probe);
    QString transferRefusal() const;

    // ---- The help-bubble switch shared by the editor and the planner: 0 off,
    // 1 on, 2 grey (the design value, bubbles off).
    int helpBubbles() const { return helpBubbles_; }
    void setHelpBubbles(int value);

    // ---- The agenda's captions: the agenda's name and the mirror's state after
    // it (" [sauvegarde ftp] Save ftp ok !"). Each agenda window builds its own
    // ("Corvane Agenda - Edition : " + name + status); until the first call the
    // windows keep the captions they have.
    void setCaptions(const QString &agendaName, const QString &status);
    bool hasCaptions() const { return hasCaptions_; }
    QString captionAgendaName() const { return captionName_; }
    QString captionStatus() const { return captionStatus_; }

    // ---- The planner's search: the text typed there, searched by the editor.
    void requestSearch(const QString &text);

    // ---- The editor window exists (it loads the agenda and runs the alerts):
    // until then the planner reads the file itself and its clicks always act.
    bool editorPresent() const { return editorPresent_; }
    void setEditorPresent(bool present) { editorPresent_ = present; }
    // The editor's size and background, for the default skin's picture of it.
    QSize editorSize() const { return editorSize_; }
    QBrush editorBackground() const { return editorBackground_; }
    void setEditorLook(const QSize &size, const QBrush &background);

    // ---- Requests between the agenda windows. A window asks here; the shell
    // connects each request to the window that serves it (creating it when need
    // be), so that no agenda window calls another (see setWiring).

    // The planner's selected slot: its day, the first row's start and the end of
    // the last row, in seconds from midnight.
    struct Slot {
        QDate date;
        QString heureDebut;
        qint64 secondesFin = 0;
    };
    // A new appointment (rendezVous) or alert created at `slot` and shown for editing.
    void requestNewEvent(bool rendezVous, const Slot &slot);
    // Event n°numero shown in the editor; with toFront the editor comes in front.
    void requestShowEvent(long numero, bool toFront = false);
    // The agenda read again from agenda.dat (after a restore, an import, a change
    // of remote agenda); `loaded` runs once the editor shows it.
    void requestReload(const std::function<void()> &loaded = {});
    // The planner's week filled again (when there is a planner).
    void requestRefill();
    // The editor's index read again from agenda.dat after a rewrite made elsewhere
    // (its lists and its next alert follow).
    void requestIndexReread();
    // The agenda settings read from the registry into the settings window (made
    // hidden when it is not yet; its load makes the agenda's folders), and the
    // settings it holds written back.
    void requestSettingsRead();
    void requestSettingsWrite();
    // The planner's list of remote agendas: agenda `index` of the mirror's list
    // chosen (the settings' Ftp tab asks and switches).
    void requestRemoteAgenda(int index);
    // The editor created (hidden) when it is not yet: it keeps the help-bubble
    // switch in the registry and runs the searches.
    void requestEditor();

    // The week the planner shows, as the day numbers of its first and last columns.
    struct Week {
        qint64 premierJour = 0;
        qint64 dernierJour = 0;
    };
    // Before any planner has told its week, asks for one (shownWeekWanted) first.
    Week shownWeek();
    void setShownWeek(const Week &week);

    // The editor's search, for the planner's list of results: a search restarted
    // for `text`, record numbers found, the frame's caption at its end (count 0:
    // nothing found), and the results gone (the agenda changed).
    void publishSearchRestart(const QString &text);
    void publishSearchResults(const QList<int> &numeros);
    void publishSearchFinished(const QString &frameCaption, int count);
    void publishSearchCleared();

    // The connections the program makes on each new session (the shell's). Set
    // once; a session that exists already is wired at once, each session once.
    static void setWiring(std::function<void(AgendaSession &)> wiring);

Q_SIGNALS:
    void clicksEnabledChanged(bool on);
    void windowEnabledChanged(AgendaSession::Window window, bool on);
    void alertChecksChanged(bool running);
    void currentEventChanged(long numero);
    void pendingChangesChanged(bool pending);
    void alertStateChanged();
    void helpBubblesChanged(int value);
    void searchRequested(const QString &text);
    void captionsChanged();
    void newEventRequested(bool rendezVous, const AgendaSession::Slot &slot);
    void showEventRequested(long numero, bool toFront);
    void reloadRequested(const std::function<void()> &loaded);
    void refillRequested();
    void indexRereadRequested();
    void editorWanted();
    void remoteAgendaRequested(int index);
    void settingsReadWanted();
    void settingsWriteWanted();
    void shownWeekWanted();
    void searchRestarted(const QString &text);
    void searchResultsAdded(const QList<int> &numeros);
    void searchFinished(const QString &frameCaption, int count);
    void searchCleared();

private:
    bool clicks_ = false;
    Windows held_;
    bool alertChecks_ = false;
    long currentEvent_ = 0;
    QString currentTitle_;
    bool pendingChanges_ = false;
    bool alertShowing_ = false;
    bool appointmentQuestion_ = false;
    bool heldByAlert_ = false;
    std::function<QString()> transferProbe_;
    int helpBubbles_ = 2;
    bool hasCaptions_ = false;
    QString captionName_;
    QString captionStatus_;
    bool wired_ = false;
    bool editorPresent_ = false;
    bool firstAlert_ = false;
    QSize editorSize_;
    QBrush editorBackground_;
    bool hasWeek_ = false;
    Week week_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AgendaSession::Windows)
