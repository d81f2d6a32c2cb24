/*
 * Returns the system locale for numbers, unless a test has stored another one.
 */
#include "platform/UserLocale.h"

namespace UserLocale {
namespace {
std::optional<QLocale> g_override;
}

QLocale numbers() { return g_override ? *g_override : QLocale::system(); }

void setForTests(std::optional<QLocale> locale) { g_override = std::move(locale); }

}  // namespace UserLocale
