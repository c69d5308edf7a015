// The ChanForge editor: one main window over one channel database.

#include <QApplication>
#include <QStringList>

#include "AppIcon.h"
#include "CMainFrame.h"
#include "MessageBoxPrompter.h"
#include "SessionRecovery.h"
#include "SettingsProfile.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ChanForge"));
    QApplication::setApplicationName(QStringLiteral("ChanForge"));
    QApplication::setApplicationVersion(QStringLiteral(CHANFORGE_VERSION));
    // Ties the windows to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.chanforge.ChanForge"));
    QApplication::setWindowIcon(ChanForgeIcon());

    MessageBoxPrompter prompter;
    SettingsProfile profile;
    CMainFrame frame(prompter, profile);
    prompter.SetParent(&frame);
    frame.show();
    frame.LoadTemplateAtStartup();

    // Unsaved edits of an editor that ended without closing come first; a
    // recovered list stays open in place of the argument.
    const bool recovered = SessionRecovery::Of(frame).OfferAtStartup();

    // One optional argument: a file to open as File > Open would ("Open with").
    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && !recovered) frame.OpenFile(args.at(1).toStdString());
    return QApplication::exec();
}
