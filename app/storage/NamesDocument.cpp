/*
 * Turns a names table into JSON text and back. parse() rejects text that is not a JSON object but
 * passes over single entries it cannot use, while write() builds the text by hand in one buffer
 * sized beforehand. Both know the same two sections, names and dates, and an absent section reads
 * as empty, so leaving out empty dates loses nothing.
 */
#include "storage/NamesDocument.h"

#include "storage/DateTexts.h"
#include "storage/StorageErrors.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace NamesDocument {
namespace {

// A value that is not a string reads as empty text and is dropped, as are empty strings and, for
// dates, texts that are no date-time. What is dropped here is also missing from the next write().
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
        if (datesOnly && !DateTexts::isDateTime(text))
            continue;
        result.insert(member.key(), text);
    }
    return result;
}

void appendEscaped(QByteArray &out, char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        if (uchar(c) < 0x20) {
            out += "\\u00";
            out += hex[uchar(c) >> 4];
            out += hex[uchar(c) & 0xF];
        } else {
            out += c;
        }
    }
}

// JSON's escaping of one string, quotes included: quote, backslash and control characters.
void appendQuoted(QByteArray &out, const QString &text)
{
    out += '"';
    // Paths and most names are ASCII: no conversion needed for those.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\';
    });
    if (plain) {
        // Copied straight in: a table of a large library holds hundreds of thousands of these.
        const qsizetype start = out.size();
        // One byte per character is enough only because the test above admits nothing from 0x80
        // up; the loop then fills exactly the bytes added.
        out.resize(start + text.size());
        char *into = out.data() + start;
        for (QChar c : text)
            *into++ = char(c.unicode());
    } else {
        for (char c : text.toUtf8())
            appendEscaped(out, c);
    }
    out += '"';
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
        out += "    ";
        appendQuoted(out, member.key());
        out += ": ";
        appendQuoted(out, member.value());
        // JSON allows no comma after the last member.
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
    qsizetype estimate = 64;
    for (const QMap<QString, QString> *members : {&tables.names, &tables.dates}) {
        // The 12 are four spaces, four quotes, a colon and space, and a comma and line feed: a key
        // of 10 and a value of 5 characters add 27. The eighth added below leaves some room for
        // escapes and longer UTF-8.
        for (auto member = members->begin(); member != members->end(); ++member)
            estimate += member.key().size() + member.value().size() + 12;
    }
    QByteArray out;
    out.reserve(estimate + estimate / 8);
    out += "{\n  \"version\": 1,\n  \"names\": ";
    writeMembers(out, tables.names);
    if (!tables.dates.isEmpty()) {
        out += ",\n  \"dates\": ";
        writeMembers(out, tables.dates);
    }
    out += "\n}";
    return out;
}

// An invalid date-time gives empty text, which parse() drops when the table is read again.
QString dateText(const QDateTime &dateTime)
{
    return dateTime.toString(Qt::ISODateWithMs);
}

} // namespace NamesDocument
