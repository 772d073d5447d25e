/*
 * Qt Test suite for the ping settings code: step limits, colour text conversion, the INI reader
 * and writer, loading and saving the settings file, and the system settings window. Before each
 * test, init points XDG_CONFIG_HOME at a new empty temporary folder and resets the shared settings
 * store, so the settings file name resolves inside that folder and no test sees another's files or
 * values. Each data-driven test pairs a _data slot that builds named rows with a slot that fetches
 * them by column. Tests that run the window's modal loop queue their clicks on a zero-delay
 * single-shot timer before Execute, and some add a delayed reject so the loop always ends.
 */
#include "settings/ColorComboBox.h"
#include "settings/ColorText.h"
#include "settings/IniFile.h"
#include "settings/PingSettings.h"
#include "settings/PingSettingsStore.h"
#include "settings/PingSystemSettingsUnit.h"
#include "widgets/RichTextPane.h"
#include "../common/WindowControl.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QTest>
#include <QTextBlock>

#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <climits>
#include <sys/stat.h>
#include <functional>
#include <memory>

// The preview chart's line in the settings window.
static QLineSeries *previewLine(const QWidget &window)
{
    // Returns the first series of the chart view named ProcessGraph. The result is null when the
    // view is missing, the chart has no series (value(0) then yields a null pointer) or that
    // series is not a line series.
    auto *view = window.findChild<QChartView *>(QStringLiteral("ProcessGraph"));
    return view ? qobject_cast<QLineSeries *>(view->chart()->series().value(0)) : nullptr;
}

// Registering both types lets QTest::addColumn and QFETCH carry them in data rows.
Q_DECLARE_METATYPE(TPingValue)
Q_DECLARE_METATYPE(TPingSettings)

namespace QTest {
// Lets QCOMPARE print both settings when a comparison fails. QTest takes the qstrdup copy and
// frees it after printing.
template <>
char *toString(const TPingSettings &s)
{
    QString text = QStringLiteral("TimeOut=%1 BufferSize=%2 TTL=%3 RetriesNo=%4 NBSaut=%5 Interval=%6 PingNo=%7")
                       .arg(s.TimeOut).arg(s.BufferSize).arg(s.TTL).arg(s.RetriesNo)
                       .arg(s.NBSaut).arg(s.Interval).arg(s.PingNo);
    // The colours follow the numbers in a fixed order, each written in the file's colour text
    // form.
    for (TColor c : {s.GraphColor, s.ResultsColor, s.DebugColor, s.InfoColor, s.TimeoutColor, s.ErrorColor})
        text += QLatin1Char(' ') + ColorToString(c);
    return qstrdup(text.toUtf8().constData());
}
} // namespace QTest

namespace {

// TColor takes red, green and blue in that order; Gray is the colour the standard file gives every
// font colour.
const TColor Gray(128, 128, 128);
const TColor Red(255, 0, 0);

// The standard settings as the file holds them.
const QByteArray StandardFile =
    "[PING SYSTEM SETTINGS]\n"
    "Time Out=4000\n"
    "Buffer Size=32\n"
    "TTL=128\n"
    "Retries No=4\n"
    "NBSaut=30\n"
    "Interval=300\n"
    "Ping No=100\n"
    "\n"
    "[PING GRAPH SETTINGS]\n"
    "Process Graph Color=$00FFD680\n"
    "\n"
    "[PING FONT SETTINGS]\n"
    "Result Color=clGray\n"
    "Debug Color=clGray\n"
    "Info Color=clGray\n"
    "Timeout Color=clGray\n"
    "Error Color=clGray\n";

// Builds "the standard settings except …": it starts from a default TPingSettings, which the
// "standard file" row shows equals the standard file, and applies the given change.
TPingSettings standardWith(const std::function<void(TPingSettings &)> &change)
{
    TPingSettings s;
    change(s);
    return s;
}

// An unopenable file reads as an empty array, so a compare against it fails on content rather than
// stopping the test.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; WriteOnly replaces any earlier
// contents.
bool writeAll(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Maps a value to the line edit that shows it. NBSaut has no field and yields null, so no row that
// reaches this helper uses it.
QLineEdit *fieldOf(const TSystemSettings &w, TPingValue which)
{
    switch (which) {
    case TPingValue::TimeOut: return FindControl<QLineEdit>(&w, "PingTimeOut");
    case TPingValue::BufferSize: return FindControl<QLineEdit>(&w, "PingBufferSize");
    case TPingValue::TTL: return FindControl<QLineEdit>(&w, "PingTTL");
    case TPingValue::RetriesNo: return FindControl<QLineEdit>(&w, "PingRetries");
    case TPingValue::Interval: return FindControl<QLineEdit>(&w, "PingInterval");
    case TPingValue::PingNo: return FindControl<QLineEdit>(&w, "PingNo");
    case TPingValue::NBSaut: break;
    }
    return nullptr;
}

// Sections, keys and values of an INI file: "name{key=value;...} ...".
QString iniContents(const TIniFile &ini)
{
    // Sections and keys keep the order Sections() and Keys() return; a section without keys shows
    // as "name{}", as the "no-break space before a comment" row expects.
    QStringList sections;
    for (const QString &section : ini.Sections()) {
        QStringList entries;
        for (const QString &key : ini.Keys(section))
            entries << key + QLatin1Char('=') + ini.ReadString(section, key);
        sections << section + QLatin1Char('{') + entries.join(QLatin1Char(';')) + QLatin1Char('}');
    }
    return sections.join(QLatin1Char(' '));
}

// Colour of the first character of text line `line`, counted from zero. Only the first fragment's
// format is read, so a line is taken to have one colour.
TColor lineColor(const TRichTextPane *pane, int line)
{
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    return toTColor(block.begin().fragment().charFormat().foreground().color());
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test slot; each _data slot supplies the rows for the slot of
    // the same name.
    void init();

    void stepLimits_data();
    void stepLimits();
    void colorText_data();
    void colorText();
    void badColorText_data();
    void badColorText();

    void iniWriteOrderAndReadBack();
    void iniSaveFailure();
    void iniLinesReadTheSameAfterSave_data();
    void iniLinesReadTheSameAfterSave();
    void loadSettingsFile_data();
    void loadSettingsFile();
    void missingFileLeavesValuesUnchanged();
    void paneLinesSavedInTheirOwnSection();

    void freshStartWritesStandardFile();
    void stepButtons_data();
    void stepButtons();
    void loadedOutOfRangeValueStepsBackInside();
    void cancelKeepsValuesAndLeavesFile();
    void okSavesButtonValuesNotTypedCount();
    void preferIPv6IsSavedOnlyWhenChecked();
    void saveToUnwritablePlaceFails();
    void showRedrawsGraphAndRecreatesMissingFolder();
    void pickersRedrawSampleAndGraph();
    void fixedDialogWithoutMinimiseOrMaximise();

private:
    // Owns the config folder of the running test. Replacing it in init destroys the previous
    // QTemporaryDir, which removes that folder.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestSettings::init()
{
    // A fresh, empty config folder for every test.
    m_config = std::make_unique<QTemporaryDir>();
    // Without a valid folder, the environment variable below would point at nothing.
    QVERIFY(m_config->isValid());
    // Must be set before any settings path is computed; freshStartWritesStandardFile expects
    // PingSettingsFileName to lie under this folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    // Every window edits the program's one copy of the settings.
    PingSettingsStore().SetValue(TPingSettings());
}

void TestSettings::stepLimits_data()
{
    // "up" picks StepUp or StepDown; "expected" is the result after one step from "value".
    QTest::addColumn<TPingValue>("which");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");

    // The rows set the limits the tests expect: time-out 100 to 10000 in steps of 100, buffer 32
    // to 256 in steps of 8, TTL 0 to 255, and interval down to 100. A value outside a range steps
    // to its nearest end whichever way it goes, so TTL 300 gives 255 both up and down.
    QTest::newRow("time-out 4000 -") << TPingValue::TimeOut << 4000 << false << 3900;
    QTest::newRow("time-out 100 - stays") << TPingValue::TimeOut << 100 << false << 100;
    QTest::newRow("time-out 9950 + to limit") << TPingValue::TimeOut << 9950 << true << 10000;
    QTest::newRow("buffer 250 + to limit") << TPingValue::BufferSize << 250 << true << 256;
    QTest::newRow("buffer 32 + step 8") << TPingValue::BufferSize << 32 << true << 40;
    QTest::newRow("TTL 0 - stays") << TPingValue::TTL << 0 << false << 0;
    QTest::newRow("TTL 300 + back inside") << TPingValue::TTL << 300 << true << 255;
    QTest::newRow("TTL 300 - back inside") << TPingValue::TTL << 300 << false << 255;
    QTest::newRow("retries 3 - stays") << TPingValue::RetriesNo << 3 << false << 3;
    QTest::newRow("retries 10 + stays") << TPingValue::RetriesNo << 10 << true << 10;
    QTest::newRow("interval 1000 + stays") << TPingValue::Interval << 1000 << true << 1000;
    QTest::newRow("interval 150 - to limit") << TPingValue::Interval << 150 << false << 100;
    QTest::newRow("ping count 500 + stays") << TPingValue::PingNo << 500 << true << 500;
    QTest::newRow("ping count 3 - stays") << TPingValue::PingNo << 3 << false << 3;
    QTest::newRow("buffer -50 + back inside") << TPingValue::BufferSize << -50 << true << 32;
    // Adding a step to INT_MAX would overflow int, so the rows expect a clamp to the range end
    // (500) instead of a wrap.
    QTest::newRow("int max + no overflow") << TPingValue::PingNo << INT_MAX << true << 500;
    QTest::newRow("int min - no overflow") << TPingValue::TimeOut << INT_MIN << false << 100;
}

void TestSettings::stepLimits()
{
    QFETCH(TPingValue, which);
    QFETCH(int, value);
    QFETCH(bool, up);
    QFETCH(int, expected);

    // Every row's value must have limits; an empty optional fails the row before the step is
    // tried.
    const auto limits = PingStepLimits(which);
    QVERIFY(limits.has_value());
    QCOMPARE(up ? StepUp(value, *limits) : StepDown(value, *limits), expected);

    // The window does the same, starting from its value, and shows the result.
    TSystemSettings window;
    // The window can only hold an out-of-range value by loading it, so the value goes through the
    // settings file first.
    TPingSettings s = window.CurrentSettings();
    s.SetValue(which, value);
    QVERIFY(SavePingSettings(PingSettingsFileName(), s));
    window.LoadPingSettingsActionExecute();
    // The window must step from the loaded value and both store and show the result, matching
    // StepUp/StepDown.
    up ? window.SelectedValueUp(which) : window.SelectedValueDown(which);
    QCOMPARE(window.CurrentSettings().Value(which), expected);
    QCOMPARE(fieldOf(window, which)->text(), QString::number(expected));
}

void TestSettings::colorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("bgr");
    QTest::addColumn<QString>("written");

    // Every standard named colour must read back to its own value and be written by its own name.
    for (const TNamedColor &c : StandardColors())
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << uint(c.bgr) << QString::fromLatin1(c.name);
    // Expected rules: names ignore case and surrounding spaces, and "clGrey" is taken as clGray.
    // "$" text is hex in blue-green-red order, written back as a name when a standard colour
    // matches, else "$00" and six upper-case digits. Decimal 1193046 equals 0x123456 and is
    // written "$00123456"; "$FF" is 0x0000FF, written "clRed".
    QTest::newRow("name in any case") << "CLgRAY" << 0x808080u << "clGray";
    QTest::newRow("other spelling") << "clGrey" << 0x808080u << "clGray";
    QTest::newRow("padded") << "  clRed " << 0x0000FFu << "clRed";
    QTest::newRow("graph default") << "$00FFD680" << 0xFFD680u << "$00FFD680";
    QTest::newRow("lower-case hex") << "$00ffd680" << 0xFFD680u << "$00FFD680";
    QTest::newRow("hex of a named colour") << "$00FF0000" << 0xFF0000u << "clBlue";
    QTest::newRow("short hex") << "$FF" << 0x0000FFu << "clRed";
    QTest::newRow("zero padding") << "$00000001" << 0x000001u << "$00000001";
    QTest::newRow("decimal") << "1193046" << 0x123456u << "$00123456";
}

void TestSettings::colorText()
{
    QFETCH(QString, text);
    QFETCH(uint, bgr);
    QFETCH(QString, written);

    bool ok = false;
    // TColor(1, 2, 3) is a fallback no row yields, so a wrong result cannot pass by matching it.
    const TColor color = StringToColor(text, TColor(1, 2, 3), &ok);
    QVERIFY(ok);
    QCOMPARE(color.toBGR(), bgr);
    QCOMPARE(ColorToString(color), written);
    // Reading the written text must give the same colour, so writing and reading round-trip; this
    // call leaves out the ok pointer.
    QCOMPARE(StringToColor(written, TColor(1, 2, 3)), color);
}

void TestSettings::badColorText_data()
{
    QTest::addColumn<QString>("text");
    // Each text must be rejected: empty, an unknown name, a name without its prefix, "#" hex, a
    // bare "$", values above 0xFFFFFF in hex or decimal, more than eight hex digits, signs, "0x",
    // inner spaces, non-hex digits, and negative or fractional decimals.
    for (const char *bad : {"", "clNope", "gray", "#FF0000", "$", "$01000000", "$FFFFFFFF", "$123456789",
                            "$-1", "$+12", "$0x12", "$12 34", "$GG", "-5", "16777216", "1.5"})
        QTest::newRow(*bad ? bad : "empty") << QString::fromLatin1(bad);
}

void TestSettings::badColorText()
{
    QFETCH(QString, text);
    // ok starts true so the test proves StringToColor sets it to false.
    bool ok = true;
    // A rejected text must return the fallback exactly.
    QCOMPARE(StringToColor(text, TColor(1, 2, 3), &ok), TColor(1, 2, 3));
    QVERIFY(!ok);
}

void TestSettings::iniWriteOrderAndReadBack()
{
    const QString fileName = m_config->filePath(QStringLiteral("test.ini"));
    TIniFile ini(fileName);
    // Writes go to two sections in turn so the saved text shows that sections and keys keep the
    // order of their first write, not alphabetical order.
    ini.WriteString(QStringLiteral("Zeta"), QStringLiteral("Second Key"), QStringLiteral("b"));
    ini.WriteString(QStringLiteral("Alpha"), QStringLiteral("Key"), QStringLiteral("1"));
    ini.WriteInteger(QStringLiteral("Zeta"), QStringLiteral("First"), -7);
    // Same key in another case: updated in place, first spelling kept.
    ini.WriteString(QStringLiteral("zeta"), QStringLiteral("second key"), QStringLiteral("updated"));
    // A value cannot add lines (and so keys) of its own.
    ini.WriteString(QStringLiteral("Alpha"), QStringLiteral("Bad"), QStringLiteral("x\n[Zeta]\nFirst=99\r"));
    // Expected text: a blank line between sections and a newline after the last key. The value's
    // line breaks became spaces and its trailing carriage return left nothing.
    QCOMPARE(ini.ToText(), QByteArray("[Zeta]\nSecond Key=updated\nFirst=-7\n\n"
                                      "[Alpha]\nKey=1\nBad=x [Zeta] First=99\n"));

    // QVERIFY2 prints the error text if the save fails.
    QVERIFY2(ini.Save(), qPrintable(ini.ErrorString()));
    // Saving again with owner-only permissions replaces those of the old file.
    ini.SetFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY2(ini.Save(), qPrintable(ini.ErrorString()));
    // No group or other read/write bit may remain after the second save.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFileInfo(fileName).permissions() & others, QFileDevice::Permissions());

    TIniFile back(fileName);
    QVERIFY(back.Load());
    QCOMPARE(back.Sections(), QStringList({"Zeta", "Alpha"}));
    // Section and key lookups ignore case when reading too: "zeta", "ZETA" and "first" find the
    // keys written as "Zeta" and "First".
    QCOMPARE(back.Keys(QStringLiteral("zeta")), QStringList({"Second Key", "First"}));
    QCOMPARE(back.ReadInteger(QStringLiteral("ZETA"), QStringLiteral("first"), 0), -7);
    QCOMPARE(back.ReadString(QStringLiteral("Alpha"), QStringLiteral("Bad")), QStringLiteral("x [Zeta] First=99"));
    // Missing keys return the given default, for strings and integers alike.
    QCOMPARE(back.ReadString(QStringLiteral("Alpha"), QStringLiteral("None"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QCOMPARE(back.ReadInteger(QStringLiteral("Alpha"), QStringLiteral("None"), 5), 5);
    // The reloaded file must produce the same text as the object that wrote it.
    QCOMPARE(back.ToText(), ini.ToText());
}

void TestSettings::iniSaveFailure()
{
    // An object without a file name can still collect values; only Save needs a target.
    TIniFile ini;
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
    // Two failing targets: a path inside folders that do not exist, and the path of an existing
    // folder.
    for (const QString &fileName : {m_config->filePath(QStringLiteral("no/such/folder/x.ini")), m_config->path()}) {
        ini.SetFileName(fileName);
        QVERIFY(!ini.Save());
        // The error must name the target in native separator form.
        QVERIFY2(ini.ErrorString().contains(QDir::toNativeSeparators(fileName)), qPrintable(ini.ErrorString()));
    }
    // A failed save onto a folder name must leave that folder in place.
    QVERIFY(QFileInfo(m_config->path()).isDir());
}

// Each line means the same before and after a save: read -> save -> read
// gives the same sections, keys and values, and saving again the same text.
void TestSettings::iniLinesReadTheSameAfterSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("contents");
    // UTF-8 bytes of the no-break space (U+00A0) and of the byte-order mark (U+FEFF).
    const QByteArray nbsp = "\xC2\xA0", bom = "\xEF\xBB\xBF";
    // Expected key text for the row where a byte-order mark sits inside a key and is kept there.
    const QString feff(QChar(0xFEFF));
    // These rows expect no-break spaces and byte-order marks to count as blank space at a line's
    // start, around "=" and around a section name, but not inside a key. Text after "]" is
    // dropped, so "[b] k=v" starts section b without a key k.
    QTest::newRow("no-break space before a section line")
        << "[a]\nx=1\n" + nbsp + "[b] k=v\ny=2\n" << "a{x=1} b{y=2}";
    QTest::newRow("byte-order mark before a section line")
        << "[a]\nx=1\n" + bom + "[b] k=v\ny=2\n" << "a{x=1} b{y=2}";
    QTest::newRow("space and byte-order mark before a key") << "[a]\n " + bom + "k=v\n" << "a{k=v}";
    QTest::newRow("byte-order mark inside a key") << "[a]\nk" + bom + "k=v\n" << "a{k" + feff + "k=v}";
    QTest::newRow("no-break spaces around the equals sign") << "[a]\nk" + nbsp + "=" + nbsp + "v\n" << "a{k=v}";
    QTest::newRow("byte-order marks at the start") << bom + bom + "[a]\nk=v\n" << "a{k=v}";
    QTest::newRow("byte-order mark around a section name") << "[" + bom + "b" + bom + "]\nk=v\n" << "b{k=v}";
    QTest::newRow("no-break space before a comment") << "[a]\n" + nbsp + ";k=v\n" << "a{}";
    // An unreadable section line drops its section along with the keys under it, which are not
    // filed under the previous section.
    QTest::newRow("unreadable section line") << QByteArray("[a]\nx=1\n[\xff]\nk=v\n") << "a{x=1}";
    // Here the unreadable bytes stop "[b]" from being a section line, so k=v lands in section a.
    QTest::newRow("unreadable line before a bracket") << QByteArray("[a]\n\xff[b]\nk=v\n") << "a{k=v}";
    // A lone carriage return stays inside the value, and the value splits only at the first equals
    // sign.
    QTest::newRow("carriage return inside a value") << QByteArray("[a]\nk=v\rw\r\n") << "a{k=v\rw}";
    QTest::newRow("equals signs and brackets in a value") << QByteArray("[a]\nk==[b]=\n") << "a{k==[b]=}";
    QTest::newRow("section name with spaces, text after it")
        << QByteArray("[ b c ] tail\nk=v\n") << "b c{k=v}";
}

void TestSettings::iniLinesReadTheSameAfterSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, contents);
    TIniFile read;
    // Parse works on bytes in memory, so no file is involved.
    read.Parse(file);
    QCOMPARE(iniContents(read), contents);
    const QByteArray saved = read.ToText();
    TIniFile again;
    again.Parse(saved);
    QCOMPARE(iniContents(again), contents);
    // A second save must give the same bytes as the first, so the text form settles after one
    // save.
    QCOMPARE(again.ToText(), saved);
}

void TestSettings::paneLinesSavedInTheirOwnSection()
{
    const QString fileName = m_config->filePath(QStringLiteral("panes.ini"));
    // Only the pane line count differs from the standard settings.
    const TPingSettings changed = standardWith([](auto &s) { s.PaneLines = 300; });
    QVERIFY(SavePingSettings(fileName, changed));
    // The pane section is appended after the standard text; freshStartWritesStandardFile shows it
    // is absent when the count is standard.
    QCOMPARE(readAll(fileName), StandardFile + "\n[PING PANE SETTINGS]\nPane Lines=300\n");
    TPingSettings read;
    QVERIFY(LoadPingSettings(fileName, read));
    QCOMPARE(read, changed);
}

void TestSettings::loadSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TPingSettings>("expected");

    // Puts the system section header before the given lines.
    const auto sys = [](const QByteArray &body) { return QByteArray("[PING SYSTEM SETTINGS]\n") + body; };
    // The NUL byte splits "Buffer Size=48" inside its value; the row expects that value rejected
    // and the next line still read.
    QByteArray nul = sys("Buffer Size=4");
    nul += '\0';
    nul += "8\nTime Out=250\n";

    QTest::newRow("standard file") << StandardFile << TPingSettings();
    // Keys missing from an existing file take standard values, not the ones the settings held
    // before loading.
    QTest::newRow("absent keys") << sys("TTL=7\n") << standardWith([](auto &s) { s.TTL = 7; });
    QTest::newRow("empty value") << sys("Time Out=\nTTL=7\n") << standardWith([](auto &s) { s.TTL = 7; });
    // A value must be a whole decimal number: "12abc" and "0x10" are rejected, not read in part.
    QTest::newRow("not numbers") << sys("Time Out=fast\nBuffer Size=12abc\nTTL=0x10\n") << TPingSettings();
    QTest::newRow("beyond 32 bits") << sys("Time Out=99999999999\nTTL=-99999999999\n") << TPingSettings();
    // Loading does not enforce step limits: TTL 300 and time-out -5 are kept as written.
    QTest::newRow("outside limits taken as is")
        << sys("TTL=300\nTime Out=-5\n") << standardWith([](auto &s) { s.TTL = 300; s.TimeOut = -5; });
    QTest::newRow("spaces, CRLF, any case")
        << QByteArray("[ping system settings]\r\n  time out  =  250  \r\nPING NO=7\r\n")
        << standardWith([](auto &s) { s.TimeOut = 250; s.PingNo = 7; });
    QTest::newRow("colours")
        << QByteArray("[PING GRAPH SETTINGS]\nProcess Graph Color=clRed\n"
                      "[PING FONT SETTINGS]\nResult Color=$00123456\nError Color=clnavy\n")
        << standardWith([](auto &s) {
               s.GraphColor = Red;
               // "$00123456" is blue 0x12, green 0x34, red 0x56, hence TColor(0x56, 0x34, 0x12);
               // "clnavy" shows names ignore case here too.
               s.ResultsColor = TColor(0x56, 0x34, 0x12);
               s.ErrorColor = TColor(0, 0, 128);
           });
    QTest::newRow("pane lines") << QByteArray("[PING PANE SETTINGS]\nPane Lines=200\n")
                                << standardWith([](auto &s) { s.PaneLines = 200; });
    // A pane line count of zero is rejected and the standard count is used.
    QTest::newRow("pane lines not above zero") << QByteArray("[PING PANE SETTINGS]\nPane Lines=0\n") << TPingSettings();
    QTest::newRow("unreadable colours")
        << QByteArray("[PING GRAPH SETTINGS]\nProcess Graph Color=pink\n"
                      "[PING FONT SETTINGS]\nResult Color=\nDebug Color=$GG\n")
        << TPingSettings();
    QTest::newRow("over-long line")
        << sys("TTL=7\nInterval=" + QByteArray(100000, '9') + "\nTime Out=250\n")
        << standardWith([](auto &s) { s.TTL = 7; s.TimeOut = 250; });
    QTest::newRow("NUL byte") << nul << standardWith([](auto &s) { s.TimeOut = 250; });
    QTest::newRow("invalid UTF-8")
        << sys("Buffer Size=\xff\xfe\nTime Out=250\nRetries No=\xc3\x28 5\nTTL=7\n")
        << standardWith([](auto &s) { s.TimeOut = 250; s.TTL = 7; });
    QTest::newRow("alert losses")
        << QByteArray("[PING ALERT SETTINGS]\nConsecutiveLosses=5\n") << standardWith([](auto &s) { s.AlertLosses = 5; });
    // An alert loss count of zero is raised to one rather than replaced by the standard value.
    QTest::newRow("alert losses at least one")
        << QByteArray("[PING ALERT SETTINGS]\nConsecutiveLosses=0\n") << standardWith([](auto &s) { s.AlertLosses = 1; });
    QTest::newRow("hop loss limit")
        << QByteArray("[PING ALERT SETTINGS]\nHopLossPercent=35\n") << standardWith([](auto &s) { s.AlertHopLoss = 35; });
    // A hop loss limit of zero is rejected and the standard limit is kept.
    QTest::newRow("hop loss limit out of range")
        << QByteArray("[PING ALERT SETTINGS]\nHopLossPercent=0\n") << TPingSettings();
    // The key under the unreadable section header is not filed under the previous section, so Time
    // Out stays standard.
    QTest::newRow("unreadable section keeps its keys")
        << sys("TTL=7\n") + "[\xff\xfe]\nTime Out=1\n" << standardWith([](auto &s) { s.TTL = 7; });
    // Of a repeated key, the first value wins.
    QTest::newRow("first of a repeated key") << sys("TTL=7\nTTL=9\n") << standardWith([](auto &s) { s.TTL = 7; });
    // Keys before any section header belong to no section and are ignored.
    QTest::newRow("keys before any section")
        << QByteArray("Time Out=250\n") + sys("TTL=7\n") << standardWith([](auto &s) { s.TTL = 7; });
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF") + sys("TTL=7\n") << standardWith([](auto &s) { s.TTL = 7; });
    // Only "1" turns Prefer IPv6 on; "yes" leaves it at the standard value.
    QTest::newRow("prefer IPv6") << sys("Prefer IPv6=1\n") << standardWith([](auto &s) { s.PreferIPv6 = true; });
    QTest::newRow("prefer IPv6, other values") << sys("Prefer IPv6=yes\nTTL=7\n")
                                               << standardWith([](auto &s) { s.TTL = 7; });
    // A file larger than MaxFileSize still loads, but a line that starts past the limit is not
    // read.
    QTest::newRow("past the size limit")
        << sys("TTL=7\n") + QByteArray(TIniFile::MaxFileSize, '\n') + "Time Out=250\n"
        << standardWith([](auto &s) { s.TTL = 7; });
}

void TestSettings::loadSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(TPingSettings, expected);

    // Any file name works here; LoadPingSettings reads the given path.
    const QString fileName = m_config->filePath(QStringLiteral("OrvikPing.ini"));
    QVERIFY(writeAll(fileName, file));
    // Every value counts: a file that exists sets them all, defaults included.
    TPingSettings loaded = standardWith([](auto &s) { s.TimeOut = 1; s.TTL = 2; s.PingNo = 3; s.InfoColor = Red; });
    QVERIFY(LoadPingSettings(fileName, loaded));
    QCOMPARE(loaded, expected);
}

void TestSettings::missingFileLeavesValuesUnchanged()
{
    const TPingSettings changed = standardWith([](auto &s) { s.TTL = 9; s.GraphColor = Red; });
    TPingSettings s = changed;
    // A missing file and a folder both make loading fail and leave every value untouched, unlike
    // an existing file.
    QVERIFY(!LoadPingSettings(m_config->filePath(QStringLiteral("none.ini")), s));
    QVERIFY(!LoadPingSettings(m_config->path(), s)); // a folder, not a file
    QCOMPARE(s, changed);
    // A pipe is not read at all (reading it would wait for a writer).
    const QString fifo = m_config->filePath(QStringLiteral("fifo.ini"));
    // mkfifo is POSIX; 0600 gives the owner read and write access.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TIniFile pipe(fifo);
    QVERIFY(!pipe.Load());

    // No settings file exists, so loading fails and the window keeps its stepped TTL: 128 + 1 =
    // 129, both stored and shown.
    TSystemSettings window;
    window.SelectedValueUp(TPingValue::TTL);
    window.LoadPingSettingsActionExecute();
    QCOMPARE(window.CurrentSettings().TTL, 129);
    QCOMPARE(FindControl<QLineEdit>(&window, "PingTTL")->text(), QStringLiteral("129"));
}

void TestSettings::freshStartWritesStandardFile()
{
    TSystemSettings window;
    QCOMPARE(window.objectName(), QStringLiteral("SystemSettings"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("OKButton"))->text(), QStringLiteral("Applay"));
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QCOMPARE(pages->tabText(1), QStringLiteral("List of Addresses "));
    // Changes a number up, another down and a colour, so the reset has something to undo in each
    // kind of value.
    window.SelectedValueUp(TPingValue::TimeOut);
    window.SelectedValueDown(TPingValue::PingNo);
    FindControl<TColorComboBox>(&window, "PingDebugColor")->SetSelectedColor(Red);

    // The standard reset must restore every value and field without writing the file.
    window.SetStandardSettingsActionExecute();
    QCOMPARE(window.CurrentSettings(), TPingSettings());
    const QStringList shown = {FindControl<QLineEdit>(&window, "PingTimeOut")->text(), FindControl<QLineEdit>(&window, "PingBufferSize")->text(), FindControl<QLineEdit>(&window, "PingTTL")->text(),
                               FindControl<QLineEdit>(&window, "PingRetries")->text(), FindControl<QLineEdit>(&window, "PingInterval")->text(), FindControl<QLineEdit>(&window, "PingNo")->text()};
    QCOMPARE(shown, QStringList({"4000", "32", "128", "4", "300", "100"}));
    QVERIFY(!QFileInfo::exists(PingSettingsFileName())); // nothing written before Save

    QVERIFY2(window.SavePingSettingsActionExecute(), qPrintable(window.LastSaveError()));
    // The settings file lies under XDG_CONFIG_HOME in a fixed sub-path.
    QCOMPARE(PingSettingsFileName(), m_config->path() + QStringLiteral("/Telmar/OrvikPing/System/OrvikPing.ini"));
    // Saving standard settings must produce exactly the standard text, byte for byte.
    QCOMPARE(readAll(PingSettingsFileName()), StandardFile);

    TSystemSettings other;
    other.SelectedValueUp(TPingValue::Interval);
    FindControl<TColorComboBox>(&other, "PingGraphColor")->SetSelectedColor(Red);
    // Loading replaces the unsaved changes of the second window with the file's values.
    other.LoadPingSettingsActionExecute();
    QCOMPARE(other.CurrentSettings(), TPingSettings());
}

void TestSettings::stepButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<TPingValue>("which");
    QTest::addColumn<int>("expected");

    // Each row names a button, its tooltip, and the value after one click from the standard
    // setting. "buffer -" stays at 32 because 32 is the lowest buffer size.
    QTest::newRow("time-out -") << "PingTimeOutDownButton" << "Receive Timeout [-]" << TPingValue::TimeOut << 3900;
    QTest::newRow("time-out +") << "PingTimeOutUpButton" << "Receive Timeout [+]" << TPingValue::TimeOut << 4100;
    QTest::newRow("buffer -") << "PingBufferSizeDownButton" << "Interval [-]" << TPingValue::BufferSize << 32;
    QTest::newRow("buffer +") << "PingBufferSizeUpButton" << "Interval [+]" << TPingValue::BufferSize << 40;
    QTest::newRow("TTL -") << "PingTTLDownButton" << "Interval [-]" << TPingValue::TTL << 127;
    QTest::newRow("retries +") << "PingRetriesUpButton" << "Interval [+]" << TPingValue::RetriesNo << 5;
    QTest::newRow("interval -") << "PingIntervalDownButton" << "Interval [-]" << TPingValue::Interval << 200;
    QTest::newRow("ping count +") << "PingNoUpButton" << "Interval [+]" << TPingValue::PingNo << 101;
}

void TestSettings::stepButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(TPingValue, which);
    QFETCH(int, expected);

    TSystemSettings window;
    auto *b = window.findChild<QToolButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), hint);
    QLineEdit *field = fieldOf(window, which);
    // Only the ping count field is editable; the others change only through their buttons.
    QCOMPARE(field->isReadOnly(), which != TPingValue::PingNo);
    // The buttons start from the stored value, not from what the field shows.
    field->setText(QStringLiteral("7"));
    b->click();
    QCOMPARE(window.CurrentSettings().Value(which), expected);
    QCOMPARE(field->text(), QString::number(expected));
}

void TestSettings::loadedOutOfRangeValueStepsBackInside()
{
    // Saves an out-of-range TTL and two colours so loading shows how each is applied.
    QVERIFY(SavePingSettings(PingSettingsFileName(), standardWith([](auto &s) {
        s.TTL = 300;
        s.ResultsColor = Red;
        s.GraphColor = TColor(1, 2, 3);
    })));
    TSystemSettings window;
    window.LoadPingSettingsActionExecute();
    // Loading shows an out-of-range value as is, without stepping it.
    QCOMPARE(FindControl<QLineEdit>(&window, "PingTTL")->text(), QStringLiteral("300"));
    QCOMPARE(window.CurrentSettings().TTL, 300);
    QCOMPARE(FindControl<TColorComboBox>(&window, "PingResultsColor")->SelectedColor(), Red);
    QCOMPARE(lineColor(FindControl<TRichTextPane>(&window, "TextColorMemo"), 0), Red);
    QCOMPARE(previewLine(window)->pen().color(), QColor(1, 2, 3));

    // The first click brings 300 to the range end 255, not 301.
    window.findChild<QToolButton *>(QStringLiteral("PingTTLUpButton"))->click();
    QCOMPARE(FindControl<QLineEdit>(&window, "PingTTL")->text(), QStringLiteral("255"));
    QCOMPARE(window.CurrentSettings().TTL, 255);
}

void TestSettings::cancelKeepsValuesAndLeavesFile()
{
    TSystemSettings window;
    // Saves first so there is a file whose bytes can be compared after the cancel.
    QVERIFY(window.SavePingSettingsActionExecute());
    const QByteArray before = readAll(PingSettingsFileName());

    // The timer fires inside the modal loop that Execute starts.
    QTimer::singleShot(0, &window, [&] {
        window.findChild<QToolButton *>(QStringLiteral("PingTimeOutUpButton"))->click();
        window.findChild<QToolButton *>(QStringLiteral("PingNoDownButton"))->click();
        // Escape rejects the dialog, so Execute returns false.
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    QVERIFY(!window.Execute());
    // Cancel neither undoes the clicks in the window's values nor writes them to the file.
    QCOMPARE(window.CurrentSettings().TimeOut, 4100);
    QCOMPARE(window.CurrentSettings().PingNo, 99);
    QCOMPARE(readAll(PingSettingsFileName()), before);
}

void TestSettings::okSavesButtonValuesNotTypedCount()
{
    TSystemSettings window;
    QTimer::singleShot(0, &window, [&] {
        window.activateWindow();
        // A failed QVERIFY here only leaves the lambda; the delayed reject below still ends the
        // loop.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The button moves the stored count from 100 to 101 before "42" is typed.
        window.findChild<QToolButton *>(QStringLiteral("PingNoUpButton"))->click();
        FindControl<QLineEdit>(&window, "PingNo")->setFocus();
        FindControl<QLineEdit>(&window, "PingNo")->setText(QStringLiteral("42"));
        // Return in the field must accept the dialog through OK.
        QTest::keyClick(FindControl<QLineEdit>(&window, "PingNo"), Qt::Key_Return);
    });
    // Should Enter not reach OK, the window must still close for the test to end.
    QTimer::singleShot(5000, &window, &QDialog::reject);
    QVERIFY(window.Execute());
    QVERIFY(!window.isVisible());
    QCOMPARE(FindControl<QLineEdit>(&window, "PingNo")->text(), QStringLiteral("42")); // what the main window takes over
    QCOMPARE(window.CurrentSettings().PingNo, 101);                    // what the file keeps
    // The file gets the stored count from the button, not the typed one.
    QVERIFY(readAll(PingSettingsFileName()).contains("\nPing No=101\n"));
}

// Checking "Prefer IPv6" and OK stores it under its own key; unchecking
// and OK again leaves the file as an older version wrote it.
void TestSettings::preferIPv6IsSavedOnlyWhenChecked()
{
    // Each run clicks the check box once near its left edge at mid-height, then presses OK, so
    // successive runs toggle the setting.
    const auto runWindow = [] {
        TSystemSettings window;
        QTimer::singleShot(0, &window, [&] {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            auto *check = window.findChild<QCheckBox *>(QStringLiteral("PreferIPv6Check"));
            QVERIFY(check && check->isEnabled());
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        });
        QTimer::singleShot(5000, &window, &QDialog::reject);
        QVERIFY(window.Execute());
    };
    runWindow();
    // OK updates the shared settings store as well as the file.
    QVERIFY(PingSettingsStore().Value().PreferIPv6);
    QVERIFY(readAll(PingSettingsFileName()).contains("\nPrefer IPv6=1\n"));
    runWindow();
    QVERIFY(!PingSettingsStore().Value().PreferIPv6);
    QVERIFY(!readAll(PingSettingsFileName()).contains("Prefer IPv6"));
    // With Prefer IPv6 off, the key is left out entirely and the file equals the standard text.
    QCOMPARE(readAll(PingSettingsFileName()), StandardFile);
}

void TestSettings::saveToUnwritablePlaceFails()
{
    // A file where the settings folder should be: no one can write there, root included.
    QVERIFY(writeAll(m_config->filePath(QStringLiteral("Telmar")), "not a folder"));
    TSystemSettings window;
    QVERIFY(!window.SavePingSettingsActionExecute());
    QVERIFY2(window.LastSaveError().contains(QStringLiteral("Telmar")), qPrintable(window.LastSaveError()));

    QString error;
    // The optional error argument receives the message; a folder's path is not a writable settings
    // file.
    QVERIFY(!SavePingSettings(m_config->path(), TPingSettings(), &error)); // the name of a folder
    QVERIFY2(error.contains(m_config->path()), qPrintable(error));

    // OK still closes with OK, but tells the operator the settings were not stored.
    QString shown;
    QTimer::singleShot(0, &window, [&] {
        // Polls every 20 ms for the modal message box, records its text and closes it; it stops
        // once text is captured or after 200 ticks, about four seconds.
        auto *poll = new QTimer(&window);
        int tries = 0;
        connect(poll, &QTimer::timeout, &window, [&, poll] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->close();
            }
            if (!shown.isEmpty() || ++tries > 200)
                poll->deleteLater();
        });
        poll->start(20);
        // The poll starts first because the message box shown during OK may run its own modal loop
        // and block this call until it closes.
        FindControl<QAction>(&window, "OKAction")->trigger();
    });
    // The dialog still returns accepted although the save failed.
    QVERIFY(window.Execute());
    // The message shown must be the same text LastSaveError returns.
    QCOMPARE(shown, window.LastSaveError());
}

void TestSettings::showRedrawsGraphAndRecreatesMissingFolder()
{
    TSystemSettings window;
    // Steps three values before the window is first shown, while the settings folder does not yet
    // exist.
    window.SelectedValueUp(TPingValue::TimeOut);
    window.SelectedValueUp(TPingValue::TTL);
    window.SelectedValueUp(TPingValue::PingNo);
    QVERIFY(!QFileInfo::exists(PingSettingsFolder()));

    window.show();
    // Showing creates the missing settings folder.
    QVERIFY(QFileInfo(PingSettingsFolder()).isDir());
    // After showing, the stored time-out and TTL are standard again while the ping count keeps its
    // step to 101.
    const TPingSettings reset = standardWith([](auto &s) { s.PingNo = 101; });
    QCOMPARE(window.CurrentSettings(), reset);
    QCOMPARE(FindControl<QLineEdit>(&window, "PingTimeOut")->text(), QStringLiteral("4100")); // the fields keep what they showed

    const QList<QPointF> first = previewLine(window)->points();
    // The preview has 31 points at x = 0, 2, …, 60, each y between 8 and 31.
    QCOMPARE(first.size(), 31);
    for (int i = 0; i < first.size(); ++i) {
        QCOMPARE(first[i].x(), 2.0 * i);
        QVERIFY(first[i].y() >= 8 && first[i].y() <= 31);
    }

    // Shown again with the folder in place: a new graph, the values stay.
    window.hide();
    // With the folder now present, showing again keeps the stored values: TTL becomes 128 + 1 =
    // 129 and stays.
    window.SelectedValueUp(TPingValue::TTL);
    window.show();
    QCOMPARE(window.CurrentSettings().TTL, 129);
    QCOMPARE(previewLine(window)->points().size(), 31);
    // The second show must draw a new set of points.
    QVERIFY(previewLine(window)->points() != first);
    window.hide();
}

void TestSettings::pickersRedrawSampleAndGraph()
{
    TSystemSettings window;
    QCOMPARE(FindControl<TRichTextPane>(&window, "TextColorMemo")->Text(),
             QStringLiteral("Results Color ...\nDebug Information Color ...\nAddress Information Color ...\n"
                            "Timeout Error Color ...\nError Message Color ...\n\nText Default Color ..."));

    // Counts selections made through the list, to tell them apart from colours set in code.
    QSignalSpy selected(FindControl<TColorComboBox>(&window, "PingErrorColor"), &TColorComboBox::ColorSelected);
    FindControl<TColorComboBox>(&window, "PingErrorColor")->setCurrentIndex(FindControl<TColorComboBox>(&window, "PingErrorColor")->findText(QStringLiteral("Red")));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(window.CurrentSettings().ErrorColor, Red);
    QCOMPARE(lineColor(FindControl<TRichTextPane>(&window, "TextColorMemo"), 4), Red);
    // The timeout line keeps the standard gray.
    QCOMPARE(lineColor(FindControl<TRichTextPane>(&window, "TextColorMemo"), 3), Gray);

    FindControl<TColorComboBox>(&window, "PingGraphColor")->setCurrentIndex(FindControl<TColorComboBox>(&window, "PingGraphColor")->findText(QStringLiteral("Lime")));
    // Choosing "Lime" recolours the preview line's pen at once.
    QCOMPARE(previewLine(window)->pen().color(), QColor(0, 255, 0));

    // A colour without a name is listed by its value; setting it is not a selection.
    FindControl<TColorComboBox>(&window, "PingErrorColor")->SetSelectedColor(TColor(1, 2, 3));
    // TColor(1, 2, 3) has blue 3, green 2, red 1, so its value reads "$00030201".
    QCOMPARE(FindControl<TColorComboBox>(&window, "PingErrorColor")->currentText(), QStringLiteral("$00030201"));
    QCOMPARE(FindControl<TColorComboBox>(&window, "PingErrorColor")->SelectedColor(), TColor(1, 2, 3));
    FindControl<TColorComboBox>(&window, "PingErrorColor")->SetSelectedColor(Gray);
    QCOMPARE(FindControl<TColorComboBox>(&window, "PingErrorColor")->currentText(), QStringLiteral("Gray"));
    // The two colours set in code emitted no selection signal; the count is still 1.
    QCOMPARE(selected.count(), 1);
}

// Generates main, which creates the application object and runs every private slot of the class,
// with init before each test.
QTEST_MAIN(TestSettings)
void TestSettings::fixedDialogWithoutMinimiseOrMaximise()
{
    // The settings window is given a parent widget, as in the program.
    QWidget main; // the window set makes it a child of the main window
    TSystemSettings window(&main);
    window.show();
    // Waits until the window is on screen, so its native window exists and its flags are final.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // What the window system is asked for: a dialog whose title bar holds a
    // close button only, whatever the platform adds by default.
    const Qt::WindowFlags flags = window.windowHandle()->flags();
    // The type bits must be exactly Dialog.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint));
    // One size that the operator cannot change.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), window.minimumSize());
    window.hide();
}

#include "tst_settings.moc"
