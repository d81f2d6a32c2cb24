#include "agenda/settings/frmParamAgenda.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

frmParamAgenda::frmParamAgenda() {
    setWindowTitle("Corvane Agenda - Paramètres");
    chkBeepEnab = new QCheckBox("Activer les Beeps", this);
    cmbFileRemote = new QComboBox(this);
    SliderClean = new QSlider(Qt::Horizontal, this);
}

void frmParamAgenda::Form_Load() {}
