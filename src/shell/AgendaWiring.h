#pragma once

class AgendaSession;

// The agenda windows' requests (AgendaSession) joined to the windows that serve
// them, each window created when it is needed. The program wires every session
// it makes (AgendaSession::setWiring), and so do the window tests.
void wireAgendaWindows(AgendaSession &session);
