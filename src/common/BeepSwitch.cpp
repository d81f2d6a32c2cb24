/*
 * Keeps one shared on/off flag, stored before changed() tells listeners it flipped.
 */
#include "common/BeepSwitch.h"

BeepSwitch &BeepSwitch::instance() {
    static BeepSwitch s;
    return s;
}

void BeepSwitch::set(bool on) {
    BeepSwitch &s = instance();
    if (s.m_enabled == on)
        return;
    s.m_enabled = on;
    Q_EMIT s.changed(on);
}
