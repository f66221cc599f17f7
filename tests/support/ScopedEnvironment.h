#pragma once

#include <cstdlib>
#include <string>

namespace lumora::testing {

// Puts an environment variable back as it was (set or unset) when the scope ends, or at restore().
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name)) {
            value_ = value;
            had_ = true;
        }
    }
    ~ScopedEnvironmentVariable() { restore(); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void restore() const
    {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string value_;
    bool had_ = false;
};

} // namespace lumora::testing
