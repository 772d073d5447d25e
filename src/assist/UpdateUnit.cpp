/*
 * Runs the update window. Each showing asks the update host from the service settings for its
 * version file in a background worker and shows the outcome. CheckForUpdate resets the labels and
 * panels, then sets m_checking and the wait cursor. The result callback passes the answer through
 * UpdateOutcome to apply and then calls endCheck. Hiding the window cancels the worker and also
 * calls endCheck, whose guard keeps each cursor restore paired with its set. Two button panels
 * share the bottom row: Cancel alone, or Update with Cancel once a new version is found. Update
 * accepts the dialog and both Cancel buttons reject it.
 */
#include "assist/UpdateUnit.h"

#include "settings/ServiceSettingsStore.h"
#include "support/BackgroundWorker.h"
#include "support/HttpClient.h"
#include "support/UpdateCheck.h"
#include "widgets/WindowParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFirstUse<TUpgradeForm> UpgradeForm;

namespace {

// These lines are shown both when the window is made and for the Current outcome.
const char InitialLine1[] = "Orvik Ping 1.0.1.1 is up to date.";
const char InitialLine2[] = "There are no new versions to download.";

// The row starts with a stretch, so buttons added later sit at the right.
QFrame *buttonPanel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    return panel;
}

QPushButton *button(const QString &text, const char *name, QFrame *panel)
{
    auto *b = new QPushButton(text, panel);
    b->setObjectName(QLatin1String(name));
    // The layout here is the QHBoxLayout that buttonPanel set on the panel.
    panel->layout()->addWidget(b);
    return b;
}

} // namespace

TUpgradeForm::TUpgradeForm(QWidget *parent)
    : TModalForm(parent)
    , m_worker(new TBackgroundWorker(this))
{
    setObjectName(QStringLiteral("UpgradeForm"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(430, 170);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_version = new QLabel(frame);
    m_version->setObjectName(QStringLiteral("VersionLabel"));
    QFont big = m_version->font();
    big.setPointSize(36);
    big.setBold(true);
    m_version->setFont(big);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setMinimumWidth(70);
    m_information1 = new QLabel(frame);
    m_information1->setObjectName(QStringLiteral("InformationLabel_1"));
    m_information2 = new QLabel(frame);
    m_information2->setObjectName(QStringLiteral("InformationLabel_2"));
    QFont bold = m_information1->font();
    bold.setBold(true);
    m_information1->setFont(bold);

    m_cancelPanel = buttonPanel("CancelPanel", frame);
    connect(button(QStringLiteral("Cancel"), "CancelButton", m_cancelPanel), &QPushButton::clicked, this,
            &QDialog::reject);
    m_updatePanel = buttonPanel("UpdatePanel", frame);
    connect(button(QStringLiteral("Update \u0430pplication"), "UpdateButton", m_updatePanel), &QPushButton::clicked,
            this, &QDialog::accept);
    connect(button(QStringLiteral("Cancel"), "UpdateCancelButton", m_updatePanel), &QPushButton::clicked, this,
            &QDialog::reject);

    auto *lines = new QVBoxLayout;
    lines->addStretch();
    lines->addWidget(m_information1);
    lines->addWidget(m_information2);
    lines->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_version);
    top->addLayout(lines, 1);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(top, 1);
    layout->addWidget(m_cancelPanel);
    layout->addWidget(m_updatePanel);
    // Only the Cancel panel is visible until a new version is found.
    m_updatePanel->hide();
    setLines(QLatin1String(InitialLine1), QLatin1String(InitialLine2), PanelTextColor);
    MakeDraggable(this);
}

void TUpgradeForm::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // A second check does not start while m_checking is still set.
    if (!m_checking)
        CheckForUpdate();
}

void TUpgradeForm::hideEvent(QHideEvent *event)
{
    // A check still out is dropped with the window.
    m_worker->Cancel();
    endCheck();
    TModalForm::hideEvent(event);
}

void TUpgradeForm::CheckForUpdate()
{
    // Each showing starts from the window as designed, saying that the
    // answer is still to come.
    m_version->clear();
    setLines(QStringLiteral("Checking ..."), QStringLiteral("Asking the update server for the latest version."),
             PanelTextColor);
    m_updatePanel->hide();
    m_cancelPanel->show();

    m_checking = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TServiceSettings services = ServiceSettingsStore().Value();
    const QString host = services.UpdateHost.trimmed();
    // An empty host gives an empty url, which the worker answers without making a request.
    const QString url = host.isEmpty() ? QString() : ServiceAddress(host, true, QLatin1String(UpdateVersionPath));
    const THttpOptions options = UpdateRequestOptions(services.HttpOptions());
    m_worker->Run<THttpAnswer>(
        [url, options](const TWorkerJob &job) {
            // This failure is reported as BadAddress, so it goes through UpdateOutcome and apply
            // like any other answer.
            if (url.isEmpty()) {
                THttpAnswer none;
                none.ErrorKind = THttpErrorKind::BadAddress;
                return none;
            }
            THttpOptions o = options;
            // The job's cancel flag lets hideEvent stop a request that is still running.
            o.Cancel = job.CancelFlag();
            // Being a static local, this single client is shared by every check, and C++ makes its
            // first initialization thread-safe.
            static THttpClient client; // keeps the server's cookies for the program's lifetime
            return client.Get(url, o);
        },
        [this](THttpAnswer answer) {
            // Labels are updated and the cursor restored before CheckFinished, so listeners see
            // the final state.
            apply(UpdateOutcome(answer));
            endCheck();
            emit CheckFinished();
        });
}

void TUpgradeForm::apply(const TUpdateOutcome &outcome)
{
    // Failed shows a grey retry note, Current restores the initial lines, and NewVersion shows the
    // version label and swaps in the Update panel.
    switch (outcome.Result) {
    case TUpdateOutcome::Failed:
        setLines(QStringLiteral("No new version is available."), QStringLiteral("Please try again later."),
                 QColor(128, 128, 128));
        break;
    case TUpdateOutcome::Current:
        setLines(QLatin1String(InitialLine1), QLatin1String(InitialLine2), PanelTextColor);
        break;
    case TUpdateOutcome::NewVersion:
        m_version->setText(outcome.VersionLabel);
        setLines(QStringLiteral("A new version of the product is available."),
                 QStringLiteral("Click the button for more information."), QColor(192, 192, 192));
        m_cancelPanel->hide();
        m_updatePanel->show();
        break;
    }
}

void TUpgradeForm::setLines(const QString &first, const QString &second, const QColor &color)
{
    // Both lines take the same colour, set through the palette's WindowText role.
    for (QLabel *label : {m_information1, m_information2}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    m_information1->setText(first);
    m_information2->setText(second);
}

void TUpgradeForm::endCheck()
{
    // Makes a second call, for example from hideEvent after the result has arrived, do nothing.
    if (!m_checking)
        return;
    m_checking = false;
    QApplication::restoreOverrideCursor();
}
