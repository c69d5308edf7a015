#pragma once

#include <map>
#include <string>
#include <utility>

namespace cf {

// Per-user profile: string entries by section and entry name.
// Backs the favourite-group names and the serial port setting.
class Profile {
public:
    virtual ~Profile() = default;
    virtual std::string get(const std::string& section, const std::string& entry,
                            const std::string& fallback = {}) const = 0;
    virtual void set(const std::string& section, const std::string& entry,
                     const std::string& value) = 0;
    virtual bool contains(const std::string& section, const std::string& entry) const = 0;
};

// Profile held in memory: tests, and the CLI when asked not to touch the user's.
class MemoryProfile : public Profile {
public:
    std::string get(const std::string& section, const std::string& entry,
                    const std::string& fallback = {}) const override;
    void set(const std::string& section, const std::string& entry,
             const std::string& value) override;
    bool contains(const std::string& section, const std::string& entry) const override;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

}  // namespace cf
