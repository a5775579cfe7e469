// Exception thrown by an interface default that a concrete class was expected to override.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "gridlux/Export.h"

/// Thrown by value; the message is "method " + signature + " is not implemented !".
class GRIDLUX_API KiAbstractMethodError {
 public:
  explicit KiAbstractMethodError(std::string signature) {
    std::ostringstream os;
    os << "method " << signature << " is not implemented !";
    m_message = os.str();
  }
  /// The complete message.
  const std::string& getMessage() const { return m_message; }

 private:
  std::string m_message;
};
