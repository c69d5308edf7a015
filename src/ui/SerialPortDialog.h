#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>
#include <map>

#include "LinkSettings.h"
#include "SerialDevices.h"

class QComboBox;

// "Serial &Port": the port, shown as "COM1" to "COM30" (the numbered ports
// /dev/ttyS0 to /dev/ttyS29) followed by the serial devices present, USB
// adapters by their description ("FTDI FT232R USB UART (ttyUSB0)"), and a
// typed device path is accepted; the choice is always the device path. The
// legacy trans format. Baud rate, parity, data bits and stop bits are shown
// but fixed.
class SerialPortDialog : public QDialog {
    Q_OBJECT

public:
    // Starts from the current port (a path) and trans format. devices lists the
    // serial devices present; by default cf::ListSerialDevices().
    SerialPortDialog(const cf::LinkSettings& settings, QWidget* parent = nullptr,
                     const std::vector<cf::SerialDevice>* devices = nullptr);

    // The dialog's choice as OK hands it back.
    cf::SerialPortChoice Choice() const;

    QComboBox* List(int id) const;

private:
    QComboBox* AddList(int id, const QString& label, const QStringList& entries, int selected,
                       bool enabled);
    void FillPorts(const std::string& current, const std::vector<cf::SerialDevice>& devices);

    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_format = nullptr;
    std::map<int, QComboBox*> m_lists;
};
