// Settings read from test overrides or the environment.
#include "platform/PoPreferences.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex& overridesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> values;
  return values;
}

// The raw text set for name; false when none is set.
bool lookUp(const char* name, std::string& value) {
  if (name == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(overridesMutex());
    const auto it = overrides().find(name);
    if (it != overrides().end()) {
      value = it->second;
      return true;
    }
  }
  const char* env = std::getenv(name);
  if (env == nullptr) return false;
  value = env;
  return true;
}

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool parseInt(const std::string& raw, int& result) {
  const std::string text = trimmed(raw);
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  if (value < INT_MIN || value > INT_MAX) return false;
  result = static_cast<int>(value);
  return true;
}

bool parseBool(const std::string& raw, bool& result) {
  int number = 0;
  if (parseInt(raw, number)) {
    result = number != 0;
    return true;
  }
  std::string word = trimmed(raw);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "true" || word == "yes" || word == "on") {
    result = true;
    return true;
  }
  if (word == "false" || word == "no" || word == "off") {
    result = false;
    return true;
  }
  return false;
}

}  // namespace

int PoPreferences::getInt(const char* name, int defaultValue) {
  std::string text;
  int value = defaultValue;
  if (lookUp(name, text) && parseInt(text, value)) return value;
  return defaultValue;
}

bool PoPreferences::getBool(const char* name, bool defaultValue) {
  std::string text;
  bool value = defaultValue;
  if (lookUp(name, text) && parseBool(text, value)) return value;
  return defaultValue;
}

void PoPreferences::setForTest(const char* name, const char* value) {
  if (name == nullptr) return;
  std::lock_guard<std::mutex> lock(overridesMutex());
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
