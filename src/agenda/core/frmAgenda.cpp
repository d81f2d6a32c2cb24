#include "agenda/core/frmAgenda.h"

frmAgenda::frmAgenda() { setWindowTitle("Corvane Agenda"); }

void frmAgenda::Form_Load() {}
