#include "shell/frmMain.h"

namespace {
QString g_commandLine;
}

frmMain::frmMain() { setWindowTitle("Corvane"); }
frmMain::~frmMain() = default;

void frmMain::setCommandLine(const QString &line) { g_commandLine = line; }
QString frmMain::commandLine() { return g_commandLine; }

void frmMain::Form_Load() {}
