// Keeps the fuzz targets off the network: in these processes every connection and
// every name lookup fails at once, whichever library asks (libcurl, libxml2, Xerces).
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int connect(int, const struct sockaddr*, socklen_t) {
  errno = ENETUNREACH;
  return -1;
}

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** resultat) {
  if (resultat != nullptr) *resultat = nullptr;
  return EAI_FAIL;
}
