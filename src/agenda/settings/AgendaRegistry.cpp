#include "agenda/core/frmAgenda.h"

// The agenda settings kept in the registry under Agenda\Settings\.
void frmAgenda::writeRegistre() {}
void frmAgenda::readRegistre() {}
