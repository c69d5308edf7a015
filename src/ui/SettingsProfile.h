#pragma once

#include <memory>

#include "Profile.h"

class QSettings;
class QString;

// The per-user profile in QSettings' INI store: by default
// ~/.config/ChanForge/ChanForge.conf. A section is a settings group, an entry a key.
class SettingsProfile : public cf::Profile {
public:
    // The user's profile of the application "ChanForge".
    SettingsProfile();
    // A profile in the given INI file (tests, and a profile beside a portable copy).
    explicit SettingsProfile(const QString& iniPath);
    ~SettingsProfile() override;

    std::string get(const std::string& section, const std::string& entry,
                    const std::string& fallback = {}) const override;
    void set(const std::string& section, const std::string& entry,
             const std::string& value) override;
    bool contains(const std::string& section, const std::string& entry) const override;

    // Writes pending changes to the file now.
    void Sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
