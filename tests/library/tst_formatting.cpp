/*
 * Pins the exact texts that sizes and dates are shown as, including the text for a missing value.
 * Sizes run through a data table, dates through direct comparisons.
 */
#include "library/Formatting.h"

#include <QtTest/QtTest>

class TestFormatting : public QObject {
    Q_OBJECT
private slots:
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The column holds plain integers, so -1 stands for "no size" and bytes() turns it into
        // nullopt.
        QTest::newRow("none") << qint64(-1) << "";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        // 153600 / 1024 = 150: from 100 upwards the decimal goes, while 12.0 MB below keeps it.
        QTest::newRow("a hundred and more") << qint64(153600) << "150 KB";
        QTest::newRow("megabytes") << qint64(12 * 1024 * 1024) << "12.0 MB";
        // The first factor is already qint64, so the product 2^51 is computed in 64 bits.
        QTest::newRow("stops at terabytes") << qint64(2048) * 1024 * 1024 * 1024 * 1024 << "2048 TB";
    }

    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes < 0 ? std::nullopt : std::optional<qint64>(bytes)), text);
    }

    void dates()
    {
        QCOMPARE(formatDateTime(std::nullopt), QString("—"));
        QCOMPARE(formatDateTime(QDateTime(QDate(2024, 5, 3), QTime(9, 7))), QString("2024-05-03 09:07"));
        QCOMPARE(formatDayHeading(QDate(2024, 5, 3), QDate(2026, 1, 1)), QString("Fri, 3 May 2024"));
        // A day in the same year as the second argument is shown without its year.
        QCOMPARE(formatDayHeading(QDate(2026, 12, 15), QDate(2026, 1, 1)), QString("Tue, 15 December"));
        QCOMPARE(formatMonthYear(QDate(2024, 5, 3)), QString("May 2024"));
    }
};

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
