#include "agenda/settings/TransferGuard.h"

namespace TransferGuard {

namespace {
std::function<QString()> &probe() {
    static std::function<QString()> p;
    return p;
}
}  // namespace

void setProbe(std::function<QString()> p) { probe() = std::move(p); }

QString refusal() { return probe() ? probe()() : QString(); }

}  // namespace TransferGuard
