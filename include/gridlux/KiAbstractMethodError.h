// Exception thrown by an interface default that a concrete class was expected to override.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "gridlux/Export.h"

/// Thrown by value; the message is "method " + signature + " is not implemented !".
/// A std::logic_error, so what() gives the same message, naming the class and the operation.
class GRIDLUX_API KiAbstractMethodError : public std::logic_error {
 public:
  explicit KiAbstractMethodError(const std::string& signature)
      : std::logic_error(composeMessage(signature)), m_message(what()) {}
  /// The complete message.
  const std::string& getMessage() const { return m_message; }

 private:
  static std::string composeMessage(const std::string& signature) {
    return "method " + signature + " is not implemented !";
  }
  std::string m_message;
};
