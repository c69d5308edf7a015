/*
 * Connect puts a lasting label on the status bar that follows the program list's status text. It
 * also shows the list's notes for eight seconds, and refreshes the tree's group counts after each
 * edit and each document change. ReportImport shows the last import's summary.
 */
#include "StatusFeedback.h"

#include <QLabel>
#include <QStatusBar>

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CNavigator.h"
#include "Document.h"
#include "EditSession.h"
#include "ImportSummary.h"
#include "Prompter.h"

namespace StatusFeedback {

namespace {

// Passing remarks stay this long unless another message replaces them.
constexpr int kNoteMilliseconds = 8000;

}  // namespace

void Connect(CMainFrame& frame) {
    auto* count = new QLabel(&frame);
    count->setObjectName(QStringLiteral("listStatus"));
    frame.statusBar()->addPermanentWidget(count);
    CChanForgeView* list = frame.GetProgramList();
    // Without a program list the label stays empty and no notes are shown.
    if (list) {
        count->setText(list->StatusText());
        QObject::connect(list, &CChanForgeView::statusChanged, count, &QLabel::setText);
        QObject::connect(list, &CChanForgeView::noteShown, &frame, [&frame](const QString& text) {
            frame.statusBar()->showMessage(text, kNoteMilliseconds);
        });
    }
    auto refreshCounts = [&frame] {
        if (CNavigator* tree = frame.GetNavigator()) tree->RefreshGroupCounts();
    };
    // The frame is the context, so these connections last as long as the window.
    QObject::connect(&EditSession::Of(frame), &EditSession::changed, &frame, refreshCounts);
    QObject::connect(&frame, &CMainFrame::documentChanged, &frame, [&frame, refreshCounts] {
        // What was said about the previous file does not hold for this one.
        frame.statusBar()->clearMessage();
        refreshCounts();
    });
}

void ReportImport(CMainFrame& frame) {
    const cf::ImportSummary& summary = frame.Doc().LastImport();
    if (!summary.import) return;
    // No timeout is given, so the summary stays until another message replaces it or a document
    // change clears it.
    frame.statusBar()->showMessage(QString::fromStdString(cf::ImportSummaryText(summary)));
    // The prompter speaks only when ImportEmptyMessage returns text.
    if (const std::string empty = cf::ImportEmptyMessage(summary); !empty.empty())
        frame.GetPrompter().message(empty);
}

}  // namespace StatusFeedback
