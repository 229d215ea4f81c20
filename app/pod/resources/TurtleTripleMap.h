#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>
#include <utility>
#include <vector>

// One object of a triple. Its text is what the data layer compares: an IRI without angle
// brackets, a literal's lexical form, or a blank node as "_:" and its label. The kind keeps a
// literal that looks like an IRI a literal when it is written and read back; datatype and
// language keep typed literals typed.
class TripleValue {
public:
    enum class Kind { iri, literal, blank };

    [[nodiscard]] static TripleValue iri(const QString &iri) { return {Kind::iri, iri, {}, {}}; }
    // xsd:string is the datatype of every plain literal, so it is not kept.
    [[nodiscard]] static TripleValue literal(const QString &lexical, const QString &datatype = {},
                                             const QString &language = {});
    // The label without its "_:".
    [[nodiscard]] static TripleValue blank(const QString &label) { return {Kind::blank, QStringLiteral("_:") + label, {}, {}}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isIri() const { return m_kind == Kind::iri; }
    [[nodiscard]] bool isLiteral() const { return m_kind == Kind::literal; }
    [[nodiscard]] bool isBlank() const { return m_kind == Kind::blank; }
    [[nodiscard]] const QString &text() const { return m_text; }
    // A literal's datatype IRI; empty for plain and language-tagged literals.
    [[nodiscard]] const QString &datatype() const { return m_datatype; }
    [[nodiscard]] const QString &language() const { return m_language; }

    friend bool operator==(const TripleValue &, const TripleValue &) = default;

private:
    TripleValue(Kind kind, QString text, QString datatype, QString language)
        : m_kind(kind), m_text(std::move(text)), m_datatype(std::move(datatype)), m_language(std::move(language))
    {
    }

    Kind m_kind;
    QString m_text;
    QString m_datatype;
    QString m_language;
};

// A map from text keys that iterates in insertion order; look-ups go through a hash.
template <typename Value>
class InsertionOrderedMap {
public:
    using Entry = std::pair<QString, Value>;

    [[nodiscard]] const Value *find(const QString &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    [[nodiscard]] Value *find(const QString &key)
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    [[nodiscard]] bool contains(const QString &key) const { return m_index.contains(key); }
    // The value under the key, added empty at the end when new.
    Value &operator[](const QString &key)
    {
        if (Value *value = find(key))
            return *value;
        m_index.insert(key, qsizetype(m_entries.size()));
        return m_entries.emplace_back(key, Value{}).second;
    }
    bool remove(const QString &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return false;
        const qsizetype at = *it;
        m_entries.erase(m_entries.begin() + at);
        m_index.erase(it);
        for (qsizetype i = at; i < qsizetype(m_entries.size()); ++i)
            m_index[m_entries[i].first] = i;
        return true;
    }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] QStringList keys() const
    {
        QStringList keys;
        keys.reserve(size());
        for (const Entry &entry : m_entries)
            keys.append(entry.first);
        return keys;
    }
    [[nodiscard]] auto begin() const { return m_entries.cbegin(); }
    [[nodiscard]] auto end() const { return m_entries.cend(); }

    // Equal when the same keys hold the same values in the same order.
    friend bool operator==(const InsertionOrderedMap &a, const InsertionOrderedMap &b) { return a.m_entries == b.m_entries; }

private:
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

// The values of one subject and predicate in file order: one value, or a list when longer.
using TripleValues = QList<TripleValue>;
using PredicateMap = InsertionOrderedMap<TripleValues>;

// Subject → predicate → values: the in-memory form of every small Turtle document of the pod
// data layer. Subjects are IRIs, or "_:" and a label for blank nodes; predicates are IRIs.
class TripleMap : public InsertionOrderedMap<PredicateMap> {
public:
    // Appends the value; a second value for the same subject and predicate makes a list.
    void add(const QString &subject, const QString &predicate, const TripleValue &value);
    // Replaces the values; an empty list removes the predicate, and the subject when it has no more.
    void set(const QString &subject, const QString &predicate, const TripleValues &values);
    [[nodiscard]] TripleValues values(const QString &subject, const QString &predicate) const;
    // The first value, if any.
    [[nodiscard]] std::optional<TripleValue> value(const QString &subject, const QString &predicate) const;
    [[nodiscard]] qsizetype tripleCount() const;
};

// Prefix name (without ":") and namespace IRI, in the order they are written.
using TurtlePrefixes = QList<std::pair<QString, QString>>;

// Reads Turtle. Relative IRIs are resolved against `baseUrl` (the document's URL) and any @base;
// without either they stay as written. Blank nodes are numbered "_:n1", "_:n2"… in map order,
// because labels only name nodes within one document. A triple stated twice is kept once.
// A text that is not Turtle, or nests "[ ]" and "( )" more than 256 deep, throws
// TurtleParseException, with line and column where serd gives them; the message quotes at most
// one token of the document.
[[nodiscard]] TripleMap turtleToTripleMap(const QString &text, const QString &baseUrl = {});

// As turtleToTripleMap, but a text that does not parse gives an empty map and one log line.
// Only for readers that can do without the document; never before writing back over it.
[[nodiscard]] TripleMap turtleToTripleMapOrEmpty(const QString &text, const QString &baseUrl = {});

// Writes the map as Turtle that reads back to the same map (blank labels aside). The same value
// twice under one subject and predicate throws TurtleWriteException "Duplicated triples …"; so do
// IRIs, labels, language tags and prefixes that Turtle cannot carry, and literals holding NUL.
[[nodiscard]] QString tripleMapToTurtle(const TripleMap &map, const TurtlePrefixes &prefixes = {});
