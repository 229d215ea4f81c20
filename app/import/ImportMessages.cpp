/*
 * Turns the outcome of an import into the title and text of one message for the user. closing
 * checks the report's lists in a fixed order (failures, files without a picture, renamings, files
 * already there), and the first that is not empty decides the message; a failure message also
 * carries the files without a picture. The remaining public functions word a refusal from the name
 * or action they are given.
 */
#include "import/ImportReport.h"

#include <QtCore/QUrl>

namespace {

// Files stored by an import that was stopped, or by another importing them at the same time.
std::optional<ImportMessage> alreadyInFolder(const ImportReport &report)
{
    if (report.alreadyThere.isEmpty())
        return std::nullopt;
    const bool one = report.alreadyThere.size() == 1;
    // The count picks the wording: three files give "3 files were already there", while a single
    // one is written out as a word.
    const QString title = one ? QStringLiteral("One file was already there") : QStringLiteral("%1 files were already there").arg(report.alreadyThere.size());
    const QString text = one ? QStringLiteral("This folder already holds this file, under the same name and with the very same contents, so it "
                                              "was not added again.\n\n")
                             : QStringLiteral("This folder already holds these files, under the same names and with the very same contents, so "
                                              "they were not added again.\n\n");
    return ImportMessage{title, text + report.alreadyThere.join(u'\n')};
}

} // namespace

namespace ImportMessages {
namespace {

QString reasonLines(const QList<std::pair<QString, QString>> &reasons)
{
    QStringList lines;
    // Each entry reads as name, colon, reason, for example "a.jpg: the file is empty", with a
    // blank line between entries and none after the last.
    for (const auto &[name, reason] : reasons)
        lines.append(name + QStringLiteral(": ") + reason);
    return lines.join(QStringLiteral("\n\n"));
}

QString withoutPictureText(const ImportReport &report)
{
    // arg fills only the fixed sentence and the reasons are appended afterwards, so a file name
    // that holds %1 is shown as it is. One file gives "this file, so it shows", two give "these
    // files, so each shows".
    return QStringLiteral("Quelvio could not make a picture of %1, so %2 as a placeholder; open it to see what is known about it. "
                          "The file is stored exactly as it was, so nothing of it is lost.\n\n")
               .arg(report.unreadable.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files"),
                    report.unreadable.size() == 1 ? QStringLiteral("it shows") : QStringLiteral("each shows"))
        + reasonLines(report.unreadable);
}

} // namespace

std::optional<ImportMessage> closing(const ImportReport &report)
{
    if (!report.failures.isEmpty()) {
        QString text = reasonLines(report.failures);
        if (!report.unreadable.isEmpty())
            text += QStringLiteral("\n\nAdded without a picture. ") + withoutPictureText(report);
        // The title depends on added alone: one file added and two failed gives "Some files were
        // not added".
        return ImportMessage{report.added.isEmpty() ? QStringLiteral("Nothing could be added") : QStringLiteral("Some files were not added"),
                             text};
    }
    if (!report.unreadable.isEmpty()) {
        return ImportMessage{report.unreadable.size() == 1 ? QStringLiteral("A file was added without a picture")
                                                           : QStringLiteral("Some files were added without a picture"),
                             withoutPictureText(report)};
    }
    // Reached only when failures and unreadable are both empty. Each line shows the old name, an
    // arrow and the name given.
    if (!report.renamings.isEmpty()) {
        QStringList lines;
        for (const auto &[name, given] : report.renamings)
            lines.append(name + QStringLiteral("  →  ") + given);
        return ImportMessage{report.renamings.size() == 1 ? QStringLiteral("One file was renamed") : QStringLiteral("Some files were renamed"),
                             QStringLiteral("A file of the same name was already in this folder, or the name held a character no file "
                                            "name can (/ \\ : * ? \" < > |).\n\n")
                                 + lines.join(u'\n')};
    }
    // The last case: when this list is empty too, the caller gets no value and there is nothing to
    // show.
    return alreadyInFolder(report);
}

ImportMessage foldersRefused(const QStringList &folderNames)
{
    return {folderNames.size() == 1 ? QStringLiteral("A folder was not added") : QStringLiteral("Some folders were not added"),
            QStringLiteral("Only photos and videos can be dropped here. Open the folder and drag the files inside it instead, or make a "
                           "folder here with New folder first.\n\n")
                + folderNames.join(u'\n')};
}

ImportMessage demoRefused(const QString &action)
{
    // The action has to fit both after "Log in to" and before "in your own Pod": "add photos"
    // gives "Log in to add photos in your own Pod."
    return {QStringLiteral("Log in to ") + action,
            QStringLiteral("These are sample photos and videos, included with Quelvio to show what it can do. They are not stored in a "
                           "Pod.\n\nLog in to ")
                + action + QStringLiteral(" in your own Pod.")};
}

ImportMessage unsafeFolder(const QString &segment)
{
    // The segment is expected percent-encoded and is decoded for display, so My%20Trip is shown as
    // My Trip, the name the user knows.
    return {QStringLiteral("This folder cannot be written to"),
            QStringLiteral("The folder \"%1\" has a name that has to be escaped inside a web address, and anything written into it would "
                           "be stored in a way Quelvio could not read back.\n\nRename the folder — letters, digits and - _ . ! ~ ' ( ) "
                           "only — and then try again.")
                .arg(QUrl::fromPercentEncoding(segment.toUtf8()))};
}

} // namespace ImportMessages
