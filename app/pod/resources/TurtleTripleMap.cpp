/*
 * Converts Turtle text into a map of triples and back, with the serd library doing the parsing and
 * writing. On reading, serd's callbacks fill a ReadState: IRIs are resolved and prefixes expanded,
 * repeated triples are dropped, and blank nodes are renumbered at the end. On writing, the whole
 * map is checked before serd sees a triple, and the blank nodes are numbered by the same function,
 * which keeps labels stable over a round trip. Exceptions must not cross serd's C code, so
 * callbacks store the first error in the state and turtleToTripleMap throws it once serd has
 * returned.
 */
#include "pod/resources/TurtleTripleMap.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <serd/serd.h>

namespace {

const QString xsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema#");
// Far beyond any document of the data layer, far below what the stack of a worker thread holds.
constexpr int maxNesting = 256;

// One deleter serves the three kinds of serd handle; the pointer's type picks the matching free
// function.
struct SerdDeleter {
    void operator()(SerdReader *reader) const { serd_reader_free(reader); }
    void operator()(SerdWriter *writer) const { serd_writer_free(writer); }
    void operator()(SerdEnv *env) const { serd_env_free(env); }
};

// Renames blank nodes "n1", "n2"… in the order the map meets them, so that a map read back from
// its own Turtle carries the same labels (serd renames some labels, "b1" to "B1", on reading).
QHash<QString, QString> numberBlanks(const TripleMap &map)
{
    // Keys are the full texts with "_:", values the new labels without it. If "_:b7" is met first
    // and "_:a" second, they map to "n1" and "n2"; a label met again keeps its number.
    QHash<QString, QString> names;
    const auto meet = [&names](const QString &text) {
        if (text.startsWith(QLatin1String("_:")) && !names.contains(text))
            names.insert(text, QStringLiteral("n") + QString::number(names.size() + 1));
    };
    for (const auto &[subject, predicates] : map) {
        meet(subject);
        for (const auto &[predicate, values] : predicates) {
            for (const TripleValue &value : values) {
                if (value.isBlank())
                    meet(value.text());
            }
        }
    }
    return names;
}

// ---- Relative IRIs (RFC 3986, section 5.2) -----------------------------------------------
// Serd's own resolver keeps "a/../b" in merged paths, so resolution is done here.

struct IriParts {
    QString scheme;
    // Optional, because a part that is present but empty differs from one that is absent: "a?" has
    // an empty query and must keep its "?" when put together again. A scheme cannot be empty, so
    // an empty text is enough to mark its absence.
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;
};

IriParts splitIri(const QString &iri)
{
    static const QRegularExpression schemePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // Gives the index of the first stop character at or after `from`, or the end of the text when
    // there is none.
    const auto endOf = [&iri](qsizetype from, QStringView stops) {
        qsizetype end = from;
        while (end < iri.size() && !stops.contains(iri.at(end)))
            ++end;
        return end;
    };
    IriParts parts;
    qsizetype at = 0;
    if (const QRegularExpressionMatch scheme = schemePattern.match(iri); scheme.hasMatch()) {
        // The match includes the colon, which is not part of the scheme.
        parts.scheme = iri.left(scheme.capturedLength() - 1);
        at = scheme.capturedLength();
    }
    if (QStringView(iri).mid(at, 2) == QLatin1String("//")) {
        const qsizetype end = endOf(at + 2, u"/?#");
        parts.authority = iri.mid(at + 2, end - at - 2);
        at = end;
    }
    qsizetype end = endOf(at, u"?#");
    parts.path = iri.mid(at, end - at);
    at = end;
    if (at < iri.size() && iri.at(at) == QLatin1Char('?')) {
        end = endOf(at + 1, u"#");
        parts.query = iri.mid(at + 1, end - at - 1);
        at = end;
    }
    if (at < iri.size())
        parts.fragment = iri.mid(at + 1);
    return parts;
}

QString removeDotSegments(QString input)
{
    QString output;
    // Cuts the output back to before its last "/". With no slash left it becomes empty, so ".."
    // above the root is dropped: "/../a" gives "/a".
    const auto dropLastSegment = [&output] { output.truncate(std::max<qsizetype>(output.lastIndexOf(QLatin1Char('/')), 0)); };
    // Moves the path piece by piece into the output. For "/a/b/../c" the output grows to "/a/b",
    // the ".." cuts it to "/a", and "/c" makes "/a/c". Each pass shortens the input, so the loop
    // ends.
    while (!input.isEmpty()) {
        if (input.startsWith(QLatin1String("../"))) {
            input.remove(0, 3);
        } else if (input.startsWith(QLatin1String("./"))) {
            input.remove(0, 2);
        } else if (input.startsWith(QLatin1String("/./"))) {
            // Two characters go and not three: the remaining "/" must begin the next segment.
            input.remove(0, 2);
        } else if (input == QLatin1String("/.")) {
            input = QStringLiteral("/");
        } else if (input.startsWith(QLatin1String("/../"))) {
            input.remove(0, 3);
            dropLastSegment();
        } else if (input == QLatin1String("/..")) {
            input = QStringLiteral("/");
            dropLastSegment();
        } else if (input == QLatin1String(".") || input == QLatin1String("..")) {
            input.clear();
        } else {
            // The search starts at 1 so that a leading slash stays with its segment and at least
            // one character is moved.
            const qsizetype end = input.indexOf(QLatin1Char('/'), 1);
            const qsizetype length = end < 0 ? input.size() : end;
            output += input.left(length);
            input.remove(0, length);
        }
    }
    return output;
}

// The reference resolved against the base; absolute IRIs, and any IRI without a base, stay as
// written.
QString resolveIri(const QString &base, const QString &reference)
{
    const IriParts r = splitIri(reference);
    // An absolute reference is returned untouched, dot segments included, and so is anything when
    // no base is known.
    if (base.isEmpty() || !r.scheme.isEmpty())
        return reference;
    const IriParts b = splitIri(base);
    IriParts t;
    t.scheme = b.scheme;
    // A reference such as "//h/x" brings its own authority and takes nothing but the scheme from
    // the base.
    if (r.authority) {
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
        t.query = r.query;
    } else {
        t.authority = b.authority;
        if (r.path.isEmpty()) {
            t.path = b.path;
            t.query = r.query ? r.query : b.query;
        } else {
            // A rooted path replaces the base's path. Otherwise the last segment of the base gives
            // way: "c" against "/a/b" becomes "/a/c". A base with an authority but no path needs
            // the "/" added, or the host and the path would run together.
            if (r.path.startsWith(QLatin1Char('/')))
                t.path = removeDotSegments(r.path);
            else if (b.authority && b.path.isEmpty())
                t.path = removeDotSegments(QLatin1Char('/') + r.path);
            else
                t.path = removeDotSegments(b.path.left(b.path.lastIndexOf(QLatin1Char('/')) + 1) + r.path);
            t.query = r.query;
        }
    }
    // The base's fragment is not inherited, even when the reference has none.
    t.fragment = r.fragment;
    QString result;
    if (!t.scheme.isEmpty())
        result += t.scheme + QLatin1Char(':');
    if (t.authority)
        result += QStringLiteral("//") + *t.authority;
    result += t.path;
    if (t.query)
        result += QLatin1Char('?') + *t.query;
    if (t.fragment)
        result += QLatin1Char('#') + *t.fragment;
    return result;
}

// ---- Reading -------------------------------------------------------------------------------

struct ReadState {
    // Starts as the caller's URL and changes with each base directive, so an IRI is resolved
    // against the base in force where it stands.
    QString base;
    // Prefix name without its colon, mapped to the namespace already resolved.
    QHash<QString, QString> prefixes;
    TripleMap map;
    // One key for each triple already in the map, used to skip repeats.
    QSet<QString> seen;
    bool hasBlanks = false;
    // The first failure seen by a callback or the error sink. Once it is set, turtleToTripleMap
    // throws, whatever status serd returns.
    QString error;
};

[[noreturn]] void failRead(const QString &detail)
{
    throw TurtleParseException(QStringLiteral("The Turtle text could not be read: ") + detail);
}

QString nodeText(const SerdNode *node)
{
    // A stateless decoder reports a sequence cut off at the end as an error at once, instead of
    // holding it back for a next call that does not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(node->buf, qsizetype(node->n_bytes)));
    if (decoder.hasError())
        failRead(QStringLiteral("it holds a character that is not valid UTF-8."));
    // The raw text was checked for NUL before parsing, but that check cannot see what an escape
    // decodes to.
    if (text.contains(QChar(0)))
        failRead(QStringLiteral("it holds a NUL character."));
    return text;
}

// The full IRI of a URI or prefixed-name node.
QString expandIri(const ReadState &state, const SerdNode *node)
{
    const QString text = nodeText(node);
    QString iri;
    if (node->type == SERD_URI) {
        iri = resolveIri(state.base, text);
    } else {
        // The first colon separates the prefix from the local name, so "ex:a:b" is the prefix "ex"
        // and the name "a:b". The namespace was resolved when it was declared, so joining the two
        // texts is enough.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const auto ns = state.prefixes.constFind(text.left(colon));
        if (colon < 0 || ns == state.prefixes.cend())
            failRead(QStringLiteral("the prefix \"") + text.left(colon + 1) + QStringLiteral("\" is not defined."));
        iri = *ns + text.mid(colon + 1);
    }
    // Found by fuzzing: a relative IRI can begin like a blank node, which subjects could not tell apart.
    if (iri.startsWith(QLatin1String("_:")))
        failRead(QStringLiteral("the IRI \"") + iri + QStringLiteral("\" would read as a blank node."));
    return iri;
}

// Subjects are plain text in the map, and the "_:" in front is what marks a blank node. That is
// why expandIri refuses an IRI with the same beginning.
QString subjectText(ReadState &state, const SerdNode *node)
{
    if (node->type == SERD_BLANK) {
        state.hasBlanks = true;
        return QStringLiteral("_:") + nodeText(node);
    }
    return expandIri(state, node);
}

TripleValue objectValue(ReadState &state, const SerdNode *node, const SerdNode *datatype, const SerdNode *language)
{
    switch (node->type) {
    case SERD_LITERAL:
        // An absent datatype or language can be a null pointer or a node without a buffer, so both
        // are tested. The datatype may be a prefixed name and is therefore expanded like other
        // IRIs.
        return TripleValue::literal(nodeText(node), datatype && datatype->buf ? expandIri(state, datatype) : QString(),
                                    language && language->buf ? nodeText(language) : QString());
    case SERD_BLANK:
        state.hasBlanks = true;
        return TripleValue::blank(nodeText(node));
    default:
        return TripleValue::iri(expandIri(state, node));
    }
}

// Serd is C: nothing may unwind through it, so each callback keeps the first failure instead.
template <typename Body>
SerdStatus guarded(ReadState &state, Body body)
{
    // The first message is kept, since later ones may be mere consequences of it. The status
    // returned below tells serd that the callback failed.
    try {
        body();
        return SERD_SUCCESS;
    } catch (const QuelvioError &error) {
        if (state.error.isEmpty())
            state.error = error.message();
    } catch (const std::exception &) {
        if (state.error.isEmpty())
            state.error = QStringLiteral("The Turtle text could not be read.");
    }
    return SERD_ERR_BAD_SYNTAX;
}

SerdStatus onBase(void *handle, const SerdNode *uri)
{
    auto &state = *static_cast<ReadState *>(handle);
    return guarded(state, [&] { state.base = resolveIri(state.base, nodeText(uri)); });
}

SerdStatus onPrefix(void *handle, const SerdNode *name, const SerdNode *uri)
{
    auto &state = *static_cast<ReadState *>(handle);
    // The namespace is resolved at the declaration, so a later base directive does not shift it.
    // Declaring a prefix again replaces the binding for the statements that follow.
    return guarded(state, [&] { state.prefixes.insert(nodeText(name), resolveIri(state.base, nodeText(uri))); });
}

SerdStatus onStatement(void *handle, SerdStatementFlags, const SerdNode *, const SerdNode *subject,
                       const SerdNode *predicate, const SerdNode *object, const SerdNode *datatype,
                       const SerdNode *language)
{
    auto &state = *static_cast<ReadState *>(handle);
    return guarded(state, [&] {
        const QString s = subjectText(state, subject);
        const QString p = expandIri(state, predicate);
        const TripleValue value = objectValue(state, object, datatype, language);
        // RDF graphs are sets: a repeated triple is the same triple.
        const QChar separator(0x1f);
        // The kind keeps an IRI and a literal of the same text apart, and the datatype and
        // language do so for literals. The key is built from the finished value: "a" and "a" typed
        // as xsd:string share one, because TripleValue::literal drops that type.
        const QString key = s + separator + p + separator + QString::number(int(value.kind())) + value.text() + separator
                            + value.datatype() + separator + value.language();
        if (!state.seen.contains(key)) {
            state.seen.insert(key);
            state.map.add(s, p, value);
        }
    });
}

SerdStatus onError(void *handle, const SerdError *error)
{
    auto &state = *static_cast<ReadState *>(handle);
    if (state.error.isEmpty()) {
        // A longer message is cut to 255 bytes and the closing NUL.
        char detail[256];
        va_list args;
        // The argument list belongs to serd, and formatting uses a list up, so a copy is read
        // instead.
        va_copy(args, *error->args);
        std::vsnprintf(detail, sizeof detail, error->fmt, args);
        va_end(args);
        state.error = QStringLiteral("The Turtle text could not be read (line %1, column %2): %3")
                          .arg(error->line)
                          .arg(error->col)
                          .arg(QString::fromUtf8(detail).trimmed());
    }
    // Success here does not hide the fault: the stored error is what decides after the read.
    return SERD_SUCCESS;
}

// The deepest nesting of "[ ]" and "( )". Serd reads them by recursion, so a text of a few
// hundred kilobytes could overflow the stack. IRIs, strings, comments and escaped characters
// are skipped, as brackets there are text; the text itself is left to serd unchanged.
int nestingDepth(QByteArrayView text)
{
    const qsizetype size = text.size();
    int depth = 0;
    int deepest = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        // The kinds of bracket are not matched against each other, as only the depth counts: "[ (
        // ) [ ] ]" gives 2.
        if (c == '[' || c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == ')') {
            // A stray closing bracket cannot push the depth below zero, where it would hide the
            // same number of real openings later.
            depth = std::max(depth - 1, 0);
        } else if (c == '\\') {
            ++i;
        } else if (c == '#') {
            // Stops just before the line break, so text on the next line is counted again.
            while (i + 1 < size && text[i + 1] != '\n' && text[i + 1] != '\r')
                ++i;
        } else if (c == '<') {
            // Skips to the ">" of an IRI, or to the end of the text when it is not closed; serd
            // reports that fault itself.
            while (i + 1 < size && text[i + 1] != '>')
                ++i;
            ++i;
        } else if (c == '"' || c == '\'') {
            const auto closesAt = [&](qsizetype at) { return at + 2 < size && text[at] == c && text[at + 1] == c && text[at + 2] == c; };
            // Three equal quotes open a long string, in which single quotes and line breaks are
            // text. An empty string has two quotes and takes the short way, where the loop below
            // ends at once.
            const bool isLong = closesAt(i);
            i += isLong ? 3 : 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. The loop leaves `i` on the closing quote; for a long string the step below
            // moves it on to the last of the three.
            while (i < size && (isLong ? !closesAt(i) : text[i] != c))
                i += text[i] == '\\' ? 2 : 1;
            if (isLong)
                i += 2;
        }
    }
    return deepest;
}

// Builds a new map instead of renaming in place, where new labels could meet old ones: with "_:n2"
// first and "_:n1" second, renaming the first to "_:n1" would merge two different nodes.
TripleMap renumbered(const TripleMap &map)
{
    const QHash<QString, QString> names = numberBlanks(map);
    const auto rename = [&names](const QString &text) { return QStringLiteral("_:") + names.value(text, text.mid(2)); };
    TripleMap result;
    for (const auto &[subject, predicates] : map) {
        const QString s = subject.startsWith(QLatin1String("_:")) ? rename(subject) : subject;
        for (const auto &[predicate, values] : predicates) {
            // A blank value is made from its bare label, whereas a subject keeps the "_:", so the
            // mark is cut off again here.
            for (const TripleValue &value : values)
                result.add(s, predicate, value.isBlank() ? TripleValue::blank(rename(value.text()).mid(2)) : value);
        }
    }
    return result;
}

} // namespace

TripleValue TripleValue::literal(const QString &lexical, const QString &datatype, const QString &language)
{
    // RDF gives a tagged literal its own implied type, and a literal without a type is an
    // xsd:string. Both are stored with an empty datatype, so equal literals compare equal however
    // they were spelled.
    const bool plain = !language.isEmpty() || datatype == xsdNamespace + QLatin1String("string");
    return {Kind::literal, lexical, plain ? QString() : datatype, language};
}

// Creates missing subject and predicate entries and appends without looking for duplicates. The
// reader filters them beforehand, and tripleMapToTurtle refuses a map that holds any.
void TripleMap::add(const QString &subject, const QString &predicate, const TripleValue &value)
{
    (*this)[subject][predicate].append(value);
}

// Replaces the whole list of values. An empty list removes the predicate, and the subject with it
// when that was its last one, so this call leaves no empty entries behind.
void TripleMap::set(const QString &subject, const QString &predicate, const TripleValues &values)
{
    if (!values.isEmpty()) {
        (*this)[subject][predicate] = values;
        return;
    }
    // A lookup by find does not create the subject, so clearing something unknown changes nothing.
    if (PredicateMap *predicates = find(subject)) {
        predicates->remove(predicate);
        if (predicates->isEmpty())
            remove(subject);
    }
}

// Returns a copy, empty when the subject or predicate is unknown; the lookup adds nothing to the
// map.
TripleValues TripleMap::values(const QString &subject, const QString &predicate) const
{
    const PredicateMap *predicates = find(subject);
    const TripleValues *values = predicates ? predicates->find(predicate) : nullptr;
    return values ? *values : TripleValues();
}

std::optional<TripleValue> TripleMap::value(const QString &subject, const QString &predicate) const
{
    const TripleValues found = values(subject, predicate);
    // Takes the first value in list order and says nothing about further ones; use values() where
    // several may occur.
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

qsizetype TripleMap::tripleCount() const
{
    qsizetype count = 0;
    for (const auto &[subject, predicates] : *this) {
        for (const auto &[predicate, values] : predicates)
            count += values.size();
    }
    return count;
}

// The order matters: the text is checked for NUL and for depth before serd runs, as serd would
// stop early at the first and could exhaust the stack on the second. The base may be empty;
// relative IRIs then stay as written.
TripleMap turtleToTripleMap(const QString &text, const QString &baseUrl)
{
    // Serd stops at a NUL as at the end of the text, which would drop the rest silently.
    if (text.contains(QChar(0)))
        failRead(QStringLiteral("it holds a NUL character."));
    const QByteArray utf8 = text.toUtf8();
    if (nestingDepth(utf8) > maxNesting)
        failRead(QStringLiteral("it nests lists or blank nodes more than %1 deep.").arg(maxNesting));
    ReadState state;
    state.base = baseUrl;
    // The state is lent to serd as the callbacks' handle and stays owned by this function, so no
    // function to free it is passed.
    const std::unique_ptr<SerdReader, SerdDeleter> reader(
        serd_reader_new(SERD_TURTLE, &state, nullptr, onBase, onPrefix, onStatement, nullptr));
    // Serd by default tolerates IRIs with invalid characters; strict mode makes them errors.
    serd_reader_set_strict(reader.get(), true);
    serd_reader_set_error_sink(reader.get(), onError, &state);
    // Reads up to the NUL that QByteArray keeps behind its data; `utf8` must stay alive and
    // unchanged until the call returns.
    const SerdStatus status = serd_reader_read_string(reader.get(), reinterpret_cast<const uint8_t *>(utf8.constData()));
    // Serd reports some faults (a code point out of range) and still returns success.
    if (!state.error.isEmpty())
        throw TurtleParseException(state.error);
    // Reached with an error status for which neither a callback nor the error sink left a message,
    // so serd's general text for the status is used.
    if (status != SERD_SUCCESS)
        failRead(QString::fromUtf8(reinterpret_cast<const char *>(serd_strerror(status))) + QLatin1Char('.'));
    // Documents without blank nodes skip the rebuilding. The move is spelled out because a member
    // of a local object is not moved from by itself.
    return state.hasBlanks ? renumbered(state.map) : std::move(state.map);
}

// For callers to whom a broken document is as good as none. The result does not show which of the
// two it was; the log does.
TripleMap turtleToTripleMapOrEmpty(const QString &text, const QString &baseUrl)
{
    try {
        return turtleToTripleMap(text, baseUrl);
    } catch (const TurtleParseException &error) {
        QUELVIO_LOG << "Reading a Turtle document of " << (baseUrl.isEmpty() ? QStringLiteral("unknown origin") : baseUrl)
                    << " as empty: " << error.message();
        return {};
    }
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

bool isNameStartChar(char32_t c)
{
    // The underscore is left out, so a prefix name cannot begin with it; isNameChar allows it
    // further on.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6)
           || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
           || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
           || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '_' || c == '-' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// PN_PREFIX of the Turtle grammar, or empty for the default prefix.
bool isPrefixName(const QString &name)
{
    // Code points are needed, since a character above 0xFFFF is two units in a QString and neither
    // half lies in the allowed ranges.
    const QList<uint> chars = name.toUcs4();
    if (chars.isEmpty())
        return true;
    // A dot may stand inside a name but not at either end: "a.b" passes, "a." and ".a" do not.
    if (!isNameStartChar(chars.first()) || chars.last() == '.')
        return false;
    return std::all_of(chars.cbegin(), chars.cend(), [](uint c) { return isNameChar(c) || c == '.'; });
}

// What IRIREF allows unescaped; serd would write the rest as \u escapes that no reader accepts.
bool isWritableIri(const QString &iri)
{
    // An empty text passes, and checkValue relies on that for literals without a datatype.
    return iri.isValidUtf16() && std::none_of(iri.cbegin(), iri.cend(), [](QChar c) {
        return c.unicode() <= 0x20 || QStringView(u"<>\"{}|^`\\").contains(c);
    });
}

bool isLanguageTag(const QString &tag)
{
    // "en-GB" matches and "en_GB" does not. An empty tag does not match either, so the caller
    // tests for it first.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]+(-[A-Za-z0-9]+)*$"));
    return pattern.match(tag).hasMatch();
}

// Serd writes integers, decimals and booleans bare; a lexical form outside their Turtle syntax
// would then be read as other tokens (even other triples), so those go out quoted.
bool needsQuotedType(const TripleValue &value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    // Digits are required on both sides of the point. A decimal written "5" must be quoted as
    // well, because a bare 5 would be read back as an integer.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+\\.[0-9]+$"));
    const QString &type = value.datatype();
    if (!value.isLiteral() || !type.startsWith(xsdNamespace))
        return false;
    const QStringView local = QStringView(type).mid(xsdNamespace.size());
    if (local == QLatin1String("integer"))
        return !integer.match(value.text()).hasMatch();
    if (local == QLatin1String("decimal"))
        return !decimal.match(value.text()).hasMatch();
    // "1" and "0" are valid xsd:boolean forms, but written bare they would be read as integers.
    if (local == QLatin1String("boolean"))
        return value.text() != QLatin1String("true") && value.text() != QLatin1String("false");
    return false;
}

[[noreturn]] void failWrite(const QString &detail)
{
    throw TurtleWriteException(QStringLiteral("The triples cannot be written as Turtle: ") + detail);
}

void checkIri(const QString &iri)
{
    // An IRI beginning with "_:" is refused here as in expandIri, because the map could not tell
    // it from a blank node.
    if (!isWritableIri(iri) || iri.startsWith(QLatin1String("_:")))
        failWrite(QStringLiteral("\"") + iri + QStringLiteral("\" is not a valid IRI."));
}

void checkValue(const TripleValue &value)
{
    // Blank nodes have no branch: their labels are replaced by new ones on writing, so the given
    // label cannot harm the output.
    if (value.isIri()) {
        checkIri(value.text());
    } else if (value.isLiteral()) {
        if (value.text().contains(QChar(0)) || !value.text().isValidUtf16())
            failWrite(QStringLiteral("a literal holds a NUL character or a broken surrogate pair."));
        // Plain literals have an empty datatype, which passes this check.
        checkIri(value.datatype());
        if (!value.language().isEmpty() && !isLanguageTag(value.language()))
            failWrite(QStringLiteral("\"") + value.language() + QStringLiteral("\" is not a language tag."));
    }
}

// Built like the key in onStatement, less the subject and predicate, because the set it goes into
// covers one predicate of one subject.
QString valueKey(const TripleValue &value)
{
    const QChar separator(0x1f);
    return QString::number(int(value.kind())) + value.text() + separator + value.datatype() + separator + value.language();
}

// Refuses what Turtle cannot carry before a byte is written.
void checkMap(const TripleMap &map, const TurtlePrefixes &prefixes)
{
    for (const auto &[name, ns] : prefixes) {
        if (!isPrefixName(name))
            failWrite(QStringLiteral("\"") + name + QStringLiteral("\" is not a prefix name."));
        checkIri(ns);
    }
    for (const auto &[subject, predicates] : map) {
        if (!subject.startsWith(QLatin1String("_:")))
            checkIri(subject);
        for (const auto &[predicate, values] : predicates) {
            // Turtle has no blank predicates. checkIri would refuse this as well, but with a
            // message about an invalid IRI.
            if (predicate.startsWith(QLatin1String("_:")))
                failWrite(QStringLiteral("the predicate \"") + predicate + QStringLiteral("\" is a blank node."));
            checkIri(predicate);
            QSet<QString> seen;
            for (const TripleValue &value : values) {
                checkValue(value);
                // Duplicates are refused here rather than dropped as on reading: in a map made by
                // the program they make the write fail visibly.
                if (seen.contains(valueKey(value))) {
                    QStringList texts;
                    for (const TripleValue &each : values)
                        texts.append(each.text());
                    throw TurtleWriteException(QStringLiteral("Duplicated triples \nsubject: ") + subject
                                               + QStringLiteral(",\npredicate: ") + predicate + QStringLiteral(",\nobjects: [")
                                               + texts.join(QStringLiteral(", ")) + QStringLiteral("]."));
                }
                seen.insert(valueKey(value));
            }
        }
    }
}

// A node over bytes that live as long as the node is used.
struct WriteNode {
    // The node points into `bytes` and owns nothing, so this object must outlive the serd call
    // that uses the node. `bytes` is filled first, before the pointer is taken.
    WriteNode(SerdType type, const QString &text) : bytes(text.toUtf8())
    {
        node = serd_node_from_substring(type, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        // Without these flags serd writes every literal in the short, escaped form: serd 0.30
        // misreads an escape right after a quote inside a """long""" literal.
        if (type == SERD_LITERAL)
            node.flags = 0;
    }
    QByteArray bytes;
    SerdNode node;
};

} // namespace

QString tripleMapToTurtle(const TripleMap &map, const TurtlePrefixes &prefixes)
{
    // Runs over the whole map first, so bad input throws before serd objects or output exist.
    checkMap(map, prefixes);
    const QHash<QString, QString> blanks = numberBlanks(map);

    // Ill-typed numbers and booleans name their datatype by a prefixed name, which serd leaves quoted.
    QString xsdPrefix;
    // Found out in a pass of its own, because the prefix has to be declared before the first
    // statement is written.
    bool quotedTypes = false;
    for (const auto &[subject, predicates] : map) {
        for (const auto &[predicate, values] : predicates)
            quotedTypes = quotedTypes || std::any_of(values.cbegin(), values.cend(), needsQuotedType);
    }
    TurtlePrefixes written = prefixes;
    if (quotedTypes) {
        // Looks for the namespace and not the name: the caller may have bound it under another
        // prefix, which is then reused.
        const auto bound = std::find_if(prefixes.cbegin(), prefixes.cend(), [](const auto &p) { return p.second == xsdNamespace; });
        if (bound != prefixes.cend()) {
            xsdPrefix = bound->first;
        } else {
            xsdPrefix = QStringLiteral("xsd");
            // Counts up until the name is free. If "xsd" and "xsd1" are taken by other namespaces,
            // the loop tries both and stops at "xsd2".
            for (int n = 1; std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const auto &p) { return p.first == xsdPrefix; }); ++n)
                xsdPrefix = QStringLiteral("xsd") + QString::number(n);
            written.append({xsdPrefix, xsdNamespace});
        }
    }

    // Declared before the writer so that it is destroyed after it: the writer refers to this
    // environment while it lives.
    const std::unique_ptr<SerdEnv, SerdDeleter> env(serd_env_new(nullptr));
    // Serd's sink grows this buffer as text is written; it belongs to this function until `bytes`
    // takes it over below.
    SerdChunk chunk{nullptr, 0};
    // The abbreviated style joins statements that share a subject or predicate with ";" and ",",
    // which suits the grouped order of the map. The curied style shortens IRIs by the prefixes set
    // below.
    const std::unique_ptr<SerdWriter, SerdDeleter> writer(serd_writer_new(
        SERD_TURTLE, SerdStyle(SERD_STYLE_ABBREVIATED | SERD_STYLE_CURIED), env.get(), nullptr, serd_chunk_sink, &chunk));
    // Prefixes must be known before the first statement, or the IRIs in it could not be shortened.
    for (const auto &[name, ns] : written) {
        const WriteNode nameNode(SERD_LITERAL, name);
        const WriteNode nsNode(SERD_URI, ns);
        serd_writer_set_prefix(writer.get(), &nameNode.node, &nsNode.node);
    }
    SerdStatus status = SERD_SUCCESS;
    for (const auto &[subject, predicates] : map) {
        const bool blankSubject = subject.startsWith(QLatin1String("_:"));
        // numberBlanks stores labels without "_:", which is the form a serd blank node takes:
        // "_:b7" may go out as "n1".
        const WriteNode s(blankSubject ? SERD_BLANK : SERD_URI, blankSubject ? blanks.value(subject) : subject);
        for (const auto &[predicate, values] : predicates) {
            const WriteNode p(SERD_URI, predicate);
            for (const TripleValue &value : values) {
                const SerdType type = value.isIri() ? SERD_URI : value.isBlank() ? SERD_BLANK : SERD_LITERAL;
                const WriteNode o(type, value.isBlank() ? blanks.value(value.text()) : value.text());
                // For "abc" typed as xsd:integer the datatype becomes the name "xsd:integer", or
                // the same under the prefix chosen above. Well-formed values keep the full IRI,
                // and serd writes a number like 5 bare.
                const bool curie = needsQuotedType(value);
                const WriteNode datatype(curie ? SERD_CURIE : SERD_URI,
                                         curie ? xsdPrefix + QLatin1Char(':') + value.datatype().mid(xsdNamespace.size())
                                               : value.datatype());
                const WriteNode language(SERD_LITERAL, value.language());
                // After the first failure nothing more is written, and its status is kept for the
                // message at the end.
                if (status == SERD_SUCCESS)
                    status = serd_writer_write_statement(writer.get(), 0, nullptr, &s.node, &p.node, &o.node,
                                                         value.datatype().isEmpty() ? nullptr : &datatype.node,
                                                         value.language().isEmpty() ? nullptr : &language.node);
            }
        }
    }
    // Finishing ends the last open statement, so text taken without it would be incomplete.
    if (status == SERD_SUCCESS)
        status = serd_writer_finish(writer.get());
    const size_t length = chunk.len; // finishing appends a NUL
    // Takes over the buffer before the status is tested, so it is also freed when failWrite
    // throws.
    const std::unique_ptr<uint8_t, decltype(&serd_free)> bytes(serd_chunk_sink_finish(&chunk), &serd_free);
    if (status != SERD_SUCCESS)
        failWrite(QString::fromUtf8(reinterpret_cast<const char *>(serd_strerror(status))) + QLatin1Char('.'));
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes.get()), qsizetype(length));
}
