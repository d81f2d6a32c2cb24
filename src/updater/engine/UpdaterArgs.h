#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The updater's command line: one text, split on every TAB into fields.
//   0 prefix of the setup file name ("setup_corvane"), matched without regard to case
//   1 installed revision, decimal
//   2 product name ("Corvane")
//   3 file name of the running main program
// Fields after the fourth are ignored.
struct UpdaterArgs {
    QStringList fields;        // as split, at least four
    QString prefix;            // field 0
    int installedRevision = 0; // field 1
    QString productName;       // field 2
    QString processExeName;    // field 3

    // "Mise à jour de " + product name.
    QString titreMiseAJour() const { return QStringLiteral("Mise à jour de ") + productName; }
    // The main program's executable file name in this installation (field 3 without a ".exe" of its own).
    QString programFileName() const;

    // Nothing when the line is empty or malformed: fewer than four fields, a
    // revision that is not a decimal 32-bit number, a prefix or program name that
    // is not a plain file name.
    static std::optional<UpdaterArgs> parse(const QString &commandLine);
};
