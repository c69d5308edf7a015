#pragma once

#include <QDialog>

#include "SatCodexImport.h"

class QButtonGroup;
class QCheckBox;

// "Set Default Value", before a SatCodex import: the audio channel written into
// its programs (0 Left, 1 Right, 2 Stereo, 3 Mono) and "Import services without
// PIDs".
class SetDefaultValueDialog : public QDialog {
    Q_OBJECT

public:
    explicit SetDefaultValueDialog(const cf::SdxImportDefaults& current, QWidget* parent = nullptr);
    int AudioChannel() const;
    cf::SdxImportDefaults Choice() const;

private:
    QButtonGroup* m_group;
    QCheckBox* m_withoutPids;
};
