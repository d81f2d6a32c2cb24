#pragma once
#include <QString>

// The agenda stores Windows-1252 only: a character outside it is saved as "?".
// Whoever is about to save a user's text says so first, in the same words.
namespace LostCharacters {

// One information box naming each character of `text` the agenda cannot hold,
// once, in the order they first appear; no box when there is none.
void tell(const QString &text);

}  // namespace LostCharacters
