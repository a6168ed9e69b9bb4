// The system's common error type: a failure that carries its French message.
#pragma once

#include <stdexcept>
#include <string>

namespace marbelune {

class ErreurMarbelune : public std::runtime_error {
 public:
  explicit ErreurMarbelune(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace marbelune
