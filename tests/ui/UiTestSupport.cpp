#include "BackupSettings.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QFontMetrics>
#include <QTreeWidgetItemIterator>
#include <filesystem>

#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "FlashImageBuilder.h"
#include "ImportBuilders.h"
#include "TemplateLoader.h"
#include "TestSchemas.h"

namespace uitest {

std::string BundledScriptDir() { return CHANFORGE_BINARY_DIR "/bin"; }

std::string TemplateHeaderPath() { return CHANFORGE_SOURCE_DIR "/templates/chanforge.h"; }

std::string ScriptedDialogs::ChooseFile(QWidget*, const FileRequest& request) {
    fileRequests.push_back(request);
    if (files.empty()) return {};
    std::string path = files.front();
    files.pop_front();
    // The real dialog stays open on a refused path; the script then cancels.
    if (request.acceptPath && !request.acceptPath(path)) return {};
    return path;
}

cf::DatabaseArea ScriptedDialogs::SelectDataBase(QWidget*) {
    ++areaQuestions;
    return area;
}

std::optional<cf::SdxImportDefaults> ScriptedDialogs::SetDefaultValue(
    QWidget*, const cf::SdxImportDefaults& current) {
    sdxOffered.push_back(current);
    return sdxAnswer;
}

bool ScriptedDialogs::NodeDialog(QWidget*, bool tp, bool add, cf::NavNode& node, int ordinal) {
    nodeCalls.push_back({tp, add, &node, ordinal});
    return nodeAnswer;
}

FrameFixture::FrameFixture() : dialogs(new ScriptedDialogs) {
    // Downloads keep their backups in this test's folder, never the user's.
    profile.set(cf::kBackupSection, cf::kBackupFolderEntry, dir.Path("backups"));
    m_frame = std::make_unique<CMainFrame>(prompter, profile, dialogs);
    // The bundled script beside the build's executables; a new one would go to
    // this test's folder, never to the user's configuration.
    m_frame->SetScriptLocation(cf::ScriptLocation{BundledScriptDir(), dir.Path("config")});
    m_frame->LoadTemplateAtStartup();
    m_frame->resize(1000, 700);
}

FrameFixture::~FrameFixture() = default;

void FrameFixture::WriteFiles() {
    cf::RecordingPrompter quiet;
    cf::ChannelDatabase source(cf::test::BundledSchema(), quiet);
    cf::test::FillDatabase(source, 2, 2, 3);
    cf::SaveUserFile(source, Path("src.udf"));
    cf::SaveDefaultFile(source, profile, Path("src.ddf"), false);
    cf::SaveDefaultFile(source, profile, Path("src.ddd"), true);
    std::filesystem::copy_file(Path("src.udf"), Path("upper.UDF"));

    // The chunk ids a receiver reports, so that the image can be served by the
    // receiver simulator and uploaded or downloaded by range.
    cf::test::ImageBuilder image;
    image.Add(cf::kBootChunkId, cf::test::FirmwareBytes(0x400, 1), true)
        .Add(cf::kCodeChunkId, cf::test::FirmwareBytes(0x1000, 2), true)
        .Add(cf::kDefaultDbChunkId, cf::test::FirmwareBytes(0x10000 - 128, 3), true)
        .AddUser(std::vector<uint8_t>(0x40000, 0xFF), true, cf::kUserDbChunkId);
    cf::test::WriteBytes(Path("src.abs"), image.Build());
    cf::SaveDefaultIntoImage(source, profile, Path("src.abs"));
    cf::SaveUserIntoImage(source, Path("src.abs"));

    cf::test::WriteScratchFile(Path("list.txt"), cf::test::GenerateTextList(12, 2, 4));
    cf::test::WriteScratchFile(Path("list.sdx"), cf::test::GenerateSdx(12, 2, 4));
    prompter.clear();
}

void FrameFixture::Trigger(int id) {
    QAction* action = m_frame->CommandAction(id);
    if (!action) qFatal("no action with id %d", id);
    m_frame->UpdateCommandStates();
    if (action->isEnabled()) action->trigger();
}

QTreeWidgetItem* FrameFixture::TreeItem(const QString& text) const {
    for (QTreeWidgetItemIterator it(m_frame->GetNavigator()); *it; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

}  // namespace uitest

namespace uitest {

int TitleBarWidth(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    constexpr int kIconAndButtons = 100;
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kIconAndButtons;
}

}  // namespace uitest
