#include "agenda/engine/EventSearch.h"

#include "agenda/engine/EvAgenda.h"
#include "common/fonctionsTrov.h"

#include "agenda/engine/Windows1252.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <string.h>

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

namespace {

constexpr qsizetype L = EvAgenda::kLength;

// Each byte of the code page mapped to the byte of its lower-case character, so
// that a record's texts are lower-cased as they are read, with no decoding.
const std::array<char, 256> &lowerTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString lower = Windows1252::decode(&c, 1).toLower();
            const QByteArray back = Windows1252::encode(lower);
            // Every character of the code page lowers to one of the code page.
            t[b] = back.size() == 1 && Windows1252::unencodable(lower).isEmpty() ? back[0] : c;
        }
        return t;
    }();
    return table;
}

bool holds(const char *field, int width, const QByteArray &needle) {
    const auto &low = lowerTable();
    char buf[EvAgenda::kCommentaire];
    for (int i = 0; i < width; ++i)
        buf[i] = low[uchar(field[i])];
    return ::memmem(buf, size_t(width), needle.constData(), size_t(needle.size())) != nullptr;
}

double dateOf(const char *r) {
    const quint64 bits = qFromLittleEndian<quint64>(r + EvAgenda::kOffDate);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A result's line: the date as short date text, a blank and the trimmed title.
// The lists make it each time a line is shown or compared (a completion reads
// every line), so it is written in one go rather than assembled piece by piece.
qint64 lignesFaites = 0;

QString lineOf(const char *r) {
    ++lignesFaites;
    const char *titre = r + EvAgenda::kOffTitre;
    // Only the blank byte decodes to a blank: the title is trimmed on its bytes.
    qsizetype debut = 0, fin = EvAgenda::kTitre;
    while (debut < fin && titre[debut] == ' ')
        ++debut;
    while (fin > debut && titre[fin - 1] == ' ')
        --fin;
    const QString mots = Windows1252::decode(titre + debut, fin - debut);
    const QDate jour = fonctionsTrov::OleVersDate(dateOf(r));
    int a = 0, m = 0, j = 0;
    jour.getDate(&a, &m, &j);
    if (!jour.isValid() || a < 1000 || a > 9999)
        return fonctionsTrov::DateTexte(jour) + QLatin1Char(' ') + mots;
    QString out(11 + mots.size(), Qt::Uninitialized);
    QChar *d = out.data();
    auto chiffres = [&d](int n, int largeur) {
        for (int i = largeur - 1; i >= 0; --i, n /= 10)
            d[i] = QChar(u'0' + n % 10);
        d += largeur;
    };
    chiffres(j, 2);
    *d++ = u'/';
    chiffres(m, 2);
    *d++ = u'/';
    chiffres(a, 4);
    *d++ = u' ';
    std::copy(mots.cbegin(), mots.cend(), d);
    return out;
}

}  // namespace

EventSearch::EventSearch(QObject *parent) : QObject(parent), derniereRecherche_(kNoSearchYet) {
    timer_.setInterval(kIntervalMs);
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &EventSearch::tick);
}

void EventSearch::setClicksEnabled(std::function<bool()> clicEnab) { clicEnab_ = std::move(clicEnab); }

void EventSearch::setSource(std::function<QByteArray()> records) {
    source_ = std::move(records);
    own_.clear();
    invalidate();
}

void EventSearch::setRecords(const QList<SearchRecord> &records) {
    QList<EvAgenda> events;
    events.reserve(records.size());
    for (const SearchRecord &r : records) {
        EvAgenda ev;
        ev.titre = r.titre;
        ev.commentaire = r.commentaire;
        ev.setDate(fonctionsTrov::TexteDate(r.dateTexte));
        ev.heureDebut = r.heureDebut;
        events.append(ev);
    }
    setEvents(events);
}

void EventSearch::setEvents(const QList<EvAgenda> &events) {
    source_ = nullptr;
    own_.clear();
    own_.reserve(events.size() * L);
    for (const EvAgenda &ev : events)
        own_ += ev.toBytes();
    invalidate();
}

QByteArray EventSearch::currentRecords() const { return source_ ? source_() : own_; }

int EventSearch::recordCount() const { return int(currentRecords().size() / L); }

void EventSearch::invalidate() {
    const bool hadResults = !numeros_.isEmpty() || state_ != State::Idle;
    dropResults();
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
        needle_ = Windows1252::encode(s);
        needleOk_ = Windows1252::unencodable(s).isEmpty();
        dropResults();
        state_ = State::Running;
        Q_EMIT restarted(s);
    }
    // Held for this tick only: the engine changes its copy in place between ticks.
    const QByteArray records = currentRecords();
    const qsizetype count = records.size() / L;

    ++ticks_;
    const qsizetype avant = numeros_.size();
    auto batch = [&] {
        if (numeros_.size() == avant)
            return;
        if (isSignalConnected(QMetaMethod::fromSignal(&EventSearch::foundBatch)))
            Q_EMIT foundBatch(results().mid(avant));
        Q_EMIT resultsAdded(int(avant), int(numeros_.size() - avant));
    };
    QElapsedTimer budget;
    budget.start();
    for (int i = 0;; ++i) {
        if ((sliceLimit_ > 0 && i >= sliceLimit_) || ((i & 255) == 255 && budget.elapsed() >= kTickBudgetMs))
            break;
        ++posRecherche_;
        if (posRecherche_ > count) {
            batch();
            finish();
            return;
        }
        TestRecherche(records.constData() + qsizetype(posRecherche_ - 1) * L);
    }
    batch();
    timer_.start();
}

bool EventSearch::matches(const SearchRecord &r, const QString &s) {
    return r.titre.toLower().contains(s) || r.commentaire.toLower().contains(s) ||
           r.dateTexte.toLower().contains(s) || r.heureDebut.toLower().contains(s);
}

void EventSearch::TestRecherche(const char *r) {
    if (!needleOk_)
        return;
    // Neighbouring records mostly share a day: its text is made once.
    quint64 bits;
    std::memcpy(&bits, r + EvAgenda::kOffDate, sizeof bits);
    if (bits != dateBits_) {
        dateBits_ = bits;
        dateLower_ = Windows1252::encode(fonctionsTrov::DateTexte(fonctionsTrov::OleVersDate(dateOf(r))).toLower());
    }
    if (!(holds(r + EvAgenda::kOffTitre, EvAgenda::kTitre, needle_)
          || holds(r + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire, needle_) || dateLower_.contains(needle_)
          || holds(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure, needle_)))
        return;
    numeros_.append(posRecherche_);
    // The line is made for a listener only: the result lists draw it from the record.
    if (isSignalConnected(QMetaMethod::fromSignal(&EventSearch::found)))
        Q_EMIT found(lineOf(r), posRecherche_);
}

void EventSearch::dropResults() {
    numeros_ = QList<int>();
    lines_ = QList<SearchResult>();
}

const QList<SearchResult> &EventSearch::results() const {
    if (lines_.size() < numeros_.size()) {
        const QByteArray records = currentRecords();
        lines_.reserve(numeros_.size());
        for (qsizetype i = lines_.size(); i < numeros_.size(); ++i)
            lines_.append(SearchResult{resultLine(records, numeros_[i]), numeros_[i]});
    }
    return lines_;
}

qint64 EventSearch::linesMade() { return lignesFaites; }

QString EventSearch::resultText(int numero) const { return resultLine(currentRecords(), numero); }

QString EventSearch::resultLine(const QByteArray &records, int numero) {
    if (numero < 1 || numero > records.size() / L)
        return QString();
    return lineOf(records.constData() + qsizetype(numero - 1) * L);
}

void EventSearch::finish() {
    state_ = State::Finished;
    const int n = int(numeros_.size());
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
