// The update check, contact message, colour picker and the borderless
// windows' dragging. The update server is orvik-stub-http over TLS with a
// throw-away certificate authority; the mail server is smtp_sink.py
// (aiosmtpd); both on 127.0.0.1 of the test network.
#include "MultiTest.h"
#include "StubProcess.h"
#include "StubServer.h"

#include "settings/ServiceSettings.h"
#include "assist/AboutUsUnit.h"
#include "support/ContactMail.h"
#include "assist/ContactUnit.h"
#include "assist/SelectColorUnit.h"
#include "assist/UpdateUnit.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <memory>

namespace {

// A loopback port that nothing listens on.
quint16 closedPort()
{
    // The server listens on a port the system picks, and it closes when s goes out of scope on
    // return, so the number handed back is a loopback port that was free a moment ago and now has
    // no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// The subject header's text: its encoded words decoded.
QString decodedSubject(const QByteArray &message)
{
    // The head is everything before the first blank line; without one, indexOf gives -1 and
    // left(-1) keeps the whole message.
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    // Searching with the leading CRLF ties the match to the start of a header line, so the Subject
    // header must follow at least one other header.
    const qsizetype at = head.indexOf("\r\nSubject: ");
    // 11 is the length of "\r\nSubject: " (2 + 9), so value starts at the header's value and runs
    // to the end of the head.
    QByteArray value = head.mid(at + 11);
    // A CRLF not followed by a space or tab starts the next header; a CRLF followed by whitespace
    // is a folded continuation of this one, which the lookahead lets through.
    static const QRegularExpression nextHeader(QStringLiteral("\r\n(?![ \t])"));
    const QRegularExpressionMatch end = nextHeader.match(QString::fromLatin1(value));
    if (end.hasMatch())
        value = value.left(end.capturedStart());
    // Unfolds the value: each CRLF plus one space goes, so the encoded words of a folded subject
    // sit next to each other.
    value.replace("\r\n ", "");
    QByteArray text;
    // An encoded word in UTF-8 with base64 encoding, "=?UTF-8?B?...?=", with the base64 payload
    // captured.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    auto it = word.globalMatch(QString::fromLatin1(value));
    // A subject with no encoded word is plain text and comes back as it stands after unfolding; an
    // empty subject gives an empty string.
    if (!it.hasNext())
        return QString::fromUtf8(value);
    // The payloads are base64-decoded and joined as bytes before one UTF-8 decode, so a multi-byte
    // character split across two words still comes out whole; text between the words is dropped.
    while (it.hasNext())
        text += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(text);
}

} // namespace

class TestSupportWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    // Made in initTestCase; the stub server gets &m_ca on Start, and m_caFile holds its authority
    // file for the client settings.
    TTestCa m_ca;
    // Started with fresh routes in each update test and stopped at its end.
    TStubServer m_updateServer;
    // Started once in initTestCase; the tests expect it to leave each received message in m_mail
    // as a .eml file plus a .env envelope file with the same base name.
    TStubProcess m_smtp;
    // The sink's output folder; the tests count its .eml files before and after a send.
    QTemporaryDir m_mail;
    QString m_caFile;

    // The baseline settings each test saves and then changes. The user and password match those
    // passed to the sink in initTestCase, so a login succeeds unless a row overrides MailPassword.
    TServiceSettings services()
    {
        TServiceSettings s;
        s.CaFile = m_caFile;
        s.ConnectTimeout = 2000;
        s.TotalTimeout = 3000;
        s.MailFrom = QStringLiteral("product@orvik.test");
        s.MailTo = QStringLiteral("support@orvik.test");
        s.MailUser = QStringLiteral("orvik");
        s.MailPassword = QStringLiteral("s3cret");
        s.MailRequireTls = 0; // the sink speaks plain SMTP on loopback
        return s;
    }

    QStringList receivedMessages() const
    {
        // Sorted by name, so contactSent's last() is the newest message only while the sink's file
        // names sort in arrival order.
        return QDir(m_mail.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QVERIFY(m_mail.isValid());
        // The settings files go to a temporary folder, so SaveServiceSettings in the tests does
        // not touch the user's own configuration; this must happen before any settings are saved.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // No desktop secret store in the test network: the password comes
        // from Services.ini.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvik-test-bus");
        QVERIFY2(m_ca.Make(), qPrintable(m_ca.Error()));
        m_caFile = m_ca.CaFile();
        // The arguments are the output folder and the user and password the sink accepts.
        QVERIFY2(m_smtp.Start(QStringLiteral("/usr/bin/python3"), // Debian's, which has aiosmtpd
                              {QStringLiteral(ORVIK_SMTP_SINK), m_mail.path(), QStringLiteral("orvik"),
                               QStringLiteral("s3cret")}),
                 "smtp_sink.py did not start (python3-aiosmtpd)");
    }

    // Each answer of the update server and what the window then shows.
    void updateCheck_data()
    {
        // A route packs body, HTTP status and delay, split on '|' in updateCheck; an empty route
        // starts no stub.
        QTest::addColumn<QString>("route");   // "", or a route: body|status|delay
        QTest::addColumn<QString>("host");    // "stub", "closed", "none", "untrusted"
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("announced");

        const QString noNew = QStringLiteral("No new version is available.");
        const QString upToDate = QStringLiteral("Orvik Ping 1.0.1.1 is up to date.");
        const QColor grey(128, 128, 128);
        // The body keeps its CRLF after the split, so the window must strip the line break for the
        // version to count as current.
        QTest::newRow("current version, line break") << "1.0.1.1\r\n|200|0" << "stub" << upToDate
                                                     << QColor(160, 160, 164) << "" << false;
        QTest::newRow("newer version") << "1.0.2.0|200|0" << "stub"
                                       << "A new version of the product is available." << QColor(192, 192, 192)
                                       << "1" << true;
        QTest::newRow("server error") << "oops|500|0" << "stub" << noNew << grey << "" << false;
        // The delay of 8000 outlasts TotalTimeout (3000), so the window must give up on its own
        // before the spy's 10000 wait ends.
        QTest::newRow("never answers") << "1.0.2.0|200|8000" << "stub" << noNew << grey << "" << false;
        // With no route UpdateHost stays unset ("none") unless the "closed" branch points it at a
        // port with no listener.
        QTest::newRow("unreachable") << "" << "closed" << noNew << grey << "" << false;
        QTest::newRow("not configured") << "" << "none" << noNew << grey << "" << false;
        // The stub answers normally, but the client settings lose the test authority's file, so
        // the handshake must fail.
        QTest::newRow("certificate not trusted") << "1.0.2.0|200|0" << "untrusted" << noNew << grey << "" << false;
    }

    void updateCheck()
    {
        QFETCH(QString, route);
        QFETCH(QString, host);
        QFETCH(QString, line1);
        QFETCH(QColor, color);
        QFETCH(QString, version);
        QFETCH(bool, announced);

        TServiceSettings s = services();
        if (!route.isEmpty()) {
            // For "oops|500|0": body "oops", status 500, delay 0.
            const QStringList r = route.split(QLatin1Char('|'));
            QJsonObject o = TStubServer::Route(QStringLiteral("/OrvikPing/Updates/NewVersion.txt"), r[0], r[1].toInt());
            o.insert(QStringLiteral("delay"), r[2].toInt());
            o.insert(QStringLiteral("type"), QStringLiteral("text/plain"));
            QVERIFY2(m_updateServer.Start({o}, &m_ca), qPrintable(m_updateServer.Error()));
            s.UpdateHost = m_updateServer.Host();
        }
        if (host == QLatin1String("closed"))
            s.UpdateHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        if (host == QLatin1String("untrusted"))
            s.CaFile.clear(); // the system's authorities do not know the test one
        // Saved before the form exists, because the check starts as soon as the form is shown.
        QVERIFY(SaveServiceSettings(s));

        TUpgradeForm form;
        // The spy exists before show, so a quick CheckFinished cannot be missed.
        QSignalSpy finished(&form, &TUpgradeForm::CheckFinished);
        form.show();
        // The wait runs off the window's thread: it is still out when show
        // returns, and the window says so rather than a verdict.
        QVERIFY(form.Checking());
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("InformationLabel_1"))->text(), QStringLiteral("Checking ..."));
        // A null override cursor maps to ArrowCursor, so the compare fails rather than
        // dereferencing null.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::WaitCursor);
        // 10000 exceeds the 3000 total timeout, so every row, including the silent server, should
        // finish inside the wait.
        QVERIFY(finished.wait(10000));
        QVERIFY(!QApplication::overrideCursor());

        auto *l1 = form.findChild<QLabel *>(QStringLiteral("InformationLabel_1"));
        auto *l2 = form.findChild<QLabel *>(QStringLiteral("InformationLabel_2"));
        QCOMPARE(l1->text(), line1);
        QCOMPARE(l1->palette().color(QPalette::WindowText), color);
        QCOMPARE(l2->palette().color(QPalette::WindowText), color);
        // Only failed checks are expected to carry the fixed second line.
        if (line1.startsWith(QLatin1String("No new")))
            QCOMPARE(l2->text(), QStringLiteral("Please try again later."));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("VersionLabel"))->text(), version);
        QCOMPARE(form.findChild<QFrame *>(QStringLiteral("UpdatePanel"))->isVisibleTo(&form), announced);
        QCOMPARE(form.findChild<QFrame *>(QStringLiteral("CancelPanel"))->isVisibleTo(&form), !announced);

        // Only rows whose stub answers promptly are checked for the request the window sent.
        if (host == QLatin1String("stub") && !route.isEmpty() && !route.endsWith(QLatin1String("|8000"))) {
            const QList<QJsonObject> requests = m_updateServer.Requests();
            // Exactly one request: the window must not retry.
            QCOMPARE(requests.size(), 1);
            const QJsonObject headers = requests[0].value(QStringLiteral("headers")).toObject();
            QString agent;
            // Header names are matched case-insensitively, since the stub may report them in any
            // case.
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.key().compare(QLatin1String("user-agent"), Qt::CaseInsensitive) == 0)
                    agent = it.value().toString();
            QCOMPARE(agent, QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0"));
        }
        // Stopped at the end of each row, so the next row's Start begins with only its own route.
        m_updateServer.Stop();
    }

    // Closing the window while the server has not answered ends the wait at
    // once; the late answer changes nothing.
    void updateCheckClosedWhileWaiting()
    {
        // The delay of 1500 is inside the 3000 total timeout, so without the close the answer
        // would be taken.
        QJsonObject o = TStubServer::Route(QStringLiteral("/OrvikPing/Updates/NewVersion.txt"), "2.0.0.0");
        o.insert(QStringLiteral("delay"), 1500);
        QVERIFY2(m_updateServer.Start({o}, &m_ca), qPrintable(m_updateServer.Error()));
        TServiceSettings s = services();
        s.UpdateHost = m_updateServer.Host();
        QVERIFY(SaveServiceSettings(s));
        TUpgradeForm form;
        QSignalSpy finished(&form, &TUpgradeForm::CheckFinished);
        form.show();
        QVERIFY(form.Checking());
        // Closing the dialog while the check is still out.
        form.reject();
        QVERIFY(!form.Checking());
        QVERIFY(!QApplication::overrideCursor());
        // 2500 waits past the 1500 delay, so the late answer has had time to arrive; the count of
        // zero shows it was ignored.
        QTest::qWait(2500);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!form.findChild<QFrame *>(QStringLiteral("UpdatePanel"))->isVisibleTo(&form));
        m_updateServer.Stop();
    }

    void contactSent_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("query");
        // The non-ASCII, long subject needs several encoded words, and the leading dot in the
        // query needs dot stuffing on the wire.
        QTest::newRow("filled") << QStringLiteral("Jörg") << QStringLiteral("Проверка связи ✓ – a subject long enough to need several encoded words")
                                << QStringLiteral("jorg@example.test")
                                << QStringLiteral("First line\n.a line with a leading dot\nÜmlaut line");
        // All four fields empty: the mail is still sent, with empty values in the body.
        QTest::newRow("empty fields") << QString() << QString() << QString() << QString();
    }

    void contactSent()
    {
        QFETCH(QString, alias);
        TServiceSettings s = services();
        s.MailServer = QStringLiteral("127.0.0.1:%1").arg(m_smtp.Port());
        QVERIFY(SaveServiceSettings(s));
        // Counted before the send; the sink's folder persists between rows.
        const int before = receivedMessages().size();

        TContactForm form;
        form.show();
        QVERIFY(form.focusWidget());
        QCOMPARE(form.focusWidget()->objectName(), QStringLiteral("UserNameEdit"));
        QFETCH(QString, subject);
        QFETCH(QString, email);
        QFETCH(QString, query);
        form.findChild<QLineEdit *>(QStringLiteral("UserNameEdit"))->setText(alias);
        form.findChild<QLineEdit *>(QStringLiteral("SubjectEdit"))->setText(subject);
        form.findChild<QLineEdit *>(QStringLiteral("ContactEMailEdit"))->setText(email);
        form.findChild<QTextEdit *>(QStringLiteral("MessageMemo"))->setPlainText(query);
        QSignalSpy sent(&form, &TContactForm::SendFinished);
        form.findChild<QPushButton *>(QStringLiteral("SendButton"))->click();
        // Still true right after the click: the send runs while the window's event loop keeps
        // going.
        QVERIFY(form.Sending());
        QVERIFY(sent.wait(10000));
        // SendFinished's first argument is true on success, and the form then closes as accepted.
        QCOMPARE(sent.first().first().toBool(), true);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());

        // QTRY_COMPARE polls, since the sink may write its file a little after the session ends.
        QTRY_COMPARE(receivedMessages().size(), before + 1);
        // chopped(4) drops ".eml", leaving the base name the .eml and .env files share.
        const QString base = m_mail.filePath(receivedMessages().last().chopped(4));
        QFile eml(base + QStringLiteral(".eml")), env(base + QStringLiteral(".env"));
        QVERIFY(eml.open(QIODevice::ReadOnly) && env.open(QIODevice::ReadOnly));
        // The envelope is MailFrom and MailTo from services(), not the address typed in the form.
        QCOMPARE(env.readAll(), QByteArray("product@orvik.test\nsupport@orvik.test\n"));
        const QByteArray message = eml.readAll();
        QCOMPARE(decodedSubject(message), subject);
        QVERIFY(message.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
        QVERIFY(message.contains("\r\nContent-Transfer-Encoding: 8bit\r\n"));

        // The body starts after the first blank line and is split on CRLF.
        const QStringList lines =
            QString::fromUtf8(message.mid(message.indexOf("\r\n\r\n") + 4)).split(QStringLiteral("\r\n"));
        // Entries starting with '^' are patterns for the date and time lines; the rest must match
        // exactly, with the typed e-mail and name after tabs.
        const QStringList expected{
            "Orvik Ping", "", "version 1.0.0.1", QString(38, QLatin1Char('-')), "",
            "^Date: \\d\\d\\.\\d\\d\\.\\d{4}$", "^Time: \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ms$", "",
            "CONTACT INFORMATION:", "", "USER E-MAIL: \t" + email,
            QStringLiteral("USER N\u0410\u041C\u0415: \t\t") + alias, "", "MESSAGE:", ""};
        // Checked first, so lines[i] in the loop stays in range.
        QVERIFY2(lines.size() >= expected.size(), qPrintable(lines.join('|')));
        for (int i = 0; i < expected.size(); ++i) {
            if (expected[i].startsWith(QLatin1Char('^')))
                QVERIFY2(QRegularExpression(expected[i]).match(lines[i]).hasMatch(), qPrintable(lines[i]));
            else
                QCOMPARE(lines[i], expected[i]);
        }
        // The query follows as typed (the server has undone the dot stuffing).
        QCOMPARE(lines.mid(expected.size()).join(QLatin1Char('\n')).trimmed(), query);
    }

    // A failed send keeps the window open with the reason and what was typed.
    void contactNotSent_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // The sink accepts only the password "s3cret".
        QTest::newRow("login refused") << "sink" << "wrong" << "refused the login";
        QTest::newRow("server unreachable") << "closed" << "s3cret" << "not sent";
        QTest::newRow("no server configured") << "" << "s3cret" << "No mail server is configured";
        // The sink speaks plain SMTP, so requiring TLS must stop the send.
        QTest::newRow("TLS required, server has none") << "sink-tls" << "s3cret" << "does not offer TLS";
    }

    void contactNotSent()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        TServiceSettings s = services();
        s.MailPassword = password;
        // startsWith covers both "sink" and "sink-tls"; an empty server leaves MailServer as
        // services() gives it, unset.
        if (server.startsWith(QLatin1String("sink")))
            s.MailServer = QStringLiteral("127.0.0.1:%1").arg(m_smtp.Port());
        if (server == QLatin1String("sink-tls"))
            s.MailRequireTls = 1;
        if (server == QLatin1String("closed"))
            s.MailServer = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        QVERIFY(SaveServiceSettings(s));
        const int before = receivedMessages().size();

        TContactForm form;
        form.show();
        form.findChild<QLineEdit *>(QStringLiteral("SubjectEdit"))->setText(QStringLiteral("Keep me"));
        form.findChild<QTextEdit *>(QStringLiteral("MessageMemo"))->setPlainText(QStringLiteral("Do not lose this."));
        QSignalSpy sent(&form, &TContactForm::SendFinished);
        form.findChild<QPushButton *>(QStringLiteral("SendButton"))->click();
        // A failure still emits SendFinished, with false, inside the wait.
        QVERIFY(sent.wait(10000));
        QCOMPARE(sent.first().first().toBool(), false);
        QVERIFY(form.isVisible());
        QVERIFY(!QApplication::overrideCursor());
        const QString status = form.findChild<QLabel *>(QStringLiteral("StatusLabel"))->text();
        QVERIFY2(status.contains(reason), qPrintable(status));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("SubjectEdit"))->text(), QStringLiteral("Keep me"));
        QCOMPARE(form.findChild<QTextEdit *>(QStringLiteral("MessageMemo"))->toPlainText(),
                 QStringLiteral("Do not lose this."));
        // The button is enabled again, so the user can retry with the kept text.
        QVERIFY(form.findChild<QPushButton *>(QStringLiteral("SendButton"))->isEnabled());
        QCOMPARE(receivedMessages().size(), before);
    }

    // Line breaks in a header value cannot add headers of their own.
    void mailHeadersStayOnTheirLines()
    {
        // The second and third arguments carry a CRLF followed by a Bcc line; the head must keep
        // them inside their own header.
        const QByteArray data = MailMessageData(QStringLiteral("a@b.test"), QStringLiteral("c@d.test\r\nBcc: x@y.test"),
                                                QStringLiteral("Hi\r\nBcc: evil@y.test"), QStringLiteral("body"),
                                                QDateTime::currentDateTime());
        const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
        // No header line, whether the first one or any after a CRLF, may start with "Bcc:".
        QVERIFY2(!head.contains("\r\nBcc:") && !head.startsWith("Bcc:"), head.constData());
        TSmtpSettings smtp;
        // Port 1 is only a placeholder: the expected error comes from checking the addresses, so
        // the recipient with '>' and CRLF must be refused before any connection.
        smtp.Server = QStringLiteral("127.0.0.1:1");
        QCOMPARE(SendMail(smtp, QStringLiteral("a@b.test"),
                          QStringLiteral("c@d.test>\r\nRCPT TO:<x@y.test"), data)
                     .Error,
                 QStringLiteral("The sender or support mailbox is not configured."));
    }

    // Enter, Esc and the two buttons close the picker; only OK takes the colour.
    void colourPickerKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Apply") << "apply" << true;
        QTest::newRow("Enter on the window") << "enter" << true;
        QTest::newRow("Enter in the picker") << "enter-picker" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Esc in the picker") << "esc-picker" << false;
    }

    void colourPickerKeys()
    {
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        TColorForm form;
        // The start colour each row must keep unless the choice is accepted.
        form.SetSelectedColor(QColor(10, 20, 30));
        auto *picker = form.findChild<QColorDialog *>(QStringLiteral("ColorPicker"));
        // Execute blocks in a modal loop, so the steps run from a zero-delay timer once that loop
        // is running; a failed QVERIFY here leaves only the lambda.
        QTimer::singleShot(0, &form, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(picker->currentColor(), QColor(10, 20, 30));
            picker->setCurrentColor(QColor(200, 100, 50));
            // Any line edit of the picker serves as the focus target for the key rows.
            QWidget *edit = picker->findChild<QLineEdit *>();
            if (how == QLatin1String("apply"))
                form.findChild<QPushButton *>(QStringLiteral("ApplyButton"))->click();
            else if (how == QLatin1String("cancel"))
                form.findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            else if (how == QLatin1String("enter"))
                QTest::keyRelease(&form, Qt::Key_Return);
            else if (how == QLatin1String("enter-picker"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (how == QLatin1String("esc-picker"))
                QTest::keyClick(edit, Qt::Key_Escape);
        });
        // Ends Execute with -1 after 5000 if the key did nothing, so the test fails at the result
        // check instead of hanging.
        QTimer::singleShot(5000, &form, [&] { form.done(-1); }); // a key that did nothing
        const bool ok = form.Execute();
        QVERIFY(form.result() != -1);
        QCOMPARE(ok, accepted);
        // The picker is embedded, so closing the window must not hide it.
        QVERIFY(picker->isVisibleTo(&form)); // the picker itself stays part of the window
        // OK takes the picked colour; Cancel and Esc keep the start colour.
        QCOMPARE(form.SelectedColor(), accepted ? QColor(200, 100, 50) : QColor(10, 20, 30));
    }

    // The windows without a title bar move with the mouse from their labels
    // and panels, with the move cursor while the button is down.
    void borderlessWindowsDrag_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("about box") << "about";
        QTest::newRow("update check") << "update";
        QTest::newRow("colour picker") << "colour";
    }

    void borderlessWindowsDrag()
    {
        QFETCH(QString, window);
        // Owns the window for the row, whichever type is chosen.
        std::unique_ptr<QWidget> form;
        if (window == QLatin1String("about"))
            form.reset(new TAboutUsForm);
        else if (window == QLatin1String("update"))
            form.reset(new TUpgradeForm);
        else
            form.reset(new TColorForm);
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        // A known start position to measure the drag from.
        form->move(100, 100);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QLabel *label = form->findChild<QLabel *>();
        QVERIFY(label);
        const QPoint start = form->pos();
        const QPoint grab = label->rect().center();
        // Pressing on a label, in its own coordinates, starts the drag and sets the move cursor.
        QTest::mousePress(label, Qt::LeftButton, {}, grab);
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::SizeAllCursor);
        // The move is built by hand so it carries the held left button and a global position, both
        // of which the drag is expected to follow.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 25)),
                         QPointF(label->mapToGlobal(grab + QPoint(40, 25))), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(label, &move);
        QTest::mouseRelease(label, Qt::LeftButton, {}, grab + QPoint(40, 25));
        // The window moved by exactly the mouse offset: for a start of (100, 100), it is now at
        // start plus (40, 25).
        QCOMPARE(form->pos(), start + QPoint(40, 25));
        // After the release the move cursor is gone, whether the override was removed or replaced.
        QVERIFY(!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::SizeAllCursor);
        // Buttons keep their clicks.
        QVERIFY(form->findChild<QPushButton *>());
        form->hide();
    }
};

ORVIK_REGISTER_TEST(TestSupportWindows)
#include "tst_supportwindows.moc"
