/*
 * Holds the state shared by the agenda's windows and passes requests between them as Qt signals,
 * so that sender and receiver need not know each other. State setters store the value before they
 * emit, so a slot that reads the session back sees the new state; many of them stay silent when
 * nothing changed. The request and publish methods store nothing: a signal sent while no slot is
 * connected is lost. Scoped holders switch clicks, windows or alert checks off on the shared
 * session and act on it again in their destructors.
 */
#include "agenda/engine/AgendaSession.h"

#include <utility>

namespace {

std::unique_ptr<AgendaSession> &sharedSession() {
    static std::unique_ptr<AgendaSession> s;
    return s;
}

// Kept apart from the session, so releaseShared() leaves it in place and the next session is wired
// with it again.
std::function<void(AgendaSession &)> &wiring() {
    static std::function<void(AgendaSession &)> w;
    return w;
}

// setWindowsEnabled() walks this list, so a window missing here would never be told, and signals
// follow this order whatever the flags passed.
constexpr AgendaSession::Window kGroupOrder[] = {AgendaSession::Editor, AgendaSession::Planner,
                                                 AgendaSession::Settings, AgendaSession::Import,
                                                 AgendaSession::Export, AgendaSession::Alert,
                                                 AgendaSession::AlerteProg};

}  // namespace

AgendaSession::AgendaSession() = default;
AgendaSession::~AgendaSession() = default;

AgendaSession &AgendaSession::shared() {
    if (!sharedSession()) {
        sharedSession() = std::make_unique<AgendaSession>();
        if (wiring()) {
            // The session is stored and marked wired before the function runs: a wiring that
            // itself calls shared() gets this same session and does not start a second wiring.
            sharedSession()->wired_ = true;
            wiring()(*sharedSession());
        }
    }
    return *sharedSession();
}

void AgendaSession::releaseShared() { sharedSession().reset(); }

void AgendaSession::setClicksEnabled(bool on) {
    if (clicks_ == on)
        return;
    clicks_ = on;
    emit clicksEnabledChanged(on);
}

// The former state is kept, so holds can nest: an inner one finds clicks off and leaves them off
// when it ends.
AgendaSession::ClicksHeld::ClicksHeld() : before_(shared().clicksEnabled()) { shared().setClicksEnabled(false); }

AgendaSession::ClicksHeld::~ClicksHeld() { shared().setClicksEnabled(before_); }

void AgendaSession::setWindowsEnabled(Windows which, bool on) {
    // Every window named is told, even one already in that state: a window
    // switched by hand meanwhile comes back in line with the group.
    for (Window w : kGroupOrder) {
        if (!which.testFlag(w))
            continue;
        held_.setFlag(w, !on);
        emit windowEnabledChanged(w, on);
    }
}

void AgendaSession::setWindowsEnabled(Windows which, bool on, bool clicks) {
    setWindowsEnabled(which, on);
    setClicksEnabled(clicks);
}

AgendaSession::WindowsHeld::WindowsHeld(Windows which) : which_(which) { shared().setWindowsEnabled(which_, false, false); }

// No former state is restored here, unlike with ClicksHeld: the end of an inner hold switches its
// windows and the clicks on even while an outer hold lasts.
AgendaSession::WindowsHeld::~WindowsHeld() {
    // Never let an error leave the agenda windows (and so the alerts) switched off.
    shared().setWindowsEnabled(which_, true, true);
}

void AgendaSession::setAlertChecksRunning(bool on) {
    if (alertChecks_ == on)
        return;
    alertChecks_ = on;
    emit alertChecksChanged(on);
}

AgendaSession::AlertChecksHeld::AlertChecksHeld() : before_(shared().alertChecksRunning()) {
    shared().setAlertChecksRunning(false);
}

AgendaSession::AlertChecksHeld::~AlertChecksHeld() {
    // Checks already stopped before the hold stay stopped after it.
    if (before_)
        shared().setAlertChecksRunning(true);
}

// The title is stored on every call, but the signal follows the number alone: a new title for the
// same number is announced to nobody.
void AgendaSession::setCurrentEvent(long numero, const QString &titre) {
    const bool changed = numero != currentEvent_;
    currentEvent_ = numero;
    currentTitle_ = titre;
    if (changed)
        emit currentEventChanged(numero);
}

void AgendaSession::setPendingChanges(bool pending) {
    if (pendingChanges_ == pending)
        return;
    pendingChanges_ = pending;
    emit pendingChangesChanged(pending);
}

void AgendaSession::setAlertShowing(bool showing) {
    if (alertShowing_ == showing)
        return;
    alertShowing_ = showing;
    // Three flags share this signal, which carries no value; a slot reads back the one it needs.
    emit alertStateChanged();
}

void AgendaSession::setAppointmentQuestionOpen(bool open) {
    if (appointmentQuestion_ == open)
        return;
    appointmentQuestion_ = open;
    emit alertStateChanged();
}

void AgendaSession::setAgendaHeldByAlert(bool held) {
    if (heldByAlert_ == held)
        return;
    heldByAlert_ = held;
    emit alertStateChanged();
}

void AgendaSession::setTransferProbe(std::function<QString()> probe) { transferProbe_ = std::move(probe); }

// Asks the probe afresh at each call; without one the text is empty.
QString AgendaSession::transferRefusal() const { return transferProbe_ ? transferProbe_() : QString(); }

void AgendaSession::setHelpBubbles(int value) {
    // Out-of-range values become 2 before the comparison: 7 or -1 emits nothing when the value is
    // already 2.
    if (value < 0 || value > 2)
        value = 2;
    if (helpBubbles_ == value)
        return;
    helpBubbles_ = value;
    emit helpBubblesChanged(value);
}

void AgendaSession::setCaptions(const QString &agendaName, const QString &status) {
    hasCaptions_ = true;
    captionName_ = agendaName;
    captionStatus_ = status;
    emit captionsChanged();
}

void AgendaSession::requestSearch(const QString &text) { emit searchRequested(text); }

void AgendaSession::requestNewEvent(bool rendezVous, const Slot &slot) { emit newEventRequested(rendezVous, slot); }

void AgendaSession::requestShowEvent(long numero, bool toFront) { emit showEventRequested(numero, toFront); }

// The callback is only handed on; running it is up to the receiver.
void AgendaSession::requestReload(const std::function<void()> &loaded) { emit reloadRequested(loaded); }

void AgendaSession::requestRefill() { emit refillRequested(); }

void AgendaSession::requestIndexReread() { emit indexRereadRequested(); }

void AgendaSession::requestEditor() { emit editorWanted(); }

void AgendaSession::requestRemoteAgenda(int index) { emit remoteAgendaRequested(index); }

void AgendaSession::requestSettingsRead() { emit settingsReadWanted(); }

void AgendaSession::requestSettingsWrite() { emit settingsWriteWanted(); }

void AgendaSession::setEditorLook(const QSize &size, const QBrush &background) {
    editorSize_ = size;
    editorBackground_ = background;
}

// Until a week has been set, each call asks for one through the signal. The answer must come
// through setShownWeek() during the emit, so over a direct connection; a queued one would arrive
// after week_ has been returned.
AgendaSession::Week AgendaSession::shownWeek() {
    if (!hasWeek_)
        emit shownWeekWanted();
    return week_;
}

void AgendaSession::setShownWeek(const Week &week) {
    hasWeek_ = true;
    week_ = week;
}

void AgendaSession::publishSearchRestart(const QString &text) { emit searchRestarted(text); }

void AgendaSession::publishSearchResults(const QList<int> &numeros) { emit searchResultsAdded(numeros); }

void AgendaSession::publishSearchFinished(const QString &frameCaption, int count) {
    emit searchFinished(frameCaption, count);
}

void AgendaSession::publishSearchCleared() { emit searchCleared(); }

void AgendaSession::setWiring(std::function<void(AgendaSession &)> w) {
    wiring() = std::move(w);
    // A session created before the wiring was set is wired now, once. The exchange comes last in
    // the test, so an empty function does not mark the session as wired.
    if (sharedSession() && wiring() && !std::exchange(sharedSession()->wired_, true))
        wiring()(*sharedSession());
}
