#pragma once

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

namespace cf {

// Answer to a question or acknowledgement of a message.
enum class Answer { Ok, Yes, No, Cancel };

// Which buttons a question offers.
enum class Buttons { YesNo, YesNoCancel };

// The one way the core talks to the user. The function that detects a failure
// shows its own message through it; callers only pass the failure on.
// The editor implements it with message boxes, the CLI on stderr, tests record.
class Prompter {
public:
    virtual ~Prompter() = default;
    // An OK box with the exact text.
    virtual void message(const std::string& text) = 0;
    // A question; returns Yes, No or (with YesNoCancel) Cancel.
    virtual Answer ask(const std::string& text, Buttons buttons) = 0;
};

// Records every text and answers questions from a script (No when the script
// is exhausted, so a forgotten answer never confirms anything).
class RecordingPrompter : public Prompter {
public:
    void message(const std::string& text) override;
    Answer ask(const std::string& text, Buttons buttons) override;

    void queueAnswer(Answer a) { m_answers.push_back(a); }
    void clear() {
        m_messages.clear();
        m_questions.clear();
        m_shown.clear();
    }
    const std::vector<std::string>& messages() const { return m_messages; }
    const std::vector<std::string>& questions() const { return m_questions; }
    // All texts, messages and questions, in the order they were shown.
    const std::vector<std::string>& shown() const { return m_shown; }

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_shown;
    std::deque<Answer> m_answers;
};

// Writes messages and questions to a stream (the CLI's stderr) and answers
// every question with a fixed answer.
class StreamPrompter : public Prompter {
public:
    StreamPrompter(std::ostream& out, Answer fixedAnswer) : m_out(out), m_answer(fixedAnswer) {}
    void message(const std::string& text) override;
    Answer ask(const std::string& text, Buttons buttons) override;
    int messageCount() const { return m_count; }

private:
    std::ostream& m_out;
    Answer m_answer;
    int m_count = 0;
};

// Swallows everything; answers No. For code paths that must stay silent.
class SilentPrompter : public Prompter {
public:
    void message(const std::string&) override {}
    Answer ask(const std::string&, Buttons) override { return Answer::No; }
};

}  // namespace cf
