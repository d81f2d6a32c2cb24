#pragma once
#include <QByteArray>
#include <QString>

// Settings of the installation, kept in the machine-wide settings file, each
// with the built-in value the program ships with.
//   Updater\Settings\urlMisesAJour  the maker's update folder (HTTP or HTTPS, ends with "/")
//   Updater\Settings\ClePublique    the maker's Ed25519 public key that signs the setups
namespace UpdaterSettings {

inline constexpr char kDefaultUrl[] = "http://www.halvenir.fr/kw_addons/";
inline constexpr char kDefaultPublicKey[] = "MCowBQYDK2VwAyEAHW835rE8E7HtChTVnRaOOUW3oPvHOYIMBTmAlf544fE=";

// The stored address when it is a plain HTTP(S) folder address, else the built-in one.
QString urlMisesAJour();
QByteArray publicKey();

}  // namespace UpdaterSettings
