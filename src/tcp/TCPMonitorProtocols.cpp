// The TCP monitor window's protocol tester: its bars and panel, and what its
// controls and actions do. The port scanner half is in TCPMonitorUnit.cpp.
#include "tcp/TCPMonitorUnit.h"

#include "widgets/IndicatorLamp.h"
#include "widgets/RichTextPane.h"
#include "widgets/WindowParts.h"
#include "tcp/ProtocolTester.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

QLineEdit *edit(const char *name, QWidget *parent, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

enum ProtocolItem { HttpGetItem, HttpPostItem, FtpItem, SmtpItem, Pop3Item, ImapItem, DictItem };

} // namespace

QWidget *TTCPMonitorForm::buildHttpBar()
{
    HttpGetPanel = new QWidget(this);
    HttpGetPanel->setObjectName(QStringLiteral("HttpGetPanel"));
    auto *row = new QHBoxLayout(HttpGetPanel);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(caption(QStringLiteral("URL or IP Address"), HttpGetPanel));
    AddressEdit = edit("AddressEdit", HttpGetPanel);
    AddressEdit->installEventFilter(this);
    row->addWidget(AddressEdit, 1);
    row->addWidget(caption(QStringLiteral("Port"), HttpGetPanel));
    PortEdit = edit("PortEdit", HttpGetPanel, 60);
    PortEdit->setText(QStringLiteral("80"));
    row->addWidget(PortEdit);
    row->addWidget(ActionButton(HttpGetPanel, "HtmlGetButton", QStringLiteral("GET"),
                                style()->standardIcon(QStyle::SP_ArrowDown), HtmlGetAction));
    connect(AddressEdit, &QLineEdit::returnPressed, this, &TTCPMonitorForm::HtmlGetActionExecute);
    connect(PortEdit, &QLineEdit::returnPressed, this, &TTCPMonitorForm::HtmlGetActionExecute);
    return HttpGetPanel;
}

QWidget *TTCPMonitorForm::buildConnectionBars()
{
    auto *bars = new QWidget(this);
    auto *column = new QVBoxLayout(bars);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ConnectPanel = new QWidget(bars);
    ConnectPanel->setObjectName(QStringLiteral("ConnectPanel"));
    auto *row = new QHBoxLayout(ConnectPanel);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(caption(QStringLiteral("URL or IP Address"), ConnectPanel));
    ConsoleHostEdit = edit("ConsoleHostEdit", ConnectPanel);
    row->addWidget(ConsoleHostEdit, 2);
    row->addWidget(caption(QStringLiteral("Port"), ConnectPanel));
    ConsolePortEdit = edit("ConsolePortEdit", ConnectPanel, 60);
    ConsolePortEdit->setText(QStringLiteral("21"));
    row->addWidget(ConsolePortEdit);
    UserNameLabel = caption(QStringLiteral("User name"), ConnectPanel);
    UserNameLabel->setObjectName(QStringLiteral("UserNameLabel"));
    row->addWidget(UserNameLabel);
    ConsoleUserEdit = edit("ConsoleUserEdit", ConnectPanel);
    row->addWidget(ConsoleUserEdit, 1);
    row->addWidget(caption(QStringLiteral("Password"), ConnectPanel));
    ConsolePasswordEdit = edit("ConsolePasswordEdit", ConnectPanel);
    ConsolePasswordEdit->setEchoMode(QLineEdit::Password);
    row->addWidget(ConsolePasswordEdit, 1);
    ConnectedLabel = caption(QStringLiteral("Connect"), ConnectPanel);
    ConnectedLabel->setObjectName(QStringLiteral("ConnectedLabel"));
    row->addWidget(ConnectedLabel);
    DisconnectButton = ActionButton(ConnectPanel, "DisconnectButton", QStringLiteral("Disconnect"),
                                    style()->standardIcon(QStyle::SP_DialogCloseButton), DisconnectAction);
    DisconnectButton->hide();
    row->addWidget(DisconnectButton);
    ConnectButton = ActionButton(ConnectPanel, "ConnectButton", QStringLiteral("Connect"),
                                 style()->standardIcon(QStyle::SP_DialogApplyButton), ConnectAction);
    row->addWidget(ConnectButton);
    column->addWidget(ConnectPanel);

    CommandPanel = new QWidget(bars);
    CommandPanel->setObjectName(QStringLiteral("CommandPanel"));
    auto *cmd = new QHBoxLayout(CommandPanel);
    cmd->setContentsMargins(6, 3, 6, 3);
    cmd->addWidget(caption(QStringLiteral("Command"), CommandPanel));
    CommandEdit = edit("CommandEdit", CommandPanel);
    cmd->addWidget(CommandEdit, 1);
    cmd->addWidget(ActionButton(CommandPanel, "SendCmdButton", QStringLiteral("Send"),
                                style()->standardIcon(QStyle::SP_ArrowRight), SendCmdAction));
    connect(CommandEdit, &QLineEdit::returnPressed, this, &TTCPMonitorForm::SendCmdActionExecute);
    column->addWidget(CommandPanel);
    return bars;
}

QWidget *TTCPMonitorForm::buildMailPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("TLSPanel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->addWidget(caption(QStringLiteral("E-mail settings"), panel), 0, 0);
    UsingSSL = new QCheckBox(QStringLiteral("Using SSL"), panel);
    UsingSSL->setObjectName(QStringLiteral("UsingSSL"));
    UsingSSL->setChecked(true);
    grid->addWidget(UsingSSL, 0, 1);
    grid->addWidget(caption(QStringLiteral("Autentification type"), panel), 1, 0);
    POP3AuthType = new QComboBox(panel);
    POP3AuthType->setObjectName(QStringLiteral("POP3AuthType"));
    grid->addWidget(POP3AuthType, 1, 1);
    grid->addWidget(caption(QStringLiteral("Used TLS"), panel), 2, 0);
    POP3TLSList = new QComboBox(panel);
    POP3TLSList->setObjectName(QStringLiteral("POP3TLSList"));
    POP3TLSList->addItems({QStringLiteral(" No TLS Support"), QStringLiteral(" Use Explicit TLS"),
                           QStringLiteral(" Use Implicit TLS"), QStringLiteral(" Use Require TLS")});
    POP3TLSList->setCurrentIndex(2);
    grid->addWidget(POP3TLSList, 2, 1);
    grid->setColumnStretch(1, 1);
    connect(UsingSSL, &QCheckBox::clicked, this, &TTCPMonitorForm::UsingSSLClick);
    connect(POP3TLSList, &QComboBox::activated, this, &TTCPMonitorForm::POP3TLSListSelect);
    connect(POP3AuthType, &QComboBox::activated, this, &TTCPMonitorForm::POP3AuthTypeSelect);
    return panel;
}

void TTCPMonitorForm::wireProtocols()
{
    TProtocolTestController *t = m_controller->Protocols();
    t->VerifyPeer = VerifyTLSCheck->isChecked();
    connect(VerifyTLSCheck, &QCheckBox::toggled, this, [t](bool on) { t->VerifyPeer = on; });
    connect(t, &TProtocolTestController::Line, this, &TTCPMonitorForm::writeLine);
    connect(t, &TProtocolTestController::StatusChanged, StatusLabel, &QLabel::setText);
    connect(t, &TProtocolTestController::TestCaptionChanged, TestResultsLabel, &QLabel::setText);
    connect(t, &TProtocolTestController::LampChanged, this, [this](TTcpLamp lamp, bool lit) {
        (lamp == TTcpLamp::Connect ? ConnectIndicator : ProcessIndicator)->setLit(lit);
    });
    connect(t, &TProtocolTestController::TestResultChanged, this, [this](TTestResult state) {
        TestResult->setLit(state != TTestResult::Dark);
        TestResult->setDimmed(state == TTestResult::Closed);
    });
    connect(t, &TProtocolTestController::ConnectedChanged, this, [this](bool connected) {
        ConnectButton->setVisible(!connected);
        DisconnectButton->setVisible(connected);
        ConnectedLabel->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    });
    connect(t, &TProtocolTestController::CommandStarting, this, [this] {
        if (ClearTCPResults->isChecked()) {
            ConsoleMemo->Clear();
        }
    });
    connect(t, &TProtocolTestController::BusyChanged, this, [this](bool busy) {
        if (busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
}

void TTCPMonitorForm::ClearProtocols()
{
    for (QAction *a : m_protocolItems)
        a->setChecked(false);
    for (QWidget *w : {HttpGetPanel, HttpPostPanel, CommandPanel, ConnectPanel, TLSPanel})
        w->hide();
    for (QLineEdit *e : {AddressEdit, PortEdit, ConsoleHostEdit, ConsolePortEdit, ConsoleUserEdit, ConsolePasswordEdit})
        e->clear();
    StatusLabel->setText(QStringLiteral("N/A"));
    UserNameLabel->setText(QStringLiteral("User name"));
    PostCommandEdit->clear();
}

void TTCPMonitorForm::protocolClicked(int item, bool checked)
{
    if (!checked) {
        ClearProtocols();
        return;
    }
    TProtocolTestController *t = m_controller->Protocols();
    if (item == HttpGetItem || item == HttpPostItem) {
        ClearProtocols();
        ResultsPageControl->setCurrentIndex(1);
        m_protocolItems[item]->setChecked(true);
        HttpGetPanel->show();
        HttpPostPanel->setVisible(item == HttpPostItem);
        StatusLabel->setText(item == HttpGetItem ? QStringLiteral("HTTP GET mode ... ")
                                                 : QStringLiteral("HTTP POST mode ... "));
        AddressEdit->setText(QStringLiteral("http://"));
        PortEdit->setText(QStringLiteral("80"));
        return;
    }
    static const TProtocol keys[] = {TProtocol::FTP, TProtocol::SMTP, TProtocol::POP3, TProtocol::IMAP, TProtocol::DICT};
    const TProtocol key = keys[item - FtpItem];
    t->ProtocolKey = key;
    ClearProtocols();
    ResultsPageControl->setCurrentIndex(1);
    const bool mail = key == TProtocol::SMTP || key == TProtocol::POP3 || key == TProtocol::IMAP;
    ConsolePortEdit->setText(QString::number(TProtocolTestController::DefaultPort(key, UsingSSL->isChecked())));
    if (mail && UsingSSL->isChecked())
        t->MailTls = TTlsMode::Implicit;
    if (mail) {
        POP3AuthType->clear();
        const QString sasl = QStringLiteral(" Simple Authentication and Security Layer (SASL)");
        if (key == TProtocol::SMTP) {
            POP3AuthType->addItems({QStringLiteral(" Default identification"), QStringLiteral(" None identification"), sasl});
            POP3AuthType->setCurrentIndex(0);
        } else if (key == TProtocol::POP3) {
            POP3AuthType->addItems({QStringLiteral(" APOP identification"), sasl, QStringLiteral(" Using a user password")});
            POP3AuthType->setCurrentIndex(2);
        } else {
            POP3AuthType->addItems({sasl, QStringLiteral(" Using a user password")});
            POP3AuthType->setCurrentIndex(1);
        }
        POP3TLSList->setCurrentIndex(2);
    }
    if (key == TProtocol::DICT) {
        ConsoleHostEdit->setText(QStringLiteral("dict.org"));
        ConsoleUserEdit->setText(QStringLiteral("Orvik Project"));
    }
    ConnectPanel->show();
    CommandPanel->show();
    TLSPanel->setVisible(mail);
    static const char *const modes[] = {"FTP mode ... ", "SMTP mode ... ", "POP3 mode ... ", "IMAP mode ... ",
                                        "DICT mode ... "};
    StatusLabel->setText(QLatin1String(modes[item - FtpItem]));
    m_protocolItems[item]->setChecked(true);
}

void TTCPMonitorForm::UsingSSLClick()
{
    ConsolePortEdit->clear();
    const TProtocol key = m_controller->Protocols()->ProtocolKey;
    if (key == TProtocol::SMTP || key == TProtocol::POP3 || key == TProtocol::IMAP)
        ConsolePortEdit->setText(QString::number(TProtocolTestController::DefaultPort(key, UsingSSL->isChecked())));
}

void TTCPMonitorForm::POP3TLSListSelect(int index)
{
    m_controller->Protocols()->SetTlsEntry(index);
}

void TTCPMonitorForm::POP3AuthTypeSelect(int index)
{
    m_controller->Protocols()->SetAuthPosition(index);
}

void TTCPMonitorForm::ConnectActionExecute()
{
    TProtocolTestController *t = m_controller->Protocols();
    if (ConsoleHostEdit->text().isEmpty() || t->Busy())
        return;
    if (ClearTCPResults->isChecked()) {
        ConsoleMemo->Clear();
        DebugMemo->Clear();
    }
    t->Connect(ConsoleHostEdit->text(), ConsolePortEdit->text(), ConsoleUserEdit->text(), ConsolePasswordEdit->text());
}

void TTCPMonitorForm::DisconnectActionExecute()
{
    m_controller->Protocols()->Disconnect(ConsoleHostEdit->text());
}

void TTCPMonitorForm::SendCmdActionExecute()
{
    m_controller->Protocols()->SendCommand(CommandEdit->text());
}

void TTCPMonitorForm::HtmlGetActionExecute()
{
    const QString url = AddressEdit->text();
    if (url.isEmpty() || m_controller->Protocols()->Busy())
        return;
    if (!url.contains(QLatin1String("http"))) {
        AddressEdit->setText(QStringLiteral("http://"));
        return;
    }
    ConsoleMemo->Clear();
    m_controller->Protocols()->HttpGet(url, PortEdit->text());
}

void TTCPMonitorForm::HtmlPostActionExecute()
{
    if (m_controller->Protocols()->Busy())
        return;
    ConsoleMemo->Clear();
    const QString body = PostCommandEdit->toPlainText();
    m_controller->Protocols()->HttpPost(AddressEdit->text(),
                                        body.isEmpty() ? QStringList() : body.split(QLatin1Char('\n')));
}
