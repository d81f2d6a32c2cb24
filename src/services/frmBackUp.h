#pragma once
#include "shell/Forms.h"

// The scheduled directory backup window; created hidden at start so its scheduler runs.
class frmBackUp : public Form {
    Q_OBJECT
public:
    frmBackUp();
    void Form_Load() override;
};
