#include "shell/AgendaWiring.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/Forms.h"

void wireAgendaWindows(AgendaSession &session) {
    // The editor serves the events: it is made (hidden) on its first request.
    QObject::connect(&session, &AgendaSession::editorWanted, &session, [] { Forms::get<frmAgenda>(); });
    QObject::connect(&session, &AgendaSession::newEventRequested, &session,
                     [](bool rendezVous, const AgendaSession::Slot &slot) {
                         Forms::get<frmAgenda>().AddNewEventAt(rendezVous, slot);
                     });
    QObject::connect(&session, &AgendaSession::showEventRequested, &session, [](long numero, bool toFront) {
        frmAgenda &editor = Forms::get<frmAgenda>();
        editor.AfficheEvent(numero);
        if (toFront) {
            editor.show();
            editor.raise();
            editor.activateWindow();
        }
    });
    QObject::connect(&session, &AgendaSession::reloadRequested, &session,
                     [](const std::function<void()> &loaded) { Forms::get<frmAgenda>().LoadVar(loaded); });
    QObject::connect(&session, &AgendaSession::indexRereadRequested, &session,
                     [] { Forms::get<frmAgenda>().readFich(); });
    QObject::connect(&session, &AgendaSession::searchRequested, &session,
                     [](const QString &text) { Forms::get<frmAgenda>().searchFor(text); });

    // The settings window holds the agenda's settings; made hidden when first asked.
    QObject::connect(&session, &AgendaSession::settingsReadWanted, &session, [] {
        frmParamAgenda &settings = Forms::get<frmParamAgenda>();
        settings.hide();
        settings.readRegistre();
    });
    QObject::connect(&session, &AgendaSession::settingsWriteWanted, &session,
                     [] { Forms::get<frmParamAgenda>().writeRegistre(); });
    // The transfer window opens and hides as the mirror asks.
    frmFtp::followMirror();
    // A remote agenda chosen in the planner: the settings' Ftp tab checks and switches.
    QObject::connect(&session, &AgendaSession::remoteAgendaRequested, &session,
                     [](int index) { FtpSettingsTab::plannerRemote_Click(index); });

    // The planner: filled again only when it exists (it fills itself when made);
    // made (hidden) when its week is asked before it ever showed.
    QObject::connect(&session, &AgendaSession::refillRequested, &session, [] {
        if (frmHebdo *planner = Forms::find<frmHebdo>())
            planner->RemplirGrille();
    });
    QObject::connect(&session, &AgendaSession::shownWeekWanted, &session, [] { Forms::get<frmHebdo>(); });
    // The editor's search shows in the planner's box too (a planner not made yet
    // is made for it, so that it opens with the results).
    QObject::connect(&session, &AgendaSession::searchRestarted, &session,
                     [](const QString &text) { Forms::get<frmHebdo>().showSearchRestart(text); });
    QObject::connect(&session, &AgendaSession::searchResultsAdded, &session,
                     [](const QList<int> &numeros) { Forms::get<frmHebdo>().appendSearchResults(numeros); });
    QObject::connect(&session, &AgendaSession::searchFinished, &session, [](const QString &frame, int count) {
        frmHebdo &planner = Forms::get<frmHebdo>();
        planner.setSearchCaption(frame);
        if (count == 0)
            planner.showNoSearchResult();
    });
    QObject::connect(&session, &AgendaSession::searchCleared, &session, [] {
        if (frmHebdo *planner = Forms::find<frmHebdo>())
            planner->clearSearchResults();
    });
}
