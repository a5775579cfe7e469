// Stand-in for the application's preference service: settings read from the environment.
#pragma once

// Each setting is looked up as an environment variable of the same name; the caller's default is
// used when the variable is unset or does not parse. Read on every call; nothing is cached. A test
// may override a setting (setForTest), which then takes the environment's place. Every operation
// may run on several threads at once; the environment itself must not change meanwhile (tests use
// setForTest rather than setenv).
class PoPreferences {
 public:
  // A decimal integer (optional sign, surrounding blanks allowed) that fits an int; anything
  // else gives defaultValue.
  static int getInt(const char* name, int defaultValue);
  // "1", "true", "yes", "on" or "0", "false", "no", "off", in any case; anything else gives
  // defaultValue.
  static bool getBool(const char* name, bool defaultValue);

  // Overrides the environment for name with value, parsed as an environment value is.
  static void setForTest(const char* name, const char* value);
  // Removes the override of name; the environment applies again.
  static void clearForTest(const char* name);
  // Removes every override.
  static void clearAllForTest();
};
