/*
 * Two Prompter implementations: one records every text and replays queued answers, the other
 * prints to a stream and gives one fixed answer.
 */
#include "Prompter.h"

#include <ostream>

namespace cf {

void RecordingPrompter::message(const std::string& text) {
    m_messages.push_back(text);
    m_shown.push_back(text);
}

Answer RecordingPrompter::ask(const std::string& text, Buttons) {
    m_questions.push_back(text);
    m_shown.push_back(text);
    // Queued answers are consumed front first, one per question.
    if (m_answers.empty()) return Answer::No;
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void StreamPrompter::message(const std::string& text) {
    // Only messages are counted; questions are not.
    ++m_count;
    m_out << text << '\n';
}

Answer StreamPrompter::ask(const std::string& text, Buttons) {
    m_out << text << ' ' << (m_answer == Answer::Yes ? "[yes]" : m_answer == Answer::Cancel ? "[cancel]" : "[no]")
          << '\n';
    return m_answer;
}

}  // namespace cf
