/*
 * Feeds Turtle text to turtleToTripleMap and checks the subjects, predicates and values of the
 * resulting TripleMap, then sends maps through tripleMapToTurtle and reads the output again.
 * Expected maps use absolute IRIs, and the order of keys and values is checked as well as their
 * content. Unreadable text must end in TurtleParseException and unwritable maps in
 * TurtleWriteException. Tests with a matching _data slot run once per row, and the two sample
 * documents serve both the reading and the round-trip tests.
 */
#include "pod/errors/PodErrors.h"
#include "pod/resources/TurtleTripleMap.h"

#include <QtTest/QtTest>

namespace {

// Ends in the local name "type", so it is a whole predicate. The two namespaces below end in "#"
// and need a local name appended before they name anything.
const QString rdfType = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
const QString xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema#");
const QString ex = QStringLiteral("http://example.org/ns#");

// An access-control document as the sharing code writes them.
const char *const aclDocument = R"(@prefix acl: <http://www.w3.org/ns/auth/acl#>.
@prefix foaf: <http://xmlns.com/foaf/0.1/>.

<#owner> a acl:Authorization;
    acl:accessTo <a.jpg.enc.ttl>;
    acl:agent <https://pod.example/alice/profile/card#me>;
    acl:mode acl:Read, acl:Write, acl:Control.
<#public> a acl:Authorization; acl:accessTo <a.jpg.enc.ttl>; acl:agentClass foaf:Agent; acl:mode acl:Read.
)";

// A key document: long and short literals that hold what line-based pre-passes used to cut.
const char *const keyDocument =
    "@prefix : <https://pod.example/alice/quelvio/encryption/ind-keys.ttl#>.\n"
    "@prefix q: <https://quelvio.example/terms#>.\n"
    "  # a comment line\n"
    ":a.jpg q:path \"quelvio/data/a.jpg.enc.ttl\"; # trailing comment\n"
    "    q:iv \"c2VjcmV0 # not a comment\";\n"
    "    q:note \"\"\"first line\nsecond \"quoted\" line # still text\"\"\";\n"
    "    q:other '''has \"\"\" inside''';\n"
    "    q:size 1234; q:ratio 1.5; q:big 1e3; q:ok true;\n"
    "    q:label \"été\"@fr-CA;\n"
    "    q:when \"2024-05-03T09:07:00.000Z\"^^<http://www.w3.org/2001/XMLSchema#dateTime>;\n"
    "    q:plain \"x\"^^<http://www.w3.org/2001/XMLSchema#string>.\n";

// Builds the expected value for a typed literal: typed("12", "integer") has the text "12" and the
// datatype xsd + "integer". The text is passed on as written, without being read as a number.
TripleValue typed(const QString &lexical, const char *local) { return TripleValue::literal(lexical, xsd + QLatin1String(local)); }

} // namespace

// QtTest calls each private slot as a test, apart from those ending in _data, which fill the table
// for the slot of the same name.
class TestTurtle : public QObject {
    Q_OBJECT
private slots:
    void readsPrefixesTypesAndLists()
    {
        // The document's own address serves as the base: "#owner" is appended to it, while
        // "a.jpg.enc.ttl" replaces its last segment, ".acl".
        const QString doc = QStringLiteral("https://pod.example/alice/quelvio/data/.acl");
        const TripleMap map = turtleToTripleMap(QString::fromUtf8(aclDocument), doc);
        const QString acl = QStringLiteral("http://www.w3.org/ns/auth/acl#");
        // QStringList comparison depends on order, so this also requires subjects to stay in the
        // order in which the text first names them.
        QCOMPARE(map.keys(), QStringList({doc + "#owner", doc + "#public"}));
        QCOMPARE(map.values(doc + "#owner", rdfType), TripleValues{TripleValue::iri(acl + "Authorization")});
        QCOMPARE(map.values(doc + "#owner", acl + "mode"),
                 TripleValues({TripleValue::iri(acl + "Read"), TripleValue::iri(acl + "Write"), TripleValue::iri(acl + "Control")}));
        QCOMPARE(map.value(doc + "#public", acl + "accessTo")->text(), QStringLiteral("https://pod.example/alice/quelvio/data/a.jpg.enc.ttl"));
        QCOMPARE(map.value(doc + "#public", acl + "agentClass")->text(), QStringLiteral("http://xmlns.com/foaf/0.1/Agent"));
        // One key per predicate, in order of first use: the three modes of the owner share the
        // single "mode" key.
        QCOMPARE(map.find(doc + "#owner")->keys(), QStringList({rdfType, acl + "accessTo", acl + "agent", acl + "mode"}));
        // Six triples for the owner (type, accessTo, agent and three modes) and four for the
        // public entry. The count is of triples, not of subject and predicate pairs.
        QCOMPARE(map.tripleCount(), 10);
    }

    void literalsKeepTheirTextAndKind()
    {
        // No base is passed, as every name here comes from a prefix bound to an absolute IRI. The
        // dot inside ":a.jpg" belongs to the name and must not end the statement.
        const TripleMap map = turtleToTripleMap(QString::fromUtf8(keyDocument));
        const QString s = QStringLiteral("https://pod.example/alice/quelvio/encryption/ind-keys.ttl#a.jpg");
        const QString q = QStringLiteral("https://quelvio.example/terms#");
        QCOMPARE(map.keys(), QStringList{s});
        QCOMPARE(map.values(s, q + "path"), TripleValues{TripleValue::literal("quelvio/data/a.jpg.enc.ttl")});
        // A "#" starts a comment only outside a literal. Cutting the line there would lose the
        // closing quote too.
        QCOMPARE(map.value(s, q + "iv")->text(), QStringLiteral("c2VjcmV0 # not a comment"));
        // Long literals keep their line break and their inner quotes. One or two quotes in a row
        // do not close them, only three do.
        QCOMPARE(map.value(s, q + "note")->text(), QStringLiteral("first line\nsecond \"quoted\" line # still text"));
        // A literal opened with ''' is closed only by ''', so three double quotes inside it are
        // plain text.
        QCOMPARE(map.value(s, q + "other")->text(), QStringLiteral("has \"\"\" inside"));
        // Bare numbers and booleans get their datatype from their form: digits alone give integer,
        // a point gives decimal, an exponent gives double. The text stays as written, so 1e3 is
        // not turned into 1000.
        QCOMPARE(*map.value(s, q + "size"), typed("1234", "integer"));
        QCOMPARE(*map.value(s, q + "ratio"), typed("1.5", "decimal"));
        QCOMPARE(*map.value(s, q + "big"), typed("1e3", "double"));
        QCOMPARE(*map.value(s, q + "ok"), typed("true", "boolean"));
        QCOMPARE(*map.value(s, q + "label"), TripleValue::literal(QStringLiteral("été"), {}, "fr-CA"));
        QCOMPARE(*map.value(s, q + "when"), typed("2024-05-03T09:07:00.000Z", "dateTime"));
        // A literal marked xsd:string must compare equal to one without a datatype. Otherwise the
        // same value could appear twice under one predicate.
        QCOMPARE(*map.value(s, q + "plain"), TripleValue::literal("x"));
        QVERIFY(map.value(s, q + "path")->isLiteral());
    }

    void repeatedTriplesCountOnce()
    {
        // Four triples are written but only two differ. The repeat is dropped both within one
        // object list and across statements, and the first appearance sets the order.
        const TripleMap map = turtleToTripleMap(QStringLiteral("<http://e/s> <http://e/p> \"a\", \"b\", \"a\". <http://e/s> <http://e/p> \"b\"."));
        QCOMPARE(map.values("http://e/s", "http://e/p"), TripleValues({TripleValue::literal("a"), TripleValue::literal("b")}));
    }

    void blankNodesAreNumberedInMapOrder()
    {
        // Serd itself names "[ ]" and "( )" nodes "b1", "b2"… and renames a written "_:b1" to "B1".
        const TripleMap map = turtleToTripleMap(QStringLiteral(
            "@prefix : <http://e/>. :a :p _:b1. _:x :q [ :r :c ]. :a :p ( :d ). _:b1 :s :t."));
        // Numbers follow a walk over the map, each subject being followed by its values. Subject
        // :a is no blank node, but its values _:b1 and the list become n1 and n2. Then _:x becomes
        // n3 and its "[ ]" value n4. The keys keep the order of first appearance as subjects,
        // hence n3, n4, n2, n1.
        QCOMPARE(map.keys(), QStringList({"http://e/a", "_:n3", "_:n4", "_:n2", "_:n1"}));
        QCOMPARE(map.values("http://e/a", "http://e/p"), TripleValues({TripleValue::blank("n1"), TripleValue::blank("n2")}));
        QCOMPARE(map.value("_:n3", "http://e/q"), TripleValue::blank("n4"));
        QCOMPARE(map.value("_:n4", "http://e/r")->text(), QStringLiteral("http://e/c"));
        QCOMPARE(map.value("_:n1", "http://e/s")->text(), QStringLiteral("http://e/t"));
    }

    // RFC 3986, section 5.4: relative references against the base http://a/b/c/d;p?q.
    void relativeIrisAreResolved_data()
    {
        // The reference is placed in the subject position, so the resolved column is the key
        // expected in the map.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("g") << "g" << "http://a/b/c/g";
        QTest::newRow("./g") << "./g" << "http://a/b/c/g";
        QTest::newRow("g/") << "g/" << "http://a/b/c/g/";
        QTest::newRow("/g") << "/g" << "http://a/g";
        QTest::newRow("//g") << "//g" << "http://g";
        // A reference with only a query keeps the base path "d;p" and replaces "?q". A reference
        // with only a fragment, as in the next row, keeps the query as well.
        QTest::newRow("?y") << "?y" << "http://a/b/c/d;p?y";
        QTest::newRow("#s") << "#s" << "http://a/b/c/d;p?q#s";
        QTest::newRow("empty") << "" << "http://a/b/c/d;p?q";
        QTest::newRow(".") << "." << "http://a/b/c/";
        QTest::newRow("..") << ".." << "http://a/b/";
        QTest::newRow("../g") << "../g" << "http://a/b/g";
        // The base directory is /b/c/, so two steps up reach the root. The third ".." has nothing
        // left to remove and is dropped.
        QTest::newRow("../../../g") << "../../../g" << "http://a/g";
        QTest::newRow("g/../../x") << "g/../../x" << "http://a/b/x";
        QTest::newRow("g;x=1/./y") << "g;x=1/./y" << "http://a/b/c/g;x=1/y";
        // An IRI with its own scheme is taken as it stands: even its "./" segment stays.
        QTest::newRow("absolute") << "https://x/./y" << "https://x/./y";
    }
    void relativeIrisAreResolved()
    {
        QFETCH(QString, reference);
        QFETCH(QString, resolved);
        const TripleMap map = turtleToTripleMap(QStringLiteral("<%1> <p> <o>.").arg(reference), QStringLiteral("http://a/b/c/d;p?q"));
        QCOMPARE(map.keys(), QStringList{resolved});
        QCOMPARE(map.value(resolved, "http://a/b/c/p")->text(), QStringLiteral("http://a/b/c/o"));
    }

    void baseDirectivesAndUnresolvedIris()
    {
        const TripleMap based = turtleToTripleMap(QStringLiteral("@base <http://h/x/>. <a> <p> <o>. BASE <y/> <b> <p> <o>."));
        QCOMPARE(based.keys(), QStringList({"http://h/x/a", "http://h/x/y/b"}));
        // Without a base, relative IRIs stay as written, so "<>" becomes a subject with an empty
        // key and is not an error.
        const TripleMap relative = turtleToTripleMap(QStringLiteral("<> <#p> <o>."));
        QCOMPARE(relative.value("", "#p"), TripleValue::iri("o"));
    }

    void unreadableTextsFailClearly_data()
    {
        // The hint is a part of the message that must appear, so each row checks the reported
        // cause or line as well as the failure itself.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("missing dot") << "<a> <b> <c>" << "line 1";
        QTest::newRow("unterminated string") << "<a> <b> \"text ." << "line 1";
        // The first statement is complete, and the second lacks its object on the next line. The
        // reported line must therefore advance with the text.
        QTest::newRow("second line") << "<a> <b> <c>.\n<a> <b> ." << "line 2";
        QTest::newRow("undefined prefix") << "<a> <b> x:c ." << "\"x:\"";
        QTest::newRow("space in iri") << "<a b> <p> <o>." << "line 1";
        // Joined as a QString because a plain C string would end at the NUL and hide what follows.
        QTest::newRow("nul") << QStringLiteral("<a> <b> <c>.") + QChar(0) + "junk" << "NUL";
        QTest::newRow("escaped nul") << "<a> <b> \"x\\u0000y\"." << "NUL";
        // A surrogate on its own is no character and has no valid UTF-8 form. The next row goes
        // past U+10FFFF, the last code point.
        QTest::newRow("lone surrogate") << "<a> <b> \"\\uD800\"." << "UTF-8";
        QTest::newRow("out of range") << "<a> <b> \"\\U00110000\"." << "line 1";
        QTest::newRow("html") << "<!DOCTYPE html><html></html>" << "line 1";
        // Serd nests by recursion: deep enough texts would overflow the stack.
        QTest::newRow("nested blank nodes")
            << QStringLiteral("<a> <b> %1<c>%2 .").arg(QStringLiteral("[<p> ").repeated(300), QStringLiteral(" ]").repeated(300))
            << "deep";
        QTest::newRow("nested lists")
            << QStringLiteral("<a> <b> %1%2 .").arg(QStringLiteral("(").repeated(300), QStringLiteral(")").repeated(300)) << "deep";
        // Each of the 300 repeats opens one real "(" and holds five ")" inside a string, a long
        // string, an IRI and an escaped name. A depth counter that took those as closers would see
        // hardly any nesting and let the text through to the recursion.
        QTest::newRow("closers hidden in text")
            << QStringLiteral("@prefix e: <http://e/>. <a> <b> %1%2 .")
                   .arg(QStringLiteral("( \"))\" ''')''' <)> e:x\\) ").repeated(300), QStringLiteral(")").repeated(300))
            << "deep";
        // Found by fuzzing: against this base <s> became "_:b1/s", a blank node once written.
        QTest::newRow("iri like a blank node") << "BASE <_:b1/> <s> <p> <o>." << "blank node";
    }
    void unreadableTextsFailClearly()
    {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        try {
            (void)turtleToTripleMap(text);
            // Reached only when the call returned without throwing.
            QFAIL("no error");
        } catch (const TurtleParseException &error) {
            QVERIFY2(error.message().startsWith(QLatin1String("The Turtle text could not be read")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(hint), qPrintable(error.message()));
        }
        // The forgiving variant must turn the same failure into an empty map and let no exception
        // out.
        QVERIFY(turtleToTripleMapOrEmpty(text).isEmpty());
    }

    void bracketsInTextDoNotCountAsNesting()
    {
        // The mirror of the depth rows above: arg() replaces each %1, putting 800 opening brackets
        // into the comment, both strings and the IRI. None of them opens a node, so the text must
        // still be read.
        const QString text = QStringLiteral("@prefix e: <http://e/>. # %1\n<a> <b> \"%1\", '''[%1''', <%1>, e:x\\(\\) .")
                                 .arg(QStringLiteral("([").repeated(400));
        // One subject and predicate with four objects: the two strings, the IRI and the escaped
        // name.
        QCOMPARE(turtleToTripleMap(text).tripleCount(), 4);
    }

    void writtenTextReadsBackToTheSameMap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("acl") << QString::fromUtf8(aclDocument);
        QTest::newRow("key file") << QString::fromUtf8(keyDocument);
        QTest::newRow("blank nodes") << "@prefix : <http://e/>. :a :p _:b1, [ :q ( 1 2 ) ]. _:b1 :r \"\".";
        // Both objects have the same text and differ only in kind, so the writer has to keep the
        // quotes on one and the angle brackets on the other.
        QTest::newRow("literal that looks like an iri") << "<http://e/s> <http://e/p> \"http://e/o\", <http://e/o>.";
        QTest::newRow("control characters") << "<http://e/s> <http://e/p> \"tab\\tcr\\rbell\\u0007\\\\ \\\"\".";
        // A typed number may be written bare only if its text is a number. Written bare, the first
        // value would end at ";" and add a triple of its own, and "1.5 ." would end the statement.
        // ".5" and "+7" have to come back with exactly this text.
        QTest::newRow("ill-typed numbers") << "<http://e/s> <http://e/p> \"1 ; <http://e/x> <http://e/y>\"^^<http://www.w3.org/2001/XMLSchema#integer>, "
                                              "\"1.5 .\"^^<http://www.w3.org/2001/XMLSchema#decimal>, \"yes\"^^<http://www.w3.org/2001/XMLSchema#boolean>, "
                                              "\".5\"^^<http://www.w3.org/2001/XMLSchema#decimal>, \"+7\"^^<http://www.w3.org/2001/XMLSchema#integer>.";
        // Found by fuzzing: written as a long literal, serd read "\u001A" after the quote as text.
        QTest::newRow("escape after a quote in a multi-line literal")
            << "<http://e/s> <http://e/p> \"first\\nsay \\\"\\u001A\\u001A\\\" then \\\"\\\\\\\\server\\\"\".";
        // The emoji lies beyond U+FFFF and takes two UTF-16 units in a QString, which must stay
        // together through writing and reading.
        QTest::newRow("emoji iri") << "<http://e/😀> <http://e/p> <http://e/😀#x>.";
    }
    void writtenTextReadsBackToTheSameMap()
    {
        QFETCH(QString, text);
        // The base is given for this first reading only. The written text is read back without
        // one, so it must hold full IRIs, or those from relative references such as <#owner> would
        // not match.
        const TripleMap map = turtleToTripleMap(text, QStringLiteral("https://pod.example/alice/doc.ttl"));
        const TurtlePrefixes prefixes{{"acl", "http://www.w3.org/ns/auth/acl#"}, {"xsd", xsd}, {"", "http://e/"}};
        const QString written = tripleMapToTurtle(map, prefixes);
        // Compares whole maps, blank nodes included: their numbers must come out the same after
        // the second reading.
        QCOMPARE(turtleToTripleMap(written), map);
    }

    void writerUsesThePrefixes()
    {
        TripleMap map;
        const QString acl = QStringLiteral("http://www.w3.org/ns/auth/acl#");
        map.add("https://pod.example/alice/a.acl#owner", rdfType, TripleValue::iri(acl + "Authorization"));
        map.add("https://pod.example/alice/a.acl#owner", acl + "mode", TripleValue::iri(acl + "Read"));
        const QString written = tripleMapToTurtle(map, {{"acl", acl}});
        QVERIFY2(written.contains(QLatin1String("@prefix acl: <http://www.w3.org/ns/auth/acl#>")), qPrintable(written));
        QVERIFY2(written.contains(QLatin1String("acl:Read")), qPrintable(written));
    }

    void handBuiltMapsRoundTrip()
    {
        // Maps built in code can hold blank node names and orders that no reading produced, so
        // only parts are compared below, not the whole map.
        TripleMap map;
        map.add(ex + "s", ex + "name", TripleValue::literal("line 1\nline \"2\""));
        map.add(ex + "s", ex + "link", TripleValue::iri(ex + "o"));
        map.add(ex + "s", ex + "link", TripleValue::literal(ex + "o"));
        map.add(ex + "s", ex + "count", typed("12", "integer"));
        // A blank subject is given as a key with "_:", a blank value by its name alone. Neither
        // name survives the trip.
        map.add("_:anything", ex + "p", TripleValue::blank("other"));
        const TripleMap back = turtleToTripleMap(tripleMapToTurtle(map));
        QCOMPARE(back.values(ex + "s", ex + "link"), map.values(ex + "s", ex + "link"));
        QCOMPARE(back.find(ex + "s")->keys(), map.find(ex + "s")->keys());
        QCOMPARE(back.value(ex + "s", ex + "name")->text(), QStringLiteral("line 1\nline \"2\""));
        // The other subject has no blank values, so numbering starts here: "_:anything" becomes n1
        // and its value "other" becomes n2.
        QCOMPARE(back.values("_:n1", ex + "p"), TripleValues{TripleValue::blank("n2")});
    }

    void duplicatedTriplesAreRefused()
    {
        TripleMap map;
        // set() keeps the list as given, with "a" in it twice, which is how a duplicate can get
        // into a map at all. Reading a text drops repeats instead.
        map.set("https://pod.example/s", "https://pod.example/p",
                {TripleValue::literal("a"), TripleValue::literal("b"), TripleValue::literal("a")});
        try {
            (void)tripleMapToTurtle(map, {});
            QFAIL("no error");
        } catch (const TurtleWriteException &error) {
            QCOMPARE(error.message(), QStringLiteral("Duplicated triples \nsubject: https://pod.example/s,\n"
                                                     "predicate: https://pod.example/p,\nobjects: [a, b, a]."));
        }
        // The same text as an IRI and as a literal is two values.
        map.set("https://pod.example/s", "https://pod.example/p", {TripleValue::literal("a"), TripleValue::iri("a")});
        QVERIFY(!tripleMapToTurtle(map, {}).isEmpty());
    }

    void unwritableMapsAreRefused_data()
    {
        // Each row spoils one part of the triple or the prefix, named in its title.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("predicate");
        QTest::addColumn<TripleValue>("value");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("space in iri") << ex + "s" << ex + "p" << TripleValue::iri("http://e/a b") << "ex";
        // Put between angle brackets, this subject would close its IRI early and go on as a second
        // term.
        QTest::newRow("angle bracket in subject") << "http://e/s> <x" << ex + "p" << TripleValue::iri("o") << "ex";
        QTest::newRow("blank predicate") << ex + "s" << "_:p" << TripleValue::iri("o") << "ex";
        // Written out, this IRI could be taken for the blank node "_:o" on the next reading, which
        // would change its kind.
        QTest::newRow("iri like a blank node") << ex + "s" << ex + "p" << TripleValue::iri("_:o") << "ex";
        QTest::newRow("nul in literal") << ex + "s" << ex + "p" << TripleValue::literal(QStringLiteral("a") + QChar(0) + "b") << "ex";
        QTest::newRow("bad language") << ex + "s" << ex + "p" << TripleValue::literal("a", {}, "en us") << "ex";
        QTest::newRow("bad prefix") << ex + "s" << ex + "p" << TripleValue::iri("o") << "e x";
    }
    void unwritableMapsAreRefused()
    {
        QFETCH(QString, subject);
        QFETCH(QString, predicate);
        QFETCH(TripleValue, value);
        QFETCH(QString, prefix);
        TripleMap map;
        map.add(subject, predicate, value);
        // Only the exception type is checked here, not its message. The row's prefix is bound to
        // the same namespace each time.
        QVERIFY_THROWS_EXCEPTION(TurtleWriteException, (void)tripleMapToTurtle(map, {{prefix, ex}}));
    }

    void setAndValuesEditTheMap()
    {
        TripleMap map;
        map.add("s", "p", TripleValue::literal("1"));
        map.add("s", "q", TripleValue::literal("2"));
        map.add("t", "p", TripleValue::literal("3"));
        // An empty list removes the predicate. Once the last one is gone, the subject goes too, as
        // the key list shows after the second set().
        map.set("s", "p", {});
        QCOMPARE(map.find("s")->keys(), QStringList{"q"});
        map.set("s", "q", {});
        QCOMPARE(map.keys(), QStringList{"t"});
        // Subject "t" has moved from second to first place, so lookups must not rely on the
        // position it had before the removal. Adding a new subject afterwards must work too.
        QCOMPARE(map.value("t", "p")->text(), QStringLiteral("3"));
        QVERIFY(!map.value("s", "p"));
        map.add("u", "p", TripleValue::literal("4"));
        QCOMPARE(map.value("u", "p")->text(), QStringLiteral("4"));
    }
};

// Runs with a QCoreApplication and needs no display. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTurtle)
#include "tst_turtle.moc"
