#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

class ProgramListModel;

// Folds a name (UTF-8) for matching: the result is compared byte for byte, so
// two names that should match must fold to the same bytes. The editor passes a
// Unicode folding (compatibility decomposition without marks, case folded);
// FoldAsciiCase is the default where no such folding is at hand.
using NameFold = std::function<std::string(std::string_view)>;

// text with the ASCII letters in lower case; every other byte unchanged.
std::string FoldAsciiCase(std::string_view text);

// Which rows of the program list show while the user types into the find bar:
// the rows whose name contains the text, after both were folded. Each row's
// name is folded once when the names are given; typing then only compares
// bytes, and a text that extends the previous one looks only at the rows that
// matched before.
class ProgramFilter {
public:
    explicit ProgramFilter(NameFold fold = FoldAsciiCase);

    // The names of the list's rows, in row order, as the list shows them.
    void SetNames(const std::vector<std::string>& names);
    // Row's name changed; refilters when a text is set. Nothing outside the rows.
    void SetName(int row, std::string_view name);
    int RowCount() const { return static_cast<int>(m_folded.size()); }

    // The text to find; empty matches every row.
    void SetText(std::string_view text);
    bool Active() const { return !m_needle.empty(); }

    bool Matches(int row) const;
    // The matching rows, ascending (every row while no text is set).
    const std::vector<int>& ShownRows() const { return m_shown; }
    // The first row after from (forward) or before it (backward) whose name
    // contains text, wrapping around the list, whatever the filter shows; from
    // may be -1 (forward: start at row 0) or RowCount() (backward: start at the
    // last row). -1 when no row matches or text is empty.
    int NextMatch(std::string_view text, int from, bool forward) const;

private:
    void ShowAll();
    void Refilter(bool narrowing);
    bool Contains(int row, std::string_view needle) const;

    NameFold m_fold;
    std::vector<std::string> m_folded;
    std::string m_needle;  // the folded text
    std::vector<int> m_shown;
};

// The name of a list row, decoded as the list shows it; "" for a row outside
// the list or whose name cannot be read. Shows no message.
std::string ListRowName(const ProgramListModel& list, int row);
// The names of all the list's rows, in row order.
std::vector<std::string> ListRowNames(const ProgramListModel& list);

}  // namespace cf
