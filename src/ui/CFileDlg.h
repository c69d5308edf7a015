#pragma once

#include "CFileExportDialog.h"

// The file dialog every file command uses; it is CFileExportDialog under its own name.
class CFileDlg : public CFileExportDialog {
    Q_OBJECT

public:
    using CFileExportDialog::CFileExportDialog;
};
