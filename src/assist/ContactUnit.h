#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TBackgroundWorker;

// The contact message: the operator's alias, subject, mailbox and query are
// sent as one plain-text mail to the support mailbox of Services.ini, off the
// UI thread. The window closes with OK once the message was sent; when
// sending fails it stays open with the reason and everything typed.
class TContactForm : public TModalForm {
    Q_OBJECT
public:
    explicit TContactForm(QWidget *parent = nullptr);

    bool Sending() const { return m_sending; }

signals:
    // Sending ended; ok false when the message was not sent.
    void SendFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void SendMessage();
    void endSending();

    QLineEdit *m_alias;
    QLineEdit *m_subject;
    QLineEdit *m_email;
    QTextEdit *m_message;
    QLabel *m_status;
    QPushButton *m_send;
    TBackgroundWorker *m_worker;
    bool m_sending = false;
};

// The mail account's password: the one in the desktop's secret store under
// "Mail Password", else the one in Services.ini. Waits for the store, so
// call it off the UI thread.
QString ContactMailPassword(const QString &iniPassword);

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TContactForm> ContactForm;
