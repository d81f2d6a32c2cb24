/*
 * A window that loads a file of agenda records into store_, lists them with check marks, and
 * edits, exports or imports them. Selection and check marks are separate: the selection says which
 * lines the check buttons and the editor act on, the marks say which records export and import
 * take. chargeArchives brings the store, the model and the counts back in step, so it has to
 * follow a change of fichierArchives that is to be shown. An import merges the checked records
 * into the agenda through AgendaEngine and, once it has succeeded, ends the program.
 */
#include "agenda/engine/AgendaEngine.h"
#include "agenda/settings/frmArchives.h"

#include "agenda/planner/frmExport.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/settings/frmFiltrage.h"
#include "common/ControlPlacer.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Program.h"
#include "platform/SafeFile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

// Path of the file shown, or about to be shown. It outlives the window: ouvrir sets it before
// asking for the form, and Form_Load asks the user for a file when it is empty.
QString fichierArchives;

namespace {

constexpr qint64 L = EvAgenda::kLength;

// The reminder codes of the edit panel's six options.
constexpr std::array<int16_t, 6> kCodesOptions = {2, 3, 4, 5, 6, 7};

const char *kConfirme = "background-color: #00ffff;";
const char *kAnnule = "background-color: #ff8080;";
const char *kFiltre = "background-color: #ffffc0;";

// What cmdImport_Click runs in place of Program::end; empty unless setProgramEnd was called.
// Returned by reference so that it can be assigned.
std::function<void()> &programEnd() {
    static std::function<void()> end;
    return end;
}

QFont fixedFont() {
    QFont f(QStringLiteral("Lucida Console"));
    // Lets Qt pick another typewriter face where Lucida Console is not installed, so the
    // characters keep equal widths.
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(9.75);
    return f;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The end of an appointment whose start moves to `debut`, its length kept; it
// stays within the day. An end that was no later time than the start follows the start.
QString finDeplacee(const EvAgenda &rdv, const QString &debut) {
    int avant = 0, fin = 0, apres = 0;
    // A time that cannot be read also makes the end equal to the new start.
    if (!fonctionsTrov::LireHeure(rdv.heureDebut, &avant) || !fonctionsTrov::LireHeure(rdv.heureFin, &fin)
        || !fonctionsTrov::LireHeure(debut, &apres) || fin <= avant)
        return debut;
    // 09:00 to 10:30 moved to 14:00 keeps its hour and a half and ends at 15:30:00. Moved to 23:00
    // it would pass midnight, so it is cut at 86399 seconds, 23:59:59.
    return QTime(0, 0).addSecs(std::min(apres + (fin - avant), 86399)).toString(QStringLiteral("HH:mm:ss"));
}

// Cut or blank-padded to a record field's width.
QString largeur(const QString &t, int width) { return t.left(width).leftJustified(width, u' '); }

}  // namespace

// ---------------------------------------------------------------------------
// The lines

ArchiveListModel::ArchiveListModel(const Archive::Store &store, QObject *parent)
    : QAbstractListModel(parent), store_(store) {}

// Counts checked_ and not the store's records, so between store_.load and reload() the view still
// sees the former number of lines. A valid parent has no children, as this is a flat list.
int ArchiveListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(checked_.size());
}

// Builds a line from the store each time the view asks. Nothing is cached, so an edited record
// needs only linesChanged to show its new text.
QVariant ArchiveListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(checked_.size()))
        return QVariant();
    const qint64 row = index.row();
    if (role == Qt::DisplayRole)
        return (checked(row) ? QStringLiteral("* ") : QStringLiteral("  ")) + Archive::ligneArchive(store_.recordAt(row));
    if (role == Qt::UserRole)
        return checked(row) ? 1 : 0;
    return QVariant();
}

// Must follow each store_.load. The marks are tied to row numbers, so those of the former file are
// all cleared.
void ArchiveListModel::reload() {
    beginResetModel();
    checked_.assign(size_t(store_.count()), 0);
    checkedCount_ = 0;
    endResetModel();
}

// Action 1 checks the line, 0 unchecks it and 2 inverts it. No signal is emitted here: the caller
// reports the whole range once through linesChanged.
void ArchiveListModel::cocherLigne(int action, qint64 row) {
    if (row < 0 || row >= qint64(checked_.size()))
        return;
    char &v = checked_[size_t(row)];
    if (action == 2)
        action = v ? 0 : 1;
    const char next = action == 1 ? 1 : 0;
    // The difference is 1, 0 or -1, so checking a line that is already checked leaves the count
    // right.
    checkedCount_ += next - v;
    v = next;
}

// Both ends are included and must be rows of the list.
void ArchiveListModel::linesChanged(qint64 first, qint64 last) {
    if (first > last || checked_.empty())
        return;
    Q_EMIT dataChanged(index(int(first)), index(int(last)), {Qt::DisplayRole, Qt::UserRole});
}

// The rows come out in rising order, whatever the order in which they were checked.
std::vector<qint64> ArchiveListModel::checkedRows() const {
    std::vector<qint64> rows;
    rows.reserve(size_t(checkedCount_));
    for (size_t i = 0; i < checked_.size(); ++i)
        if (checked_[i])
            rows.push_back(qint64(i));
    return rows;
}

// ---------------------------------------------------------------------------
// The window

frmArchives::frmArchives() {
    setWindowTitle(QStringLiteral("Corvane - Archives"));
    // closeEvent destroys the window through Forms::unload, so Qt must not delete it on its own.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Made before the controls, because buildControls attaches it to the list.
    model_ = new ArchiveListModel(store_, this);
    buildControls();
    resize(tw(kWidth - kFrameWidth), tw(kHeight - kFrameHeight));
    // Needs the controls in place, since largeurMinimale measures a text in the font of labInfos.
    // The frame's share is taken off because Qt's sizes are those of the inside.
    setMinimumSize(tw(largeurMinimale() - kFrameWidth), tw(kMinHeight - kFrameHeight));
}

frmArchives::~frmArchives() = default;

void frmArchives::buildControls() {
    auto button = [this](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        return b;
    };

    // The path, the list and the bottom row follow the window's size (resizeEvent).
    const ControlPlacer at(this);
    Label1 = at.label(QStringLiteral("Label1"), QString(), {120, 60, 7800, 480});

    CmdSource = at.place(new QToolButton(this), QStringLiteral("CmdSource"), {8040, 120, 375, 375});
    CmdSource->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    CmdSource->setToolTip(QStringLiteral("Choisissez le répertoire Source"));
    connect(CmdSource, &QToolButton::clicked, this, &frmArchives::CmdSource_Click);

    txtPath = new QLineEdit(QStringLiteral("Chemin du fichier à importer"), this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setReadOnly(true);

    labWait = new QLabel(QStringLiteral("Patientez..."), this);
    labWait->setObjectName(QStringLiteral("labWait"));
    labWait->setAlignment(Qt::AlignCenter);

    ListArchives = new QListView(this);
    ListArchives->setObjectName(QStringLiteral("ListArchives"));
    ListArchives->setFont(fixedFont());
    ListArchives->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view measures one line instead of every record, which counts with a long file.
    ListArchives->setUniformItemSizes(true);
    ListArchives->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListArchives->setModel(model_);
    // Lets eventFilter turn letter keys pressed in the list into button actions.
    ListArchives->installEventFilter(this);
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would be to the old one.
    connect(ListArchives->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmArchives::afficheInfos);

    cmdAll = button(QStringLiteral("cmdAll"), QStringLiteral("Tout sélectionner (a)"),
                    QStringLiteral("Selectionne toute la liste sans changer les coches"));
    cmdCocher = button(QStringLiteral("cmdCocher"), QStringLiteral("Cocher (c)"), QStringLiteral("Cocher la sélection"));
    cmdDecocher = button(QStringLiteral("cmdDecocher"), QStringLiteral("Décocher (d)"),
                         QStringLiteral("Décocher la sélection"));
    cmdInverser = button(QStringLiteral("cmdInverser"), QStringLiteral("Inverser (i)"),
                         QStringLiteral("Inverser les coches"));
    cmdEdit = button(QStringLiteral("cmdEdit"), QStringLiteral("Editer (e)"),
                     QStringLiteral("Editer la ligne sélectionnée"));
    cmdEdit->setStyleSheet(kConfirme);
    cmdFiltrer = button(QStringLiteral("cmdFiltrer"), QStringLiteral("Filtrer"),
                        QStringLiteral("ouvre une fenêtre de filtrage"));
    cmdFiltrer->setStyleSheet(kFiltre);
    labInfos = new QLabel(this);
    labInfos->setObjectName(QStringLiteral("labInfos"));
    cmdExport = button(QStringLiteral("cmdExport"), QStringLiteral("Exporter"),
                       QStringLiteral("Exporter les items cochés en dat / txt / csv"));
    cmdImport = button(QStringLiteral("cmdImport"), QStringLiteral("Importer"),
                       QStringLiteral("Importe les items cochés dans l'agenda courant"));
    cmdAnnuler = button(QStringLiteral("cmdAnnuler"), QStringLiteral("Fermer"), QString());
    cmdAnnuler->setStyleSheet(kAnnule);

    connect(cmdAll, &QPushButton::clicked, this, &frmArchives::cmdAll_Click);
    connect(cmdCocher, &QPushButton::clicked, this, [this] { cocherSelection(1); });
    connect(cmdDecocher, &QPushButton::clicked, this, [this] { cocherSelection(0); });
    connect(cmdInverser, &QPushButton::clicked, this, [this] { cocherSelection(2); });
    connect(cmdEdit, &QPushButton::clicked, this, &frmArchives::cmdEdit_Click);
    connect(cmdFiltrer, &QPushButton::clicked, this, &frmArchives::cmdFiltrer_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmArchives::cmdExport_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmArchives::cmdImport_Click);
    connect(cmdAnnuler, &QPushButton::clicked, this, &QWidget::close);

    buildEditPanel();
    buildExportPanel();
}

void frmArchives::buildEditPanel() {
    frameEdit = ControlPlacer(this).place(new QGroupBox(QStringLiteral("Edition"), this), QStringLiteral("frameEdit"),
                                          {1200, 720, 9600, 4080});
    // The panel lies over the list, which would show through without a filled background.
    frameEdit->setAutoFillBackground(true);
    const ControlPlacer at(frameEdit);
    // The captions need no name: nothing refers to them.
    at.label(QString(), QStringLiteral("Titre"), {120, 300, 1000, 285});
    txtEditTitre = at.textBox(QStringLiteral("txtEditTitre"), QString(), {1200, 270, 5400, 315});
    // Holds the typed title to the width of the record's field, so largeur has nothing to cut from
    // it on OK.
    txtEditTitre->setMaxLength(EvAgenda::kTitre);
    at.label(QString(), QStringLiteral("Date"), {120, 720, 1000, 285});
    txtDate = at.textBox(QStringLiteral("txtDate"), QString(), {1200, 690, 1500, 315});
    at.label(QString(), QStringLiteral("Heure"), {2900, 720, 700, 285});
    txtHeure = at.textBox(QStringLiteral("txtHeure"), QString(), {3660, 690, 1100, 315});
    at.label(QString(), QStringLiteral("Commentaire :"), {120, 1140, 1500, 285});
    rtbComment = at.place(new QTextEdit(frameEdit), QStringLiteral("rtbComment"), {120, 1440, 6480, 2040});
    // cmdEditOk_Click reads plain text back, so pasted formatting would be lost anyway.
    rtbComment->setAcceptRichText(false);

    Label6 = at.label(QStringLiteral("Label6"), QString(), {6840, 300, 2520, 285});
    const std::array<const char *, 6> captions = {"15 minutes", "heures", "jours", "semaines", "mois",
                                                  "jamais (une fois)"};
    // Option i stands for reminder code i + 2: "15 minutes" is 2 and "jamais (une fois)" is 7. The
    // order must agree with kCodesOptions and with the choice made in cmdEdit_Click.
    for (int i = 0; i < 6; ++i)
        optRappel[i] = at.place(new QRadioButton(QString::fromUtf8(captions[i]), frameEdit),
                                QStringLiteral("optRappel%1").arg(i), {6840, 660 + i * 360, 2520, 315});
    cmdEditOk = at.button(QStringLiteral("cmdEditOk"), QStringLiteral("OK"), {6840, 3540, 1200, 375});
    cmdEditOk->setStyleSheet(kConfirme);
    cmdEditAnnul = at.button(QStringLiteral("cmdEditAnnul"), QStringLiteral("ANNULER"), {8160, 3540, 1200, 375});
    cmdEditAnnul->setStyleSheet(kAnnule);
    connect(cmdEditOk, &QPushButton::clicked, this, &frmArchives::cmdEditOk_Click);
    connect(cmdEditAnnul, &QPushButton::clicked, this, &frmArchives::cmdEditAnnul_Click);
    frameEdit->hide();
}

void frmArchives::buildExportPanel() {
    frmChoixExport = ControlPlacer(this).place(new QGroupBox(QStringLiteral("Exportation : choix du format"), this),
                                               QStringLiteral("frmChoixExport"), {1200, 720, 7800, 3720});
    frmChoixExport->setAutoFillBackground(true);
    const ControlPlacer at(frmChoixExport);
    for (int i = 0; i < 4; ++i) {
        // The option's index is the value of the format, and cmdExportOk_Click hands that index on
        // to exporter.
        const auto f = Archive::Format(i);
        optFormatExport[i] = at.place(new QRadioButton(Archive::legende(f), frmChoixExport),
                                      QStringLiteral("optFormatExport%1").arg(i), {240, 300 + i * 720, 7320, 660});
        optFormatExport[i]->setToolTip(Archive::infoBulle(f));
    }
    // Checked from the start, and also the format cmdExportOk_Click falls back on.
    optFormatExport[0]->setChecked(true);
    cmdExportOk = at.button(QStringLiteral("cmdExportOk"), QStringLiteral("Exporter"), {4920, 3240, 1200, 375});
    cmdExportOk->setStyleSheet(kConfirme);
    cmdExportAnnul = at.button(QStringLiteral("cmdExportAnnul"), QStringLiteral("ANNULER"), {6240, 3240, 1200, 375});
    cmdExportAnnul->setStyleSheet(kAnnule);
    connect(cmdExportOk, &QPushButton::clicked, this, &frmArchives::cmdExportOk_Click);
    connect(cmdExportAnnul, &QPushButton::clicked, this, &frmArchives::cmdExportAnnul_Click);
    frmChoixExport->hide();
}

// The sizes follow the window; the least size is held by the window itself.
void frmArchives::resizeEvent(QResizeEvent *event) {
    Form::resizeEvent(event);
    placeControls();
}

// Works in twips from the window's present size. Called on each resize and after each load, since
// longer counts push the last buttons to the right.
void frmArchives::placeControls() {
    // The designed rules are given on the outer size.
    const int W = width() * 15 + kFrameWidth;
    // Pixels times 15 are twips: an inside height of 400 pixels gives 6000, to which the frame is
    // added.
    const int H = height() * 15 + kFrameHeight;
    // A window narrower than the fixed part would give a negative width, hence the floor of 0.
    setTwipsGeometry(txtPath, 8460, 120, std::max(0, W - 8655), 315);
    setTwipsGeometry(ListArchives, 120, 600, std::max(0, W - 375), std::max(0, H - 1680));
    // Covers the very place the list leaves empty when hideList hides it.
    labWait->setGeometry(ListArchives->geometry());
    const int top = H - 990;
    int left = 120;
    // Lays out the bottom row from left to right, each control 60 twips after the one before, so
    // the order of the calls is the order on screen. The label sits 60 twips lower than the
    // buttons and is less tall.
    auto place = [&](QWidget *w, int width) {
        setTwipsGeometry(w, left, w == labInfos ? H - 930 : top, width, w == labInfos ? 285 : 375);
        left += width + 60;
    };
    // These widths are repeated in the sum of largeurMinimale, and the two must be changed
    // together.
    place(cmdAll, 1900);
    place(cmdCocher, 1200);
    place(cmdDecocher, 1400);
    place(cmdInverser, 1300);
    place(cmdEdit, 1200);
    place(cmdFiltrer, 1000);
    place(labInfos, largeurInfos());
    place(cmdExport, 1100);
    place(cmdImport, 1100);
    place(cmdAnnuler, 1000);
}

// The buttons after the counts label move right as far as its text needs.
int frmArchives::largeurInfos() const {
    // Measured for the largest counts possible, every line selected and every line checked, so the
    // buttons need not move as the counts change.
    const qint64 lignes = std::max<qint64>(store_.count(), 2);
    const int pixels = labInfos->fontMetrics().horizontalAdvance(Archive::texteInfos(lignes, lignes)) + 2;
    // 3600 twips, or 240 pixels, is the least width. A text of 300 pixels asks for 4500.
    return std::max(3600, pixels * 15);
}

int frmArchives::largeurMinimale() const {
    // The bottom row from the left margin to "Fermer", then the list's right margin.
    const int rangee = 120 + 1900 + 1200 + 1400 + 1300 + 1200 + 1000 + largeurInfos() + 1100 + 1100 + 1000 + 9 * 60;
    // With the label at 3600 the row ends at 15460, its nine gaps of 60 included. The list starts
    // at 120 and is 375 narrower than the window, which leaves 255 on its right, so the result is
    // 15715 unless kMinWidth is larger.
    return std::max<int>(kMinWidth, rangee + 375 - 120);
}

void frmArchives::ouvrir(const QString &path) {
    // One browser at a time: if it is already open it comes forward as it is, and `path` is not
    // used.
    if (frmArchives *open = Forms::find<frmArchives>()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // Set before the form is fetched, because Form_Load reads it and its outcome is tested just
    // below.
    fichierArchives = path;
    frmArchives &w = Forms::get<frmArchives>();
    // The user gave up choosing a file while the form loaded. It is taken down before being shown,
    // and `w` must not be used after the unload.
    if (w.fermerAuChargement_) {
        Forms::unload<frmArchives>();
        return;
    }
    // A filter window left open from an earlier browser filters this one.
    if (frmFiltrage *f = Forms::find<frmFiltrage>())
        f->suivre(&w);
    w.show();
    w.raise();
}

void frmArchives::setProgramEnd(std::function<void()> end) { programEnd() = std::move(end); }

// Leaves a flag instead of closing the window, as ouvrir does the unloading once it has the form
// back.
void frmArchives::Form_Load() {
    if (fichierArchives.isEmpty() && !choixFichierArchives()) {
        fermerAuChargement_ = true;
        return;
    }
    chargeArchives();
}

// Destroyed when closed: the next opening loads again.
void frmArchives::closeEvent(QCloseEvent *event) {
    // Forms::unload takes the window down itself, so Qt is told not to go on with the close. No
    // member may be touched after the unload.
    event->ignore();
    Forms::unload<frmArchives>();
}

// Asks again until a file is chosen or the user declines. A refusal puts the default path in
// fichierArchives rather than leaving it empty, and the caller then closes the window or does not
// open it.
bool frmArchives::choixFichierArchives() {
    for (;;) {
        fichierArchives = frmExport::SaveFileAs(QStringLiteral(".dat"), true);
        if (!fichierArchives.isEmpty())
            return true;
        const Msg::Answer r = Dialogs::msgBox(QStringLiteral("Aucun fichier choisi\n\nVoulez-vous choisir un fichier ?"),
                                              Msg::YesNo, QStringLiteral("Corvane - Archives"));
        if (r != Msg::Yes) {
            fichierArchives = Archive::defaultArchivePath();
            return false;
        }
    }
}

void frmArchives::CmdSource_Click() {
    if (!choixFichierArchives()) {
        // Leads to closeEvent, which destroys the window, so the method has to return at once.
        close();
        return;
    }
    chargeArchives();
}

// ---------------------------------------------------------------------------
// Loading

void frmArchives::chargeArchives() {
    // An edit in progress is dropped, since its row number belongs to the former list.
    frameEdit->hide();
    ligneEditee_ = -1;
    // The filter's finds belong to the list they were made in.
    emit listeRechargee();

    txtPath->setText(fichierArchives);
    txtPath->setToolTip(fichierArchives);
    const Archive::Store::LoadResult r = store_.load(fichierArchives);
    // Comes straight after the load, which has changed the records under the model: lines and
    // marks must match the store before the view asks for any.
    model_->reload();
    // Read by activeControles, which keeps export and import disabled after a failed load.
    fichierCharge_ = r.ok;
    Label1->setText(Archive::texteTitre(store_.count()));
    // More lines, longer counts: the window holds them whole.
    setMinimumWidth(tw(largeurMinimale() - kFrameWidth));
    placeControls();
    for (int i = 0; i < 4; ++i)
        optFormatExport[i]->setText(Archive::legende(Archive::Format(i)));
    // Passes on the present state of the window, which the Close button reflects, so that only the
    // effect of fichierCharge_ changes.
    activeControles(cmdAnnuler->isEnabled());
    afficheInfos();

    if (!r.ok) {
        // The boxes come last, when the window already shows the new state behind them.
        Dialogs::msgBox(r.error, Msg::Exclamation, QStringLiteral("Corvane - Archives"));
    } else if (r.leftover > 0) {
        // With 274-byte records, a file of 600 bytes has 2 records and 52 bytes left over.
        Dialogs::msgBox(QStringLiteral("Le fichier ") + native(fichierArchives) +
                            QStringLiteral("\nn'est pas un fichier d'enregistrements complet :\n") +
                            QString::number(store_.count()) + QStringLiteral(" enregistrements lus, ") +
                            QString::number(r.leftover) + QStringLiteral(" octets en fin de fichier ignorés."),
                        Msg::Exclamation, QStringLiteral("Corvane - Archives"));
    }
}

// ---------------------------------------------------------------------------
// Selection, check marks, counts

std::vector<std::pair<qint64, qint64>> frmArchives::selectedRanges() const {
    // The selection as sorted row ranges, ends included, that neither touch nor overlap. Qt may
    // hold it in pieces and in any order: 5-7, 1-2 and 3-4 come out as the single range 1-7.
    // Callers rely on each row appearing once, or an inversion could be applied twice and the
    // count would be too high.
    std::vector<std::pair<qint64, qint64>> ranges;
    const QItemSelection sel = ListArchives->selectionModel()->selection();
    ranges.reserve(size_t(sel.size()));
    for (const QItemSelectionRange &r : sel)
        if (r.isValid())
            ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<qint64, qint64>> merged;
    for (const auto &r : ranges) {
        // The + 1 joins neighbours as well as overlapping ranges. Taking the larger end keeps a
        // range inside the previous one from shortening it.
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

// Adds up ranges instead of visiting lines, so a whole long list costs little. Rows 3 to 5 count
// as three.
qint64 frmArchives::selectedCount() const {
    qint64 k = 0;
    for (const auto &r : selectedRanges())
        k += r.second - r.first + 1;
    return k;
}

void frmArchives::afficheInfos() { labInfos->setText(Archive::texteInfos(selectedCount(), model_->checkedCount())); }

// Puts the waiting label in place of the list during a long action; a call of showList must
// follow.
void frmArchives::hideList() {
    // Noted before hiding, which moves the focus elsewhere.
    listHadFocus_ = focusWidget() == ListArchives;
    ListArchives->hide();
    labWait->show();
    // Painted at once, because the event loop does not turn until the action is over.
    labWait->repaint();
}

void frmArchives::showList() {
    ListArchives->show();
    labWait->hide();
    // Hiding the list sent the keyboard focus on: the next key is the list's again.
    if (listHadFocus_)
        ListArchives->setFocus(Qt::OtherFocusReason);
}

void frmArchives::cocherSelection(int action) {
    hideList();
    for (const auto &r : selectedRanges()) {
        for (qint64 i = r.first; i <= r.second; ++i)
            model_->cocherLigne(action, i);
        // The view is told once for each range rather than once for each line.
        model_->linesChanged(r.first, r.second);
    }
    afficheInfos();
    showList();
}

void frmArchives::cmdAll_Click() {
    hideList();
    ListArchives->selectAll();
    showList();
    afficheInfos();
}

// Condition for export and import, which take the checked lines and ignore the selection; the box
// tells the user why nothing happens.
bool frmArchives::auMoinsUnCoche() {
    if (model_->checkedCount() > 0)
        return true;
    Dialogs::msgBox(QStringLiteral("Vous devez cocher au moins une ligne"), Msg::Information,
                    QStringLiteral("Corvane - Archives"));
    return false;
}

// False locks the window while the export panel is open or an import runs. Each way out has to
// call it again with true.
void frmArchives::activeControles(bool flag) {
    CmdSource->setEnabled(flag);
    txtPath->setEnabled(flag);
    ListArchives->setEnabled(flag);
    // Nothing to export or import from a file that did not load.
    cmdImport->setEnabled(flag && fichierCharge_);
    cmdExport->setEnabled(flag && fichierCharge_);
    cmdAnnuler->setEnabled(flag);
    cmdEdit->setEnabled(flag);
    cmdAll->setEnabled(flag);
    cmdCocher->setEnabled(flag);
    cmdDecocher->setEnabled(flag);
    cmdInverser->setEnabled(flag);
    cmdFiltrer->setEnabled(flag);
}

// Adds the line to the selection instead of replacing it, so finds made one after another pile up.
// A row outside the list now loaded is ignored.
void frmArchives::selectionneDepuisFiltre(qint64 a) {
    if (a < 0 || a >= store_.count())
        return;
    hideList();
    const QModelIndex idx = model_->index(int(a));
    QItemSelectionModel *sm = ListArchives->selectionModel();
    sm->select(idx, QItemSelectionModel::Select);
    // Moves the current line for the keyboard while leaving the selection as it is.
    sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    ListArchives->scrollTo(idx);
    showList();
    afficheInfos();
}

// Letters typed in the list act like the buttons that show them in their captions, in lower case
// or capitals. Other keys, such as the arrows, go on to the list.
bool frmArchives::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListArchives && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text().toLower();
        if (t == u"a")
            cmdAll_Click();
        else if (t == u"c")
            cocherSelection(1);
        else if (t == u"d")
            cocherSelection(0);
        else if (t == u"e")
            cmdEdit_Click();
        else if (t == u"i")
            cocherSelection(2);
        else
            return Form::eventFilter(watched, event);
        // No line begins with a letter: the list would only search all of them for it.
        return true;
    }
    return Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Edit of one record

void frmArchives::cmdEdit_Click() {
    const auto ranges = selectedRanges();
    if (ranges.empty()) {
        Dialogs::msgBox(QStringLiteral("Selectionner une ligne pour pouvoir l'éditer."), Msg::Information);
        return;
    }
    // Lines chosen side by side make one range, so its two ends are compared as well as the number
    // of ranges.
    if (ranges.size() > 1 || ranges[0].first != ranges[0].second) {
        Dialogs::msgBox(QStringLiteral("Ne sélectionner qu'une seule ligne\n\npour éditer la ligne"), Msg::Information);
        return;
    }
    ligneEditee_ = ranges[0].first;
    // The copy serves twice on OK: fields the panel does not show are kept from it, and its old
    // times give the length of an appointment to finDeplacee.
    evEdite_ = store_.record(ligneEditee_);
    // Text fields are padded with blanks to their full width. The blanks at the end are taken off
    // for editing, those at the start stay, and largeur pads the text again on OK.
    auto trailing = [](const QString &t) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == u' ')
            --n;
        return t.left(n);
    };
    txtDate->setText(fonctionsTrov::DateTexte(evEdite_.date()));
    txtEditTitre->setText(trailing(evEdite_.titre));
    txtHeure->setText(evEdite_.heureDebut);
    rtbComment->setPlainText(trailing(evEdite_.commentaire));

    for (QRadioButton *o : optRappel) {
        // Qt does not let the checked button of an exclusive group be unchecked, so the rule is
        // lifted for a moment to clear all six.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
        o->hide();
    }
    // A code below -7 is an appointment. Its options stay hidden, and cmdEditOk_Click takes that
    // as the sign to leave the code alone.
    if (evEdite_.codeRappel < -7) {
        Label6->setText(QStringLiteral("Rendez-vous"));
    } else {
        Label6->setText(QStringLiteral("Rappel tous les :"));
        // The sign plays no part in the choice: 4 and -4 both check "jours". Code 1 is shown as 2,
        // "15 minutes".
        int v = std::abs(int(evEdite_.codeRappel));
        if (v == 1)
            v = 2;
        for (QRadioButton *o : optRappel)
            o->show();
        // A code 0 has no option of its own.
        if (v >= 2 && v <= 7)
            optRappel[size_t(v - 2)]->setChecked(true);
    }
    frameEdit->show();
    frameEdit->raise();
}

void frmArchives::cmdEditAnnul_Click() {
    frameEdit->hide();
    ligneEditee_ = -1;
    // Gives the keyboard back to the list, where the letter keys act.
    ListArchives->setFocus(Qt::OtherFocusReason);
}

void frmArchives::cmdEditOk_Click() {
    // No line is being edited, or it is outside the list: the panel closes and nothing is written.
    if (ligneEditee_ < 0 || ligneEditee_ >= store_.count()) {
        frameEdit->hide();
        return;
    }
    QString heure = txtHeure->text();
    // Time and date are both checked before a record is built. If either is refused, the panel
    // stays open with what was typed.
    if (!fonctionsTrov::VerifHeure(heure, false))
        return;
    QString date = txtDate->text();
    if (!fonctionsTrov::VerifDate(date, false))
        return;

    EvAgenda ev = evEdite_;
    ev.commentaire = largeur(rtbComment->toPlainText(), EvAgenda::kCommentaire);
    ev.titre = largeur(txtEditTitre->text(), EvAgenda::kTitre);
    ev.setDate(fonctionsTrov::TexteDate(date));
    // An appointment keeps its length; an alert's saved time follows its start.
    ev.heureFin = ev.codeRappel < -7 ? finDeplacee(evEdite_, heure) : heure;
    ev.heureDebut = heure;
    ev.alerteEnCours = 0;
    // Asks whether the option itself was hidden by cmdEdit_Click; isVisible() would depend on the
    // parents as well.
    if (!optRappel[0]->isHidden()) {
        for (size_t i = 0; i < optRappel.size(); ++i) {
            // With no option checked, as for a code 0, the record keeps its code. A checked one
            // writes the positive code, so a record at -4 saved with "jours" becomes 4.
            if (optRappel[i]->isChecked()) {
                ev.codeRappel = kCodesOptions[i];
                ev.RappelSave = kCodesOptions[i];
                break;
            }
        }
    }
    QString error;
    // On failure the panel stays open and ligneEditee_ keeps its value, so OK can be pressed
    // again.
    if (!store_.writeRecord(ligneEditee_, ev, &error)) {
        Dialogs::msgBox(QStringLiteral("La modification n'a pas pu être enregistrée :\n") + error, Msg::Exclamation,
                        QStringLiteral("Corvane - Archives"));
        return;
    }
    evEdite_ = ev;
    // Redraws this line alone; a reload would clear all the check marks.
    model_->linesChanged(ligneEditee_, ligneEditee_);
    frameEdit->hide();
    ligneEditee_ = -1;
    ListArchives->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Filter window

void frmArchives::cmdFiltrer_Click() {
    frmFiltrage &f = Forms::get<frmFiltrage>();
    f.suivre(this);
    f.show();
    f.raise();
    f.activateWindow();
}

// ---------------------------------------------------------------------------
// Export

void frmArchives::cmdExport_Click() {
    if (!auMoinsUnCoche())
        return;
    frmChoixExport->show();
    frmChoixExport->raise();
    // The file and the marks cannot change while the format is being chosen. The panel's own
    // buttons are not among the controls locked.
    activeControles(false);
}

void frmArchives::cmdExportAnnul_Click() {
    frmChoixExport->hide();
    activeControles(true);
}

void frmArchives::cmdExportOk_Click() {
    int format = 0;
    for (int i = 0; i < 4; ++i)
        if (optFormatExport[i]->isChecked())
            format = i;
    frmChoixExport->hide();
    // Unlocked before the export, because exportDat may reload the list and chargeArchives keeps
    // the state it finds.
    activeControles(true);
    exporter(format);
}

// Both export functions return true as soon as the file is written, whether or not the user wants
// to see it, and the export folder is then opened.
void frmArchives::exporter(int format) {
    const auto f = Archive::Format(format);
    const QString path = Archive::nomExport(f);
    const bool written = f == Archive::Format::Dat ? exportDat(path) : exportCsv(path, f);
    if (written)
        Launcher::openDocument(DataRoot::path(QStringLiteral("tmp-agenda")));
}

bool frmArchives::exportDat(const QString &path) {
    QString error;
    // The checked rows are looked up in the records held by the store, so edits saved from the
    // panel are included.
    if (!Archive::ecrireExport(path, Archive::contenuExport(store_.records(), model_->checkedRows(), Archive::Format::Dat),
                               &error)) {
        Dialogs::msgBox(QStringLiteral("L'exportation n'a pas réussi :\n") + native(path) + QStringLiteral("\n") + error,
                        Msg::Exclamation, QStringLiteral("Corvane - Archives (export)"));
        return false;
    }
    const Msg::Answer r = Dialogs::msgBox(
        QStringLiteral("Votre fichier a été exporté avec succès !\r\n\r\nVoulez-vous voir ce fichier archive ?\r\n") +
            native(path) +
            QStringLiteral("\r\n\r\n(Si vous cliquez sur oui,\r\nla liste va être rechargée avec les nouvelles valeurs)"),
        Msg::YesNo, QStringLiteral("Corvane - Archives (export)"));
    if (r == Msg::Yes) {
        // The exported file becomes the one being browsed, and the reload clears the check marks.
        fichierArchives = path;
        chargeArchives();
    }
    return true;
}

bool frmArchives::exportCsv(const QString &path, Archive::Format f) {
    QString error;
    if (!Archive::ecrireExport(path, Archive::contenuExport(store_.records(), model_->checkedRows(), f), &error)) {
        Dialogs::msgBox(QStringLiteral("L'exportation n'a pas réussi :\n") + native(path) + QStringLiteral("\n") + error,
                        Msg::Exclamation, QStringLiteral("Corvane - Archives (export)"));
        return false;
    }
    const Msg::Answer r = Dialogs::msgBox(
        QStringLiteral("Votre fichier a été exporté avec succès !\r\n\r\nVoulez-vous voir ce fichier archive ?\r\n") +
            native(path),
        Msg::YesNo, QStringLiteral("Corvane - Archives (export)"));
    // The export has succeeded even if the user does not want to see the file, so the result is
    // still true.
    if (r != Msg::Yes)
        return true;
    if (f == Archive::Format::Tab) {
        // The text editor, with the file.
        for (const Launcher::Candidate &c : Launcher::candidatesFor(QStringLiteral("notepad"))) {
            // The first candidate installed is started. If none is found, or the format is another
            // one, the file goes to openDocument below.
            const QString exe = QStandardPaths::findExecutable(c.program);
            if (!exe.isEmpty()) {
                Launcher::startExecutable(exe, {path}, QFileInfo(path).absolutePath());
                return true;
            }
        }
    }
    Launcher::openDocument(path);
    return true;
}

// ---------------------------------------------------------------------------
// Import into the agenda

void frmArchives::cmdImport_Click() {
    if (!auMoinsUnCoche())
        return;
    QString refus;
    const AgendaSession &session = AgendaSession::shared();
    // The first obstacle that holds is shown, before any confirmation is asked. An empty text
    // means the import may go on.
    if (session.alertShowing())
        refus = QStringLiteral("Une alerte est affichée : fermez-la avant d'importer des événements.");
    else if (session.appointmentQuestionOpen())
        refus = QStringLiteral("Répondez d'abord à la question de l'alerte avant le rendez-vous.");
    else
        refus = session.transferRefusal();
    if (!refus.isEmpty()) {
        Dialogs::msgBox(refus, Msg::Exclamation, QStringLiteral("Corvane - Importer les données dans agenda.dat"));
        return;
    }
    if (Dialogs::msgBox(QStringLiteral("Les données cochées vont être importées dans l'agenda courant.\r\n\r\nContinuer ?"),
                        Msg::OkCancel, QStringLiteral("Corvane - Importer les données dans agenda.dat")) != Msg::Ok)
        return;
    // The program ends only after a successful import; after a failure the window remains in use.
    if (importer()) {
        if (programEnd())
            programEnd()();
        else
            Program::end(0);
    }
}

// Merges the checked records into the agenda file and reports the result in a box. False means the
// agenda was not replaced, and cmdImport_Click then leaves the program running.
bool frmArchives::importer() {
    const QString dataFile = AgendaEngine::dataFile();
    // Stamped once, so that the copy and the messages below name the same file.
    const QString copyName = fonctionsTrov::NomEstampille(QStringLiteral("save_agenda.dat"));
    const QString copyPath = DataRoot::path(QStringLiteral("agenda/sauvegardes/")) + copyName;
    Archive::Merge merge;
    QString error;
    bool copyMade = false;
    {
        // The browser, the editor with its alert timer and the planner wait; all of them
        // come back on every way out.
        AgendaSession &session = AgendaSession::shared();
        activeControles(false);
        // Lasts until the end of the block. It is declared before `restore` and so destroyed after
        // it: the windows come back first, then the alert checks resume.
        const AgendaSession::AlertChecksHeld alertsWait;
        session.setWindowsEnabled(AgendaSession::Editor | AgendaSession::Planner, false);
        // Its destructor does the work, so an exception during the merge cannot leave the windows
        // disabled.
        struct Restore {
            std::function<void()> run;
            ~Restore() { run(); }
        } restore{[&] {
            activeControles(true);
            session.setWindowsEnabled(AgendaSession::Editor | AgendaSession::Planner, true);
        }};

        QDir().mkpath(DataRoot::path(QStringLiteral("agenda/tmp-agenda")));
        // Records and rows are read once the controls are disabled, so no click can change them
        // during the merge.
        const QByteArray records = store_.records();
        const std::vector<qint64> rows = model_->checkedRows();
        // The engine takes the safety copy first, then puts the merged file in place in one step.
        const AgendaEngine::MergeOutcome out =
            AgendaEngine::shared().mergeImport(copyPath, [&](const QByteArray &current) {
                // The engine calls this function after taking its copy, so getting here is what
                // shows that the copy exists.
                copyMade = true;
                merge = Archive::fusion(current, records, rows);
                // The appended file before its ordering, kept beside the agenda as it always was.
                QString scratchError;
                // The outcome of this write is not looked at: the import depends on the bytes
                // returned below, not on this side file.
                SafeFile::writeWhole(DataRoot::path(QStringLiteral("agenda/tmp-agenda/temp_import.dat")),
                                     merge.appended, &scratchError);
                return merge.merged;
            });
        // An empty error text gets a general one, because the code after the block tells failure
        // from success by `error` alone.
        if (!out.ok)
            error = out.error.isEmpty() ? QStringLiteral("Remplacement impossible") : out.error;
    }

    // Placed after the block, so the windows are enabled again before a box opens.
    if (!error.isEmpty()) {
        QString text = QStringLiteral("L'importation n'a pas réussi :\n") + error + QStringLiteral("\n\n") +
                       native(dataFile) + QStringLiteral(" n'a pas été modifié.");
        // The copy is mentioned only if the engine got as far as making it; an earlier failure
        // leaves none to point to.
        if (copyMade)
            text += QStringLiteral("\nUne copie des données a été créée :\n") + native(copyPath);
        Dialogs::msgBox(text, Msg::Exclamation, QStringLiteral("Corvane - Importer les données dans agenda.dat"));
        return false;
    }

    QString text = QStringLiteral("Les événements ont été importés avec succès !\n");
    // Records left out do not make the import fail; they are counted here so that the user learns
    // of them.
    if (merge.skipped > 0)
        text += QString::number(merge.skipped) +
                (merge.skipped > 1 ? QStringLiteral(" événements à la date ou à l'heure invalide n'ont pas été importés.\n")
                                   : QStringLiteral(" événement à la date ou à l'heure invalide n'a pas été importé.\n"));
    text += QStringLiteral("\nUne copie des données avant l'importation a été créée :\n") + native(copyPath) +
            QStringLiteral("\n\nVous pouvez revenir en arrière en restaurant ce fichier à la place de\n") +
            native(dataFile) + QStringLiteral("\n\nUtilisez la fenêtre paramètres, onglet 'Restaurer'");
    Dialogs::msgBox(text, Msg::Information);
    Dialogs::msgBox(QStringLiteral("Vous devez redémarrer Corvane\npour finaliser l'importation"), Msg::Information,
                    QStringLiteral("Corvane - Redémarrage nécessaire"));
    return true;
}
