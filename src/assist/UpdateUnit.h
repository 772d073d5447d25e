#pragma once
#include "support/FirstUse.h"
#include "widgets/ModalForm.h"

class QFrame;
class QLabel;
class TBackgroundWorker;
struct TUpdateOutcome;

// The update check: on showing, asks the update server of Services.ini for
// the latest version off the UI thread and says whether a newer one exists.
// Nothing is downloaded. No title bar; dragged from anywhere on it.
class TUpgradeForm : public TModalForm {
    Q_OBJECT
public:
    explicit TUpgradeForm(QWidget *parent = nullptr);

    // True while the update server has not answered yet.
    bool Checking() const { return m_checking; }

signals:
    // The check ended and its outcome is on screen.
    void CheckFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CheckForUpdate();
    void apply(const TUpdateOutcome &outcome);
    void setLines(const QString &first, const QString &second, const QColor &color);
    void endCheck();

    QLabel *m_information1;
    QLabel *m_information2;
    QLabel *m_version;
    QFrame *m_cancelPanel;
    QFrame *m_updatePanel;
    TBackgroundWorker *m_worker;
    bool m_checking = false;
};

// Made on first use (see support/FirstUse.h).
extern TFirstUse<TUpgradeForm> UpgradeForm;
