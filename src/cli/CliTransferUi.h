#pragma once

#include <string>

#include "TransferUi.h"

namespace cf {

struct CommandContext;

// The transfer front end of chanforge-cli: steps, the caption and progress on
// the error stream (a bar redrawn in place on a terminal, plain percentage
// lines otherwise), messages through the command's prompter, the file choice
// answered with the path given on the command line, and Ctrl+C as the cancel
// request.
class CliTransferUi : public TransferUi {
public:
    // `terminal`: the error stream is a terminal.
    CliTransferUi(CommandContext& ctx, std::string path, bool terminal);

    void message(const std::string& text) override;
    Answer ask(const std::string& text, Buttons buttons) override;
    void ShowStep(TransferStep step, const std::string& text) override;
    void ShowBar(TransferBar bar) override;
    void SetProgress(TransferBar bar, int percent) override;
    void SetCaption(const std::string& caption) override;
    bool ChooseFile(const FileRequest& request, std::string& path) override;
    bool CancelRequested() override;
    std::string BackupOffHint() const override;
    std::string RestoreHint(const std::string& path) const override;

    // The receiver's device, for the restore command a failed verify suggests.
    void SetPort(std::string port) { m_port = std::move(port); }

    // True when the error stream of this process is a terminal and `ctx` writes to it.
    static bool ErrIsTerminal(const CommandContext& ctx);

private:
    void CloseLine();
    void DrawBar(int percent);

    CommandContext& m_ctx;
    std::string m_path;
    std::string m_port = "PATH";
    bool m_terminal;
    bool m_lineOpen = false;  // a step or a bar waits on the current terminal line
    std::string m_current;    // text of the step shown last
    int m_lastTenth = -1;     // last 10 % mark printed without a terminal
};

// Turns Ctrl+C (and SIGTERM) into a cancel request while it exists: the first
// signal sets the request, a second one ends the program as usual.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once a signal arrived while a watch existed.
    static bool Interrupted();
};

}  // namespace cf
