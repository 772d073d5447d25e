/*
 * Tests the file, text-pane, name-lookup, address-parsing, route-table and worker-pool helpers.
 * initTestCase points HOME and the XDG config and data folders at one temporary folder, so trash
 * moves and special folders land inside it. setEnv records each variable's first value so that
 * cleanupTestCase can put it back. Most tests build their own temporary folder for each data row;
 * the recycle tests build theirs under the redirected home. Tests that need the lab's name server
 * begin with REQUIRE_TEST_NETWORK, which hands the check on ORVIK_TESTNET to ORVIK_REQUIRE.
 */
#include "LabGuard.h"
#include "MultiTest.h"

#include "platform/Connectivity.h"
#include "platform/FileTypes.h"
#include "platform/NameService.h"
#include "support/BackgroundWorker.h"
#include "widgets/ModalForm.h"
#include "support/Orvik_Edit.h"
#include "support/Orvik_File.h"
#include "support/Orvik_Net.h"
#include "widgets/PlainTextPane.h"
#include "widgets/RichTextPane.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Every file and folder below root, relative to it.
QStringList treeOf(const QString &root)
{
    // Lists entries recursively, hidden and system ones included, so a stray dotfile or special
    // file also shows up in a comparison.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    // Sorted so the result does not depend on the iterator's order and can be compared with a
    // sorted expected list.
    entries.sort();
    return entries;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // False both when the file cannot be opened and when fewer bytes are written than were given.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names of the lab's name server exist only inside the test network.
bool inTestNetwork()
{
    // Only whether the variable is set counts, not its value.
    return qEnvironmentVariableIsSet("ORVIK_TESTNET");
}

} // namespace

// Placed first in each lab test; it hands the check, and a message naming the script to run, to
// ORVIK_REQUIRE.
#define REQUIRE_TEST_NETWORK() \
    ORVIK_REQUIRE(inTestNetwork(), "needs the test network (ORVIK_TESTNET): run inside scripts/testnet.sh")

class TestSupport : public QObject {
    Q_OBJECT

    QTemporaryDir m_env;
    // Each variable's value from before its first setEnv. A null array, which qgetenv returns for
    // an unset variable, tells cleanupTestCase to unset it again.
    QHash<QByteArray, QByteArray> m_savedEnv;

    void setEnv(const char *name, const QString &value)
    {
        // Only the first value is kept, so a test that sets a variable twice, as getSpecialPath
        // does, still leaves the original to restore.
        if (!m_savedEnv.contains(name))
            m_savedEnv.insert(name, qgetenv(name));
        // QFile::encodeName gives the path in the local file-name encoding that the environment
        // expects.
        qputenv(name, QFile::encodeName(value));
    }

private slots:
    void initTestCase()
    {
        // Every test below depends on this folder, and a failure in initTestCase stops the whole
        // run here.
        QVERIFY(m_env.isValid());
        // Home, config and data folders of our own, so the trash and the
        // special folders stay inside the test's folder.
        setEnv("HOME", m_env.path());
        setEnv("XDG_CONFIG_HOME", m_env.filePath("config"));
        setEnv("XDG_DATA_HOME", m_env.filePath("data"));
    }

    void cleanupTestCase()
    {
        // Puts back every variable that setEnv touched, whichever test touched it.
        for (auto it = m_savedEnv.cbegin(); it != m_savedEnv.cend(); ++it) {
            // A null saved value means the variable was unset before, so it is removed rather than
            // set to an empty string.
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

    void createNewFolder_data()
    {
        QTest::addColumn<QString>("path"); // below the fixture folder unless absolute
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("created");

        // Each missing level is made in turn, so all three new folders must appear.
        QTest::newRow("three levels") << "existing/a/b/c" << true
                                      << QStringList{"existing/a", "existing/a/b", "existing/a/b/c"};
        // The trailing delimiter adds no extra, empty-named level.
        QTest::newRow("trailing delimiter") << "existing/a/" << true << QStringList{"existing/a"};
        // An existing folder counts as success and changes nothing.
        QTest::newRow("existing folder") << "existing" << true << QStringList();
        QTest::newRow("empty") << "" << false << QStringList();
        QTest::newRow("delimiter only") << "/" << false << QStringList();
        // Fails because a file stands where a folder is needed; the tree comparison shows that no
        // part of the path was made.
        QTest::newRow("through a file") << "file/a/b" << false << QStringList();
    }

    void createNewFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, result);
        QFETCH(QStringList, created);

        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("existing"));
        QVERIFY(writeFile(root.filePath("file"), "x"));
        const QStringList before = treeOf(root.path());

        // Empty and absolute paths go in unchanged. Joining the empty one with the root would name
        // the existing root folder, and "/" would become a path below it.
        const QString full = path.isEmpty() || path.startsWith('/') ? path : root.filePath(path);
        QCOMPARE(Orvik_File::CreateNewFolder(full), result);

        // The whole tree must equal what was there before plus the new folders, so any extra or
        // missing entry fails the row.
        QStringList expected = before + created;
        expected.sort();
        QCOMPARE(treeOf(root.path()), expected);
        for (const QString &dir : created)
            QVERIFY(QFileInfo(root.filePath(dir)).isDir());
    }

    void getSpecialPath()
    {
        // Callers append "/Telmar/..." directly: no trailing delimiter, and
        // the folder exists afterwards.
        const QString config = m_env.filePath("fresh/config");
        // A trailing delimiter in the variable checks that the returned path drops it.
        setEnv("XDG_CONFIG_HOME", config + "/");
        QCOMPARE(Orvik_File::GetSpecialPath(46), config);
        QVERIFY(QFileInfo(config).isDir());
        // An id the function does not know gives an empty string.
        QCOMPARE(Orvik_File::GetSpecialPath(12345), QString());
        // Back to the value from initTestCase, because setEnv keeps only the first original.
        setEnv("XDG_CONFIG_HOME", m_env.filePath("config"));
    }

    void getSelectedFileType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // "*" for any non-empty type name

        QTest::newRow("folder") << "folder" << "File folder";
        QTest::newRow("text file") << "notes.txt" << "*";
        QTest::newRow("missing") << "missing.txt" << "";
    }

    void getSelectedFileType()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("folder"));
        QVERIFY(writeFile(root.filePath("notes.txt"), "plain words\n"));

        const QString type = Orvik_File::GetSelectedFileType(root.filePath(name));
        // Every answer, the empty one included, stays within 80 characters.
        QVERIFY(type.size() <= 80);
        // The name for a text file depends on the platform's type table, so the check only
        // requires a non-empty name that differs from the folder's.
        if (expected == "*") {
            QVERIFY(!type.isEmpty());
            QVERIFY(type != "File folder");
        } else {
            QCOMPARE(type, expected);
        }
    }

    void deleteFilePermanently_data()
    {
        QTest::addColumn<int>("size");
        // Sizes around the row names' 4096-byte buffer: nothing, exactly one, and three whole ones
        // plus a 100-byte remainder.
        QTest::newRow("empty") << 0;
        QTest::newRow("one buffer") << 4096;
        QTest::newRow("last piece cut") << 3 * 4096 + 100;
    }

    void deleteFilePermanently()
    {
        QFETCH(int, size);
        QTemporaryDir root;
        const QString name = root.filePath("secret.dat");
        const QString link = root.filePath("same-inode");
        const QByteArray original(size, 'A');
        QVERIFY(writeFile(name, original));
        // A second name of the same inode shows what happened to the bytes.
        QCOMPARE(::link(QFile::encodeName(name).constData(), QFile::encodeName(link).constData()), 0);

        Orvik_File::DeleteFilePermanently(name);

        QVERIFY(!QFileInfo::exists(name));
        const QByteArray after = readFile(link);
        // The link still sees a file of the original length, so the bytes were overwritten in
        // place and not truncated away.
        QCOMPARE(after.size(), size);
        // An empty file has no bytes to change, so only its length is checked.
        if (size > 0)
            QVERIFY(after != original);
    }

    void deleteFilePermanentlyRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("locked by another opener") << "locked";
    }

    void deleteFilePermanentlyRefuses()
    {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QString target = root.filePath("target.dat");
        const QByteArray content(5000, 'B');
        QVERIFY(writeFile(target, content));
        QVERIFY(QDir(root.path()).mkdir("folder"));
        // QFile::link makes a symbolic link, which the "link" row hands to the function.
        QVERIFY(QFile::link(target, root.filePath("link")));

        QFile holder(target);
        if (kind == "locked") {
            QVERIFY(holder.open(QIODevice::ReadOnly));
            // Takes an exclusive, non-blocking flock on a second open of the file; the call must
            // see the lock and refuse.
            QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
        }
        // Rows other than "locked" name an entry in the folder; "missing" names nothing that
        // exists.
        const QString name = kind == "locked" ? target : root.filePath(kind);

        // Every refusal must be a std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Orvik_File::DeleteFilePermanently(name));
        // The target's bytes are untouched in every row. For the link row, this shows the file
        // behind the link was not overwritten either.
        QCOMPARE(readFile(target), content);
        // Whatever was named still exists; isSymLink also covers a link whose target is gone.
        if (kind != "missing")
            QVERIFY(QFileInfo::exists(name) || QFileInfo(name).isSymLink());
    }

    void recycleItem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("allowUndo");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("inTrash");

        // With allowUndo the item goes to the trash. Without it the item is deleted and nothing
        // reaches the trash. A missing item gives false.
        QTest::newRow("file to trash") << "file" << true << true << true;
        QTest::newRow("folder to trash") << "folder" << true << true << true;
        QTest::newRow("file deleted") << "file" << false << true << false;
        QTest::newRow("folder deleted") << "folder" << false << true << false;
        QTest::newRow("link to folder deleted") << "link" << false << true << false;
        QTest::newRow("missing") << "missing" << true << false << false;
    }

    void recycleItem()
    {
        QFETCH(QString, kind);
        QFETCH(bool, allowUndo);
        QFETCH(bool, result);
        QFETCH(bool, inTrash);

        // Inside the home folder, so the trash is the one under $XDG_DATA_HOME.
        QTemporaryDir root(m_env.filePath("work-XXXXXX"));
        // The folder sits under the redirected home because m_env is HOME, so the trash used is
        // the one under the redirected data folder.
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("folder/inner"));
        QVERIFY(writeFile(root.filePath("folder/inner/kept.txt"), "keep me"));
        QVERIFY(writeFile(root.filePath("file"), "bytes"));
        QVERIFY(QFile::link(root.filePath("folder"), root.filePath("link")));

        const QString item = root.filePath(kind);
        // Where the trash keeps a moved item under the redirected data folder, under the item's
        // own name.
        const QString trashed = m_env.filePath("data/Trash/files/") + kind;
        // Leftovers from an earlier row would let the inTrash check pass without this row's move.
        // remove handles a file and removeRecursively handles a folder.
        QFile::remove(trashed);
        QDir(trashed).removeRecursively();

        QCOMPARE(Orvik_File::RecycleItem(item, allowUndo, false, false), result);
        // The item is gone in every row; isSymLink also catches a link left behind dangling.
        QVERIFY(!QFileInfo::exists(item) && !QFileInfo(item).isSymLink());
        QCOMPARE(QFileInfo::exists(trashed), inTrash);
        if (kind == "folder" && inTrash)
            QCOMPARE(readFile(trashed + "/inner/kept.txt"), QByteArray("keep me"));
        if (kind == "link") // the link goes, never what it points to
            QCOMPARE(readFile(root.filePath("folder/inner/kept.txt")), QByteArray("keep me"));
    }

    void recycleItemWithoutTrash()
    {
        // A data folder that cannot be made: the trash cannot take the item,
        // which stays where it is.
        QTemporaryDir root(m_env.filePath("work-XXXXXX"));
        // A plain file named blocker means that blocker/data can never become a folder.
        QVERIFY(writeFile(root.filePath("blocker"), "x"));
        QVERIFY(writeFile(root.filePath("file"), "bytes"));
        setEnv("XDG_DATA_HOME", root.filePath("blocker/data"));
        const bool moved = Orvik_File::RecycleItem(root.filePath("file"), true, false, true);
        // Restored before any check, because a failing QVERIFY returns at once and would leave
        // later tests with the blocked data folder.
        setEnv("XDG_DATA_HOME", m_env.filePath("data"));
        QVERIFY(!moved);
        QCOMPARE(readFile(root.filePath("file")), QByteArray("bytes"));
    }

    void writeDebuging_data()
    {
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("pattern");

        // Without time the line is the text alone, tab kept.
        QTest::newRow("text alone") << false << "^Reply from\\t10 ms$";
        // With time the line is a bracketed date, two spaces, a clock ending in milliseconds and "
        // ms", then a tab before the text.
        QTest::newRow("with time") << true
                                   << "^\\[ \\d{2}/\\d{2}/\\d{4}  \\d{2}:\\d{2}:\\d{2}:\\d{3} ms \\]\\tReply from\\t10 ms$";
    }

    void writeDebuging()
    {
        QFETCH(bool, withTime);
        QFETCH(QString, pattern);

        Orvik_Edit::WriteDebuging(nullptr, "nowhere to go", withTime, {}); // no pane: nothing happens

        TLinePane pane;
        TPaneColors colors;
        // Debug gets a different colour from StampedDebug, yet both rows expect StampedDebug, with
        // or without the time.
        colors.StampedDebug = TColor(1, 2, 3);
        colors.Debug = TColor(200, 100, 50);
        Orvik_Edit::WriteDebuging(&pane, "Reply from\t10 ms", withTime, colors);

        QCOMPARE(pane.lines.size(), 1);
        // On a mismatch the failure message shows the line as written.
        QVERIFY2(QRegularExpression(pattern).match(pane.lines[0].text).hasMatch(), qPrintable(pane.lines[0].text));
        QCOMPARE(pane.lines[0].color, TColor(1, 2, 3));
        // Debug lines do not scroll the pane.
        QCOMPARE(pane.scrolls, 0);
    }

    void writeReport()
    {
        Orvik_Net::WriteReport(nullptr, "nowhere to go");

        TLinePane pane;
        Orvik_Net::WriteReport(&pane, "first");
        Orvik_Net::WriteReport(&pane, "second");

        // Every report is grey whatever its text, and each lands as its own line, in order.
        const QList<TLinePane::Line> expected{{"first", TColor(128, 128, 128)}, {"second", TColor(128, 128, 128)}};
        QCOMPARE(pane.lines, expected);
        // Each report scrolls the pane once.
        QCOMPARE(pane.scrolls, 2);
    }

    void parseIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("address");

        // The first field lands in the highest byte.
        QTest::newRow("loopback") << "127.0.0.1" << true << 0x7F000001u;
        QTest::newRow("extremes") << "255.0.0.255" << true << 0xFF0000FFu;
        // The two-field short form is refused here, although GetIP in localNames expands it.
        QTest::newRow("short form") << "127.1" << false << 0u;
        QTest::newRow("field over 255") << "256.1.1.1" << false << 0u;
        QTest::newRow("five fields") << "1.2.3.4.5" << false << 0u;
        // A leading zero is refused rather than read as 1.
        QTest::newRow("leading zero") << "01.2.3.4" << false << 0u;
        // No blank is trimmed.
        QTest::newRow("blank around") << " 1.2.3.4" << false << 0u;
        QTest::newRow("name") << "lab-host" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
        // A digit outside ASCII does not count as a digit.
        QTest::newRow("wide character") << QString::fromUtf8("1.2.3.\u0664") << false << 0u;
    }

    void parseIPv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, address);

        const std::optional<quint32> parsed = Platform::parseIPv4(text);
        QCOMPARE(parsed.has_value(), valid);
        // isIPv4Address must agree with parseIPv4 on every row.
        QCOMPARE(Platform::isIPv4Address(text), valid);
        if (valid) {
            QCOMPARE(*parsed, address);
            // Valid rows are written canonically, so printing the value gives the same text back.
            QCOMPARE(Platform::ipv4ToText(address), text);
        }
    }

    // Texts the resolver answers or refuses without asking a name server.
    void localNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("host"); // empty: GetHost would ask a name server

        // An empty host column means GetHost is not called, since for a valid address it would ask
        // a name server.
        QTest::newRow("dotted address") << "127.0.0.1" << "127.0.0.1" << "";
        // GetIP expands the short form, but GetHost refuses it as an address.
        QTest::newRow("short dotted form") << "127.1" << "127.0.0.1" << "Not valid IP";
        QTest::newRow("field over 255") << "999.1.1.1" << "0.0.0.0" << "Local or wrong IP";
        QTest::newRow("blank inside") << "bad name" << "0.0.0.0" << "Local or wrong IP";
        QTest::newRow("empty label") << "a..b" << "0.0.0.0" << "Local or wrong IP";
        // A 70-character label is refused without any lookup.
        QTest::newRow("label too long") << QString(70, 'x') + ".test" << "0.0.0.0" << "Local or wrong IP";
        QTest::newRow("empty") << "" << "0.0.0.0" << "Local or wrong IP";
        // The explicit length keeps the NUL and what follows it, so the text must not be read as
        // its first nine characters.
        QTest::newRow("NUL inside") << QString::fromLatin1("127.0.0.1\0.x", 12) << "0.0.0.0" << "Local or wrong IP";
    }

    void localNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(QString, host);

        QCOMPARE(Orvik_Net::GetIP(name), ip);
        const Platform::HostEntry entry = Platform::lookupHost(name);
        // lookupHost finds exactly the names GetIP resolves, and socketError is zero just when a
        // name is found.
        QCOMPARE(entry.found, ip != "0.0.0.0");
        QCOMPARE(entry.socketError() == 0, entry.found);
        if (!host.isEmpty())
            QCOMPARE(Orvik_Net::GetHost(name), host);
    }

    void labNames_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");

        // These names exist only on the lab's name server.
        QTest::newRow("forward") << "GetIP" << "lab-host.orvik.test" << "192.0.2.10";
        QTest::newRow("unknown name") << "GetIP" << "nowhere.orvik.test" << "0.0.0.0";
        QTest::newRow("reverse") << "GetHost" << "192.0.2.10" << "lab-host.orvik.test";
        QTest::newRow("no reverse name") << "GetHost" << "192.0.2.99" << "Local or wrong IP";
        // GetHost takes addresses only; a name is refused even when it resolves.
        QTest::newRow("a name") << "GetHost" << "lab-host.orvik.test" << "Not valid IP";
        QTest::newRow("unknown name to host") << "GetHost" << "nowhere.orvik.test" << "Local or wrong IP";
    }

    void labNames()
    {
        REQUIRE_TEST_NETWORK();
        QFETCH(QString, routine);
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(routine == "GetIP" ? Orvik_Net::GetIP(argument) : Orvik_Net::GetHost(argument), expected);
    }

    void labNameWithTwoAddresses()
    {
        REQUIRE_TEST_NETWORK();
        const QStringList both{"192.0.2.21", "192.0.2.22"};
        // Two lookups show whether the server keeps its order or turns the list round between
        // answers.
        const QList<quint32> first = Platform::resolveIPv4("multi.orvik.test");
        const QList<quint32> second = Platform::resolveIPv4("multi.orvik.test");
        QCOMPARE(first.size(), 2);
        QVERIFY(first.first() != first.last());
        QVERIFY(both.contains(Platform::ipv4ToText(first.first())));
        QVERIFY(both.contains(Platform::ipv4ToText(first.last())));

        // The name server either keeps one order or turns the list round on
        // every answer; either way the order GetIP is given is known, and it
        // answers the last address of it.
        const QList<quint32> &seenByGetIP = first == second ? second : first;
        QCOMPARE(Orvik_Net::GetIP("multi.orvik.test"), Platform::ipv4ToText(seenByGetIP.last()));
    }

    void labHostEntry()
    {
        REQUIRE_TEST_NETWORK();
        const Platform::HostEntry host = Platform::lookupHost("lab-host.orvik.test");
        QVERIFY(host.found);
        QCOMPARE(host.officialName, QString("lab-host.orvik.test"));
        // The host's one address, as a number.
        QCOMPARE(host.addresses, QList<quint32>{0xC000020Au});

        const Platform::HostEntry none = Platform::lookupHost("nowhere.orvik.test");
        QVERIFY(!none.found);
        // A name the server does not know gives this exact error number and some error text.
        QCOMPARE(none.socketError(), 11001);
        QVERIFY(!none.errorText().isEmpty());
    }

    void routeTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("connected");

        // The titles line holds no route, so the titles-only row gives false.
        const QByteArray head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        QTest::newRow("default route") << head + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" << true;
        // A route on eth0 whose gateway field is zero still counts.
        QTest::newRow("link route only") << head + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" << true;
        // The same route as the first row, through an interface outside the list passed in, does
        // not count.
        QTest::newRow("interface not active") << head + "wlan0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" << false;
        QTest::newRow("loopback only") << head + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n" << false;
        // Identical to the default route except in the Flags field.
        QTest::newRow("route not up") << head + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n" << false;
        // An interface of "*" does not count.
        QTest::newRow("unreachable route") << head + "*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n" << false;
        QTest::newRow("titles only") << head << false;
        // Malformed input gives false rather than an error.
        QTest::newRow("garbage") << QByteArray("eth0 eth0 eth0\n\x01\x02 zz\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void routeTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(bool, connected);
        // Only routes through interfaces in this list are counted.
        QCOMPARE(Platform::hasRouteThrough(table, {"eth0"}), connected);
    }

    void richTextPaneLines()
    {
        TRichTextPane pane;
        pane.AddLine("red", TColor(255, 0, 0));
        // An empty line still takes a block of its own.
        pane.AddLine("", TColor(0, 0, 255));
        pane.AddLine("green", TColor(0, 128, 0));

        // The first line goes into the document's existing block.
        QCOMPARE(pane.document()->blockCount(), 3);
        QCOMPARE(pane.Text(), QString("red\n\ngreen"));
        const QTextDocument *doc = pane.document();
        QCOMPARE(toTColor(doc->findBlockByNumber(0).begin().fragment().charFormat().foreground().color()),
                 TColor(255, 0, 0));
        QCOMPARE(toTColor(doc->findBlockByNumber(2).begin().fragment().charFormat().foreground().color()),
                 TColor(0, 128, 0));

        // After Clear, the next line again reuses the existing block, and a leading empty line
        // survives as the text's first newline.
        pane.Clear();
        QCOMPARE(pane.Text(), QString());
        pane.AddLine("", TColor(0, 0, 0));
        pane.AddLine("after", TColor(0, 0, 0));
        QCOMPARE(pane.Text(), QString("\nafter"));
    }

    // A live pane keeps the newest lines up to its limit, in their colours,
    // whether they come in one frame or in many, and after a Clear.
    void liveRichTextPaneKeepsNewestLines_data()
    {
        QTest::addColumn<QList<int>>("frames"); // lines added per frame; -1 clears
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("below the limit") << QList<int>{3} << QStringList{"1", "2", "3"};
        QTest::newRow("beyond it in one frame") << QList<int>{12} << QStringList{"8", "9", "10", "11", "12"};
        QTest::newRow("beyond it over frames") << QList<int>{4, 4, 4} << QStringList{"8", "9", "10", "11", "12"};
        QTest::newRow("exactly the limit after some") << QList<int>{2, 5} << QStringList{"3", "4", "5", "6", "7"};
        // The numbering runs on after Clear, so the two new lines are 7 and 8.
        QTest::newRow("cleared midway") << QList<int>{6, -1, 2} << QStringList{"7", "8"};
    }

    void liveRichTextPaneKeepsNewestLines()
    {
        QFETCH(QList<int>, frames);
        QFETCH(QStringList, kept);
        TRichTextPane pane;
        pane.SetLiveOutput(true);
        pane.SetLineLimit(5);
        pane.show();
        int n = 0;
        for (int lines : frames) {
            if (lines < 0) {
                pane.Clear();
                QVERIFY(pane.document()->isEmpty());
                continue;
            }
            for (int i = 0; i < lines; ++i) {
                ++n;
                // The red channel carries the line number, so the first block's colour shows which
                // line survived the trimming.
                pane.AddLine(QString::number(n), TColor(n, 0, 0));
            }
            pane.ScrollToEnd();
            // Laid out by the next frame, not line by line.
            QVERIFY(!pane.document()->toPlainText().endsWith(QString::number(n)));
            // QTRY_VERIFY runs the event loop until the next frame has laid the lines out.
            QTRY_VERIFY(pane.document()->toPlainText().endsWith(QString::number(n)));
        }
        QCOMPARE(pane.Text(), kept.join('\n'));
        const QTextBlock first = pane.document()->firstBlock();
        // The first kept line keeps its own colour after older lines are dropped.
        QCOMPARE(toTColor(first.begin().fragment().charFormat().foreground().color()), TColor(kept.first().toInt(), 0, 0));
        // Undo stays off for a live pane.
        QVERIFY(!pane.document()->isUndoRedoEnabled());
        // The pane ends scrolled to the bottom.
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
    }

    // A hidden live pane lays nothing out until it is shown or read.
    void hiddenLivePaneWaitsUntilShown()
    {
        QWidget window;
        auto *pane = new TRichTextPane(&window);
        pane->SetLiveOutput(true);
        pane->AddLine("first", TColor(0, 0, 0));
        pane->AddLine("second", TColor(0, 0, 0));
        // Waits long enough for several 16 ms frames, in which a hidden pane still lays nothing
        // out.
        QTest::qWait(3 * 16);
        QVERIFY(pane->document()->isEmpty());
        window.show();
        QTRY_COMPARE(pane->document()->toPlainText(), QString("first\nsecond"));
        window.hide();
        pane->AddLine("third", TColor(0, 0, 0));
        // Text reports a line added while hidden, without waiting for a frame.
        QCOMPARE(pane->Text(), QString("first\nsecond\nthird"));
    }

    // The plain pane keeps an empty line below its lines; its text is the
    // lines alone.
    void plainTextPaneLines()
    {
        TPlainTextPane pane;
        pane.AddLine("red", TColor(255, 0, 0));
        pane.AddLine("", TColor(0, 0, 255));
        pane.AddLine("green", TColor(0, 128, 0));
        QCOMPARE(pane.Text(), QString("red\n\ngreen"));
        const QTextDocument *doc = pane.document();
        const auto colour = [doc](int block) {
            return toTColor(doc->findBlockByNumber(block).begin().fragment().charFormat().foreground().color());
        };
        QCOMPARE(colour(0), TColor(255, 0, 0));
        QCOMPARE(colour(2), TColor(0, 128, 0));
        // SetAllColor recolours every line at once.
        pane.SetAllColor(QColor(255, 255, 0));
        QCOMPARE(colour(0), TColor(255, 255, 0));
        QCOMPARE(colour(2), TColor(255, 255, 0));

        pane.Clear();
        QCOMPARE(pane.Text(), QString());
        // After Clear an empty first line is kept, so the text starts with a newline.
        pane.AddLine("", TColor(0, 0, 0));
        pane.AddLine("after", TColor(0, 0, 0));
        QCOMPARE(pane.Text(), QString("\nafter"));
    }

    void richTextPaneScrollAndFocus()
    {
        TRichTextPane pane;
        // A small pane, shown and exposed, so that 200 lines give the scroll bar a real range.
        pane.resize(200, 100);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        for (int i = 0; i < 200; ++i)
            pane.AddLine(QString("line %1").arg(i), TColor(128, 128, 128));
        pane.ScrollToEnd();
        QScrollBar *bar = pane.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        QSignalSpy focused(&pane, &TRichTextPane::focused);
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        // A focus-in event sent directly must emit focused once, carrying the pane itself.
        QApplication::sendEvent(&pane, &in);
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused[0][0].value<TRichTextPane *>(), &pane);
    }

    // Blocking jobs run side by side up to the pool's size, the rest wait;
    // Cancel ends the running ones by their flag and drops the waiting
    // ones; Wait needs no event loop; the pool's end waits for its jobs.
    void workerPool()
    {
        // running counts the jobs inside held right now, and most keeps the highest value running
        // has reached.
        std::atomic_int running{0}, most{0}, started{0}, ended{0};
        const auto held = [&](const std::atomic_bool &cancelled) {
            ++started;
            const int now = ++running;
            // compare_exchange_weak reloads seen on failure, so the loop raises most to now unless
            // another job has already set it as high.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // The cancelled flag is checked every 10 ms, so Cancel ends a held job within about
            // one step.
            for (int i = 0; i < 500 && !cancelled; ++i) // 5 s at most
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            --running;
            ++ended;
        };
        // Waits up to 5 s for count jobs to start, then 50 ms more, so that a job beyond the
        // pool's size would have time to start and raise running.
        const auto settle = [&](int count) {
            for (int i = 0; i < 500 && started < count; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // room for a job too many
        };
        {
            // Three workers for five jobs, so two jobs must wait.
            TWorkerPool pool(3);
            for (int i = 0; i < 5; ++i)
                pool.Run(held);
            settle(3);
            QCOMPARE(running.load(), 3);
            QCOMPARE(most.load(), 3);

            pool.Cancel();
            pool.Wait();
            // No job started after Cancel, so the two waiting jobs were dropped, and the three
            // running ones ended on their flag.
            QCOMPARE(started.load(), 3);
            QCOMPARE(ended.load(), 3);

            // Starts true so that a job that never ran fails the check. The job must see a false
            // flag, so Cancel does not stay in force for later jobs.
            std::atomic_bool flagAfterCancel{true};
            pool.Run([&](const std::atomic_bool &cancelled) { flagAfterCancel = cancelled.load(); });
            pool.Wait();
            QVERIFY(!flagAfterCancel);

            // One more held job, never cancelled; settle(4) waits for it because three jobs had
            // started before.
            pool.Run(held);
            settle(4);
        }
        // Leaving the block ended the pool, which returned only after this job had ended.
        QCOMPARE(ended.load(), 4);
        QCOMPARE(running.load(), 0);
    }
};

ORVIK_REGISTER_TEST(TestSupport)
#include "tst_support.moc"
