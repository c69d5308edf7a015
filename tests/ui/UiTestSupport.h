#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "DatabaseBuilders.h"
#include "FrameDialogs.h"
#include "Profile.h"
#include "Prompter.h"

class QTreeWidgetItem;
class QWidget;

namespace uitest {

// Answers the main window's dialogs from a script and records what was asked.
class ScriptedDialogs : public FrameDialogs {
public:
    std::string ChooseFile(QWidget*, const FileRequest& request) override;
    cf::DatabaseArea SelectDataBase(QWidget*) override;
    std::optional<cf::SdxImportDefaults> SetDefaultValue(
        QWidget*, const cf::SdxImportDefaults& current) override;
    bool NodeDialog(QWidget*, bool tp, bool add, cf::NavNode& node, int ordinal) override;
    void ShowAbout(QWidget*) override { ++aboutShown; }

    std::deque<std::string> files;  // one per ChooseFile; "" or none = Cancel
    std::vector<FileRequest> fileRequests;
    cf::DatabaseArea area = cf::DatabaseArea::Default;
    int areaQuestions = 0;
    std::optional<cf::SdxImportDefaults> sdxAnswer;  // none = Cancel
    std::vector<cf::SdxImportDefaults> sdxOffered;
    struct NodeCall {
        bool tp, add;
        cf::NavNode* node;
        int ordinal;
    };
    std::vector<NodeCall> nodeCalls;
    bool nodeAnswer = false;
    int aboutShown = 0;
};

// A main window over a recording prompter, an in-memory profile and scripted
// dialogs, with the bundled template loaded, and database files of every kind
// written from one database of 2 satellites x 2 TPs x 3 programs.
class FrameFixture {
public:
    FrameFixture();
    ~FrameFixture();

    CMainFrame& frame() { return *m_frame; }
    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    ScriptedDialogs* dialogs = nullptr;  // owned by the frame
    cf::test::TempDir dir;

    std::string Path(const std::string& name) const { return dir.Path(name); }
    // Writes src.udf, upper.UDF, src.ddf, src.ddd, src.abs, list.txt, list.sdx.
    void WriteFiles();
    // Runs a command as its menu item, toolbar button or key does.
    void Trigger(int id);
    // The tree item whose text is text (first in depth order), or null.
    QTreeWidgetItem* TreeItem(const QString& text) const;

private:
    std::unique_ptr<CMainFrame> m_frame;
};

// Where the bundled template lives and where script.ini is compiled to.
std::string BundledScriptDir();
std::string TemplateHeaderPath();

}  // namespace uitest

namespace uitest {

// The width a window needs so that the title bar shows its whole title: the
// title in bold, as window managers draw it, and the bar's icon and buttons.
int TitleBarWidth(const QWidget& window);

}  // namespace uitest
