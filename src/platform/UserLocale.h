#pragma once

#include <QLocale>

#include <optional>

// The user's own locale, for what must follow the user's settings rather than
// the program's French (the calculator's decimal separator): the system's, as
// the desktop session gives it. The program's default locale is French and
// says nothing of the user's.
namespace UserLocale {

QLocale numbers();
// Tests stand in for the desktop's setting (nullopt gives it back).
void setForTests(std::optional<QLocale> locale);

}  // namespace UserLocale
