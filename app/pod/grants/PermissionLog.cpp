/*
 * Produces and parses the permission log, where each entry is one string of seven fields joined by
 * ";". For writing, entry collects the fields, nextStamp supplies the subject, line joins the
 * fields and insertQuery wraps the result in an update. read reverses this and sorts by stamp. The
 * last stamp handed out is the only state.
 */
#include "pod/grants/PermissionLog.h"

#include "pod/errors/PodErrors.h"
#include "pod/grants/GrantText.h"

#include <QtCore/QDateTime>
#include <algorithm>

namespace PermissionLog {
namespace {

using namespace GrantVocabulary;

// Held in memory only, so the promise of rising stamps starts anew with each process.
qint64 lastStampMsecs = 0;

} // namespace

QString initialContent(const QString &fileUrl)
{
    TripleMap map;
    map.add(fileUrl, terms + QStringLiteral("title"), TripleValue::literal(QStringLiteral("Permissions Log")));
    map.add(fileUrl, rdf + QStringLiteral("type"), TripleValue::iri(foaf + QStringLiteral("PersonalProfileDocument")));
    return tripleMapToTurtle(map, {{QStringLiteral("terms"), terms}, {QStringLiteral("foaf"), foaf}});
}

QString nextStamp()
{
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Covers a clock that stands still or is set back: after 1000, a reading of 1000 or 990 gives
    // 1001.
    if (now <= lastStampMsecs)
        now = lastStampMsecs + 1;
    lastStampMsecs = now;
    return QDateTime::fromMSecsSinceEpoch(now).toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
}

PermissionLogEntry entry(const QString &url, const QString &owner, const QString &type, const QString &granter,
                         const QString &recipient, const QStringList &modes)
{
    QStringList lower;
    for (const QString &mode : modes)
        lower.append(mode.toLower());
    // The time stays empty here and must be set before line is called.
    return {QString(), url, owner, type, granter, recipient, lower.join(u',')};
}

QString line(const PermissionLogEntry &entry)
{
    // The order is part of the format, because read assigns the fields by position.
    const QStringList fields{entry.time, entry.url, entry.owner, entry.type, entry.granter, entry.recipient, entry.modes};
    for (const QString &field : fields) {
        if (field.contains(u';'))
            throw PodError(QStringLiteral("\"%1\" holds \";\", which permission logs cannot carry.").arg(field));
    }
    return fields.join(u';');
}

QString insertQuery(const QString &stamp, const QString &line)
{
    // The four values are filled in by one arg call, which replaces in a single pass. Chained
    // calls could mistake a percent escape in the line's URLs, such as %20, for a placeholder.
    return QStringLiteral("PREFIX logId: <%1>\nPREFIX data: <%2>\nINSERT DATA {\nlogId:%3 data:log %4 .\n}")
        .arg(logId(), data(), stamp, GrantText::sparqlString(u'<' + line + u'>'));
}

QList<PermissionLogEntry> read(const QString &turtle, const QString &fileUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, fileUrl);
    QList<std::pair<QString, PermissionLogEntry>> stamped;
    for (const auto &[subject, predicates] : map) {
        if (!subject.startsWith(logId()))
            continue;
        for (const TripleValue &value : map.values(subject, data() + QStringLiteral("log"))) {
            QString text = value.text();
            // Removes the angle brackets that insertQuery adds; a line without the pair is read as
            // it stands.
            if (text.startsWith(u'<') && text.endsWith(u'>'))
                text = text.mid(1, text.size() - 2);
            const QStringList fields = text.split(u';');
            // Further fields after the seventh are ignored.
            if (fields.size() < 7)
                continue;
            stamped.append({subject.mid(logId().size()), {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]}});
        }
    }
    // Stamps from nextStamp have a fixed width with the largest unit first, so text order follows
    // the written time. The stable sort keeps lines with the same stamp in the order they were
    // read.
    std::stable_sort(stamped.begin(), stamped.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PermissionLogEntry> entries;
    for (const auto &[stamp, entry] : stamped)
        entries.append(entry);
    return entries;
}

} // namespace PermissionLog
