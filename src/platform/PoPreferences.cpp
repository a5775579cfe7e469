// Environment-variable preferences.
#include "platform/PoPreferences.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// Resolves a setting in two steps: lookUp fetches its text, from the override map first and the
// environment second, and getInt or getBool parses that text or falls back to the default. The map
// is shared by all threads, and each access to it holds this mutex. Both are function-local
// statics, created on first use, so a call during another file's static initialisation still finds
// them constructed.
std::mutex& overridesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> values;
  return values;
}

// The text set for name, from a test override or else the environment; false when none is set.
bool lookUp(const char* name, std::string& value) {
  if (name == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(overridesMutex());
    const auto it = overrides().find(name);
    if (it != overrides().end()) {
      // Copied while the lock is held, since another thread may replace or erase the entry once it
      // is released.
      value = it->second;
      return true;
    }
  }
  const char* env = std::getenv(name);
  if (env == nullptr) return false;
  value = env;
  return true;
}

std::string trimmedLower(const char* text) {
  std::string s(text);
  // Takes unsigned char because isspace is undefined for negative values other than EOF, which a
  // plain char can hold.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
  // base() of the reverse iterator points just past the last non-blank character, so exactly the
  // trailing blanks go.
  s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

int PoPreferences::getInt(const char* name, int defaultValue) {
  std::string value;
  if (!lookUp(name, value)) return defaultValue;
  const std::string s = trimmedLower(value.c_str());
  // Without this test an all-blank text would come out as 0: strtol would consume nothing and end
  // would still equal the end of the string.
  if (s.empty()) return defaultValue;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(s.c_str(), &end, 10);
  // The end test rejects trailing text such as "12x"; the range test matters where long is wider
  // than int, as for 3000000000.
  if (errno != 0 || end != s.c_str() + s.size() || parsed < INT_MIN || parsed > INT_MAX) {
    return defaultValue;
  }
  return static_cast<int>(parsed);
}

bool PoPreferences::getBool(const char* name, bool defaultValue) {
  std::string value;
  if (!lookUp(name, value)) return defaultValue;
  const std::string s = trimmedLower(value.c_str());
  if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
  if (s == "0" || s == "false" || s == "no" || s == "off") return false;
  return defaultValue;
}

void PoPreferences::setForTest(const char* name, const char* value) {
  if (name == nullptr) return;
  std::lock_guard<std::mutex> lock(overridesMutex());
  // A null value still stores an entry, so the environment stays hidden for this name until the
  // override is cleared.
  overrides()[name] = value != nullptr ? value : "";
}

void PoPreferences::clearForTest(const char* name) {
  if (name == nullptr) return;
  std::lock_guard<std::mutex> lock(overridesMutex());
  overrides().erase(name);
}

void PoPreferences::clearAllForTest() {
  std::lock_guard<std::mutex> lock(overridesMutex());
  overrides().clear();
}
