#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <utility>

// How a path handed to the data layer is anchored.
enum class PathType { relativeToData, relativeToApp, relativeToPod, absoluteUrl };

enum class ResourceStatus { exist, notExist, unknown, forbidden };

// `auto` and `public` are C++ keywords, hence the trailing underscores below.
enum class ResourceContentType { turtleText, directory, binary, any, auto_ };

// The "Content-Type" sent for a kind of body; `auto_` looks the type up from the file name.
[[nodiscard]] QString mediaTypeOf(ResourceContentType type, const QString &fileName = {});

enum class AccessMode { read, write, control, append };

// "read", "write", "control" or "append" in any case; anything else throws PodError.
[[nodiscard]] AccessMode getAccessMode(const QString &text);

enum class RecipientType { individual, group, public_, authUser, none };

// The recipient named by a Web Access Control predicate (full IRI, "acl:" name or bare local
// name) and its object; a combination that names no recipient throws PodError.
[[nodiscard]] RecipientType getRecipientType(const QString &predicate, const QString &object);

// What stopped each item of a batch delete, in the order the items were processed. A list
// rather than a map, so a file and a folder of the same name keep both errors.
class BatchDeleteResult {
public:
    void addFailure(const QString &name, const QString &error) { m_failures.append({name, error}); }
    [[nodiscard]] bool hasFailures() const { return !m_failures.isEmpty(); }
    [[nodiscard]] const QList<std::pair<QString, QString>> &failures() const { return m_failures; }
    // The first error recorded for the name, or an empty text.
    [[nodiscard]] QString errorFor(const QString &name) const;

private:
    QList<std::pair<QString, QString>> m_failures;
};
