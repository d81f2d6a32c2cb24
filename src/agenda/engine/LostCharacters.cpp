/*
 * Warns the user in one information box about the characters of a text that Windows-1252 cannot
 * hold, listed with blanks between them.
 */
#include "agenda/engine/LostCharacters.h"

#include "agenda/engine/Windows1252.h"
#include "platform/Dialogs.h"

#include <QStringList>

namespace LostCharacters {

void tell(const QString &text) {
    const QString perdus = Windows1252::unencodable(text);
    if (perdus.isEmpty())
        return;
    QStringList liste;
    for (qsizetype i = 0; i < perdus.size(); ++i) {
        // A character beyond U+FFFF takes two QChars, so a high surrogate keeps its partner; n - 1
        // then skips that second half.
        const qsizetype n = perdus.at(i).isHighSurrogate() && i + 1 < perdus.size() ? 2 : 1;
        liste << perdus.mid(i, n);
        i += n - 1;
    }
    Dialogs::msgBox(QStringLiteral("L'agenda ne peut pas enregistrer ces caractères, "
                                   "ils seront remplacés par « ? » :\n\n")
                        + liste.join(u' '),
                    Msg::OkOnly | Msg::Information, QStringLiteral("Agenda : Caractères non enregistrés"));
}

}  // namespace LostCharacters
