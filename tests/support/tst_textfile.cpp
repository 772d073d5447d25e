// Address lists and other small files the user points at: read with the
// settings reader's bounds, never waiting on a pipe, safe on a worker thread.
#include "MultiTest.h"
#include "support/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

class TestTextFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    enum Kind { Regular, Fifo, Folder, Missing };

private slots:
    void readAddressList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");  // what is read when it is accepted
        QTest::addColumn<QString>("error"); // a part of the error text otherwise
        QTest::newRow("addresses") << int(Regular) << QByteArray("dest.orvik.test\r\n192.0.2.10\n") << "dest.orvik.test\r\n192.0.2.10\n" << "";
        QTest::newRow("byte-order mark dropped") << int(Regular) << QByteArray("\xEF\xBB\xBFhttp://r\xC3\xA9seau.test\n") << "http://r\u00e9seau.test\n" << "";
        QTest::newRow("empty file") << int(Regular) << QByteArray() << "" << "";
        QTest::newRow("exactly the size limit") << int(Regular) << QByteArray(TextFile::MaxSize, 'a') << QString(TextFile::MaxSize, 'a') << "";
        QTest::newRow("one byte over the size limit") << int(Regular) << QByteArray(TextFile::MaxSize + 1, 'a') << "" << "larger than";
        QTest::newRow("NUL bytes (UTF-16)") << int(Regular) << QByteArray("h\0o\0s\0t\0", 8) << "" << "not a text file";
        QTest::newRow("invalid UTF-8") << int(Regular) << QByteArray("host\xff\n") << "" << "not a text file";
        QTest::newRow("pipe without a writer") << int(Fifo) << QByteArray() << "" << "not a file";
        QTest::newRow("folder") << int(Folder) << QByteArray() << "" << "not a file";
        QTest::newRow("missing file") << int(Missing) << QByteArray() << "" << "Cannot read";
    }
    void readAddressList()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        switch (Kind(kind)) {
        case Regular: {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
            break;
        }
        case Fifo: QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Folder: QVERIFY(QDir().mkpath(path)); break;
        case Missing: break;
        }

        // On a worker thread, as the main window reads it; a read that waited
        // on the pipe is released by opening its other end.
        auto reading = std::async(std::launch::async, [path] {
            QString read, why;
            const bool ok = TextFile::ReadAddressList(path, &read, &why);
            return std::make_tuple(ok, read, why);
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QFAIL("the read waited on the file");
        }
        const auto [ok, read, why] = reading.get();
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(read, text);
        QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
    }
};

ORVIK_REGISTER_TEST(TestTextFile)
#include "tst_textfile.moc"
