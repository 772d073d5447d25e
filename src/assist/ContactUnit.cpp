/*
 * Runs the contact window. The operator types an alias, subject, mailbox and query, and
 * SendMessage builds a mail from them with the sender, recipient and server taken from the service
 * settings, then hands the sending to a background worker. Starting a send sets m_sending,
 * disables Send and shows the wait cursor. endSending undoes all three and is called both by the
 * worker's result callback and by reject. Its guard makes a second call do nothing, so every
 * cursor set has exactly one restore. The mail password is fetched inside the worker job, not on
 * the UI thread.
 */
#include "assist/ContactUnit.h"

#include "settings/ServiceSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/ContactMail.h"
#include "support/SecretStore.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFirstUse<TContactForm> ContactForm;

QString ContactMailPassword(const QString &iniPassword)
{
    // An empty entry in the secret store counts as none, so the password from Services.ini is
    // used.
    const QString stored = SecretStore::Read(QStringLiteral("Mail Password"));
    return stored.isEmpty() ? iniPassword : stored;
}

TContactForm::TContactForm(QWidget *parent)
    : TModalForm(parent)
    , m_worker(new TBackgroundWorker(this))
{
    setObjectName(QStringLiteral("ContactForm"));
    resize(520, 460);
    // Helper that makes a line edit with the given object name.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_alias = edit("UserNameEdit");
    m_subject = edit("SubjectEdit");
    m_email = edit("ContactEMailEdit");
    m_message = new QTextEdit(this);
    m_message->setObjectName(QStringLiteral("MessageMemo"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_status->setWordWrap(true);
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 96, 96));
    m_status->setPalette(pal);
    m_send = new QPushButton(QStringLiteral("Send query"), this);
    m_send->setObjectName(QStringLiteral("SendButton"));
    // Send is not a default button, so pressing Enter in a line edit neither sends nor closes the
    // window.
    m_send->setDefault(false);
    m_send->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Alias"), m_alias);
    form->addRow(QStringLiteral("Subject"), m_subject);
    form->addRow(QStringLiteral("Feedback \u0415-Mail"), m_email);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_send);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Enter the query text:"), this));
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);

    connect(m_send, &QPushButton::clicked, this, &TContactForm::SendMessage);
    connect(cancel, &QPushButton::clicked, this, &TContactForm::reject);
}

void TContactForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Each showing clears the previous status and puts focus on the alias; text typed earlier is
    // kept.
    m_status->clear();
    m_alias->setFocus();
}

void TContactForm::reject()
{
    // Cancel acts at once: a message still being sent is let go unreported.
    m_worker->Cancel();
    // The button and cursor are restored before closing, since the worker's result callback may
    // never come to do it.
    endSending();
    TModalForm::reject();
}

void TContactForm::SendMessage()
{
    // Ignores clicks while a send is running, in addition to Send being disabled.
    if (m_sending)
        return;
    // Settings are read once per send, so edits made later do not affect a message already being
    // sent.
    const TServiceSettings services = ServiceSettingsStore().Value();
    const QDateTime now = QDateTime::currentDateTime();
    const TContactFields fields{m_alias->text(), m_subject->text(), m_email->text(), m_message->toPlainText()};
    // The same now is used for both the body and the mail's date.
    const QByteArray data = MailMessageData(services.MailFrom, services.MailTo, fields.Subject,
                                            ContactMessageBody(fields, now), now);
    TSmtpSettings smtp;
    smtp.Server = services.MailServer;
    // Any nonzero setting means TLS is required.
    smtp.RequireTls = services.MailRequireTls != 0;
    smtp.User = services.MailUser;
    smtp.CaFile = services.CaFile;
    smtp.ConnectTimeoutMs = services.ConnectTimeout;
    smtp.TotalTimeoutMs = services.TotalTimeout;

    m_sending = true;
    m_send->setEnabled(false);
    m_status->setText(QStringLiteral("Sending ..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first lambda runs off the UI thread on copies of smtp, services and data; the second
    // runs with its result and uses this.
    m_worker->Run<TMailResult>(
        [smtp, services, data](const TWorkerJob &job) {
            TSmtpSettings s = smtp;
            // With no user name, no password is fetched and the mail is sent without logging in.
            s.Password = s.User.isEmpty() ? QString() : ContactMailPassword(services.MailPassword);
            // Passing the job's cancel flag is what lets reject's Cancel stop a send in progress.
            s.Cancel = job.CancelFlag();
            return SendMail(s, services.MailFrom, services.MailTo, data);
        },
        [this](TMailResult result) {
            // The cursor and button are restored before accept closes the window or the error is
            // shown.
            endSending();
            if (result.Ok) {
                m_status->clear();
                emit SendFinished(true);
                accept();
                return;
            }
            // On failure the window stays open, showing the reason and keeping everything typed.
            m_status->setText(QStringLiteral("The message was not sent: %1").arg(result.Error));
            emit SendFinished(false);
        });
}

void TContactForm::endSending()
{
    if (!m_sending)
        return;
    m_sending = false;
    m_send->setEnabled(true);
    QApplication::restoreOverrideCursor();
}
