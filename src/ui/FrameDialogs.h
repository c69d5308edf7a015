#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Document.h"
#include "SatCodexImport.h"

class QWidget;

namespace cf {
struct NavNode;
}

// One request for the file dialog.
struct FileRequest {
    bool open = true;         // open or save
    std::string initialName;  // may be empty
    std::string initialDir;   // the folder it starts in; empty: the usual one
    std::string filterText;   // "|"-separated pieces
    int flags = 0;            // CFileExportDialog::Flag values
    // False: the folder of this dialog does not become the one later dialogs
    // start in (the backup folder is not where the user keeps lists).
    bool rememberFolder = true;
    // Asked about the chosen path before the dialog asks anything itself; false
    // (after its own message) keeps the dialog open. Null: every path goes.
    std::function<bool(const std::string&)> acceptPath;
    bool folder = false;      // an existing folder instead of a file (open only)
};

// Every modal dialog the main window and the navigator open, behind one seam:
// the editor uses QtFrameDialogs, tests script the answers.
class FrameDialogs {
public:
    virtual ~FrameDialogs() = default;

    // The chosen full path, or empty when cancelled.
    virtual std::string ChooseFile(QWidget* parent, const FileRequest& request) = 0;
    // "Select Data Base": which area of an ".abs" image to load or save.
    virtual cf::DatabaseArea SelectDataBase(QWidget* parent) = 0;
    // "Set Default Value" before a SatCodex import, offering current: the
    // choice after OK, none after Cancel.
    virtual std::optional<cf::SdxImportDefaults> SetDefaultValue(
        QWidget* parent, const cf::SdxImportDefaults& current) = 0;
    // The satellite (tp == false) or TP dialog in edit or add mode. True on OK,
    // after the dialog stored the record, filled node and set the modified flag.
    virtual bool NodeDialog(QWidget* parent, bool tp, bool add, cf::NavNode& node, int ordinal) = 0;
    virtual void ShowAbout(QWidget* parent) = 0;
};

// The real dialogs.
class QtFrameDialogs : public FrameDialogs {
public:
    std::string ChooseFile(QWidget* parent, const FileRequest& request) override;
    cf::DatabaseArea SelectDataBase(QWidget* parent) override;
    std::optional<cf::SdxImportDefaults> SetDefaultValue(
        QWidget* parent, const cf::SdxImportDefaults& current) override;
    bool NodeDialog(QWidget* parent, bool tp, bool add, cf::NavNode& node, int ordinal) override;
    void ShowAbout(QWidget* parent) override;
};
