/*
 * Shows the notices left by a password operation one box after another, then passes its outcome
 * on.
 */
#include "agenda/settings/PasswordMessages.h"

#include "platform/Dialogs.h"

namespace PasswordMessages {

bool show(const modEncodeDecode::PasswordResult &result) {
    using Kind = modEncodeDecode::Notice::Kind;
    for (const modEncodeDecode::Notice &n : result.notices) {
        // There is no default case, so a kind not listed here shows no box.
        switch (n.kind) {
        case Kind::NotBitmap:
        case Kind::NoPasswordStored:
            Dialogs::msgBox(n.text, Msg::OkOnly, QStringLiteral("Corvane"));
            break;
        case Kind::KeyringRefused:
        case Kind::KeyringNoAnswer:
            Dialogs::msgBox(n.text, Msg::OkOnly | Msg::Exclamation, QStringLiteral("Corvane : mot de passe ftp"));
            break;
        case Kind::StoreFailed:
            Dialogs::msgBox(n.text, Msg::OkOnly | Msg::Exclamation,
                            QStringLiteral("Corvan : mémoriser le mot de passe"));
            break;
        }
    }
    // Does not depend on the notices: without any, nothing is shown and ok still comes back.
    return result.ok;
}

}  // namespace PasswordMessages
