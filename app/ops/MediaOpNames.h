#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>

// The names the media operations choose: free names in a folder, names of copies, and the names
// files are given when saved on this computer.
namespace MediaOpNames {

struct Split {
    QString base;
    QString extension; // from the last "." on; empty when the name has none or begins with its only "."
};
[[nodiscard]] Split split(const QString &name);
// The name if free, else base + " (2)" + extension, then " (3)" and so on.
[[nodiscard]] QString freeName(const QString &name, const QSet<QString> &taken);
// base + "_copy" + extension if free, else "_copy_1", "_copy_2" and so on.
[[nodiscard]] QString duplicateName(const QString &name, const QSet<QString> &taken);

// A name that is safe as a file of this computer: no forbidden, control or direction-changing
// characters, no name a system reserves, no trailing dots or spaces, not too long, and ending
// with the item's own extension (from its stored name when the shown one lost it).
[[nodiscard]] QString localFileName(const QString &name, const QString &storedName = {});
// The first "name", "name (2)", "name (3)" … that does not exist in the local folder.
[[nodiscard]] QString freeLocalPath(const QString &folder, const QString &fileName);

} // namespace MediaOpNames
