// Writing a file whole: new, replaced, refused, and rewritten in place where
// the folder refuses new files.
#include "platform/SafeWriter.h"
#include "support/Immutable.h"
#include "support/SmallDisk.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

using Step = SafeWriteFailure::Step;

// The content in pieces of at most size bytes.
SafeWriter::Producer inPieces(const QByteArray &content, qsizetype size)
{
    // The lambda holds its own copy of the content and the piece size, so the producer can run
    // after the caller's arguments are gone, and each run hands over the whole content again from
    // the start.
    return [content, size](const SafeWriter::Sink &sink) {
        // Each pass passes one piece, and the last piece is whatever remains: 100000 bytes in
        // pieces of 4096 make 24 full pieces and a final one of 1696 bytes.
        for (qsizetype at = 0; at < content.size(); at += size)
            sink(content.constData() + at, std::min(size, content.size() - at));
    };
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name reads back with QFETCH.
class TestSafeWriter : public QObject
{
    Q_OBJECT

private slots:
    void writes_data();
    void writes();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void producerErrorKeepsOldFile();
    void inPlaceWhereFolderRefuses_data();
    void inPlaceWhereFolderRefuses();
    void keepsAttributes();
};

void TestSafeWriter::writes_data()
{
    // A null QByteArray() marks the rows with no old file, while QByteArray("") in the content
    // column is a real, empty content.
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("piece"); // 0: the content whole

    QTest::newRow("new file") << QByteArray() << QByteArray("new\r\n") << qsizetype(0);
    QTest::newRow("new file, empty") << QByteArray() << QByteArray("") << qsizetype(0);
    QTest::newRow("replaces a longer file") << QByteArray(5000, 'o') << QByteArray("new\r\n") << qsizetype(0);
    // Pieces of 4096 send the 100000 bytes through the producer path rather than as one array.
    QTest::newRow("replaces, in pieces") << QByteArray("old\n") << QByteArray(100000, 'n') << qsizetype(4096);
}

void TestSafeWriter::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, piece);
    TestFolder folder;
    const QString path = folder.filePath("out.txt");
    // The old file's permissions, as far as the system keeps them (on
    // Windows, whether the file is read-only).
    QFile::Permissions permissions;
    if (!before.isNull()) {
        writeWholeFile(path, before);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        permissions = QFile::permissions(path);
    }
    // The inode is read before the write, so that the check after it can tell a new file renamed
    // into place from the old file rewritten.
    const quint64 inode = inodeOf(path);

    SafeWriter writer(path);
    // A piece size of 0 picks the overload taking the whole array; any other size goes through the
    // producer.
    const auto failure = piece == 0 ? writer.write(content) : writer.write(inPieces(content, piece));
    // An empty result means success; a failure carries the step that failed and a reason.
    QVERIFY(!failure);
    QCOMPARE(readWholeFile(path), content);
    // Only out.txt is listed, so no temporary file is left beside it.
    QCOMPARE(entriesOf(folder.path()), QStringList{"out.txt"});
    if (!before.isNull()) {
        QVERIFY(inodeOf(path) != inode); // a new file renamed over the old one
        QCOMPARE(QFile::permissions(path), permissions);
    }
}

void TestSafeWriter::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<int>("step");

    // A read-only file is refused at the create step even with the in-place fallback on.
    QTest::newRow("read-only file") << "read-only file" << true << int(Step::Create);
    QTest::newRow("folder of that name") << "folder" << true << int(Step::Create);
    QTest::newRow("folder refuses new files, no fallback") << "immutable folder" << false << int(Step::Create);
    QTest::newRow("full disk") << "full disk" << false << int(Step::Write);
    // The fallback here meets a full disk as well, and must still fail at the write step with the
    // old content kept.
    QTest::newRow("full disk, rewritten in place") << "full disk, immutable folder" << true << int(Step::Write);
}

void TestSafeWriter::failureKeepsOldFile()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, fallback);
    QFETCH(int, step);
    TestFolder folder;
    const QString place = folder.filePath("place");
    QVERIFY(QDir().mkdir(place));
    // The small disk is mounted on the place folder, so filling it affects only this test's files.
    std::unique_ptr<SmallDisk> disk;
    if (obstacle.startsWith("full disk")) {
        disk = std::make_unique<SmallDisk>(place);
        VERIFY_MOUNTED(*disk);
    }
    const QString path = place + "/out.txt";
    // When the obstacle is a folder there is no old content, and the content check further down is
    // skipped for it.
    const QByteArray old = obstacle == "folder" ? QByteArray() : QByteArray(4000, 'o');
    if (obstacle == "folder")
        QVERIFY(QDir().mkdir(path));
    else
        writeWholeFile(path, old);
    if (obstacle == "read-only file")
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    // The disk is filled after the old file is written, so the 4000 old bytes already fit on it.
    if (disk)
        disk->fill();
    // The listing is taken after filling and before locking, so any entries the filling adds are
    // part of what must stay unchanged.
    const QStringList before = entriesOf(place);
    std::unique_ptr<Immutable> locked;
    if (obstacle.contains("immutable folder")) {
        locked = std::make_unique<Immutable>(place);
        VERIFY_IMMUTABLE(*locked);
    }

    SafeWriter writer(path);
    writer.setInPlaceFallback(fallback);
    // The new content is 5000 bytes, longer than the 4000-byte old file.
    const auto failure = writer.write(QByteArray(5000, 'n'));
    QVERIFY(failure);
    QCOMPARE(int(failure->step), step);
    QVERIFY(!failure->reason.isEmpty());
    if (obstacle != "folder")
        QCOMPARE(readWholeFile(path), old);
    QCOMPARE(entriesOf(place), before);
    // The lock is lifted before the disk goes, since the locked folder lies on that disk.
    locked.reset();
    disk.reset();
}

void TestSafeWriter::producerErrorKeepsOldFile()
{
    TestFolder folder;
    const QString path = folder.filePath("out.txt");
    writeWholeFile(path, "old\n");
    const auto produce = [](const SafeWriter::Sink &sink) {
        sink("half", 4);
        throw std::runtime_error("no more");
    };
    // The producer's exception comes out of write itself rather than as a returned failure.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SafeWriter(path).write(produce));
    QCOMPARE(readWholeFile(path), QByteArray("old\n"));
    // The half-written temporary file is gone too.
    QCOMPARE(entriesOf(folder.path()), QStringList{"out.txt"});
}

void TestSafeWriter::inPlaceWhereFolderRefuses_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("longer") << QByteArray("[S]\r\nk=longer than before\r\n");
    // A shorter content checks that the tail of the longer old file is cut away.
    QTest::newRow("shorter") << QByteArray("[S]\r\n");
    // In pieces of 4096 this is three calls, of 4096, 4096 and 1808 bytes.
    QTest::newRow("several pieces longer") << QByteArray(10000, 'p');
}

void TestSafeWriter::inPlaceWhereFolderRefuses()
{
    QFETCH(QByteArray, content);
    TestFolder folder;
    const QString path = folder.filePath("Tolm.ini");
    writeWholeFile(path, "[S]\r\nk=1\r\n");
    const quint64 inode = inodeOf(path);
    // The folder now refuses new entries, so only a rewrite of the existing file can succeed.
    Immutable locked(folder.path());
    VERIFY_IMMUTABLE(locked);

    SafeWriter writer(path);
    writer.setInPlaceFallback(true);
    QVERIFY(!writer.write(inPieces(content, 4096)));
    QCOMPARE(readWholeFile(path), content);
    // The unchanged inode shows the file was rewritten in place, not replaced.
    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(entriesOf(folder.path()), QStringList{"Tolm.ini"});
}

// A replaced file keeps its Windows attributes: a Tolm.ini that the office
// hid stays hidden; a read-only one is refused and stays as it was.
void TestSafeWriter::keepsAttributes()
{
#ifdef Q_OS_WIN
    TestFolder folder;
    const QString path = folder.filePath("Tolm.ini");
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Only the hidden and read-only bits are compared, so other attributes the system sets do not
    // affect the result.
    const auto attributes = [&] {
        return GetFileAttributesW(name.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    };
    writeWholeFile(path, "old\r\n");
    QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));

    QVERIFY(!SafeWriter(path).write(QByteArray("new\r\n")));
    QCOMPARE(readWholeFile(path), QByteArray("new\r\n"));
    QCOMPARE(attributes(), DWORD(FILE_ATTRIBUTE_HIDDEN));
    QCOMPARE(entriesOf(folder.path()), QStringList{"Tolm.ini"});

    QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    // A read-only target makes write return a failure, and the file keeps its old content.
    QVERIFY(SafeWriter(path).write(QByteArray("newer\r\n")));
    QCOMPARE(readWholeFile(path), QByteArray("new\r\n"));
    QCOMPARE(attributes(), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    QCOMPARE(entriesOf(folder.path()), QStringList{"Tolm.ini"});
    // Clearing the attributes lets the test folder be removed afterwards.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    QSKIP("not on this platform: file attributes are Windows'");
#endif
}

// The tests run under a core application with no GUI, and the moc output is included because the
// class is declared in this file.
QTEST_GUILESS_MAIN(TestSafeWriter)
#include "test_safewriter.moc"
