#pragma once

#include "core/AsyncLock.h"
#include "core/SingleFlight.h"
#include "pod/transport/PodSession.h"
#include "storage/EncryptedJsonFile.h"
#include "storage/NamesDocument.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <functional>
#include <optional>

class PodKeys;

// The display names and capture dates of the signed-in user's files and folders, kept in the
// encrypted document "names.json". Changes run one after another; each is written against the
// version it was applied to, so names set by another installation in between are kept.
class MediaNames {
public:
    MediaNames(PodSessionPtr session, PodKeys &keys);

    static inline const QString documentName = QStringLiteral("names.json");

    QCoro::Task<> ensureLoaded();
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const NameTables &tables() const { return m_tables; }
    [[nodiscard]] std::optional<QString> nameOf(const QString &path) const;
    [[nodiscard]] std::optional<QDateTime> takenOf(const QString &path) const;
    // True when the keys are locked, the table is not loaded and the document exists.
    QCoro::Task<bool> needsKey();

    QCoro::Task<> set(QString path, QString name, std::optional<QDateTime> taken = {});
    // Many new files in one write: display names by path, and capture dates by path for those that have one.
    QCoro::Task<> setNamesAndDates(QMap<QString, QString> names, QMap<QString, QDateTime> dates);
    // Makes a wanted name free against names already taken; the name itself when it is free.
    using FreeName = std::function<QString(const QString &wanted, const QSet<QString> &taken)>;
    // Names new files as setNamesAndDates does, each under the name `free` makes of its wanted
    // name against `taken` and the names of the other files of its folder in the table as it is
    // written, but those of the `ignored` paths: two installations adding files at once never
    // give two files one name. A path the table names already keeps its name. The names given, by path.
    QCoro::Task<QMap<QString, QString>> addUnderFreeNames(QList<std::pair<QString, QString>> wanted, QMap<QString, QDateTime> dates,
                                                          QSet<QString> taken, QSet<QString> ignored, FreeName free);
    // Gives the file the name `free` makes of its own against the other files of its folder in
    // the table as it is written; nothing when its name is no longer `from`. Its name after.
    QCoro::Task<std::optional<QString>> renameApart(QString path, QString from, FreeName free);
    // Adds the names; a moved file takes its capture date along to its new path.
    QCoro::Task<> setAll(QMap<QString, QString> names, QMap<QString, QString> moves = {});
    // Only paths without a date get one.
    QCoro::Task<> setDates(QMap<QString, QDateTime> dates);
    // Forgets the paths and everything inside them; a failure is only logged.
    QCoro::Task<> forget(QStringList paths);
    // The next ensureLoaded reads the document again.
    void forgetLoaded() { m_loaded = false; }

private:
    using Change = std::function<void(NameTables &)>;
    QCoro::Task<bool> load();
    QCoro::Task<> change(Change apply);

    PodSessionPtr m_session;
    PodKeys &m_keys;
    EncryptedJsonFile m_file{documentName, false};
    NameTables m_tables;
    // The version the tables were read at; empty while no document exists.
    QByteArray m_etag;
    bool m_loaded = false;
    SingleFlight<bool> m_loading;
    AsyncLock m_writes;
};
