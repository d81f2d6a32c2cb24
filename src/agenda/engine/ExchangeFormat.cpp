#include "agenda/engine/ExchangeFormat.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

namespace fonctionsTrov {

QString EvenementEnLigne(const EvAgenda &record, const QString &guillemet, const QString &separateur) {
    const QString champs[10] = {
        record.titre,
        DateTexte(record.date()),
        record.heureDebut,
        record.heureFin,
        record.commentaire,
        QString::number(record.numImage),
        QString::number(record.codeRappel),
        QString::number(record.Beep),
        QString::number(record.RappelSave),
        ExchangeFormat::libelleRappel(record.codeRappel),
    };
    QString ligne;
    ligne.reserve(300);
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            ligne += separateur;
        ligne += ChampCsv(champs[i], guillemet);
    }
    return ligne;
}

}  // namespace fonctionsTrov

namespace ExchangeFormat {

namespace {

const QString kGuillemet = QStringLiteral("\"");
const QString kSeparateur = QStringLiteral(";");
const QString kFinLigne = QStringLiteral("\r\n");

const QStringList &titres() {
    static const QStringList t = {
        QStringLiteral("Titre Evénement"), QStringLiteral("Date"),        QStringLiteral("Heure Début"),
        QStringLiteral("Heure fin/save"),  QStringLiteral("Commentaire"), QStringLiteral("n° image"),
        QStringLiteral("Code Rappel"),     QStringLiteral("Beep"),        QStringLiteral("RappelSave"),
    };
    return t;
}

// Cut or blank-padded to the width the record stores.
QString largeurFixe(QStringView t, int largeur) {
    QString r = t.left(largeur).toString();
    if (r.size() < largeur)
        r.append(QString(largeur - r.size(), u' '));
    return r;
}

// A whole number as a spreadsheet writes it: blanks around, an optional sign,
// ASCII digits only. Eighteen digits at most, so the value never overflows.
bool lireEntier(QStringView texte, qint64 *valeur) {
    QStringView t = fonctionsTrov::trimBlanks(texte);
    bool negatif = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negatif = t.front() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty() || t.size() > 18)
        return false;
    qint64 v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *valeur = negatif ? -v : v;
    return true;
}

bool lireEntier16(QStringView texte, int16_t *valeur) {
    qint64 v = 0;
    if (!lireEntier(texte, &v) || v < -32768 || v > 32767)
        return false;
    *valeur = int16_t(v);
    return true;
}

// Only "jj/mm/aaaa" reads, with a day the calendar has, whatever the locale: a
// date followed by a time of day, or 31/04, is no date of this format.
QDate lireDate(QStringView texte) {
    // The lines of a file mostly follow each other day by day: the last text read is kept.
    thread_local QString dernierTexte;
    thread_local QDate derniereDate;
    if (!dernierTexte.isNull() && texte == dernierTexte)
        return derniereDate;
    QString t = texte.toString();
    QDate d;
    if (fonctionsTrov::VerifDate(t, true))
        d = fonctionsTrov::TexteDate(t);
    dernierTexte = texte.toString();
    derniereDate = d;
    return d;
}

}  // namespace

QString libelleRappel(int codeRappel) {
    // Every code below -7 is an appointment for the exports, whatever its priority.
    if (codeRappel < -7)
        return QStringLiteral("Rendez-vous");
    return Rappel::label(codeRappel);
}

bool estRendezVous(const EvAgenda &record) { return record.codeRappel < -7; }

QString enTete() { return kGuillemet + titres().join(kGuillemet + kSeparateur + kGuillemet) + kGuillemet; }

QString enTeteSansGuillemets() { return titres().join(kSeparateur); }

QString enTeteArchives(const QString &guillemet, const QString &separateur) {
    return guillemet + (titres() + QStringList{QStringLiteral("Type de Rappel")}).join(guillemet + separateur + guillemet)
           + guillemet;
}

bool enTeteAccepte(const QString &ligne) { return ligne == enTete() || ligne == enTeteSansGuillemets(); }

QString marqueurErreur() { return QStringLiteral("&#erReur#"); }

bool estMarqueurErreur(const EvAgenda &record) {
    return fonctionsTrov::trimBlanks(record.titre) == marqueurErreur();
}

namespace {

// lireLigne on the line without its double quotes.
EvAgenda lireChamps(QStringView t) {
    EvAgenda r;
    r.numImage = 0;
    r.codeRappel = 0;
    r.Beep = 0;
    r.RappelSave = 0;
    r.alerteEnCours = 0;

    if (t.endsWith(u';'))
        t.chop(1);
    const QList<QStringView> champs = t.split(u';');

    const auto echec = [&r]() {
        r.titre = largeurFixe(marqueurErreur(), EvAgenda::kTitre);
        return r;
    };
    // Field by field, so that a failure keeps what was read before it.
    r.titre = largeurFixe(fonctionsTrov::trimBlanks(champs.at(0)), EvAgenda::kTitre);
    if (champs.size() < 2)
        return echec();
    const QDate date = lireDate(fonctionsTrov::trimBlanks(champs.at(1)));
    if (!date.isValid())
        return echec();
    r.setDate(date);
    if (champs.size() < 3)
        return echec();
    r.heureDebut = largeurFixe(fonctionsTrov::trimBlanks(champs.at(2)), EvAgenda::kHeure);
    if (champs.size() < 4)
        return echec();
    r.heureFin = largeurFixe(fonctionsTrov::trimBlanks(champs.at(3)), EvAgenda::kHeure);
    if (champs.size() < 5)
        return echec();
    r.commentaire = largeurFixe(fonctionsTrov::trimBlanks(champs.at(4)), EvAgenda::kCommentaire);
    int16_t *nombres[4] = {&r.numImage, &r.codeRappel, &r.Beep, &r.RappelSave};
    for (int i = 0; i < 4; ++i) {
        if (champs.size() < 6 + i || !lireEntier16(champs.at(5 + i), nombres[i]))
            return echec();
    }
    return r;
}

// Whether lireChamps reads `t` without giving the marker title, without making
// the record's texts: every field it converts converts, and the title is not
// the marker itself.
bool sansEchec(QStringView t) {
    if (t.endsWith(u';'))
        t.chop(1);
    const QList<QStringView> champs = t.split(u';');
    if (champs.size() < 9)
        return false;
    if (!lireDate(fonctionsTrov::trimBlanks(champs.at(1))).isValid())
        return false;
    int16_t v = 0;
    for (int i = 5; i < 9; ++i)
        if (!lireEntier16(champs.at(i), &v))
            return false;
    return fonctionsTrov::trimBlanks(fonctionsTrov::trimBlanks(champs.at(0)).left(EvAgenda::kTitre)) != marqueurErreur();
}

// verifieLigne on the line without its double quotes; `lisible` tells whether
// lireLigne reads it.
LigneVerifiee verifieChamps(QStringView t, bool lisible) {
    LigneVerifiee r;
    if (t.isEmpty())
        return r;
    // The last character goes, whatever it is: the ";" of the help's form, or the
    // last letter of the reminder label in an exported line.
    t.chop(1);
    const QList<QStringView> champs = t.split(u';');
    if (champs.size() < 8 || champs.size() > 10)
        return r;
    const QDate date = lireDate(champs.at(1));
    if (!date.isValid())
        return r;
    QString heure = champs.at(2).toString();
    if (!fonctionsTrov::VerifHeure(heure, true))
        return r;
    qint64 image = 0, code = 0, beep = 0;
    if (!lireEntier(champs.at(5), &image) || image < 1)
        return r;
    if (!lireEntier(champs.at(6), &code) || code < -10 || code > 7)
        return r;
    if (!lireEntier(champs.at(7), &beep) || (beep != 0 && beep != 1))
        return r;
    // A line that passes but that the reader cannot take (a picture number beyond
    // 16 bits, no saved code) would stop the import half-way: it fails here.
    if (!lisible)
        return r;
    r.valide = true;
    r.dateLigne = date;
    return r;
}

QString sansGuillemets(const QString &ligne) {
    QString t = ligne;
    t.remove(u'"');
    return t;
}

}  // namespace

LigneVerifiee verifieLigne(const QString &ligne) {
    const QString t = sansGuillemets(ligne);
    return verifieChamps(t, sansEchec(t));
}

EvAgenda lireLigne(const QString &ligne) { return lireChamps(sansGuillemets(ligne)); }

LigneVerifiee verifieEtLit(const QString &ligne, EvAgenda *record) {
    const QString t = sansGuillemets(ligne);
    *record = lireChamps(t);
    return verifieChamps(t, !estMarqueurErreur(*record));
}

namespace {

// The bytes that read as a character the code page writes back as the same
// byte: a text made of them is stored as the file holds it.
const std::array<bool, 256> &octetsFideles() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char b = char(i);
            const QByteArray r = Windows1252::encode(Windows1252::decode(&b, 1));
            t[i] = r.size() == 1 && r[0] == b;
        }
        return t;
    }();
    return table;
}

struct Champ {
    const char *p = nullptr;
    qsizetype n = 0;
};

Champ sansBlancs(Champ c) {
    while (c.n > 0 && c.p[0] == ' ') {
        ++c.p;
        --c.n;
    }
    while (c.n > 0 && c.p[c.n - 1] == ' ')
        --c.n;
    return c;
}

// lireEntier on bytes: a byte above 127 is no digit, no sign and no blank there either.
bool entierOctets(Champ c, qint64 *valeur) {
    c = sansBlancs(c);
    bool negatif = false;
    if (c.n > 0 && (c.p[0] == '-' || c.p[0] == '+')) {
        negatif = c.p[0] == '-';
        ++c.p;
        --c.n;
    }
    if (c.n == 0 || c.n > 18)
        return false;
    qint64 v = 0;
    for (qsizetype i = 0; i < c.n; ++i) {
        if (c.p[i] < '0' || c.p[i] > '9')
            return false;
        v = v * 10 + (c.p[i] - '0');
    }
    *valeur = negatif ? -v : v;
    return true;
}

bool entier16Octets(Champ c, int16_t *valeur) {
    qint64 v = 0;
    if (!entierOctets(c, &v) || v < -32768 || v > 32767)
        return false;
    *valeur = int16_t(v);
    return true;
}

// The text of a field for the date and time procedures. Those compare with
// ASCII characters only, which a byte above 127 is not on either road.
QString texteAscii(Champ c) { return QString::fromLatin1(c.p, c.n); }

// Both procedures trim the blanks first: the trimmed bytes decide. The lines of
// a file mostly share their day, and their start times are few.
QDate dateOctets(Champ c) {
    thread_local QByteArray dernierTexte;
    thread_local QDate derniereDate;
    thread_local bool vu = false;
    if (vu && QByteArrayView(c.p, c.n) == dernierTexte)
        return derniereDate;
    QString t = texteAscii(c);
    QDate d;
    if (fonctionsTrov::VerifDate(t, true))
        d = fonctionsTrov::TexteDate(t);
    dernierTexte = QByteArray(c.p, c.n);
    derniereDate = d;
    vu = true;
    return d;
}

// VerifHeure's silent verdict on the field, and in `secondes` what LireHeure reads
// from the stored start time (0 when it does not read, and `lue` false).
bool heureOctets(Champ c, int *secondes, bool *lue) {
    struct Entree {
        char texte[EvAgenda::kHeure];
        qsizetype n = -1;
        bool valide = false;
        bool lue = false;
        int secondes = 0;
    };
    thread_local std::array<Entree, 32> cache;
    // A time longer than the stored width never passes VerifHeure.
    if (c.n > EvAgenda::kHeure) {
        *secondes = 0;
        *lue = false;
        return false;
    }
    // "hh:mm:ss", as the agenda writes it: both procedures read the three numbers
    // and take them when they are an hour of the day.
    const auto chiffre = [](char x) { return x >= '0' && x <= '9'; };
    if (c.n == EvAgenda::kHeure && c.p[2] == ':' && c.p[5] == ':' && chiffre(c.p[0]) && chiffre(c.p[1])
        && chiffre(c.p[3]) && chiffre(c.p[4]) && chiffre(c.p[6]) && chiffre(c.p[7])) {
        const int h = (c.p[0] - '0') * 10 + (c.p[1] - '0');
        const int m = (c.p[3] - '0') * 10 + (c.p[4] - '0');
        const int sec = (c.p[6] - '0') * 10 + (c.p[7] - '0');
        *lue = h <= 23 && m <= 59 && sec <= 59;
        *secondes = *lue ? h * 3600 + m * 60 + sec : 0;
        return *lue;
    }
    unsigned h = unsigned(c.n);
    for (qsizetype i = 0; i < c.n; ++i)
        h = h * 31 + uchar(c.p[i]);
    Entree &e = cache[h % cache.size()];
    if (e.n != c.n || std::memcmp(e.texte, c.p, size_t(c.n)) != 0) {
        QString t = texteAscii(c);
        e.valide = fonctionsTrov::VerifHeure(t, true);
        e.secondes = 0;
        e.lue = fonctionsTrov::LireHeure(texteAscii(c), &e.secondes);
        std::memcpy(e.texte, c.p, size_t(c.n));
        e.n = c.n;
    }
    *secondes = e.secondes;
    *lue = e.lue;
    return e.valide;
}

// The text cut or blank-padded to its stored width.
void texteStocke(char *dst, int largeur, Champ c) {
    const qsizetype n = std::min<qsizetype>(c.n, largeur);
    std::memcpy(dst, c.p, size_t(n));
    std::memset(dst + n, ' ', size_t(largeur - n));
}

}  // namespace

bool verifieEtLitOctets(const char *ligne, qsizetype longueur, bool utf8, LigneOctets *out) {
    // The line without its double quotes, in a buffer kept from line to line.
    thread_local QByteArray tampon;
    if (tampon.size() < longueur)
        tampon.resize(longueur);
    char *t = tampon.data();
    qsizetype n = 0;
    const auto &fidele = octetsFideles();
    for (qsizetype i = 0; i < longueur; ++i) {
        const uchar b = uchar(ligne[i]);
        if (b == '"')
            continue;
        if (b >= 0x80 && (utf8 || !fidele[b]))
            return false;
        t[n++] = char(b);
    }
    out->valide = false;
    if (n == 0)
        return true;
    // The reader's fields: the line without a final ";", split at every ";". The
    // check drops the last character instead; both give the same fields up to the
    // ninth when the reader finds nine, and the same count.
    const qsizetype u = t[n - 1] == ';' ? n - 1 : n;
    Champ champs[9];
    int nb = 0;
    qsizetype debut = 0;
    for (qsizetype i = 0; i <= u; ++i) {
        if (i < u && t[i] != ';')
            continue;
        if (nb < 9)
            champs[nb] = {t + debut, i - debut};
        ++nb;
        debut = i + 1;
    }
    if (nb < 9 || nb > 10)
        return true;
    const Champ titre = sansBlancs(champs[0]);
    const QDate date = dateOctets(sansBlancs(champs[1]));
    if (!date.isValid())
        return true;
    const Champ debutHeure = sansBlancs(champs[2]);
    int secondes = 0;
    bool heureLue = false;
    if (!heureOctets(debutHeure, &secondes, &heureLue))
        return true;
    qint64 image = 0, code = 0, beep = 0;
    if (!entierOctets(champs[5], &image) || image < 1 || !entierOctets(champs[6], &code) || code < -10 || code > 7
        || !entierOctets(champs[7], &beep) || (beep != 0 && beep != 1))
        return true;
    int16_t nombres[4];
    for (int i = 0; i < 4; ++i)
        if (!entier16Octets(champs[5 + i], &nombres[i]))
            return true;
    const Champ marqueur = sansBlancs({titre.p, std::min<qsizetype>(titre.n, EvAgenda::kTitre)});
    if (QByteArrayView(marqueur.p, marqueur.n) == QByteArrayView("&#erReur#"))
        return true;

    char *r = out->record;
    texteStocke(r + EvAgenda::kOffTitre, EvAgenda::kTitre, titre);
    const double jour = fonctionsTrov::DateVersOle(date);
    quint64 bits = 0;
    std::memcpy(&bits, &jour, sizeof bits);
    qToLittleEndian<quint64>(bits, r + EvAgenda::kOffDate);
    texteStocke(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure, debutHeure);
    texteStocke(r + EvAgenda::kOffHeureFin, EvAgenda::kHeure, sansBlancs(champs[3]));
    texteStocke(r + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire, sansBlancs(champs[4]));
    const int offsets[4] = {EvAgenda::kOffNumImage, EvAgenda::kOffCodeRappel, EvAgenda::kOffBeep,
                            EvAgenda::kOffRappelSave};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint16>(nombres[i], r + offsets[i]);
    qToLittleEndian<qint16>(0, r + EvAgenda::kOffAlerteEnCours);
    out->valide = true;
    out->date = date;
    out->secondes = secondes;
    out->heureLue = heureLue;
    return true;
}

QString decoderFichier(const QByteArray &octets) { return Windows1252::decode(octets); }

QByteArray encoderFichier(const QString &texte) { return Windows1252::encode(texte); }

QStringList decouperLignes(const QString &texte) {
    QStringList lignes;
    qsizetype debut = 0;
    for (;;) {
        const qsizetype fin = texte.indexOf(kFinLigne, debut);
        if (fin < 0)
            break;
        lignes.append(texte.mid(debut, fin - debut));
        debut = fin + 2;
    }
    if (debut < texte.size())
        lignes.append(texte.mid(debut));
    return lignes;
}

namespace {

// Each byte as a text field gives it back: the character the code page reads,
// written again (a byte the code page lacks comes back as the writer puts it).
const std::array<char, 256> &octetReecrit() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char b = char(i);
            const QByteArray r = Windows1252::encode(Windows1252::decode(&b, 1));
            t[i] = r.size() == 1 ? r[0] : '?';
        }
        return t;
    }();
    return table;
}

// fonctionsTrov::ChampCsv on the bytes of a stored text, with the double quote,
// appended to `out`: the quotes removed, then the blanks at both ends, then the
// semicolons, then each CR LF made a LF. Every one of these characters is a
// single byte of its own in the code page.
void champOctets(const char *texte, int longueur, QByteArray &out) {
    char tampon[EvAgenda::kCommentaire];
    int n = 0;
    for (int i = 0; i < longueur; ++i)
        if (texte[i] != '"')
            tampon[n++] = texte[i];
    int debut = 0;
    while (debut < n && tampon[debut] == ' ')
        ++debut;
    while (n > debut && tampon[n - 1] == ' ')
        --n;
    int m = 0;
    for (int i = debut; i < n; ++i)
        if (tampon[i] != ';')
            tampon[m++] = tampon[i];
    const auto &reecrit = octetReecrit();
    out += '"';
    for (int i = 0; i < m; ++i) {
        if (tampon[i] == '\r' && i + 1 < m && tampon[i + 1] == '\n')
            continue;  // the LF that follows stays
        out += reecrit[uchar(tampon[i])];
    }
    out += '"';
}

void nombreOctets(int16_t v, QByteArray &out) {
    char tampon[8];
    const int n = std::snprintf(tampon, sizeof tampon, "%d", int(v));
    out += '"';
    out.append(tampon, n);
    out += '"';
}

}  // namespace

QByteArray texteExport(const QByteArray &records, const SelectionExport &selection, int *evenements) {
    constexpr int L = EvAgenda::kLength;
    QByteArray out = encoderFichier(enTete() + kFinLigne);
    out.reserve(out.size() + records.size() / 2);
    // Neighbouring records mostly share a day, and a code its label.
    quint64 derniersBits = ~quint64(0);
    QDate date;
    QByteArray dateChamp;
    std::map<int, QByteArray> libelleDe;
    int n = 0;
    for (qsizetype o = 0; o + L <= records.size(); o += L) {
        const char *r = records.constData() + o;
        const quint64 bits = qFromLittleEndian<quint64>(r + EvAgenda::kOffDate);
        if (bits != derniersBits) {
            derniersBits = bits;
            double jour;
            std::memcpy(&jour, &bits, sizeof jour);
            date = fonctionsTrov::OleVersDate(jour);
            dateChamp.clear();
            const QByteArray texte = encoderFichier(fonctionsTrov::DateTexte(date));
            champOctets(texte.constData(), int(texte.size()), dateChamp);
        }
        if (date < selection.debut)
            continue;
        // The data file is sorted by date: nothing after this one is in the range.
        if (date > selection.fin)
            break;
        const int16_t code = qFromLittleEndian<qint16>(r + EvAgenda::kOffCodeRappel);
        if (code < -7 ? !selection.rendezVous : !selection.alertes)
            continue;
        champOctets(r + EvAgenda::kOffTitre, EvAgenda::kTitre, out);
        out += ';';
        out += dateChamp;
        out += ';';
        champOctets(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure, out);
        out += ';';
        champOctets(r + EvAgenda::kOffHeureFin, EvAgenda::kHeure, out);
        out += ';';
        champOctets(r + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire, out);
        for (const int off : {EvAgenda::kOffNumImage, EvAgenda::kOffCodeRappel, EvAgenda::kOffBeep,
                              EvAgenda::kOffRappelSave}) {
            out += ';';
            nombreOctets(qFromLittleEndian<qint16>(r + off), out);
        }
        out += ';';
        auto it = libelleDe.find(code);
        if (it == libelleDe.end()) {
            QByteArray champ;
            const QByteArray texte = encoderFichier(libelleRappel(code));
            champOctets(texte.constData(), int(texte.size()), champ);
            it = libelleDe.emplace(code, champ).first;
        }
        out += it->second;
        out += "\r\n";
        ++n;
    }
    if (evenements)
        *evenements = n;
    return out;
}

QByteArray texteExport(const QList<EvAgenda> &records, const SelectionExport &selection, int *evenements) {
    QString texte = enTete() + kFinLigne;
    texte.reserve(qsizetype(records.size()) * 120 + texte.size());
    int n = 0;
    for (const EvAgenda &r : records) {
        const QDate d = r.date();
        if (d < selection.debut)
            continue;
        // The data file is sorted by date: nothing after this one is in the range.
        if (d > selection.fin)
            break;
        if (estRendezVous(r) ? !selection.rendezVous : !selection.alertes)
            continue;
        texte += fonctionsTrov::EvenementEnLigne(r, kGuillemet, kSeparateur);
        texte += kFinLigne;
        ++n;
    }
    if (evenements)
        *evenements = n;
    return encoderFichier(texte);
}

ResultatExport exporterTexte(const QString &chemin, const SelectionExport &selection) {
    ResultatExport resultat;
    // A missing data file is an agenda without events: the export holds its header alone.
    const AgendaEngine::Contents donnees = AgendaEngine::shared().contents();
    if (!donnees.ok) {
        resultat.erreur = FileUtils::errorDescription(donnees.openFailed ? 75 : 57) + QStringLiteral(" : ")
                          + AgendaEngine::dataFile();
        return resultat;
    }
    // The records the agenda counts, as its index does (an incomplete last one completed).
    const QByteArray contenu = texteExport(RecordFile::counted(donnees.bytes), selection, &resultat.evenements);
    bool ouvertureRefusee = false;
    if (!ExportDocuments::ecrireDocument(chemin, contenu, &ouvertureRefusee)) {
        resultat.erreur = FileUtils::errorDescription(ouvertureRefusee ? 75 : 57) + QStringLiteral(" : ") + chemin;
        return resultat;
    }
    resultat.ok = true;
    return resultat;
}

QString avisTableur() {
    return QStringLiteral(
        "Ce format de fichier est comptatible avec un tableur (OpenOffice-Calc ou Excel)\n"
        "\n"
        "Vous pouvez faire \"Ouvrir avec\" puis\n"
        "Paramétrez dans ces logiciels le séparateur de champ ; et de texte \"\n"
        "\n"
        "ou renommez ce fichier .txt en .csv pour l'ouvrir directement avec xcel ou autre tableur");
}

}  // namespace ExchangeFormat
