/*
 * Pure functions over a record and a moment handed in: none reads the clock itself. TestAlerte
 * judges whether a record is due, startRecord marks it open, and endRecord writes the window's
 * values back and closes it. For the next occurrence, propose sends the short options through
 * AjouteDuree and the day options through JourOuvre.
 */
#include "agenda/engine/AlertRules.h"

#include "common/fonctionsTrov.h"


namespace AlertRules {

namespace {

constexpr int kDay = 86400;

QString hhmmss(int secondes) {
    return QStringLiteral("%1:%2:%3")
        .arg(secondes / 3600, 2, 10, QLatin1Char('0'))
        .arg(secondes / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

Due TestAlerte(long numAlerte, const EvAgenda &ev, const QDateTime &now) {
    const QDate date = ev.date();
    const QDate today = now.date();
    // A date that cannot be read never compares as later: it is judged like today.
    if (numAlerte <= 0 || (date.isValid() && date > today))
        return Due::No;
    // Tested before the open flag, or an inactive record left open would be shown again.
    if (ev.codeRappel < 0)
        return Due::Stale;
    if (ev.alerteEnCours == 1)
        return Due::Yes;
    // An unreadable date is thus due only through the open flag above.
    if (!date.isValid())
        return Due::No;
    if (date < today)
        return Due::Yes;
    // Silent reading: a time that does not read would otherwise raise a box every second.
    int debut = 0;
    if (!fonctionsTrov::LireHeure(ev.heureDebut, &debut))
        return Due::No;
    const QTime t = now.time();
    return debut < t.hour() * 3600 + t.minute() * 60 + t.second() ? Due::Yes : Due::No;
}

void startRecord(EvAgenda &ev) {
    ev.alerteEnCours = 1;
    // With code 5 at 09:00:00, RappelSave becomes -5 and heureFin 09:00:00; if the alert is then
    // put off with code 2, its next start brings back 5 and 09:00:00. The negative sign marks a
    // saved code.
    if (ev.codeRappel > 3 && ev.codeRappel != Rappel::Once) {
        ev.heureFin = ev.heureDebut;
        ev.RappelSave = int16_t(-ev.codeRappel);
    } else if (ev.RappelSave < 0) {
        ev.codeRappel = int16_t(-ev.RappelSave);
        ev.heureDebut = ev.heureFin;
    }
    ev.normaliseWidths();
}

void endRecord(EvAgenda &ev, const WindowValues &v) {
    ev.heureDebut = v.heure;
    ev.setDate(v.date);
    ev.titre = v.titre.left(EvAgenda::kTitre);
    ev.commentaire = v.commentaire.left(EvAgenda::kCommentaire);
    int code = (v.option >= 1 && v.option <= 7) ? v.option : Rappel::Once;
    // Option 0 left untouched ends as -7, which TestAlerte answers with Stale once the date is
    // reached.
    if (code == Rappel::Once && !v.manualEdit)
        code = -Rappel::Once;
    ev.codeRappel = int16_t(code);
    ev.alerteEnCours = 0;
    ev.normaliseWidths();
}

Proposal AjouteDuree(const QDateTime &now, int seconds) {
    const QTime t = now.time();
    // 23:50:00 plus 900 s makes 86700: one day over, and 300 s left, so 00:05:00 tomorrow.
    const int somme = t.hour() * 3600 + t.minute() * 60 + t.second() + seconds;
    return {now.date().addDays(somme / kDay), hhmmss(somme % kDay)};
}

int optionSeconds(int option) {
    switch (option) {
    case 1: return 5 * 60;
    case 2: return 15 * 60;
    case 3: return 3600;
    default: return 0;
    }
}

int optionDays(int option) {
    switch (option) {
    case 4: return 1;
    case 5: return 7;
    case 6: return 30;
    default: return 0;
    }
}

QDate JourOuvre(const QDate &today, int n, const std::array<bool, 7> &workingDays, bool *noneChecked) {
    QDate d = today.addDays(n);
    bool any = false;
    for (bool b : workingDays)
        any = any || b;
    if (noneChecked)
        *noneChecked = !any;
    // Without this return the loop below would never end.
    if (!any)
        return d;
    // Qt counts Monday as 1, hence the -1. With Monday to Friday checked, a Saturday moves to
    // Monday.
    while (!workingDays[size_t(d.dayOfWeek() - 1)])
        d = d.addDays(1);
    return d;
}

OptionProposal propose(int option, const QDateTime &now, const QString &heureEvent,
                       const std::array<bool, 7> &workingDays) {
    OptionProposal out;
    // Zero means the option is not of that family, so the next one is tried.
    if (const int s = optionSeconds(option)) {
        out.ok = true;
        out.p = AjouteDuree(now, s);
    } else if (const int n = optionDays(option)) {
        out.ok = true;
        out.p.date = JourOuvre(now.date(), n, workingDays, &out.noWorkingDay);
        out.p.heure = heureEvent;
    }
    return out;
}

}  // namespace AlertRules
