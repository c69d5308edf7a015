#pragma once

#include "Prompter.h"

class QWidget;

// The editor's prompter: every message and question is a modal QMessageBox
// titled "ChanForge" over the given parent (the main window once it exists).
class MessageBoxPrompter : public cf::Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    void message(const std::string& text) override;
    cf::Answer ask(const std::string& text, cf::Buttons buttons) override;

private:
    QWidget* m_parent;
};
