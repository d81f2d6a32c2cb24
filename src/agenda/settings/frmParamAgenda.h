#pragma once
#include "shell/Forms.h"

class QCheckBox;
class QComboBox;
class QSlider;

// The agenda settings window: the agenda's live settings store.
class frmParamAgenda : public Form {
    Q_OBJECT
public:
    frmParamAgenda();
    void Form_Load() override;

    QCheckBox *chkBeepEnab;    // "Activer les Beeps", the program-wide beep switch
    QComboBox *cmbFileRemote;  // the remote agendas
    QSlider *SliderClean;      // archiving age, in months
};
