#pragma once
#include <QSet>
#include <QString>
#include <map>
#include <vector>

// The hidden flag of a file or folder, as file managers show it. On FAT volumes
// it is the DOS hidden attribute (through the FAT attribute ioctl), on NTFS
// volumes the NTFS hidden attribute (through its extended attribute); anywhere
// else it is the desktop's convention: the name listed in a ".hidden" file of
// the parent folder. Nothing is ever renamed, and only the hidden flag changes:
// read-only, system and archive stay as they are.
namespace HiddenFlag {

enum class State { Missing, Shown, Hidden };  // Missing: the path cannot be read
enum class Method { DosAttribute, NtfsAttribute, HiddenList };

}  // namespace HiddenFlag

class HiddenFlagBackend {
public:
    virtual ~HiddenFlagBackend() = default;
    virtual HiddenFlag::State state(const QString &path) = 0;
    // False with a reason when the flag cannot be changed.
    virtual bool setHidden(const QString &path, bool hidden, QString *error) = 0;
};

namespace HiddenFlag {

State state(const QString &path);
bool setHidden(const QString &path, bool hidden, QString *error = nullptr);
// How the real back end keeps the flag of this path.
Method methodFor(const QString &path);

void setBackend(HiddenFlagBackend *backend);  // null: the file system
HiddenFlagBackend *backend();

}  // namespace HiddenFlag

// Test back end: paths exist only once listed in `flags`; `locked` paths refuse
// every change. Installs itself for its lifetime.
class FakeHiddenFlags : public HiddenFlagBackend {
public:
    struct Change { QString path; bool hidden; };
    FakeHiddenFlags();
    ~FakeHiddenFlags() override;
    HiddenFlag::State state(const QString &path) override;
    bool setHidden(const QString &path, bool hidden, QString *error) override;

    std::map<QString, bool> flags;  // path -> hidden
    QSet<QString> locked;
    std::vector<Change> changes;    // successful changes, in order
    int refusals = 0;

private:
    HiddenFlagBackend *previous_ = nullptr;
};
