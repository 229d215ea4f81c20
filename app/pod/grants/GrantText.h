#pragma once

#include <QtCore/QString>

// Checks and escapes for values that go into other people's pods: SPARQL updates, log lines,
// ACL documents.
namespace GrantText {

// A WebID: an absolute http(s) IRI that Turtle and SPARQL can carry in angle brackets, with no
// ";" (the field separator of log lines). Throws PodError naming the value otherwise.
void requireWebId(const QString &webId, const QString &role);
[[nodiscard]] bool isWebId(const QString &webId);

// An IRI that can stand in angle brackets in Turtle and SPARQL.
[[nodiscard]] bool isWritableIri(const QString &iri);

// The text as a SPARQL string literal, quotes included: backslash, quote and line breaks escaped.
[[nodiscard]] QString sparqlString(const QString &text);

// Lower-case hexadecimal SHA-256 of the UTF-8 text.
[[nodiscard]] QString sha256Hex(const QString &text);

// The text with the part up to and including the last "#" removed; the whole text without "#".
[[nodiscard]] QString afterHash(const QString &text);

// The URL without its fragment.
[[nodiscard]] QString withoutFragment(const QString &url);

} // namespace GrantText
