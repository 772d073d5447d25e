/*
 * Builds and runs the modal dialog for the ping parameters and colours. The dialog keeps no copy
 * of its own: step buttons, colour pickers and the IPv6 box write straight into the shared
 * TPingSettingsStore. showSettings, connected to the store's Changed signal, refills the fields,
 * pickers, sample text and graph from the store. Load, Standard Settings, Save and OK are QActions
 * that their buttons only trigger. OK saves the file, warns on failure, then accepts with the
 * typed ping count.
 */
#include "settings/PingSystemSettingsUnit.h"
#include "settings/ColorComboBox.h"
#include "support/Orvik_File.h"
#include "widgets/RichTextPane.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TFirstUse<TSystemSettings> SystemSettings;

namespace {

// One row of the values grid; which links the field to the store and to its step limits.
struct FieldRow {
    TPingValue which;
    const char *name;  // objectName of the field
    const char *label;
    const char *hint;  // the step buttons' hint, before " [-]" / " [+]"
};

// In the order the window shows them.
const FieldRow fieldRows[] = {
    {TPingValue::TimeOut, "PingTimeOut", "Time out in milesecond to wite", "Receive Timeout"},
    {TPingValue::PingNo, "PingNo", "Max. ping numbers", "Interval"},
    {TPingValue::BufferSize, "PingBufferSize", "Send data request buffer size", "Interval"},
    {TPingValue::Interval, "PingInterval", "Interval in milisecond", "Interval"},
    {TPingValue::TTL, "PingTTL", "Time to live [ TTL ]", "Interval"},
    {TPingValue::RetriesNo, "PingRetries", "Retries number", "Interval"},
};

QAction *makeAction(QWidget *owner, const char *name, const QString &text)
{
    // Added to the owner widget so that its shortcut fires while that window is active.
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    owner->addAction(action);
    return action;
}

QPushButton *makeButton(QWidget *parent, const char *name, QAction *action)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so a button that has focus does not take over Return from OK.
    button->setAutoDefault(false);
    // The button only triggers the action, so a click and a shortcut run the same connected code.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

TSystemSettings::TSystemSettings(QWidget *parent, TPingSettingsStore *store)
    : TModalForm(parent), m_store(store)
{
    setObjectName(QStringLiteral("SystemSettings"));
    setWindowTitle(QString());
    // A fixed dialog: a title bar with a close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    // Actions come first, because the buttons below take their text from them.
    buildActions();

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    pages->addTab(buildProcessPage(), QStringLiteral("Process Information"));
    pages->addTab(buildAddressPage(), QStringLiteral("List of Addresses "));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(makeButton(this, "StandardSettingsButton", SetStandardSettingsAction));
    buttons->addStretch();
    QPushButton *okButton = makeButton(this, "OKButton", OKAction);
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    buttons->addWidget(makeButton(this, "CancelButton", CancelAction));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // With SetFixedSize, the dialog keeps the size the layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // showSettings needs the pickers, the memo and m_chart built above. The connection made after
    // it keeps the window following later store changes.
    showSettings();
    connect(m_store, &TPingSettingsStore::Changed, this, &TSystemSettings::showSettings);
    m_chart->ApplyPalette(palette());
}

void TSystemSettings::buildActions()
{
    OKAction = makeAction(this, "OKAction", QStringLiteral("Applay"));
    // Both the main Return key and the keypad Enter trigger OK.
    OKAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    CancelAction = makeAction(this, "CancelAction", QStringLiteral("Cancel"));
    CancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    LoadPingSettingsAction = makeAction(this, "LoadPingSettingsAction", QStringLiteral("Load Settings"));
    SetStandardSettingsAction = makeAction(this, "SetStandardSettingsAction", QStringLiteral("Standard Settings"));
    SavePingSettingsAction = makeAction(this, "SavePingSettingsAction", QStringLiteral("Save Settings"));
    connect(OKAction, &QAction::triggered, this, &TSystemSettings::OKActionExecute);
    connect(CancelAction, &QAction::triggered, this, &QDialog::reject);
    connect(LoadPingSettingsAction, &QAction::triggered, this, &TSystemSettings::LoadPingSettingsActionExecute);
    connect(SetStandardSettingsAction, &QAction::triggered, this, &TSystemSettings::SetStandardSettingsActionExecute);
    // The lambda drops the bool result of the save.
    connect(SavePingSettingsAction, &QAction::triggered, this, [this] { SavePingSettingsActionExecute(); });
}

// Page "Process Information": everything sits on the "Ping Settings" panel.
QWidget *TSystemSettings::buildProcessPage()
{
    auto *processPage = new QWidget;
    processPage->setObjectName(QStringLiteral("ProcessInformationPage"));
    auto *panel = new QGroupBox(QStringLiteral("Ping Settings"), processPage);
    panel->setObjectName(QStringLiteral("PingSettingsPanel"));

    QLayout *valueGrid = buildValueGrid(panel);
    QLayout *colorGrid = buildColorGrid(panel);

    TextColorMemo = new TRichTextPane(panel);
    TextColorMemo->setObjectName(QStringLiteral("TextColorMemo"));
    TextColorMemo->setReadOnly(true);
    TextColorMemo->setFixedSize(270, 150);

    // m_chart is set here, before the constructor's showSettings and ApplyPalette calls use it.
    m_chart = MakeChart(&TChartFactories::Settings);
    QWidget *graph = m_chart->View();
    graph->setMinimumWidth(300);
    graph->setFixedHeight(150);

    auto *top = new QHBoxLayout;
    top->addLayout(valueGrid);
    top->addSpacing(16);
    top->addLayout(colorGrid);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(TextColorMemo);
    // Stretch 1 gives the graph any spare width beside the fixed-size memo.
    bottom->addWidget(graph, 1);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(top);
    panelLayout->addSpacing(6);
    panelLayout->addLayout(bottom);
    auto *processLayout = new QVBoxLayout(processPage);
    processLayout->addWidget(panel);
    return processPage;
}

// The values with their step buttons.
QLayout *TSystemSettings::buildValueGrid(QWidget *panel)
{
    auto *valueGrid = new QGridLayout;
    valueGrid->setHorizontalSpacing(6);
    int row = 0;
    for (const FieldRow &f : fieldRows) {
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(f.name));
        edit->setFixedWidth(70);
        edit->setAlignment(Qt::AlignRight);
        // Only the ping count can be typed; the other values change only through their step
        // buttons.
        edit->setReadOnly(f.which != TPingValue::PingNo);
        auto *label = new QLabel(QLatin1String(f.label), panel);
        label->setBuddy(edit);

        const QString name = QLatin1String(f.name);
        const QString hint = QLatin1String(f.hint);
        auto *down = new QToolButton(panel);
        down->setObjectName(name + QStringLiteral("DownButton"));
        down->setText(QStringLiteral("-"));
        down->setToolTip(hint + QStringLiteral(" [-]"));
        down->setFixedWidth(24);
        auto *up = new QToolButton(panel);
        up->setObjectName(name + QStringLiteral("UpButton"));
        up->setText(QStringLiteral("+"));
        up->setToolTip(hint + QStringLiteral(" [+]"));
        up->setFixedWidth(24);
        // which is copied into each lambda, so every button keeps its own row's value.
        const TPingValue which = f.which;
        connect(down, &QToolButton::clicked, this, [this, which] { SelectedValueDown(which); });
        connect(up, &QToolButton::clicked, this, [this, which] { SelectedValueUp(which); });

        valueGrid->addWidget(label, row, 0);
        valueGrid->addWidget(edit, row, 1);
        valueGrid->addWidget(down, row, 2);
        valueGrid->addWidget(up, row, 3);
        ++row;
    }
    // Fields are looked up by objectName. Each name here must match a fieldRows name, or the
    // pointer is null.
    PingTimeOut = panel->findChild<QLineEdit *>(QStringLiteral("PingTimeOut"));
    PingBufferSize = panel->findChild<QLineEdit *>(QStringLiteral("PingBufferSize"));
    PingTTL = panel->findChild<QLineEdit *>(QStringLiteral("PingTTL"));
    PingRetries = panel->findChild<QLineEdit *>(QStringLiteral("PingRetries"));
    PingInterval = panel->findChild<QLineEdit *>(QStringLiteral("PingInterval"));
    PingNo = panel->findChild<QLineEdit *>(QStringLiteral("PingNo"));
    PreferIPv6Check = new QCheckBox(QStringLiteral("Prefer IPv6"), panel);
    PreferIPv6Check->setObjectName(QStringLiteral("PreferIPv6Check"));
    PreferIPv6Check->setToolTip(QStringLiteral("Ping a name that has both an IPv4 and an IPv6 address over IPv6"));
    // Toggling writes to the store at once. setChecked in showSettings also fires this, but then
    // the value equals the stored one and the store emits nothing.
    connect(PreferIPv6Check, &QCheckBox::toggled, this, [this](bool on) {
        TPingSettings s = m_store->Value();
        s.PreferIPv6 = on;
        m_store->SetValue(s);
    });
    // Placed below the last value row, spanning all four columns.
    valueGrid->addWidget(PreferIPv6Check, row, 0, 1, 4);
    return valueGrid;
}

// The colour pickers.
QLayout *TSystemSettings::buildColorGrid(QWidget *panel)
{
    auto *colorGrid = new QGridLayout;
    // Makes a picker with its label in row at, both children of panel.
    const auto addPicker = [&](const char *name, const char *label, int at) {
        auto *picker = new TColorComboBox(panel);
        picker->setObjectName(QLatin1String(name));
        picker->setMinimumWidth(140);
        auto *text = new QLabel(QLatin1String(label), panel);
        text->setBuddy(picker);
        colorGrid->addWidget(text, at, 0);
        colorGrid->addWidget(picker, at, 1);
        return picker;
    };
    PingGraphColor = addPicker("PingGraphColor", "Process graph color", 0);
    PingResultsColor = addPicker("PingResultsColor", "Results color", 1);
    PingDebugColor = addPicker("PingDebugColor", "Debug information color", 2);
    PingInfoColor = addPicker("PingInfoColor", "Address information color", 3);
    PingTimeoutColor = addPicker("PingTimeoutColor", "Timeout error color", 4);
    PingErrorColor = addPicker("PingErrorColor", "Error message color", 5);
    // Any picker's selection runs takeColors, which reads all six pickers, not only the one that
    // changed.
    for (TColorComboBox *picker : {PingGraphColor, PingResultsColor, PingDebugColor, PingInfoColor, PingTimeoutColor,
                                   PingErrorColor})
        connect(picker, &TColorComboBox::ColorSelected, this, &TSystemSettings::takeColors);
    return colorGrid;
}

// Page "List of Addresses ": only its heading for now.
QWidget *TSystemSettings::buildAddressPage()
{
    auto *addressPage = new QWidget;
    addressPage->setObjectName(QStringLiteral("AddressListPage"));
    auto *heading = new QLabel(QStringLiteral("Trace Settings"), addressPage);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *addressLayout = new QVBoxLayout(addressPage);
    addressLayout->addWidget(heading);
    addressLayout->addStretch();
    return addressPage;
}

QLineEdit *TSystemSettings::fieldOf(TPingValue which) const
{
    // NBSaut has no field in this window, so callers must allow for null.
    switch (which) {
    case TPingValue::TimeOut: return PingTimeOut;
    case TPingValue::BufferSize: return PingBufferSize;
    case TPingValue::TTL: return PingTTL;
    case TPingValue::RetriesNo: return PingRetries;
    case TPingValue::Interval: return PingInterval;
    case TPingValue::PingNo: return PingNo;
    case TPingValue::NBSaut: break;
    }
    return nullptr;
}

void TSystemSettings::showValue(TPingValue which)
{
    // The text is the stored value, so a typed but unstored ping count is replaced whenever this
    // runs.
    if (QLineEdit *field = fieldOf(which))
        field->setText(QString::number(m_store->Value(which)));
}

// The buttons start from the stored value, not from what the field shows.
void TSystemSettings::SelectedValueDown(TPingValue which)
{
    // The limits are empty only for NBSaut, so nothing happens then. With Interval limits {100,
    // 100, 1000}, 300 steps down to 200.
    if (const auto limits = PingStepLimits(which)) {
        m_store->SetValue(which, StepDown(m_store->Value(which), *limits));
        // Runs even when the store emitted nothing, as at a limit where the value stays the same,
        // so the field still shows the stored value.
        showValue(which);
    }
}

void TSystemSettings::SelectedValueUp(TPingValue which)
{
    if (const auto limits = PingStepLimits(which)) {
        m_store->SetValue(which, StepUp(m_store->Value(which), *limits));
        showValue(which);
    }
}

void TSystemSettings::showSettings()
{
    const TPingSettings &settings = m_store->Value();
    // Every value is shown; NBSaut is skipped inside showValue.
    for (TPingValue which : AllPingValues)
        showValue(which);
    PingGraphColor->SetSelectedColor(settings.GraphColor);
    PingResultsColor->SetSelectedColor(settings.ResultsColor);
    PingDebugColor->SetSelectedColor(settings.DebugColor);
    PingInfoColor->SetSelectedColor(settings.InfoColor);
    PingTimeoutColor->SetSelectedColor(settings.TimeoutColor);
    PingErrorColor->SetSelectedColor(settings.ErrorColor);
    PreferIPv6Check->setChecked(settings.PreferIPv6);
    // ColoredText reads the pickers, so it runs after they are set.
    ColoredText();
    setGraphColor(settings.GraphColor);
}

// A picker's choice goes into the settings at once.
void TSystemSettings::takeColors()
{
    // Starts from the stored settings, so the numeric values and the IPv6 flag stay; only the six
    // colours come from the pickers.
    TPingSettings s = m_store->Value();
    s.GraphColor = PingGraphColor->SelectedColor();
    s.ResultsColor = PingResultsColor->SelectedColor();
    s.DebugColor = PingDebugColor->SelectedColor();
    s.InfoColor = PingInfoColor->SelectedColor();
    s.TimeoutColor = PingTimeoutColor->SelectedColor();
    s.ErrorColor = PingErrorColor->SelectedColor();
    m_store->SetValue(s);
    ColoredText();
    setGraphColor(s.GraphColor);
}

void TSystemSettings::SetStandardSettingsActionExecute()
{
    // If the settings are already standard, SetValue emits nothing, so the fields are refreshed
    // here directly.
    m_store->SetValue(TPingSettings());
    showSettings();
}

void TSystemSettings::LoadPingSettingsActionExecute()
{
    // LoadPingSettings leaves settings untouched on failure, and then nothing is stored or shown.
    TPingSettings settings = CurrentSettings();
    if (LoadPingSettings(PingSettingsFileName(), settings)) {
        m_store->SetValue(settings);
        showSettings();
    }
}

bool TSystemSettings::saveSettings()
{
    // Colours first, so the file holds what the pickers show.
    takeColors();
    // m_lastSaveError receives the reason on failure and is cleared on success.
    return SavePingSettings(PingSettingsFileName(), CurrentSettings(), &m_lastSaveError);
}

bool TSystemSettings::SavePingSettingsActionExecute()
{
    const bool saved = saveSettings();
    // When the dialog is shown, it closes as rejected after saving, so accept and the typed count
    // are skipped. The save result is returned either way.
    if (isVisible())
        done(QDialog::Rejected);
    return saved;
}

// Closing with OK: the count typed is handed over, the colours the pickers
// show become the settings.
void TSystemSettings::accept()
{
    bool ok = false;
    // A blank or non-numeric count becomes 100, and " 250 " reads as 250. The value is not checked
    // against PingNo's step limits.
    const int count = PingNo->text().trimmed().toInt(&ok);
    m_typedPingCount = ok ? count : 100;
    // takeColors runs again, so the pickers' colours are stored even when OK's save failed.
    takeColors();
    // m_typedPingCount is set before the dialog closes, so it is ready once exec returns.
    TModalForm::accept();
}

void TSystemSettings::OKActionExecute()
{
    // The values take effect even when the file cannot be written; the
    // operator is told that they were not stored.
    if (!saveSettings())
        ShowMessage(QMessageBox::Warning, m_lastSaveError);
    accept();
}

void TSystemSettings::ColoredText()
{
    TextColorMemo->Clear();
    TextColorMemo->AddLine(QStringLiteral("Results Color ..."), PingResultsColor->SelectedColor());
    TextColorMemo->AddLine(QStringLiteral("Debug Information Color ..."), PingDebugColor->SelectedColor());
    TextColorMemo->AddLine(QStringLiteral("Address Information Color ..."), PingInfoColor->SelectedColor());
    TextColorMemo->AddLine(QStringLiteral("Timeout Error Color ..."), PingTimeoutColor->SelectedColor());
    TextColorMemo->AddLine(QStringLiteral("Error Message Color ..."), PingErrorColor->SelectedColor());
    // The default text colour is taken from the memo's own palette; the empty line separates it
    // from the chosen colours.
    const TColor textColor = toTColor(TextColorMemo->palette().color(QPalette::Text));
    TextColorMemo->AddLine(QString(), textColor);
    TextColorMemo->AddLine(QStringLiteral("Text Default Color ..."), textColor);
}

void TSystemSettings::DrawProcessGraph()
{
    QList<QPointF> points;
    points.reserve(31);
    // x runs 0, 2, …, 60, which gives 31 points, the count reserved above; each y is random from 8
    // up to but not including 32.
    for (int x = 0; x <= 60; x += 2)
        points.append(QPointF(x, QRandomGenerator::global()->bounded(8, 32)));
    m_chart->SetPoints(points);
}

void TSystemSettings::setGraphColor(TColor color)
{
    m_chart->SetGraphColor(toQColor(color));
}

void TSystemSettings::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    // Show events that come from the window system skip the work below; only a show started by the
    // program redraws and checks the folder.
    if (event->spontaneous())
        return;
    m_chart->ApplyPalette(palette());
    DrawProcessGraph();
    // The folder went missing since start-up: make it again and fall back to
    // the standard parameters (the fields keep what they show).
    const QString folder = PingSettingsFolder();
    // An empty folder path means there is no settings folder at all, so nothing is created.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        Orvik_File::CreateNewFolder(folder);
        TPingSettings s = m_store->Value();
        const TPingSettings standard;
        // PingNo is left out of the list, so the ping count is kept.
        for (TPingValue which : {TPingValue::TimeOut, TPingValue::Interval, TPingValue::BufferSize, TPingValue::TTL,
                                 TPingValue::NBSaut, TPingValue::RetriesNo})
            s.SetValue(which, standard.Value(which));
        // The store's signals are blocked, so showSettings does not run and the fields keep their
        // text. Other listeners to Changed are not told either.
        QSignalBlocker keepFields(m_store);
        m_store->SetValue(s);
    }
}

void TSystemSettings::changeEvent(QEvent *event)
{
    TModalForm::changeEvent(event);
    // m_chart may still be null if a palette change arrives before buildProcessPage has made it.
    if (event->type() == QEvent::PaletteChange && m_chart)
        m_chart->ApplyPalette(palette());
}
