#pragma once
#include "agenda/engine/FtpPreferences.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

// The FTP mirror of agenda.dat: the chosen remote agenda is fetched at each load
// of the agenda and every change is sent back 30 seconds after the last one.
// The mirror owns its settings (agenda/agendaFtpSettings.txt): the settings
// window's FTP tab edits a copy and applies it; every transfer goes through FtpTransfers.
//
// Never losing work on either side:
// - every write of agenda.dat while the mirror is on (or provisionally off)
//   marks the local agenda as ahead of its remote copy; only a successful upload
//   of that copy clears the mark, and the mark outlives the program;
// - a load that finds the mark set asks before anything replaces the local file
//   (send mine first / take the server's / work locally);
// - a download is checked (whole 274-byte records) before it replaces agenda.dat,
//   always after a dated safety copy.

// Remote agenda names as "Valider" normalises them: "agenda_" + a-z 0-9 - _ ' @ ! + ".dat".
QString cleanRemoteName(const QString &item);

class FtpMirror : public QObject {
    Q_OBJECT
public:
    static FtpMirror &instance();

    // How a transfer of the mirror ended.
    enum class Status { Ok, Error, Cancelled };
    Q_ENUM(Status)

    // frmAgenda.TimerUpload: one tick a second while an upload waits.
    QTimer *TimerUpload;
    void TimerUpload_Timer();

    // The local agenda holds changes that the remote agenda `name` has not received.
    static QString pendingUploadName();  // empty: none
    static bool setPendingUpload(const QString &name);
    static void clearPendingUpload();
    static QString pendingFile();        // <root>/agenda/ftpEnvoiEnAttente.txt
    // The remote agenda whose copy agenda.dat holds (empty: not known), kept across
    // runs so that a safety copy is named after the data it holds.
    static QString heldAgendaName();
    static void setHeldAgendaName(const QString &name);

    // The copy of agenda.dat that an upload sends, in agenda/.
    static inline const QString kUploadCopy = QStringLiteral("agendaEnvoi.tmp");
    // No real agenda comes near it (a million events is 274 MB): a larger remote file is no agenda.
    static constexpr qint64 kMaxAgendaBytes = qint64(256) << 20;
    // The settings window's "Ftp" tab (from 0).
    static constexpr int kFtpTab = 4;

    // The tray icon: the start-up window's animation state (0 normal, 1 download,
    // 5 upload) and one picture (0 normal, 7 upload) for the countdown's blink.
    static void setTrayHooks(std::function<void(int idIcon)> animation, std::function<void(int opt)> picture);
    static void resetForTests();

    void trayAnimation(int idIcon);
    void trayPicture(int opt);

    // The remote agenda in use ("agenda.dat" with the mirror off; empty until the
    // settings are first read): the name uploads go to and safety copies carry.
    const QString &nomAgendaFtp() const { return nomAgendaFtp_; }
    void setNomAgendaFtp(const QString &name) { nomAgendaFtp_ = name; }
    // The remote agenda selected in the lists.
    qint32 indexAgendaFtp() const { return indexAgendaFtp_; }
    void setIndexAgendaFtp(qint32 index) { indexAgendaFtp_ = index; }
    // Provisionally off until the program ends (fonctionsTrov::FtpDesactive says it
    // to the windows; this alone holds the mirror back for a moment).
    bool ftpDesactive() const { return ftpDesactive_; }
    void setFtpDesactive(bool off) { ftpDesactive_ = off; }
    // Ticks of the upload countdown (a write of the agenda restarts it).
    qint32 compteurUpload() const { return compteurUpload_; }
    void restartCountdown() { compteurUpload_ = 0; }
    // An item of the remote list was chosen since the last validation.
    bool agendaChange() const { return agendaChange_; }
    void setAgendaChange(bool changed) { agendaChange_ = changed; }

    // The settings as last loaded or applied; the switch reads 2 (grey) while
    // the mirror is provisionally off.
    const FtpPreferences &preferences() const { return prefs_; }
    // Reads agendaFtpSettings.txt over the settings held: a value the file lacks
    // or damaged keeps the one held.
    void loadPreferences();
    // New settings (from the "Ftp" tab's "Valider"): held, saved, announced.
    void applyPreferences(const FtpPreferences &p);
    // Settings were read from the file or applied: until then the tab keeps its design.
    bool hasPreferences() const { return known_; }
    // The remote agenda the settings select (empty: none).
    QString selectedName() const;
    // The switch alone, not saved: the provisional switch-off greys it, a click
    // on the tab's switch acts at once and reaches the file at "Valider".
    void setSwitchState(int value);
    // The transfer window's display switch, not saved.
    void setShowTransfers(bool show);

    // The commands around the mirror that the agenda windows offer: nothing may
    // switch or replace the agenda while an upload waits, and the remote lists
    // only serve a mirror that is on.
    enum Command {
        AgendaChoice = 0x1,  // the planner's choice of remote agenda
        RemoteList = 0x2,    // the "Ftp" tab's list of remote agendas
        Replacements = 0x4,  // the restore of a backup and the import of events
    };
    Q_DECLARE_FLAGS(Commands, Command)
    Q_FLAG(Commands)
    void setCommandsEnabled(Commands which, bool on);
    // As last set (a window made later takes it, as if it had been there); empty while never set.
    std::optional<bool> commandEnabled(Command c) const;

Q_SIGNALS:
    // What the transfer window shows: a log line (with the date and time unless
    // `withoutDate`), a transfer that starts and how it ended.
    void logLine(const QString &text, bool withoutDate);
    void transferStarted(bool upload);
    void transferFinished(bool upload, FtpMirror::Status status);
    // The transfer window should show (a transfer starts with the display switch
    // on) or hide (an upload or download went well).
    void transferWindowWanted(bool show);
    // Each second of the upload countdown: the seconds left.
    void countdownTick(int secondsLeft);
    // The settings, the switch, the provisional switch-off or the agenda in use changed.
    void stateChanged();
    // The remembered password was restored from the keyring at loading.
    void passwordRestored();
    // Commands enabled or disabled (each window follows its own).
    void commandsEnabledChanged(FtpMirror::Commands which, bool on);
    // The account fields and the remote lists are editable (the mirror is on) or not.
    void settingsEditableChanged(bool on);
    // The settings need the user (a download failed): the "Ftp" tab shows.
    void settingsTabWanted();

private:
    FtpMirror();
    FtpPreferences prefs_;
    bool known_ = false;
    std::optional<bool> agendaChoice_, remoteList_, replacements_;
    QString nomAgendaFtp_;
    qint32 indexAgendaFtp_ = 0;
    bool ftpDesactive_ = false;
    qint32 compteurUpload_ = 0;
    bool agendaChange_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FtpMirror::Commands)

namespace fonctionsTrov {
// After every write of agenda.dat: the countdown starts again from 0 when the mirror is on.
void ProgrammeUpload();
// Sends a copy of agenda.dat to `target` (empty: the remote agenda in use). Declines
// silently while the agenda cannot be copied safely (clicks off, an edit or an alert open).
// Returns at once; `then` runs when the upload has ended, or at once when it declined.
void UlFileFtp(const QString &target = QString(), const std::function<void()> &then = {});
void FtpDesactive(bool flag);
void ActiveCommandesFtp(bool flag);
void MajTitres(const QString &texte);
}  // namespace fonctionsTrov

// The FTP procedures of the editor window and of the settings window.
namespace AgendaFtp {
// Once, when the agenda starts: the agenda's writes reach the mirror, "Stop !" is
// offered during its transfers, the logo carries a remembered password. (The
// "Ftp" tab, the planner's list and the transfer window follow the mirror from
// their own loading.)
void install();
// Runs `load` (a reload of the agenda) without fetching the remote agenda over
// the local file, which has just been written here and goes up by the countdown.
// With no download to wait for, the load has ended when this returns.
void withoutDownload(const std::function<void()> &load);
// A restore: runs `load` (the reload of the restored agenda) without any download;
// with the mirror on, the restored agenda is owed to the server (the pending mark)
// and the mirror is provisionally off. True when the mirror is on.
bool restored(const std::function<void()> &load);
// Reads agendaFtpSettings.txt into the FTP tab, the planner's list and the
// transfer window's switch, restores a remembered password, and fetches the
// chosen remote agenda when the mirror is on. `then` runs when all that is done:
// at once without a transfer, else when the download (and the pending upload
// that the user chose to send first) has ended.
void ReadPreferences(const std::function<void()> &then = {});
// Writes agendaFtpSettings.txt from those controls; stores a newly typed
// password, forgets the stored one when "Mémoriser" is unticked.
void WritePreferences();
// The download at loading (with the safety copy and the pending-upload question);
// `then` runs when it has ended or was not needed.
void readFichFtp(const std::function<void()> &then = {});
// The transfer window's display switch changed while the agenda accepts clicks: stored at once.
void showChoiceChanged(bool show);
// Every write of agenda.dat goes through here: the pending mark, then ProgrammeUpload.
void agendaWritten();
// Quitting: an upload that waits is sent now, one under way is let finish (the
// transfer window offers "Stop !"); `then` (the end of the program) runs after it.
void uploadBeforeQuit(const std::function<void()> &then);
// The account fields and the remote lists follow the switch (a countdown
// stopped here sends nothing and gives back what it had locked).
void EnableButtons(bool Flags);
// The settings window shows its "Ftp" tab.
void MontrerOngletFtp();
QString FileFtpClean();
// After "Valider" chose another remote agenda; `then` runs once it is loaded or declined.
void changeAgenda(const std::function<void()> &then = {});
// The last readFichFtp left agenda.dat equal to the remote agenda in use.
bool lastDownloadSucceeded();
}  // namespace AgendaFtp
