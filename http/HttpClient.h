// What the validator needs of an HTTP client (the shared `IdHTTP1`): GET and HEAD,
// the last answer's status and Content-Type. Requests that fail raise ErreurMarbelune.
#pragma once

#include <functional>
#include <string>

namespace marbelune {

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Body as raw bytes. Raises ErreurMarbelune on a transport failure, a refused
  // redirect or a final status of 400 or more; the status stays readable afterwards.
  virtual std::string Get(const std::string& adresse) = 0;
  virtual void Head(const std::string& adresse) = 0;

  // Of the last answer of the last call: status code (-1 when none), status line as
  // received (e.g. "HTTP/1.1 200 OK"), Content-Type header value as received.
  virtual int ResponseCode() const = 0;
  virtual std::string ResponseText() const = 0;
  virtual std::string ContentType() const = 0;
};

// Called while a request waits: processes the front end's pending events and
// answers whether the request may go on (false abandons it like a network failure).
using AttenteHttp = std::function<bool()>;

}  // namespace marbelune
