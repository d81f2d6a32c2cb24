#include "agenda/engine/EventSearch.h"

#include "agenda/engine/EvAgenda.h"
#include "common/fonctionsTrov.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {
// Mixed case, so no lower-cased search text ever equals it: the first search always starts afresh.
const QString kNoSearchYet = QStringLiteral("DernièreRecherChe en cOurs");
}  // namespace

SearchRecord SearchRecord::fromEvAgenda(const EvAgenda &ev) {
    SearchRecord r;
    r.titre = ev.titre;
    r.commentaire = ev.commentaire;
    r.dateTexte = fonctionsTrov::DateTexte(fonctionsTrov::OleVersDate(ev.dateEv));
    r.heureDebut = ev.heureDebut;
    return r;
}

SearchEntry SearchEntry::of(const SearchRecord &r) {
    SearchEntry e;
    e.titre = r.titre.toLower();
    e.commentaire = r.commentaire.toLower();
    e.dateTexte = r.dateTexte.toLower();
    e.heureDebut = r.heureDebut.toLower();
    e.ligne = r.dateTexte + QLatin1Char(' ') + fonctionsTrov::trimBlanks(r.titre);
    return e;
}

EventSearch::EventSearch(QObject *parent) : QObject(parent), derniereRecherche_(kNoSearchYet) {
    timer_.setInterval(kIntervalMs);
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &EventSearch::tick);
}

void EventSearch::setClicksEnabled(std::function<bool()> clicEnab) { clicEnab_ = std::move(clicEnab); }

void EventSearch::setRecords(QList<SearchRecord> records) {
    entries_.clear();
    entries_.reserve(records.size());
    for (const SearchRecord &r : records)
        entries_.append(SearchEntry::of(r));
    invalidate();
}

void EventSearch::setEvents(const QList<EvAgenda> &events) {
    entries_.clear();
    entries_.reserve(events.size());
    for (const EvAgenda &ev : events)
        entries_.append(SearchEntry::of(SearchRecord::fromEvAgenda(ev)));
    invalidate();
}

void EventSearch::replaceEvents(int first, int removed, const QList<EvAgenda> &inserted) {
    if (removed == inserted.size()) {  // rows changed where they stand: nothing moves
        for (int i = 0; i < removed; ++i)
            entries_[first + i] = SearchEntry::of(SearchRecord::fromEvAgenda(inserted.at(i)));
        invalidate();
        return;
    }
    entries_.remove(first, removed);
    QList<SearchEntry> entries;
    entries.reserve(inserted.size());
    for (const EvAgenda &ev : inserted)
        entries.append(SearchEntry::of(SearchRecord::fromEvAgenda(ev)));
    entries_.insert(first, entries.size(), SearchEntry());
    std::move(entries.begin(), entries.end(), entries_.begin() + first);
    invalidate();
}

void EventSearch::invalidate() {
    const bool hadResults = !results_.isEmpty() || state_ != State::Idle;
    results_.clear();
    posRecherche_ = 0;
    derniereRecherche_ = kNoSearchYet;
    if (hadResults)
        Q_EMIT invalidated();
    if (hasRequest_) {
        // Run the same search again over the new index, so the lists come back with right numbers.
        state_ = State::Running;
        timer_.start();
    } else {
        state_ = State::Idle;
        timer_.stop();
    }
}

void EventSearch::start(const QString &texte) {
    requested_ = texte;
    hasRequest_ = true;
    state_ = State::Running;
    timer_.start();
}

void EventSearch::tick() {
    timer_.stop();
    if (clicEnab_ && !clicEnab_())
        return;  // rests until the search box changes again

    const QString s = requested_.toLower();
    if (s != derniereRecherche_) {
        posRecherche_ = 0;
        derniereRecherche_ = s;
        results_.clear();
        state_ = State::Running;
        Q_EMIT restarted(s);
    }

    ++ticks_;
    const qsizetype avant = results_.size();
    auto batch = [&] {
        if (results_.size() > avant)
            Q_EMIT foundBatch(results_.mid(avant));
    };
    QElapsedTimer budget;
    budget.start();
    for (int i = 0;; ++i) {
        if ((sliceLimit_ > 0 && i >= sliceLimit_) || ((i & 255) == 255 && budget.elapsed() >= kTickBudgetMs))
            break;
        ++posRecherche_;
        if (posRecherche_ > entries_.size()) {
            batch();
            finish();
            return;
        }
        TestRecherche(entries_.at(posRecherche_ - 1));
    }
    batch();
    timer_.start();
}

bool EventSearch::matches(const SearchRecord &r, const QString &s) {
    return r.titre.toLower().contains(s) || r.commentaire.toLower().contains(s) ||
           r.dateTexte.toLower().contains(s) || r.heureDebut.toLower().contains(s);
}

void EventSearch::TestRecherche(const SearchEntry &ev) {
    const QString &s = derniereRecherche_;
    if (!(ev.titre.contains(s) || ev.commentaire.contains(s) || ev.dateTexte.contains(s) || ev.heureDebut.contains(s)))
        return;
    SearchResult res;
    res.texte = ev.ligne;
    res.numero = posRecherche_;
    results_.append(res);
    Q_EMIT found(res.texte, res.numero);
}

void EventSearch::finish() {
    state_ = State::Finished;
    const int n = results_.size();
    Q_EMIT finished(labelCaption(derniereRecherche_, n), frameCaption(derniereRecherche_, n), n);
}

static QString foundCaption(const QString &s, int n) {
    const QString p = n == 1 ? QString() : QStringLiteral("s");
    return QStringLiteral("Recherche de ") + s + QStringLiteral(" : ") + QString::number(n) +
           QStringLiteral(" événement") + p + QStringLiteral(" trouvé") + p;
}

QString EventSearch::labelCaption(const QString &s, int n) {
    if (n >= 1)
        return foundCaption(s, n);
    return QStringLiteral("Recherche de ") + s + QStringLiteral(" :");
}

QString EventSearch::frameCaption(const QString &s, int n) {
    if (n >= 1)
        return foundCaption(s, n);
    return QStringLiteral("Recherche de ") + s + QStringLiteral("(Pas trouvé)");
}

QString EventSearch::typingCaption(const QString &texte) {
    return QStringLiteral("Recherche de ") + texte.left(13) + QStringLiteral("...");
}

QString EventSearch::noResultItem() { return QStringLiteral("Aucun événement trouvé."); }
