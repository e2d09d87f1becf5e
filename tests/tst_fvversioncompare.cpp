/*
 * Checks how FvVersionCompare orders version strings and how it cuts them into parts. compare()
 * runs each table row both ways round, so every row also tests that swapping the arguments negates
 * the result. split() checks the parts Split returns and the kind KindOf gives each part.
 */
#include "updater/fvversioncompare.h"

#include <QTest>

class tst_FvVersionCompare : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void split_data();
    void split();
};

void tst_FvVersionCompare::compare_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("result");

    // The results are stored as ints so they fit the table column and can be negated. Because the
    // "=" rows are checked swapped as well, they pass only if Equal is 0.
    const int older = FvVersionCompare::FirstOlder;
    const int equal = FvVersionCompare::Equal;
    const int newer = FvVersionCompare::FirstNewer;
    QTest::newRow("2.1 = 2.1") << QByteArray("2.1") << QByteArray("2.1") << equal;
    QTest::newRow("2.1 < 2.2") << QByteArray("2.1") << QByteArray("2.2") << older;
    QTest::newRow("2.1 < 2.10") << QByteArray("2.1") << QByteArray("2.10") << older;
    QTest::newRow("2.1 < 2.1.1") << QByteArray("2.1") << QByteArray("2.1.1") << older;
    QTest::newRow("2.1 < 2.1.0") << QByteArray("2.1") << QByteArray("2.1.0") << older;
    // A letter or suffix glued to the last number makes a pre-release, which is older than the
    // bare number.
    QTest::newRow("2.1 > 2.1b") << QByteArray("2.1") << QByteArray("2.1b") << newer;
    QTest::newRow("2.1 > 2.1rc1") << QByteArray("2.1") << QByteArray("2.1rc1") << newer;
    QTest::newRow("2.1a < 2.1b") << QByteArray("2.1a") << QByteArray("2.1b") << older;
    QTest::newRow("2.1 > 2") << QByteArray("2.1") << QByteArray("2") << newer;
    QTest::newRow("2.1 < 3") << QByteArray("2.1") << QByteArray("3") << older;
    QTest::newRow("2.1 > 2.0.9") << QByteArray("2.1") << QByteArray("2.0.9") << newer;
    QTest::newRow("2.1 > beta2") << QByteArray("2.1") << QByteArray("beta2") << newer;
    QTest::newRow("1.0 > 1.a") << QByteArray("1.0") << QByteArray("1.a") << newer;
    QTest::newRow("1.0 > 1..0") << QByteArray("1.0") << QByteArray("1..0") << newer;
    QTest::newRow("1.2 = 1-2") << QByteArray("1.2") << QByteArray("1-2") << equal;
    QTest::newRow("01 = 1") << QByteArray("01") << QByteArray("1") << equal;
    QTest::newRow("1b < 1bcd") << QByteArray("1b") << QByteArray("1bcd") << older;
    // A suffix after a space is expected to rank newer than the bare version, unlike a suffix
    // glued on as in the 2.1b row.
    QTest::newRow("2.1 beta > 2.1") << QByteArray("2.1 beta") << QByteArray("2.1") << newer;
    QTest::newRow("empty < 1") << QByteArray() << QByteArray("1") << older;
    QTest::newRow("empty = empty") << QByteArray() << QByteArray() << equal;
    // Both numbers overflow any integer type, yet they must still compare by value: 999… is below
    // 1000….
    QTest::newRow("huge numbers") << QByteArray("2.99999999999999999999")
                                  << QByteArray("2.100000000000000000000") << older;
    // Bytes above 0x7F form a text part, so they mark a pre-release, as a trailing letter does.
    QTest::newRow("high bytes are text") << QByteArray("2.1\xc3\xa9") << QByteArray("2.1") << older;
}

void tst_FvVersionCompare::compare()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, result);
    QCOMPARE(FvVersionCompare::Compare(first, second), result);
    // Swapping the arguments must negate the result. The "=" rows therefore need Equal to be 0.
    QCOMPARE(FvVersionCompare::Compare(second, first), -result); // antisymmetric
}

void tst_FvVersionCompare::split_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QList<int>>("kinds");
    // Kinds are 0 for digits, 1 for letters and 2 for separators. Runs of digits or letters stay
    // whole, while each separator character is a part of its own.
    QTest::newRow("2.10b-rc 3") << QByteArray("2.10b-rc 3")
                                << QList<QByteArray>{"2", ".", "10", "b", "-", "rc", " ", "3"}
                                << QList<int>{0, 2, 0, 1, 2, 1, 2, 0};
    // Two dots in a row give two separate "." parts, with nothing empty between them.
    QTest::newRow("1..0") << QByteArray("1..0") << QList<QByteArray>{"1", ".", ".", "0"}
                          << QList<int>{0, 2, 2, 0};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>() << QList<int>();
    QTest::newRow("tab and letters")
            << QByteArray("v\t12") << QList<QByteArray>{"v", "\t", "12"} << QList<int>{1, 2, 0};
}

void tst_FvVersionCompare::split()
{
    QFETCH(QByteArray, version);
    QFETCH(QList<int>, kinds);
    const QList<QByteArray> parts = FvVersionCompare::Split(version);
    QTEST(parts, "parts");
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(int(FvVersionCompare::KindOf(parts.at(i))), kinds.at(i));
}

QTEST_APPLESS_MAIN(tst_FvVersionCompare)
#include "tst_fvversioncompare.moc"
