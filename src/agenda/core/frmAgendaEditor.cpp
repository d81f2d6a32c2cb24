// The editor window's record area: showing a record, moving between records,
// the pending-change marker, and creating, validating and deleting records.
#include "agenda/core/AgendaTooltips.h"
#include "agenda/core/DayListModel.h"
#include "agenda/core/AnalogClock.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/LostCharacters.h"
#include "agenda/engine/RelativeDate.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmImport.h"
#include "agenda/planner/MonthView.h"
#include "common/ReentryGuard.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Clicks stay off for the span of a procedure and come back on every way out.
struct ClicksOff {
    frmAgenda::ClicksFlag &flag;
    explicit ClicksOff(frmAgenda::ClicksFlag &f) : flag(f) { flag = false; }
    ~ClicksOff() { flag = true; }
};

QString rtrim(const QString &s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

}  // namespace

QString frmAgenda::AFairePour(const QDate &date1, int Options) { return RelativeDate::AFairePour(date1, Options); }

bool frmAgenda::hasPendingChanges() const { return !cmdValid->isHidden(); }

bool frmAgenda::appointmentLayout() const { return !PictureRdv->isHidden(); }

// ---------------------------------------------------------------- display

void frmAgenda::AfficheEvent(long id) {
    lastShownEvent_ = id;
    if (id == -1)
        return;
    const long count = cmbNameEvent->count();
    if (count < 1)
        return;  // an empty agenda has no record to show
    if (id > count)
        id = count;
    ClicksOff off(clicEnab);
    QString etat;
    if (id <= 0) {
        id = 1;
        etat = QStringLiteral("Plus d'alerte !");
    }
    labToday->setText(etat);
    numEvCourant_ = id;
    UpDownEvent->setValue(int(id));
    TxtIdEvt->setText(QString::number(id));

    EvAgenda ev;
    QString erreur;
    if (!engine().readRecord(id, &ev, &erreur)) {
        Dialogs::msgBox(QStringLiteral("Erreur dans AfficheEvent(%1)\n").arg(id) + erreur, Msg::OkOnly);
        hasShownKey_ = false;
        return;
    }
    shownKey_ = AgendaRecords::RecordKey::of(ev);
    hasShownKey_ = true;
    titreEvCourant_ = rtrim(ev.titre);
    AgendaSession::shared().setCurrentEvent(numEvCourant_, titreEvCourant_);

    cmbNameEvent->setCurrentIndex(int(id - 1));
    cmbDate->setCurrentIndex(int(id - 1));
    cmbNameEvent->setEditText(fonctionsTrov::trimBlanks(ev.titre));
    rtbComment->clear();
    rtbComment->setPlainText(fonctionsTrov::trimBlanks(ev.commentaire));
    labNumbEvent->setText(QStringLiteral("Evénement n° %1 / %2").arg(id).arg(count));

    const QDate date = ev.date();
    // A number the library does not hold shows no picture, and the record keeps
    // it unless the user picks one: the picture may come back at the next start.
    shownNumImage_ = ev.numImage;
    pictureChosen_ = false;
    HScrollImage->setValue(ImageList1.displayNumber(ev.numImage));
    Image1->setPixmap(ImageList1.pixmap(ev.numImage));
    TxtImag->setText(QString::number(ev.numImage));
    ChkSon->setChecked(ev.Beep == 1);
    txtDate->setText(date.isValid() ? fonctionsTrov::DateTexte(date) : QString());
    txtHeure[0]->setText(ev.heureDebut);
    txtHeure[1]->setText(ev.heureFin);
    if (date.isValid())
        MonthView1->setValue(date);

    const int code = ev.codeRappel;
    ModeRdv(code < -7);
    if (code < -7) {
        labToday->setText(QStringLiteral("Rendez-vous"));
        // A code below -10 comes only from a foreign file: it shows as the normal priority.
        const int priorite = Rappel::isAppointment(code) ? -code - 8 : 1;
        for (QRadioButton *b : OptRdv)
            b->setChecked(false);
        OptRdv[priorite]->setChecked(true);
    } else {
        for (int i = 2; i <= 7; ++i)
            OptionRap[i]->setChecked(false);
        if (code < 0)
            labToday->setText(labToday->text() + u'\n' + QStringLiteral("Evénement déjà déclenché (inactif)"));
        else
            labToday->setText(labToday->text() + QStringLiteral("Evénement actif") + u'\n'
                              + RelativeDate::AFairePour(date, 0));
        const int a = std::abs(code);
        OptionRap[(a < 2 || a > 7) ? 2 : a]->setChecked(true);
    }

    AfficheListJour(int(id - 1), QDate());
    LabDate->setText(RelativeDate::AFairePour(date, 0));
    LabJourSem->setText(QStringLiteral("Pour ") + (date.isValid() ? fonctionsTrov::NomJour(date) : QString()));
}

void frmAgenda::ModeRdv(bool rdv) {
    setTwipsGeometry(txtHeure[1], 7200, rdv ? 2320 : 4920, 1215, 315);
    if (!rdv)
        txtHeure[1]->lower();  // behind the comment box
    else
        txtHeure[1]->raise();
    LabHeureDeb->setText(rdv ? QStringLiteral("De") : QStringLiteral("à"));
    LabHeureFin->setVisible(rdv);
    PictureRdv->setVisible(rdv);
    ChkSon->setVisible(!rdv);
    LabDuJour->setVisible(!rdv);
    for (int i = 2; i <= 7; ++i)
        OptionRap[i]->setVisible(!rdv);
    frameRdv->setVisible(rdv);
}

void frmAgenda::AfficheListJour(int position, const QDate &date) {
    const QString texte = date.isValid() ? fonctionsTrov::DateTexte(date) : cmbDate->itemText(position).left(10);
    // The day's lines of cmbDate, found in the index by their day rather than by
    // making every line's text, and listed in one go.
    const AgendaIndex &idx = engine().index();
    const QList<long> rangs = idx.rowsStartingWith(texte, cmbDate->count());
    QStringList lignes;
    QList<int> positions;
    lignes.reserve(rangs.size());
    positions.reserve(rangs.size());
    for (const long i : rangs) {
        lignes.append(idx.date(i));
        positions.append(int(i));
    }
    if (lignes.isEmpty()) {
        // No record stands behind this line: a click on it does nothing.
        lignes.append(QStringLiteral("Aucun événement pour le ") + texte);
        positions.append(-1);
    }
    dayModel_->setRows(std::move(lignes), std::move(positions));
    LabListDay->setText(QStringLiteral("Tous les événements du ") + texte + QStringLiteral(" :"));
}

void frmAgenda::MajLabelsDate(const QDate &date) {
    AfficheListJour(0, date);
    LabDate->setText(RelativeDate::AFairePour(date, 0));
    LabJourSem->setText(QStringLiteral("Pour ") + fonctionsTrov::NomJour(date));
}

void frmAgenda::ValideDate() {
    // Giving the start time the focus makes the date box lose it: that is this check again.
    if (checkingDate_)
        return;
    const ReentryGuard guard(checkingDate_);
    QString texte = txtDate->text();
    if (fonctionsTrov::VerifDate(texte, false)) {
        txtHeure[0]->selectAll();
        txtHeure[0]->setFocus(Qt::OtherFocusReason);
        const QDate d = fonctionsTrov::TexteDate(texte);
        MonthView1->setValue(d);
        MajLabelsDate(MonthView1->value());
    } else {
        txtDate->setCursorPosition(0);
        txtDate->setFocus(Qt::OtherFocusReason);
    }
}

void frmAgenda::choixEvent() {
    const int pos = cmbNameEvent->currentIndex();
    if (pos < 0)
        return;
    if (!VerifChangements())
        AfficheEvent(pos + 1);
}

void frmAgenda::listClicked(QAbstractItemView *list, int row) {
    if (!clicEnab || row < 0 || row >= list->model()->rowCount())
        return;
    bool ok = false;
    const int pos = list->model()->index(row, 0).data(Qt::UserRole).toInt(&ok);
    if (!ok || pos < 0 || pos >= cmbNameEvent->count())
        return;  // "Aucun événement..." lines name no record
    if (cmbNameEvent->currentIndex() == pos) {
        // Already the selected title: the pick still goes through the question.
        choixEvent();
    } else {
        cmbNameEvent->setCurrentIndex(pos);
    }
    selectInRefilledList(list, row);
}

void frmAgenda::selectInRefilledList(QAbstractItemView *list, int row) {
    const bool was = clicEnab;
    clicEnab = false;
    if (row < list->model()->rowCount())
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    clicEnab = was;
}

void frmAgenda::TxtIdEvt_Enter() {
    if (!clicEnab)
        return;
    // Only a whole positive number names a record; anything else leaves the display as it is.
    bool ok = false;
    const QString t = TxtIdEvt->text().trimmed();
    long n = t.toLong(&ok);
    if (!ok || n < 0)
        return;
    if (n == 0)
        n = 1;
    const long count = cmbNameEvent->count();
    if (n > count)
        n = count;
    if (n < 1)
        return;
    AfficheEvent(n);
}

void frmAgenda::showMarker() { cmdValid->show(); }

void frmAgenda::dropMarker() {
    cmdValid->hide();
    LabReste->hide();
}

void frmAgenda::FocusOff() {
    if (isVisible() && isActiveWindow() && Command1->isEnabled()) {
        Command1->setFocus(Qt::OtherFocusReason);
        Timerfocus->stop();
    } else {
        Timerfocus->start();
    }
}

void frmAgenda::AfficheHeure() {
    if (!isVisible())
        return;
    const QString t = Clock::time().toString(QStringLiteral("HH:mm:ss"));
    LabHeure->setText(t);
    clock->Horloge(t);
    LabDuJour->setText(RelativeDate::dayLabel(Clock::today()));
}

// The clock and the alert check of each second; a disabled editor holds both.
void frmAgenda::Timer1_Timer() {
    if (!isEnabled())
        return;
    AfficheHeure();
    if (numAlerte > 0 && alertCheck)
        alertCheck();
}

bool frmAgenda::eventFilter(QObject *watched, QEvent *event) {
    // The validate button shows while changes wait: the session tells the others.
    if (watched == cmdValid && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        AgendaSession::shared().setPendingChanges(event->type() == QEvent::ShowToParent);
    if (watched == txtDate && event->type() == QEvent::FocusOut && clicEnab) {
        // Leaving the box checks it; a message box taking the focus does not.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A click into the calendar chooses the date itself: checking the box first
        // would turn the calendar's pages, or open a box, under that click.
        const QWidget *to = QApplication::focusWidget();
        const bool toCalendar = reason == Qt::MouseFocusReason && to && MonthView1->isAncestorOf(to);
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !toCalendar)
            ValideDate();
    }
    return Form::eventFilter(watched, event);
}

void frmAgenda::closeEvent(QCloseEvent *event) {
    // Never unloaded: the window only hides.
    event->ignore();
    hide();
}

void frmAgenda::cmdClose_Click() {
    if (!VerifChangements())
        hide();
}

// ---------------------------------------------------------------- tooltips

void frmAgenda::ToolTipActiv(bool Flag) {
    AgendaTooltips::apply(this, AgendaTooltips::Window::Editor, Flag);
    if (clicEnab)
        writeRegistre();
    FocusOff();
}

// ---------------------------------------------------------------- changes

long frmAgenda::locateShownRecord(bool forDeletion) {
    const long n = numEvCourant_;
    if (hasShownKey_) {
        // The file may have been rewritten elsewhere: the record may stand at another number now.
        if (const long ici = engine().locate(shownKey_, n)) {
            numEvCourant_ = ici;
            return ici;
        }
    }
    Dialogs::msgBox(QStringLiteral("L'événement n°%1 a été modifié ou supprimé entre-temps :\n").arg(n) + titreEvCourant_
                        + QStringLiteral("\n\n")
                        + (forDeletion ? QStringLiteral("Rien n'a été supprimé.")
                                       : QStringLiteral("Vos changements n'ont pas été enregistrés.")),
                    Msg::OkOnly | Msg::Exclamation, QStringLiteral("Agenda"));
    dropMarker();
    cmdNew->show();
    readFich();
    AfficheEvent(std::min(std::max(n, 1L), long(cmbNameEvent->count())));
    return 0;
}

// `numero` is the record shown; the save finds it again by its key (locateShownRecord).
long frmAgenda::ValiderEvent(long /*numero*/) {
    ClicksOff off(clicEnab);

    QString debut = txtHeure[0]->text();
    if (!fonctionsTrov::VerifHeure(debut, false))
        return -1;
    txtHeure[0]->setText(debut);
    QString dateTexte = txtDate->text();
    if (!fonctionsTrov::VerifDate(dateTexte, false))
        return -1;

    EvAgenda ev;
    ev.titre = titreEvCourant_;
    ev.setDate(fonctionsTrov::TexteDate(dateTexte));
    ev.heureDebut = debut.left(EvAgenda::kHeure);
    // The box gives line breaks back as LF; the record keeps them as CR LF, as the alert writes them.
    ev.commentaire = rtbComment->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    ev.numImage = pictureChosen_ ? int16_t(HScrollImage->value()) : shownNumImage_;
    ev.RappelSave = 0;
    ev.alerteEnCours = 0;
    const bool rdv = appointmentLayout();
    if (!rdv) {
        ev.heureFin = QString();
        ev.Beep = ChkSon->isChecked() ? 1 : 0;
        ev.codeRappel = 7;
        for (int i = 2; i <= 7; ++i)
            if (OptionRap[i]->isChecked()) {
                ev.codeRappel = int16_t(i);
                break;
            }
    } else {
        QString fin = txtHeure[1]->text();
        if (!fonctionsTrov::VerifHeure(fin, false))
            return -1;
        txtHeure[1]->setText(fin);
        ev.heureFin = fin.left(EvAgenda::kHeure);
        if (!(ev.heureDebut < ev.heureFin)) {
            Dialogs::msgBox(QStringLiteral("L'heure du début de rendez-vous doit être\nplus petite que celle de fin"),
                            Msg::OkOnly, QStringLiteral("Agenda : Erreur heures de rendez-vous"));
            return -1;
        }
        ev.Beep = 0;
        ev.codeRappel = Rappel::RdvNormale;
        for (int i = 0; i < 3; ++i)
            if (OptRdv[i]->isChecked()) {
                ev.codeRappel = int16_t(-8 - i);
                break;
            }
    }
    // The data file holds Windows-1252 only: say once which characters will read "?".
    // (Looked at before the record's widths are applied, which make them "?".)
    LostCharacters::tell(ev.titre.left(EvAgenda::kTitre) + ev.commentaire.left(EvAgenda::kCommentaire));

    ev.normaliseWidths();

    // The user's edit goes to the record shown, wherever it stands now, or nowhere.
    const long ici = locateShownRecord(false);
    if (ici < 1)
        return -1;
    int mode = AgendaRecords::Update;
    const WriteResult r = WriteFich(ici, ev, mode);
    if (!r.ok)
        return -1;  // reported by WriteFich; the fields and the marker stay
    dropMarker();
    clicEnab = true;
    if (rdv && offerAlertBeforeAppointment)
        offerAlertBeforeAppointment(ev);
    return r.numero;
}

void frmAgenda::cmdValid_Click() {
    if (!clicEnab)
        return;
    ClicksOff off(clicEnab);
    const long n = ValiderEvent(numEvCourant_);
    if (n > 0)
        AfficheEvent(n);
}

bool frmAgenda::VerifChangements() {
    ClicksOff off(clicEnab);
    if (!hasPendingChanges())
        return false;
    const Msg::Answer rep = Dialogs::msgBox(
        QStringLiteral("L'événement n°%1 a été changé :\n").arg(numEvCourant_) + titreEvCourant_
            + QStringLiteral("\n\nVoulez-vous d 'abord y enregistrer les changements ?"),
        Msg::YesNoCancel, QStringLiteral("Agenda : Enregistrer les changements"));
    if (rep == Msg::No) {
        dropMarker();
        cmdNew->show();
        return false;
    }
    if (rep == Msg::Yes) {
        const long n = ValiderEvent(numEvCourant_);
        clicEnab = false;
        if (n > 0) {
            AfficheEvent(n);
            clicEnab = false;
            dropMarker();
            return true;
        }
    }
    // Cancel, or a save that failed: back to the record shown, changes kept.
    const int pos = int(numEvCourant_ - 1);
    if (pos >= 0 && pos < cmbNameEvent->count()) {
        cmbDate->setCurrentIndex(pos);
        cmbNameEvent->setCurrentIndex(pos);
        UpDownEvent->setValue(int(numEvCourant_));
    }
    cmbNameEvent->setEditText(titreEvCourant_);
    return true;
}

void frmAgenda::cmdDel_Click() {
    if (!clicEnab)
        return;
    SupprimeEvent(numEvCourant_, titreEvCourant_);
}

void frmAgenda::SupprimeEvent(long numero, const QString &titre) {
    if (cmbNameEvent->count() == 1) {
        Dialogs::msgBox(QStringLiteral("Vous ne pouvez pas supprimer le dernier élément"), Msg::OkOnly,
                        QStringLiteral("Agenda"));
        return;
    }
    if (Dialogs::msgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer l'événement n°%1\n").arg(numero) + titre,
                        Msg::YesNo, QStringLiteral("Agenda : Confirmer la suppression"))
        != Msg::Yes)
        return;
    const long ici = locateShownRecord(true);
    if (ici >= 1) {
        int mode = AgendaRecords::Delete;
        const WriteResult r = WriteFich(ici, EvAgenda(), mode);
        if (r.ok)
            AfficheEvent(r.numero);
    }
}

// ---------------------------------------------------------------- creation

void frmAgenda::AddNewEvent(bool Rdv) { addNewEvent(Rdv, nullptr, nullptr, {}); }

void frmAgenda::AddNewEventAt(bool Rdv, const AgendaSession::Slot &slot) { addNewEvent(Rdv, &slot, nullptr, {}); }

void frmAgenda::AddNewEventFrom(const frmAlerteProg::Choix &choix, const std::function<void()> &taken) {
    addNewEvent(false, nullptr, &choix, taken);
}

void frmAgenda::addNewEvent(bool Rdv, const AgendaSession::Slot *slot, const frmAlerteProg::Choix *choix,
                            const std::function<void()> &taken) {
    clicEnab = false;
    if (VerifChangements()) {
        clicEnab = true;
        return;
    }
    ClicksOff off(clicEnab);
    // Opened from the planner or an alert: the new event comes in front, not behind them.
    if (isHidden())
        show();
    raise();
    activateWindow();

    EvAgenda ev;
    ev.titre = Rdv ? QStringLiteral("titre du rendez-vous") : QStringLiteral("titre de l'événement");
    ev.commentaire = Rdv ? QStringLiteral("Commentaire pour le Rendez-vous :") : QStringLiteral("Commentaire pour l'événement :");
    ev.numImage = Rdv ? PictureLibrary::kRendezVous : PictureLibrary::kAlerte;
    ev.codeRappel = Rdv ? Rappel::RdvNormale : int16_t(-Rappel::Once);
    ev.Beep = Rdv ? 0 : 1;
    ev.heureFin = QString();
    ev.setDate(Clock::today());
    ev.heureDebut = QStringLiteral("12:00:00");

    if (slot) {
        ev.setDate(slot->date);
        ev.heureDebut = slot->heureDebut;
        if (Rdv) {
            qint64 fin = slot->secondesFin - 60;
            // "08:59:00", written as the start is: the details and the exports read it so.
            ev.heureFin = fonctionsTrov::SecEnHeure(fin, false);
            if (ev.heureFin.indexOf(u':') == 1)
                ev.heureFin.prepend(u'0');
        }
    } else if (choix) {
        ev.titre = choix->titre;
        ev.commentaire = choix->commentaire.left(EvAgenda::kCommentaire);
        ev.setDate(choix->date);
        ev.heureDebut = choix->heure;
        ev.numImage = 13;
        if (taken)
            taken();  // the dialog closes before the new event is written
    }
    ev.normaliseWidths();

    int mode = AgendaRecords::Add;
    const WriteResult r = WriteFich(cmbNameEvent->count() + 1, ev, mode);
    if (!r.ok)
        return;  // nothing was added: no marker, no creation caption
    clicEnab = false;
    AfficheEvent(r.numero);
    clicEnab = false;
    cmbNameEvent->lineEdit()->selectAll();
    cmbNameEvent->setFocus(Qt::OtherFocusReason);
    // A focus park still pending (the editor was loaded or left while hidden) would
    // take the focus from the title as soon as the window shows: the title keeps it.
    Timerfocus->stop();
    labNumbEvent->setText(QStringLiteral("Création de l'événement n°%1").arg(r.numero));
    cmdNew->hide();
    showMarker();
}

// ---------------------------------------------------------------- other windows

void frmAgenda::ExportTxt() { frmExport::ouvrir(true); }

void frmAgenda::ImportEv() {
    frmImport &f = Forms::get<frmImport>();
    f.show();
    f.raise();
    f.activateWindow();
}
