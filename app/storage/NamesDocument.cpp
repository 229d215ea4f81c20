#include "storage/NamesDocument.h"

#include "storage/StorageErrors.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace NamesDocument {
namespace {

QMap<QString, QString> stringMembers(const QJsonValue &value, bool datesOnly)
{
    QMap<QString, QString> result;
    if (!value.isObject())
        return result;
    const QJsonObject object = value.toObject();
    for (auto member = object.begin(); member != object.end(); ++member) {
        const QString text = member.value().toString();
        if (text.isEmpty())
            continue;
        if (datesOnly && !QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
            continue;
        result.insert(member.key(), text);
    }
    return result;
}

// JSON's escaping of one string, quotes included.
QByteArray quoted(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void writeMembers(QByteArray &out, const QMap<QString, QString> &members)
{
    if (members.isEmpty()) {
        out += "{}";
        return;
    }
    out += "{\n";
    // QMap orders by QString's operator<, which compares code units: the stored order.
    for (auto member = members.begin(); member != members.end(); ++member) {
        out += "    " + quoted(member.key()) + ": " + quoted(member.value());
        out += std::next(member) == members.end() ? "\n" : ",\n";
    }
    out += "  }";
}

} // namespace

NameTables parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PodMediaException(QStringLiteral("The file names cannot be read: the stored table is damaged, so no name can be changed until it is repaired."));
    const QJsonObject object = document.object();
    return {stringMembers(object.value(QStringLiteral("names")), false), stringMembers(object.value(QStringLiteral("dates")), true)};
}

QByteArray write(const NameTables &tables)
{
    QByteArray out = "{\n  \"version\": 1,\n  \"names\": ";
    writeMembers(out, tables.names);
    if (!tables.dates.isEmpty()) {
        out += ",\n  \"dates\": ";
        writeMembers(out, tables.dates);
    }
    out += "\n}";
    return out;
}

QString dateText(const QDateTime &dateTime)
{
    return dateTime.toString(Qt::ISODateWithMs);
}

} // namespace NamesDocument
