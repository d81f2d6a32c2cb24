#include "agenda/settings/frmParamAgenda.h"

#include <QCheckBox>
#include <QComboBox>

frmParamAgenda::frmParamAgenda() {
    setWindowTitle("Corvane Agenda - Paramètres");
    chkBeepEnab = new QCheckBox("Activer les Beeps", this);
    cmbFileRemote = new QComboBox(this);
}

void frmParamAgenda::Form_Load() {}
