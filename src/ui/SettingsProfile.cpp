#include "SettingsProfile.h"

#include <QSettings>

namespace {

// Section and entry names hold blanks ("Project Favor Group"); QSettings keeps
// them as they are in an INI file and escapes only what the format needs.
QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(entry);
}

}  // namespace

SettingsProfile::SettingsProfile()
    // The native format is an INI file named ".conf" on Linux.
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("ChanForge"),
                                             QStringLiteral("ChanForge"))) {}

SettingsProfile::SettingsProfile(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

SettingsProfile::~SettingsProfile() = default;

std::string SettingsProfile::get(const std::string& section, const std::string& entry,
                                 const std::string& fallback) const {
    const QVariant value = m_settings->value(Key(section, entry));
    if (!value.isValid()) return fallback;
    return value.toString().toStdString();
}

void SettingsProfile::set(const std::string& section, const std::string& entry,
                          const std::string& value) {
    m_settings->setValue(Key(section, entry), QString::fromStdString(value));
}

bool SettingsProfile::contains(const std::string& section, const std::string& entry) const {
    return m_settings->contains(Key(section, entry));
}

void SettingsProfile::Sync() { m_settings->sync(); }
