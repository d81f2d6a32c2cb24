#pragma once
#include "shell/Forms.h"

// The agenda editor window. Its load starts the agenda engine.
class frmAgenda : public Form {
    Q_OBJECT
public:
    frmAgenda();
    void Form_Load() override;

    bool clicEnab = false;

    // Agenda settings in the registry (Agenda\Settings\...).
    void writeRegistre();
    void readRegistre();
};
