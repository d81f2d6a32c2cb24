#pragma once
#include "agenda/engine/AgendaEngine.h"
#include "common/Forms.h"

#include <QList>
#include <QString>
#include <array>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The events of the planner's selected cells, each once, with a check box. Its
// caption, set by the planner, gives the mode: in edit mode a click opens an
// event in the editor; in delete mode the ticked events go in one rewrite of
// agenda.dat. While it is open the planner and the editor are disabled; closing
// it, by any means, enables them again and destroys it.
class frmHebdoEdit : public Form {
    Q_OBJECT
public:
    frmHebdoEdit();

    static QString titreEdition() { return QStringLiteral("Agenda : Editer un événement"); }
    static QString titreSuppression() { return QStringLiteral("Agenda : Supprimer des événements"); }

    // A selected cell of the planner: its text (the record numbers it lists) and
    // its column's day number.
    struct Cellule {
        QString texte;
        qint64 jour = 0;
    };

    // The planner's "Supprimer" and "Modifier": disables the planner and the
    // editor, gives this window its caption, shows it and fills it from `cellules`.
    static void ouvrir(const QString &titre, const QList<Cellule> &cellules);

    // Fills the list from the cells it was opened with and sets up the mode.
    void RemplirListe();
    bool modeEdition() const { return windowTitle() == titreEdition(); }

    QLabel *Label1;
    QLabel *Label2;
    std::array<QPushButton *, 3> cmdSelect{};
    QListWidget *LstItems;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void ajouteItems(const QString &texteCellule, AgendaEngine::Reader &enregistrements, qint64 jourColonne);
    void cmdSelect_Click(int index);
    void LstItems_Click(QListWidgetItem *item);
    void cmdOk_Click();
    void supprimeCoches();

    QList<Cellule> cellules_;
};
