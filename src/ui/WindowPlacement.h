#pragma once

class QSplitter;
class QWidget;

namespace cf {
class Profile;
}

// The main window's size, position (maximised or not) and splitter position,
// kept in the profile between runs: section "Window", entries "Geometry" and
// "Splitter" (Qt's saved state, base64).
namespace WindowPlacement {

// Puts the window and the splitter where Save left them. A missing or damaged
// entry leaves that part as it is; a position off every screen is moved onto one.
void Restore(QWidget& window, QSplitter& splitter, const cf::Profile& profile);
void Save(const QWidget& window, const QSplitter& splitter, cf::Profile& profile);

}  // namespace WindowPlacement
