#pragma once

#include <QDialog>

class QButtonGroup;

// "Set Default Value": the audio channel written into the programs of a
// SatCodex import. Values: 0 Left, 1 Right, 2 Stereo, 3 Mono.
class SetDefaultValueDialog : public QDialog {
    Q_OBJECT

public:
    explicit SetDefaultValueDialog(int audioChannel, QWidget* parent = nullptr);
    int AudioChannel() const;

private:
    QButtonGroup* m_group;
};
