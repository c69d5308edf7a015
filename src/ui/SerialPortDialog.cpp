/*
 * Builds a form of combo boxes for the serial link, in which only the port and the trans format
 * can be changed. Each list is stored in m_lists under its dialog id, so List can look it up.
 * FillPorts gives every port entry the device path as its item data. Choice turns the shown port
 * text back into a path through that item data, or takes typed text as a path.
 */
#include "SerialPortDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include "DialogControls.h"

namespace {

// Turns Latin-1 literals into combo box entries.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts) out << QString::fromLatin1(text);
    return out;
}

}  // namespace

SerialPortDialog::SerialPortDialog(const cf::LinkSettings& settings, QWidget* parent,
                                   const std::vector<cf::SerialDevice>* devices)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Serial Port"));
    setObjectName(QStringLiteral("serialPortDialog"));
    auto* form = new QFormLayout;
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);

    m_port = AddList(1052, QStringLiteral("COM Port"), {}, -1, true);
    // The port list is editable so that a path can be typed. NoInsert keeps the typed text out of
    // the items, so Choice finds it only as text.
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for a device path such as "/dev/ttyUSB0", not only "COM30".
    m_port->setMinimumContentsLength(16);
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Tests can pass their own device list; otherwise the system is asked for one.
    FillPorts(settings.port, devices ? *devices : cf::ListSerialDevices());
    // Index 12 shows "115200". The list is disabled, so the rate shown cannot be changed.
    m_baud = AddList(1053, QStringLiteral("Bits Rate"),
                     Texts({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                            "38400", "56000", "57600", "115200"}),
                     12, false);
    // Parity shows "Even", Data Bits index 4 shows "8", and Stop Bits index 0 shows "1"; all three
    // are fixed.
    AddList(1054, QStringLiteral("Parity"), Texts({"None", "Even", "Odd", "Mark", "Space"}), 1,
            false);
    AddList(1055, QStringLiteral("Data Bits"), Texts({"4", "5", "6", "7", "8"}), 4, false);
    AddList(1056, QStringLiteral("Stop Bits"), Texts({"1", "1.5", "2"}), 0, false);
    // Only a stored format of 2 selects "Format 2"; any other value, including 0, shows "Format
    // 1".
    const int format = settings.transFormat == 2 ? 1 : 0;
    m_format = AddList(1071, QStringLiteral("Trans Format\n(legacy)"),
                       Texts({"Format 1", "Format 2"}), format, true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    dialogs::RoomForTitle(this);
}

QComboBox* SerialPortDialog::AddList(int id, const QString& label, const QStringList& entries,
                                     int selected, bool enabled) {
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("list%1").arg(id));
    list->addItems(entries);
    // A negative index leaves the list at whatever addItems chose: the first entry, or none for an
    // empty list.
    if (selected >= 0) list->setCurrentIndex(selected);
    list->setEnabled(enabled);
    // layout() is outer, and its first item is form, so form must be added to outer before the
    // first AddList call.
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(label, list);
    // Adding the same id again replaces the earlier entry in the map.
    m_lists[id] = list;
    return list;
}

void SerialPortDialog::FillPorts(const std::string& current,
                                 const std::vector<cf::SerialDevice>& devices) {
    // The numbered ports come first. Each is shown as "COMn" and carries the device path of that
    // number as its data.
    for (uint32_t n = cf::kFirstPortNumber; n <= cf::kLastPortNumber; ++n)
        m_port->addItem(QStringLiteral("COM%1").arg(n),
                        QString::fromStdString(cf::PortPathForNumber(n)));
    for (const cf::SerialDevice& device : devices) {
        const QString path = QString::fromStdString(device.path);
        // A device whose path is already listed, such as a numbered port, is not added a second
        // time.
        if (m_port->findData(path) < 0) m_port->addItem(QString::fromStdString(device.label), path);
    }
    const QString path = QString::fromStdString(current);
    int index = m_port->findData(path);
    // A device path outside the list (a typed one, remembered from last time)
    // is offered again; a numbered port beyond COM30 falls back to COM1.
    if (index < 0 && !path.isEmpty() && cf::PortNumberForPath(current) == 0) {
        m_port->addItem(path, path);
        index = m_port->count() - 1;
    }
    // When nothing matches, index -1 is raised to 0, which selects the first entry.
    m_port->setCurrentIndex(std::max(index, 0));
}

QComboBox* SerialPortDialog::List(int id) const {
    const auto it = m_lists.find(id);
    return it == m_lists.end() ? nullptr : it->second;
}

cf::SerialPortChoice SerialPortDialog::Choice() const {
    cf::SerialPortChoice choice;
    const QString text = m_port->currentText().trimmed();
    // The trimmed text must match a label exactly. Typing "COM3" therefore yields that entry's
    // path, and any other non-empty text is taken as a path.
    const int index = m_port->findText(text);
    if (index >= 0)
        choice.port = m_port->itemData(index).toString().toStdString();
    else if (!text.isEmpty())
        choice.port = text.toStdString();  // a typed device path
    else
        choice.port = m_port->itemData(0).toString().toStdString();
    // Reads the shown number itself; for example "115200" becomes 115200.
    choice.baud = m_baud->currentText().toUInt();
    choice.dataBits = 0;
    // Adds one to the index, so the format is 1 or 2.
    choice.transFormat = static_cast<uint32_t>(m_format->currentIndex() + 1);
    return choice;
}
