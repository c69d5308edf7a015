/*
 * Stores and restores the main window's geometry and its splitter's state as base64 text in the
 * profile. Read and Write convert between the profile's strings and Qt's byte blobs. Restore skips
 * any entry that decodes to no bytes. Save overwrites both entries on every call.
 */
#include "WindowPlacement.h"

#include <QByteArray>
#include <QSplitter>
#include <QWidget>

#include "Profile.h"

namespace {

constexpr const char* kSection = "Window";
constexpr const char* kGeometryEntry = "Geometry";
constexpr const char* kSplitterEntry = "Splitter";

// Text that decodes to no bytes gives an empty array, and Restore takes that as nothing saved for
// that part.
QByteArray Read(const cf::Profile& profile, const char* entry) {
    const std::string text = profile.get(kSection, entry);
    return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

void Write(cf::Profile& profile, const char* entry, const QByteArray& state) {
    profile.set(kSection, entry, state.toBase64().toStdString());
}

}  // namespace

namespace WindowPlacement {

void Restore(QWidget& window, QSplitter& splitter, const cf::Profile& profile) {
    // Qt checks the saved bytes and refuses what it does not recognise.
    const QByteArray geometry = Read(profile, kGeometryEntry);
    if (!geometry.isEmpty()) window.restoreGeometry(geometry);
    const QByteArray sizes = Read(profile, kSplitterEntry);
    if (!sizes.isEmpty()) splitter.restoreState(sizes);
}

void Save(const QWidget& window, const QSplitter& splitter, cf::Profile& profile) {
    Write(profile, kGeometryEntry, window.saveGeometry());
    Write(profile, kSplitterEntry, splitter.saveState());
}

}  // namespace WindowPlacement
