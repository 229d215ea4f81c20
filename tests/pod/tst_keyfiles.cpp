/*
 * Pins down how keys are derived from a security key and how the pod's key files and encrypted
 * files look as Turtle text. The tests mostly write a structure with KeyFiles, read the text back
 * and compare fields, or feed hand-built Turtle to the reader and check the exact error. Files are
 * passed as text, and the URLs name the subjects in it, so no test here starts a server. Each test
 * builds its own data and shares only two constants, so they can run in any order.
 */
#include "pod/keys/KeyDerivation.h"
#include "pod/keys/KeyFiles.h"
#include "pod/errors/PodErrors.h"

#include <QtTest/QtTest>

namespace {
// The subject under which the encryption key file describes itself; writer and reader must be
// given the same one.
const QString fileUrl = "http://localhost:3000/alice/quelvio/encryption/enc-keys.ttl";
const QString terms = KeyFiles::termsNamespace();
} // namespace

class TestKeyFiles : public QObject {
    Q_OBJECT
private slots:
    void derivation()
    {
        // Version 1 values are plain truncated digests of the key.
        const KeyDerivation::DerivedKeys v1 = KeyDerivation::version1("abc");
        // Version 1 keys are 32 characters of hexadecimal text, half a byte each, not raw bytes. A
        // change to either literal would mean that existing version 1 pods no longer open.
        QCOMPARE(v1.masterKey, QByteArray("ba0ffa768c58fb0ca765f43c141a13ca"));
        QCOMPARE(v1.verificationKey, QByteArray("23097d223405d8228642a477bda255b3"));
        // Version 2 depends on the salt and keeps master and verification apart.
        const KeyDerivation::DerivedKeys a = KeyDerivation::version2("abc", QByteArray(16, 'a'));
        const KeyDerivation::DerivedKeys b = KeyDerivation::version2("abc", QByteArray(16, 'b'));
        // Unlike version 1, the master key is 32 raw bytes, while the verification key is Base64
        // text that has to be decoded before its length is 32.
        QCOMPARE(a.masterKey.size(), 32);
        QCOMPARE(QByteArray::fromBase64(a.verificationKey).size(), 32);
        QVERIFY(a.masterKey != b.masterKey);
        QVERIFY(a.verificationKey.toBase64() != a.masterKey.toBase64());
        // The same key and salt must give the same result again, or a stored verification key
        // could never be matched at the next unlock.
        QCOMPARE(KeyDerivation::version2("abc", QByteArray(16, 'a')).verificationKey, a.verificationKey);
    }

    void encryptionKeyFileRoundTrips()
    {
        const KeyFiles::EncryptionKeyFile file{"dmVyaWZ5", "aXY=", "cHJpdmF0ZQ==", "c2FsdA==", 2};
        const QString turtle = KeyFiles::writeEncryptionKeyFile(file, fileUrl);
        QVERIFY(turtle.contains("solidTerms:keyVersion"));
        const KeyFiles::EncryptionKeyFile read = KeyFiles::readEncryptionKeyFile(turtle, fileUrl);
        QCOMPARE(read.verificationKey, file.verificationKey);
        QCOMPARE(read.saltText, file.saltText);
        QCOMPARE(read.version, 2);
    }

    void versionOneHasNoSaltAndNoVersion()
    {
        // Both arguments go in at once and %2 is replaced wherever it stands, so `<%2encKey>`
        // becomes the full address of the encKey term without any prefix declaration.
        const QString turtle = QString("<%1> <%2encKey> \"0123456789abcdef0123456789abcdef\"; <%2iv> \"aXY=\"; <%2prvKey> \"eA==\".")
                                   .arg(fileUrl, terms);
        const KeyFiles::EncryptionKeyFile read = KeyFiles::readEncryptionKeyFile(turtle, fileUrl);
        // A file that says nothing of its version counts as version 1.
        QCOMPARE(read.version, 1);
        QVERIFY(read.saltText.isEmpty());
    }

    void malformedKeyFiles_data()
    {
        QTest::addColumn<QString>("turtle");
        QTest::addColumn<QString>("message");
        // Two values for one predicate are valid Turtle, so the reader itself has to refuse them
        // instead of picking one.
        QTest::newRow("two verification keys")
            << QString("<%1> <%2encKey> \"a\", \"b\".").arg(fileUrl, terms) << "ERROR: Duplicated verification key";
        QTest::newRow("no verification key") << QString("<%1> <%2iv> \"aXY=\".").arg(fileUrl, terms)
                                             << QString("The encryption key file %1 is damaged.").arg(fileUrl);
        QTest::newRow("empty") << QString() << QString("The encryption key file %1 is damaged.").arg(fileUrl);
        // The verification key is present here so that the version alone decides the outcome: 2 is
        // read in the round trip above, 3 is refused.
        QTest::newRow("a later version") << QString("<%1> <%2encKey> \"a\"; <%2keyVersion> \"3\".").arg(fileUrl, terms)
                                         << "The encryption keys of this pod are of version 3, which this version of Quelvio cannot use. "
                                            "Please update Quelvio.";
    }

    void malformedKeyFiles()
    {
        QFETCH(QString, turtle);
        QFETCH(QString, message);
        try {
            (void)KeyFiles::readEncryptionKeyFile(turtle, fileUrl);
            QFAIL("a malformed key file was read");
        } catch (const PodError &error) {
            // The rows all fail with the same exception type, so only the full message shows that
            // the intended check refused the file.
            QCOMPARE(error.message(), message);
        }
        // Text that does not parse at all is expected as the more general QuelvioError. This does
        // not depend on the row.
        QVERIFY_THROWS_EXCEPTION(QuelvioError, (void)KeyFiles::readEncryptionKeyFile("this is not turtle", fileUrl));
    }

    void individualKeysAreFiledByUrl()
    {
        const QString tableUrl = "http://localhost:3000/alice/quelvio/encryption/ind-keys.ttl";
        KeyFiles::IndividualKeyTable table;
        // The table is keyed by full URL, while the entry holds the path relative to the pod.
        // Folders have entries too, with a trailing slash in both.
        table["http://localhost:3000/alice/quelvio/data/a.ttl"] = {"quelvio/data/a.ttl", "a2V5", "aXY=", {}};
        table["http://localhost:3000/alice/quelvio/data/trips/"] = {"quelvio/data/trips/", "a2V5Mg==", "aXYy", {}};
        const QString turtle = KeyFiles::writeIndividualKeyFile(table, tableUrl);
        // Turns a path within the pod into the URL used as table key; the reader is handed it
        // because the file's entries carry relative paths.
        const auto urlOf = [](const QString &path) { return "http://localhost:3000/alice/" + path; };
        const KeyFiles::IndividualKeyTable read = KeyFiles::readIndividualKeyFile(turtle, tableUrl, urlOf);
        QCOMPARE(read.keys(), table.keys());
        QCOMPARE(read.find("http://localhost:3000/alice/quelvio/data/trips/")->encryptedKey, QString("a2V5Mg=="));

        // What the table has no field for comes back out as it went in.
        TripleMap others;
        // Three kinds of leftovers: an entry with a path but no key, an unknown property on a file
        // that is in the table, and a statement about the key file itself.
        others.add(urlOf("quelvio/data/pending.ttl"), terms + "path", TripleValue::literal("quelvio/data/pending.ttl"));
        others.add(urlOf("quelvio/data/a.ttl"), "http://example.org/terms#note", TripleValue::literal("later"));
        others.add(tableUrl, "http://example.org/terms#format", TripleValue::literal("3"));
        TripleMap kept;
        const KeyFiles::IndividualKeyTable again =
            KeyFiles::readIndividualKeyFile(KeyFiles::writeIndividualKeyFile(table, tableUrl, others), tableUrl, urlOf, &kept);
        // The pending entry has no key, so it must not show up in the table, yet it survives in
        // `kept`. A count of exactly 3 also shows that the path, key and IV of the two real
        // entries are not reported as leftovers, which would write them twice.
        QCOMPARE(again.keys(), table.keys());
        QCOMPARE(kept.tripleCount(), 3);
        QCOMPARE(kept.value(urlOf("quelvio/data/a.ttl"), "http://example.org/terms#note")->text(), QString("later"));
        QCOMPARE(kept.value(tableUrl, "http://example.org/terms#format")->text(), QString("3"));
        // Empty text is an error, not a table without entries.
        QVERIFY_THROWS_EXCEPTION(PodError, (void)KeyFiles::readIndividualKeyFile("", tableUrl, urlOf));

        const QString duplicated = QString("<%1x> <%2sessionKey> \"a\"; <%2iv> \"b\", \"c\"; <%2path> \"x\".").arg(urlOf(""), terms);
        try {
            (void)KeyFiles::readIndividualKeyFile(duplicated, tableUrl, urlOf);
            QFAIL("two IVs were accepted");
        } catch (const PodError &error) {
            QCOMPARE(error.message(), QString("ERROR: Duplicated IV for resource \"%1x\"").arg(urlOf("")));
        }
    }

    void encryptedFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("inheritKeyFrom");
        QTest::newRow("own key") << "quelvio/data/albums/a.json.ttl" << "";
        QTest::newRow("folder key") << "quelvio/data/albums/a.json.ttl" << "quelvio/data/albums/";
        // The quotes must be escaped inside the Turtle literal and come back unescaped, which a
        // reader that merely cuts at the next quote would get wrong.
        QTest::newRow("a value the writer escapes") << "quelvio/data/say \"hi\".ttl" << "";
    }

    // Written and read without the Turtle writer and parser, yet byte for byte what they give.
    void encryptedFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, inheritKeyFrom);
        // The URL stays the same for every row, so the path read back must come from the stored
        // value and not from the address.
        const QString url = "http://localhost:3000/alice/quelvio/data/albums/a.json.ttl";
        const KeyFiles::EncryptedFile file{path, "aXY=", inheritKeyFrom, "ZGF0YQ=="};
        const QByteArray stored = KeyFiles::writeEncryptedFile(file, url);

        // Builds the expected text through the general writer. The inheritKeyFrom triple is left
        // out when empty, since an empty value is not the same bytes as none.
        TripleMap map;
        const QString terms = KeyFiles::termsNamespace();
        map.add(url, terms + "path", TripleValue::literal(path));
        map.add(url, terms + "iv", TripleValue::literal("aXY="));
        if (!inheritKeyFrom.isEmpty())
            map.add(url, terms + "inheritKeyFrom", TripleValue::literal(inheritKeyFrom));
        map.add(url, terms + "encData", TripleValue::literal("ZGF0YQ=="));
        const QString written = tripleMapToTurtle(map, {{"solidTerms", terms}});
        QCOMPARE(stored, written.toUtf8());
        QVERIFY(stored.contains("@prefix solidTerms:"));
        QVERIFY(!stored.contains("@prefix terms:"));

        // The second layout swaps tabs for two spaces and drops the space before a semicolon at a
        // line end, so the reader may not rely on the writer's exact whitespace.
        for (const QByteArray &layout : {stored, written.toUtf8().replace('\t', "  ").replace(" ;\n", ";\n")}) {
            const std::optional<KeyFiles::EncryptedFile> read = KeyFiles::readEncryptedFile(layout, url);
            QVERIFY(read);
            QCOMPARE(read->path, path);
            QCOMPARE(read->inheritKeyFrom, inheritKeyFrom);
            QCOMPARE(read->ivText, file.ivText);
            QCOMPARE(read->encData, file.encData);
        }
        // Plain Turtle, or an encrypted file read under another address, is not encrypted content.
        QVERIFY(!KeyFiles::readEncryptedFile("<#a> <#b> \"c\".", url));
        // The subject in the text no longer equals the address asked for, so the result is empty
        // rather than an exception.
        QVERIFY(!KeyFiles::readEncryptedFile(stored, url + "x"));
        // What a server keeps of an upload cut off in its body is a damaged file, not plain content.
        QVERIFY_THROWS_EXCEPTION(PodError, (void)KeyFiles::readEncryptedFile(stored.left(stored.size() - 4), url));
    }
};

// Runs without a GUI application. The class is declared in a .cpp file, so the moc output has to
// be included after it.
QTEST_GUILESS_MAIN(TestKeyFiles)
#include "tst_keyfiles.moc"
