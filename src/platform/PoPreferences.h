// Named integer and boolean settings: a default unless the environment (or a test) sets a value.
#pragma once

// Each getter returns the value set for name, else the defaultValue passed in. A value comes from
// a test override (setForTest) if there is one, else from the environment variable of the same
// name. A value that does not parse is ignored, so a bad setting never stops the caller. All
// operations may be called from several threads at once; the environment must not be modified
// while they run (tests use setForTest instead of setenv).
class PoPreferences {
 public:
  // An optional sign and decimal digits within the range of int, surrounding blanks allowed.
  static int getInt(const char* name, int defaultValue);
  // An integer (non-zero is true) or, in any case, true/false, yes/no, on/off.
  static bool getBool(const char* name, bool defaultValue);

  // Overrides the environment for name with value, which is parsed as an environment value is.
  static void setForTest(const char* name, const char* value);
  // Removes the override of name; the environment applies again.
  static void clearForTest(const char* name);
  // Removes every override.
  static void clearAllForTest();
};
