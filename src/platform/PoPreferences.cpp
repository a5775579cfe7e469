// Environment-variable preferences.
#include "platform/PoPreferences.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

std::string trimmedLower(const char* text) {
  std::string s(text);
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
  s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

int PoPreferences::getInt(const char* name, int defaultValue) {
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr) return defaultValue;
  const std::string s = trimmedLower(value);
  if (s.empty()) return defaultValue;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || parsed < INT_MIN || parsed > INT_MAX) {
    return defaultValue;
  }
  return static_cast<int>(parsed);
}

bool PoPreferences::getBool(const char* name, bool defaultValue) {
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr) return defaultValue;
  const std::string s = trimmedLower(value);
  if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
  if (s == "0" || s == "false" || s == "no" || s == "off") return false;
  return defaultValue;
}
