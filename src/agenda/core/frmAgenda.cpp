#include "agenda/core/frmAgenda.h"

#include "agenda/core/AgendaTooltips.h"
#include "agenda/core/AlertScheduler.h"
#include "agenda/core/AnalogClock.h"
#include "agenda/engine/AgendaIndexModel.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Memory.h"
#include "platform/Program.h"

#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSlider>
#include <QTimer>
#include <utility>


namespace {

// "Erreur dans <procédure>", a line feed, then the description, in an OK box titled "Corvane".
void reportFailure(const QString &procedure, const QString &description) {
    Dialogs::msgBox(QStringLiteral("Erreur dans ") + procedure + u'\n' + description, Msg::OkOnly);
}

QString versionCaption() {
    return QStringLiteral("Corvane v%1.%2").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR);
}

// Restores clicEnab on every way out of a read or a rewrite.
struct ClicEnabGuard {
    frmAgenda::ClicksFlag &flag;
    explicit ClicEnabGuard(frmAgenda::ClicksFlag &f) : flag(f) { flag = false; }
    ~ClicEnabGuard() { flag = true; }
};

}  // namespace

frmAgenda::frmAgenda() {
    AgendaSession::shared().setEditorPresent(true);
    buildControls();
    AgendaSession::shared().setEditorLook(size(), palette().brush(QPalette::Window));
    connectControls();
    wireSearch();
    followSession();
}

void frmAgenda::followSession() {
    AgendaSession &session = AgendaSession::shared();
    cmdValid->installEventFilter(this);
    session.setPendingChanges(hasPendingChanges());
    session.follow(this, AgendaSession::Editor);
    // The one-second clock and alert check run as the session says.
    connect(&session, &AgendaSession::alertChecksChanged, this, [this](bool running) {
        if (running)
            Timer1->start();
        else
            Timer1->stop();
    });
    // The switch shared with the planner: a change made there shows here too.
    connect(&session, &AgendaSession::helpBubblesChanged, this, [this](int value) {
        if (chkOptionValue() != value)
            setChkOptionValue(value);
    });
    // A switch set before this window existed: its value and bubbles, nothing stored.
    if (chkOptionValue() != session.helpBubbles()) {
        const QSignalBlocker quiet(chkOption);
        setChkOptionValue(session.helpBubbles());
        AgendaTooltips::apply(this, AgendaTooltips::Window::Editor, AgendaTooltips::isOn(session.helpBubbles()));
    }
    auto caption = [this] {
        const AgendaSession &s = AgendaSession::shared();
        if (s.hasCaptions())
            setWindowTitle(QStringLiteral("Corvane Agenda - Edition : ") + s.captionAgendaName() + s.captionStatus());
    };
    connect(&session, &AgendaSession::captionsChanged, this, caption);
    caption();
}

frmAgenda::~frmAgenda() {
    // While the children go, a list's line edit losing the focus still asks the
    // lists' model for rows, and the model reads through this window: it goes
    // first, and the lists see an empty model.
    delete indexModel_;
    indexModel_ = nullptr;
    AgendaSession::shared().setEditorPresent(false);
}

void frmAgenda::Form_Load() {
    clock->Horloge(QString());
    ImageList1.ChargeImages();
    HScrollImage->setMaximum(ImageList1.count());
    InitAgenda();
    // The alerts plug into Timer1 and the appointment saves before the first tick.
    AlertScheduler::attachTo(*this);
    AgendaFtp::install();
    LoadVar();
}

void frmAgenda::InitAlert(bool Debut) {
    if (AlertScheduler *s = AlertScheduler::of(*this))
        s->InitAlert(Debut);
}

void frmAgenda::InitAgenda() {
    lRecord = EvAgenda::kLength;
    // The settings window loads hidden (its load creates the agenda folders) and
    // reads the registry before the cleaning, which uses the stored archiving age.
    readRegistre();
    cleaningAtLoad_ = true;
    AgendaSession::shared().setFirstAlert(true);
}

void frmAgenda::NettoyageAgenda() {
    const int mois = AgendaSettings::current().archiveMonths;
    const AgendaEngine::Outcome r = engine().NettoyageAgenda(mois);
    // The agenda still loads after a failed cleaning, so alerts keep running.
    if (!r.ok)
        reportFailure(QStringLiteral("frmAgenda_load"), r.error);
}

void frmAgenda::ReadPreferences(const std::function<void()> &then) { AgendaFtp::ReadPreferences(then); }
void frmAgenda::WritePreferences() { AgendaFtp::WritePreferences(); }
void frmAgenda::readFichFtp(const std::function<void()> &then) { AgendaFtp::readFichFtp(then); }

bool frmAgenda::VerifAgenda() {
    const AgendaEngine::Outcome r = engine().VerifAgenda();
    // The old file stays and is loaded as it is.
    if (!r.ok)
        reportFailure(QStringLiteral("VerifAgenda"), r.error);
    return r.ok;
}

void frmAgenda::LoadVar(const std::function<void()> &loaded) {
    clicEnab = false;
    // The start's order: the remote agenda (when the mirror is on), its
    // verification, then the cleaning, so that only verified records reach the
    // archive and what the download brought back is cleaned too. A file that
    // could not be verified is not cleaned; the next start tries again.
    const auto afterDownload = [self = QPointer<frmAgenda>(this), loaded] {
        if (!self)
            return;
        const bool verified = self->VerifAgenda();
        if (std::exchange(self->cleaningAtLoad_, false) && verified)
            self->NettoyageAgenda();
        self->AfficheEvent(self->readFich());
        // The load's passes over the file (verification, cleaning, index) free many
        // small blocks: the process goes back near the agenda's own size.
        Memory::releaseFreed();
        AgendaSession::shared().setAlertChecksRunning(true);
        self->Timer1->start();
        self->clicEnab = true;
        self->FocusOff();
        self->Timerfocus->start();
        if (loaded)
            loaded();
    };
    // The FTP settings first: with the mirror on, the remote agenda takes the local file's place.
    // Nothing takes the place of what is not a file: the load reports it instead.
    const AgendaEngine::FileState state = engine().dataFileState();
    if (state != AgendaEngine::FileState::Missing && state != AgendaEngine::FileState::NotAFile
        && FtpPreferencesFile::exists())
        ReadPreferences(afterDownload);
    else
        afterDownload();
}

void frmAgenda::fillIndexLists() {
    const AgendaIndex &idx = engine().index();
    // A re-read that found the file unchanged keeps the index: the lists already
    // show it and the search results still name the right records.
    const bool unchanged = listsGeneration_ == engine().indexGeneration() && cmbNameEvent->count() == idx.count();
    // A rewrite changes a few rows: the lists and the search take those rows alone.
    const QList<AgendaEngine::IndexChange> steps =
        unchanged ? QList<AgendaEngine::IndexChange>() : engine().indexChangesSince(listsGeneration_);
    long rowsAfter = cmbNameEvent->count();
    for (const AgendaEngine::IndexChange &ch : steps)
        rowsAfter += ch.inserted - ch.removed;
    const bool rows = !steps.isEmpty() && rowsAfter == idx.count();
    listsGeneration_ = engine().indexGeneration();
    {
        const QSignalBlocker blockTitres(cmbNameEvent), blockDates(cmbDate);
        if (rows)
            for (const AgendaEngine::IndexChange &ch : steps)
                indexModel_->replaceRows(ch.first, ch.removed, ch.inserted);
        else if (!unchanged)
            indexModel_->reset();
        // Both lists go back to their first item, as a refill leaves them.
        for (QComboBox *box : {cmbNameEvent, cmbDate}) {
            box->setCurrentIndex(box->count() ? 0 : -1);
            if (box->currentText() != box->itemText(0))
                box->setEditText(box->itemText(0));
        }
    }
    lastDateIndex_ = cmbDate->currentIndex();
    {
        const QSignalBlocker block(UpDownEvent);
        UpDownEvent->setRange(1, std::max(1, int(idx.count())));
    }
    numAlerte = idx.numAlerte;
    evAlerte = idx.numAlerte ? idx.evAlerte : EvAgenda();
    // Search results name records by number: a new reading makes them stale.
    // The search reads the index's records as they now stand.
    if (!unchanged)
        search_->setSource([this] { return engine().index().records; });
}

bool frmAgenda::askAboutShortFile() {
    const QString chemin = QDir::toNativeSeparators(AgendaEngine::dataFile());
    const Msg::Answer rep = Dialogs::msgBox(
        QStringLiteral("Votre fichier \r\n") + chemin + QStringLiteral("\r\nn'est pas valide !\r\n\r\n")
            + QStringLiteral("Voulez-vous créer un nouveau fichier agenda automatiquement ?\r\n")
            + QStringLiteral("(cliquez NON pour plus d'options)"),
        Msg::YesNo | Msg::Critical, versionCaption());
    if (rep == Msg::Yes)
        return true;
    Dialogs::msgBox(QStringLiteral("Essayez de restaurer un fichier valide \r\n")
                        + QStringLiteral("(restaurer, importer, exporter ou ftp...)\r\n")
                        + QStringLiteral("Vérifiez si vous pouvez restaurer le fichier précédent : (à renommer en .dat)\r\n")
                        + QDir::toNativeSeparators(DataRoot::root() + QStringLiteral("/temp-agenda/agenda.cpy")),
                    Msg::OkOnly | Msg::Exclamation, QStringLiteral("Pas de données valides"));
    Dialogs::msgBox(QStringLiteral("Corvane va fermer.\r\nLa fenêtre des fichiers va s'ouvrir\r\n\r\n")
                        + QStringLiteral("Modifiez agenda.dat et relancez Corvane"),
                    Msg::OkOnly, versionCaption());
    Launcher::openDocument(DataRoot::path(QStringLiteral("tmp-agenda")));
    Program::end();
    return false;
}

long frmAgenda::readFich() {
    ClicEnabGuard guard(clicEnab);
    numAlerte = 0;
    AgendaEngine::ReadOutcome r = engine().readFich();
    if (r.tooShort) {
        fillIndexLists();
        if (!askAboutShortFile())
            return 0;
        QString err;
        if (!engine().CreatNewAgendaFile(&err)) {
            reportFailure(QStringLiteral("readFich"), err);
            return 0;
        }
        r = engine().readFich();
    }
    fillIndexLists();
    if (!r.ok)
        reportFailure(QStringLiteral("readFich"), r.error);
    return r.numAlerte;
}

frmAgenda::WriteResult frmAgenda::WriteFich(long a, const EvAgenda &ev, int &mode) {
    ClicEnabGuard guard(clicEnab);
    // A new record being created ends with any write of the file.
    cmdNew->show();
    const AgendaEngine::WriteOutcome r = engine().WriteFich(a, ev, mode);
    if (!r.ok) {
        reportFailure(QStringLiteral("WriteFich"), r.error);
        return {};
    }
    fillIndexLists();
    if (!r.readError.isEmpty())
        reportFailure(QStringLiteral("readFich"), r.readError);
    return {true, r.numero};
}


