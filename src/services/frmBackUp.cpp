#include "services/frmBackUp.h"

frmBackUp::frmBackUp() { setWindowTitle("Back Up"); }

void frmBackUp::Form_Load() {}
