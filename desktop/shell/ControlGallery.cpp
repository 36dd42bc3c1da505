/*
 * Builds a window that exercises the desktop's shared controls and dialogs together. The
 * constructor lays out four groups, connects each button and the animation slider to its handler,
 * then creates the telephony and wave controls and fills the three lists from them. Each of the
 * four dialog buttons writes what its dialog gave back into the one result label, so that label
 * shows only the outcome of the last dialog used.
 */
#include "desktop/shell/ControlGallery.h"

#include "common/ProgramPath.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "platform/Backends.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a push button owned by parent and gives it an object name, so the widget can be found by
// that name later.
QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Returns the widget it names, so that creating, naming and storing a widget fit in one
// expression.
template<typename W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The widgets are built before the connections and the lists: the handlers and FillLists read the
// member pointers that this construction sets.
ControlGallery::ControlGallery(const DesktopServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ControlGallery"));
    setWindowTitle(QStringLiteral("Ringvale 1.1 - Control gallery"));

    auto* textGroup = new QGroupBox(QStringLiteral("Text box"), this);
    txtSample = named(new QLineEdit(textGroup), QStringLiteral("txtSample"));
    cmdBalloon = button(QStringLiteral("cmdBalloon"), QStringLiteral("Show balloon"), textGroup);
    auto* textRow = new QHBoxLayout(textGroup);
    textRow->addWidget(txtSample, 1);
    textRow->addWidget(cmdBalloon);
    // The wrapper is bound to the line edit first; the cue banner and the balloon both act through
    // it.
    m_textBox.setTextBox(txtSample);
    m_textBox.setCueBanner(QStringLiteral("Type a caller's name"));

    auto* sliderGroup = new QGroupBox(QStringLiteral("Sliders"), this);
    sldAnimateVal = named(new cSlider(sliderGroup), QStringLiteral("sldAnimateVal"));
    lblAnimateVal = named(new QLabel(sliderGroup), QStringLiteral("lblAnimateVal"));
    // Wide enough for a four-character value such as -000, so the label keeps its width as the
    // slider's value changes.
    lblAnimateVal->setMinimumWidth(lblAnimateVal->fontMetrics().horizontalAdvance(QStringLiteral("-000")));
    sldrTTS = named(new cSlider(sliderGroup), QStringLiteral("sldrTTS"));
    // The speech-rate slider runs from -5 to 5 and starts at 0.
    sldrTTS->ReadProperties(
        {{QStringLiteral("Min"), -5}, {QStringLiteral("Max"), 5}, {QStringLiteral("Value"), 0}});
    auto* animateRow = new QHBoxLayout;
    animateRow->addWidget(sldAnimateVal, 1);
    animateRow->addWidget(lblAnimateVal);
    auto* sliderForm = new QFormLayout(sliderGroup);
    sliderForm->addRow(QStringLiteral("Animation speed:"), animateRow);
    sliderForm->addRow(QStringLiteral("Speech rate:"), sldrTTS);

    auto* dialogGroup = new QGroupBox(QStringLiteral("Dialogs"), this);
    cmdOpen = button(QStringLiteral("cmdOpen"), QStringLiteral("Open..."), dialogGroup);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("Save..."), dialogGroup);
    cmdColor = button(QStringLiteral("cmdColor"), QStringLiteral("Colour..."), dialogGroup);
    cmdMessage = button(QStringLiteral("cmdMessage"), QStringLiteral("Message box"), dialogGroup);
    lblResult = named(new QLabel(dialogGroup), QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    auto* dialogLayout = new QVBoxLayout(dialogGroup);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {cmdOpen, cmdSave, cmdColor, cmdMessage})
        buttonRow->addWidget(b);
    // The stretch after the four buttons keeps them packed at the left of the row.
    buttonRow->addStretch();
    dialogLayout->addLayout(buttonRow);
    dialogLayout->addWidget(lblResult);

    auto* listGroup = new QGroupBox(QStringLiteral("Lists"), this);
    cmbLines = named(new QComboBox(listGroup), QStringLiteral("cmbLines"));
    cmbSoundDevices = named(new QComboBox(listGroup), QStringLiteral("cmbSoundDevices"));
    cmbSoundFiles = named(new QComboBox(listGroup), QStringLiteral("cmbSoundFiles"));
    auto* listForm = new QFormLayout(listGroup);
    listForm->addRow(QStringLiteral("Line:"), cmbLines);
    listForm->addRow(QStringLiteral("Sound device:"), cmbSoundDevices);
    listForm->addRow(QStringLiteral("Sound file:"), cmbSoundFiles);

    auto* layout = new QVBoxLayout(this);
    for (QGroupBox* group : {textGroup, sliderGroup, dialogGroup, listGroup})
        layout->addWidget(group);
    layout->addStretch();
    setMinimumWidth(460);

    connect(cmdBalloon, &QPushButton::clicked, this, &ControlGallery::cmdBalloon_Click);
    connect(sldAnimateVal, &cSlider::Changed, this, &ControlGallery::sldAnimateVal_Changed);
    connect(cmdOpen, &QPushButton::clicked, this, &ControlGallery::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &ControlGallery::cmdSave_Click);
    connect(cmdColor, &QPushButton::clicked, this, &ControlGallery::cmdColor_Click);
    connect(cmdMessage, &QPushButton::clicked, this, &ControlGallery::cmdMessage_Click);
    // Run once here so the label shows the slider's starting value before any change is reported.
    sldAnimateVal_Changed();

    // Both controls are owned by this window. Each is initialised before FillLists, which reads
    // lines and devices from them and dereferences both pointers.
    Tapi1 = m_services.Backends().NewTelephonyControl(this);
    Tapi1->Initialize();
    Wave1 = m_services.Backends().NewWaveControl(this);
    Wave1->InitDevices();
    FillLists();
}

void ControlGallery::FillLists()
{
    // Only when filling succeeds and nothing is selected is the first line chosen; a failed fill
    // leaves the selection as it is.
    if (FillModemLineCombo(*Tapi1, cmbLines, false) && cmbLines->currentIndex() < 0)
        cmbLines->setCurrentIndex(0);
    FillSoundDeviceCombo(*Wave1, cmbSoundDevices);
    // When ProgramPath gives no folder, the pattern falls back to a bare *.wav.
    FillFileCombo(cmbSoundFiles,
        ProgramPath::toNative(QStringLiteral("\\Sound\\")).value_or(QString()) + QStringLiteral("*.wav"),
        QString());
}

void ControlGallery::cmdBalloon_Click()
{
    ShowTextBoxBalloon(m_textBox, QStringLiteral("Caller's name"),
        QStringLiteral("A name of up to 40 characters, as the telephone network sends it."));
}

void ControlGallery::sldAnimateVal_Changed()
{
    lblAnimateVal->setText(QString::number(sldAnimateVal->value()));
}

void ControlGallery::cmdOpen_Click()
{
    // The dialog settings live in a shared object; each button sets the filter and the title it
    // needs before it shows the dialog.
    OpenFileName& ofn = m_services.FileDialogs().g_OpenFileName();
    ofn.lpstrFilter = {{QStringLiteral("All files"), QStringLiteral("*")}};
    ofn.lpstrTitle = QStringLiteral("Open");
    const SelectedFiles chosen = m_services.FileDialogs().ShowOpenDialog(this, kCenterOnOwner);
    // The result is the path followed by the first chosen file; with no files, value(0) adds an
    // empty string.
    ShowPlainText(lblResult,
        chosen.Cancelled ? QStringLiteral("Open: cancelled")
                         : QStringLiteral("Open: ") + chosen.Path + chosen.Files.value(0));
}

void ControlGallery::cmdSave_Click()
{
    OpenFileName& ofn = m_services.FileDialogs().g_OpenFileName();
    ofn.lpstrFilter = {{QStringLiteral("Text (*.txt)"), QStringLiteral("*.txt")}};
    ofn.lpstrTitle = QStringLiteral("Save");
    ofn.Flags = 0;
    const SelectedFiles chosen
        = m_services.FileDialogs().ShowSaveDialog(this, QStringLiteral("Untitled.txt"), kCenterOnOwner);
    ShowPlainText(lblResult,
        chosen.Cancelled ? QStringLiteral("Save: cancelled")
                         : QStringLiteral("Save: ") + chosen.Path + chosen.Files.value(0));
}

void ControlGallery::cmdColor_Click()
{
    const ColorChoice choice = m_services.FileDialogs().ShowColorDialog(this, kCenterOnScreen);
    // The colour is shown as eight uppercase, zero-padded hex digits after &H: a Color of 255
    // becomes 000000ff, and after toUpper reads &H000000FF.
    lblResult->setText(choice.Cancelled ? QStringLiteral("Colour: cancelled")
                                        : QStringLiteral("Colour: &H")
                + QStringLiteral("%1").arg(quint32(choice.Color), 8, 16, QLatin1Char('0')).toUpper());
}

void ControlGallery::cmdMessage_Click()
{
    const qint16 answer = ShowMessage(
        m_services.Dialogs(), QStringLiteral("Ringvale shows its messages in this box. Keep it?"), true);
    // Only an answer of 6 reads as Yes; every other answer shows No.
    lblResult->setText(
        QStringLiteral("Message box: ") + (answer == 6 ? QStringLiteral("Yes") : QStringLiteral("No")));
}

#include "moc_ControlGallery.cpp"
