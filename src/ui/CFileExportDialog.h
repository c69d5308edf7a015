#pragma once

#include <QFileDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "FileFilter.h"

// The editor's file dialog: Qt's own (non-native) open or save dialog driven
// by a "|"-separated filter text. It starts with the type that matches the
// initial name's extension, rewrites the name's extension when the user picks
// another type, and reports the chosen type as a 1-based filter index.
class CFileExportDialog : public QFileDialog {
    Q_OBJECT

public:
    enum class Mode { Open, Save };
    enum Flag {
        kHideReadOnly = 0x1,     // no read-only choice (Qt offers none anyway)
        kOverwritePrompt = 0x2,  // ask before replacing an existing file
        kCreatePrompt = 0x4,     // ask before creating a file that does not exist
    };

    CFileExportDialog(Mode mode, const QString& defaultExtension, const QString& initialName,
                      int flags, const QString& filterText, QWidget* parent = nullptr);

    // The full path chosen (valid after exec() returned Accepted).
    QString ChosenPath() const;
    // 1-based index of the file type in force when the dialog closed.
    int ChosenFilterIndex() const { return m_filterIndex; }
    // The current text of the file-name field.
    QString FileNameText() const;
    const std::vector<FilterPiece>& Pieces() const { return m_pieces; }

    // Asked about the chosen path when the user accepts it, before the create
    // prompt; false keeps the dialog open (the check has said why).
    void SetPathCheck(std::function<bool(const QString&)> check) { m_pathCheck = std::move(check); }

    void accept() override;

private:
    void OnTypeChanged(const QString& filter);
    void SetFileNameText(const QString& text);

    std::vector<FilterPiece> m_pieces;
    QStringList m_filters;
    int m_filterIndex = 1;
    int m_flags = 0;
    std::function<bool(const QString&)> m_pathCheck;
    Mode m_mode;
};
