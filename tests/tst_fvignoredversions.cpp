#include "updater/fvignoredversions.h"
#include "updater/fvplatform.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The skipped version lives in the per-user native store; here it points into a temporary
// folder.
class tst_FVIgnoredVersions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void isIgnored_data();
    void isIgnored();
    void skipSequence();
    void ignoreRefuses_data();
    void ignoreRefuses();
    void platform_data();
    void platform();
    void runningPlatform();

private:
    QString stored() const;
    QTemporaryDir dir;
};

void tst_FVIgnoredVersions::initTestCase()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("pagimo"));
    QCoreApplication::setApplicationName(QStringLiteral("pagimo"));
}

void tst_FVIgnoredVersions::init()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo").clear();
}

QString tst_FVIgnoredVersions::stored() const
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo")
            .value("FVLatestSkippedVersion")
            .toString();
}

void tst_FVIgnoredVersions::isIgnored_data()
{
    QTest::addColumn<QString>("skipped"); // null: nothing stored
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("ignored");
    QTest::newRow("running version") << QString() << "2.1" << true;
    QTest::newRow("running version, other skipped") << "2.2"
                                                    << "2.1" << true;
    QTest::newRow("older") << QString() << "2.0" << true;
    QTest::newRow("numerically equal") << QString() << "02.1" << true;
    QTest::newRow("newer") << QString() << "2.2" << false;
    QTest::newRow("newer, skipped") << "2.2"
                                    << "2.2" << true;
    QTest::newRow("newer than skipped") << "2.2"
                                        << "2.3" << false;
    QTest::newRow("skipped match is exact") << "2.2 "
                                            << "2.2" << false;
    QTest::newRow("pre-release of running") << QString() << "2.1b" << true;
}

void tst_FVIgnoredVersions::isIgnored()
{
    QFETCH(QString, skipped);
    if (!skipped.isNull())
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo")
                .setValue("FVLatestSkippedVersion", skipped);
    QFETCH(QString, offered);
    QTEST(FVIgnoredVersions::IsIgnored(offered), "ignored");
}

void tst_FVIgnoredVersions::skipSequence()
{
    QVERIFY(!FVIgnoredVersions::IsIgnored("2.2"));
    FVIgnoredVersions::Ignore("2.2");
    QCOMPARE(stored(), QStringLiteral("2.2"));
    QVERIFY(FVIgnoredVersions::IsIgnored("2.2"));
    QVERIFY(!FVIgnoredVersions::IsIgnored("2.3"));
    FVIgnoredVersions::Ignore("2.3");
    // Only the last skipped version is remembered.
    QVERIFY(!FVIgnoredVersions::IsIgnored("2.2"));
    QVERIFY(FVIgnoredVersions::IsIgnored("2.3"));
}

void tst_FVIgnoredVersions::ignoreRefuses_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("running") << "2.1";
    QTest::newRow("empty") << "";
}

void tst_FVIgnoredVersions::ignoreRefuses()
{
    QFETCH(QString, version);
    FVIgnoredVersions::Ignore("2.5");
    FVIgnoredVersions::Ignore(version);
    QCOMPARE(stored(), QStringLiteral("2.5"));
}

void tst_FVIgnoredVersions::platform_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "Q_OS_WIN32"
                           << "Q_OS_WIN32" << true;
    QTest::newRow("lower case, spaces") << "  q_os_win32 "
                                        << "Q_OS_WIN32" << true;
    QTest::newRow("Q_OS_WIN") << "Q_OS_WIN"
                              << "Q_OS_WIN32" << false;
    QTest::newRow("Q_OS_WIN64") << "Q_OS_WIN64"
                                << "Q_OS_WIN32" << false;
    QTest::newRow("space inside") << "Q_OS_ WIN32"
                                  << "Q_OS_WIN32" << false;
    QTest::newRow("empty") << ""
                           << "Q_OS_WIN32" << false;
    QTest::newRow("blank") << "   "
                           << "Q_OS_WIN32" << false;
    QTest::newRow("linux") << "q_os_linux"
                           << "Q_OS_LINUX" << true;
    QTest::newRow("windows on linux") << "Q_OS_WIN32"
                                      << "Q_OS_LINUX" << false;
    QTest::newRow("mac") << "Q_OS_MAC"
                         << "Q_OS_MAC" << true;
}

void tst_FVIgnoredVersions::platform()
{
    QFETCH(QString, name);
    QFETCH(QString, running);
    QTEST(FvPlatform::Matches(name, running), "matches");
}

void tst_FVIgnoredVersions::runningPlatform()
{
#if defined(Q_OS_LINUX)
    QCOMPARE(FvPlatform::RunningPlatform(), QStringLiteral("Q_OS_LINUX"));
    QVERIFY(!FvPlatform::MatchesRunningPlatform("Q_OS_WIN32"));
#elif defined(Q_OS_WIN32)
    QCOMPARE(FvPlatform::RunningPlatform(), QStringLiteral("Q_OS_WIN32"));
#endif
    QVERIFY(FvPlatform::MatchesRunningPlatform(FvPlatform::RunningPlatform().toLower()));
}

QTEST_GUILESS_MAIN(tst_FVIgnoredVersions)
#include "tst_fvignoredversions.moc"
