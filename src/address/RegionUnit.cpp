/*
 * Builds the whois region dialog: a list of region names from WhoisRegionNames with Cancel and
 * Apply buttons. Apply, or a double-click on a row, stores the chosen row's registry server in
 * WhoIsServer and accepts. Cancel stores the RIPE server from the stored service settings and
 * rejects. Execute centres the dialog on screen before running it modally.
 */
#include "address/RegionUnit.h"

#include "address/Whois.h"
#include "settings/ServiceSettingsStore.h"
#include "widgets/WindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFirstUse<TRegionForm> RegionForm;

TRegionForm::TRegionForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("RegionForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    auto *title = new QLabel(QStringLiteral("Select Region"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    RegionListBox = new QListWidget(this);
    RegionListBox->setObjectName(QStringLiteral("RegionListBox"));
    // The list keeps WhoisRegionNames' order and is never sorted, because the clicked row index is
    // passed straight to WhoisRegionServer.
    RegionListBox->addItems(WhoisRegionNames());

    const auto button = [this](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QStringLiteral("Receive Timeout [+]"));
        // With auto-default off, the Enter key does not press whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *cancel = button("RzBmpButton2", QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton);
    QPushButton *apply = button("RzBmpButton1", QStringLiteral("Applay"), QStyle::SP_DialogApplyButton);
    connect(apply, &QPushButton::clicked, this, &TRegionForm::RzBmpButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TRegionForm::RzBmpButton2Click);
    // A double-click runs the same handler as Apply, so the clicked row is taken and the dialog
    // accepts.
    connect(RegionListBox, &QListWidget::itemDoubleClicked, this, &TRegionForm::RzBmpButton1Click);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(cancel);
    bar->addWidget(apply);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(RegionListBox, 1);
    layout->addLayout(bar);
    setFixedSize(256, 124);
}

bool TRegionForm::Execute()
{
    CentreOnScreen(this);
    return TModalForm::Execute();
}

void TRegionForm::RzBmpButton1Click()
{
    // currentRow is -1 when no row is current. If there is no row, or the current item is not
    // selected, WhoIsServer keeps its old value but the dialog still accepts.
    if (const int row = RegionListBox->currentRow(); row >= 0 && RegionListBox->currentItem()->isSelected())
        WhoIsServer = WhoisRegionServer(row, ServiceSettingsStore().Value());
    accept();
}

void TRegionForm::RzBmpButton2Click()
{
    // The settings are read again on each Cancel, so a RIPE server changed in the settings takes
    // effect here.
    WhoIsServer = ServiceSettingsStore().Value().RipeWhois;
    reject();
}
