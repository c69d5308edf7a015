/*
 * Implements the command-line transfer front end on the error stream. A step opens a line;
 * progress redraws a bar on that line on a terminal, or prints one line per 10 % mark otherwise;
 * the finish step ends the line with its text. m_lineOpen records unterminated output, and
 * CloseLine ends it before messages, questions and captions, so those never land inside a bar.
 * Cancel comes from a process-wide flag set by the handler that InterruptWatch installs and
 * removes.
 */
#include "CliTransferUi.h"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "Command.h"

namespace cf {

namespace {

constexpr int kBarWidth = 30;

// A volatile sig_atomic_t is the object type the C++ standard lets a signal handler write.
volatile std::sig_atomic_t g_interrupted = 0;
// The previous actions are kept here so the destructor can put them back.
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

void OnInterrupt(int) { g_interrupted = 1; }

// The finish step is recognised by its label text "Finished".
bool IsFinishStep(TransferStep step) { return std::string(LabelOf(step).text) == "Finished"; }

}  // namespace

CliTransferUi::CliTransferUi(CommandContext& ctx, std::string path, bool terminal)
    : m_ctx(ctx), m_path(std::move(path)), m_terminal(terminal) {}

bool CliTransferUi::ErrIsTerminal(const CommandContext& ctx) {
    // This is true only when ctx.err is std::cerr itself and stderr is a tty. Any other stream
    // counts as not a terminal.
    return &ctx.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

void CliTransferUi::CloseLine() {
    if (!m_lineOpen) return;
    m_ctx.err << '\n';
    m_lineOpen = false;
}

void CliTransferUi::message(const std::string& text) {
    CloseLine();
    m_ctx.prompter.message(text);
}

Answer CliTransferUi::ask(const std::string& text, Buttons buttons) {
    CloseLine();
    return m_ctx.prompter.ask(text, buttons);
}

std::string CliTransferUi::BackupOffHint() const {
    return "To download without a backup, run the command again with --no-backup.";
}

std::string CliTransferUi::RestoreHint(const std::string& path) const {
    return "restore it with chanforge-cli download --port " + m_port + " " + path;
}

void CliTransferUi::ShowStep(TransferStep step, const std::string& text) {
    // On a terminal, a closed line gets the step text again, so " ... text" is not left alone on a
    // line after a message.
    if (IsFinishStep(step)) {
        if (m_terminal) {
            if (!m_lineOpen) m_ctx.err << m_current;
            m_ctx.err << " ... " << text << '\n';
            m_lineOpen = false;
        } else {
            m_ctx.err << m_current << ": " << text << '\n';
        }
        m_ctx.err.flush();
        return;
    }
    CloseLine();
    m_current = text;
    m_ctx.err << text;
    if (m_terminal)
        m_lineOpen = true;
    else
        m_ctx.err << '\n';
    m_ctx.err.flush();
}

// Resetting this lets the first progress of a new bar print, even if it falls in the same tenth as
// the last one.
void CliTransferUi::ShowBar(TransferBar) { m_lastTenth = -1; }

void CliTransferUi::DrawBar(int percent) {
    // Integer arithmetic: 45 % gives 45 × 30 / 100 = 13 '#' and 17 '-'.
    const int filled = percent * kBarWidth / 100;
    m_ctx.err << '\r' << m_current << " [" << std::string(size_t(filled), '#')
              << std::string(size_t(kBarWidth - filled), '-') << "] ";
    // Below 10 the percent gets two spaces, below 100 one, and 100 none, so the figure keeps its
    // position as it grows.
    if (percent < 100) m_ctx.err << (percent < 10 ? "  " : " ");
    m_ctx.err << PercentText(percent);
    m_lineOpen = true;
}

void CliTransferUi::SetProgress(TransferBar, int percent) {
    // Clamping keeps `filled` within 0 to kBarWidth, so neither fill string gets a negative
    // length.
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    if (m_terminal) {
        DrawBar(percent);
    } else if (percent / 10 != m_lastTenth) {
        m_lastTenth = percent / 10;
        m_ctx.err << m_current << ": " << PercentText(percent) << '\n';
    }
    m_ctx.err.flush();
}

// A caption always ends its own line and never leaves m_lineOpen set.
void CliTransferUi::SetCaption(const std::string& caption) {
    CloseLine();
    m_ctx.err << caption << '\n';
}

bool CliTransferUi::ChooseFile(const FileRequest&, std::string& path) {
    path = m_path;
    return true;
}

bool CliTransferUi::CancelRequested() { return InterruptWatch::Interrupted(); }

InterruptWatch::InterruptWatch() {
    // Cleared so an interrupt left over from an earlier watch does not cancel this transfer.
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A second Ctrl+C finds the usual action again and ends the program.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

// Puts back the actions that were in force before the watch.
InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

bool InterruptWatch::Interrupted() { return g_interrupted != 0; }

}  // namespace cf
