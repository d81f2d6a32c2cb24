#pragma once
#include "agenda/engine/PasswordStore.h"

// The boxes of the remembered FTP password: the store and the restore say what
// to tell the user, the settings side shows it, in the order it happened.
namespace PasswordMessages {

// Shows each notice in its box; returns the result's outcome.
bool show(const modEncodeDecode::PasswordResult &result);

}  // namespace PasswordMessages
