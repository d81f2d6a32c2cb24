/*
 * Reads the update address and the public key from the machine-wide settings, and falls back to
 * the built-in values.
 */
#include "updater/engine/UpdaterSettings.h"

#include "platform/Registry.h"

#include <QUrl>

namespace UpdaterSettings {

QString urlMisesAJour() {
    const QString stored = Registry::read(QStringLiteral("Updater\\Settings\\urlMisesAJour"), QString(),
                                          Registry::Scope::Machine)
                               .trimmed();
    const QUrl url(stored, QUrl::StrictMode);
    const bool usable = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
                        !url.host().isEmpty() && stored.endsWith('/') && !url.hasQuery() && !url.hasFragment();
    return usable ? stored : QString::fromLatin1(kDefaultUrl);
}

QByteArray publicKey() {
    const QString stored =
        Registry::read(QStringLiteral("Updater\\Settings\\ClePublique"), QString(), Registry::Scope::Machine);
    // The trim only decides whether a key is stored; the key itself is returned untrimmed.
    return stored.trimmed().isEmpty() ? QByteArray(kDefaultPublicKey) : stored.toLatin1();
}

}  // namespace UpdaterSettings
