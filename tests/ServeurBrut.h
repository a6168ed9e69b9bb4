// A loopback TCP server for tests of misbehaving peers: it accepts on 127.0.0.1 (a
// port the system picks) and hands each connection, one at a time, to a function
// that writes whatever bytes it likes, however slowly. Stops when the object dies.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

class ServeurBrut {
 public:
  // Receives the connected socket and the server; returns when the answer is over.
  using Reponse = std::function<void(int socket, ServeurBrut& serveur)>;

  explicit ServeurBrut(Reponse reponse) : reponse_(std::move(reponse)) {
    ecoute_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ecoute_ < 0) throw std::runtime_error("socket");
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t longueur = sizeof adresse;
    if (::bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(ecoute_, 8) != 0 ||
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0) {
      ::close(ecoute_);
      throw std::runtime_error("bind");
    }
    port_ = ntohs(adresse.sin_port);
    fil_ = std::thread([this] { Servir(); });
  }
  ~ServeurBrut() {
    arret_ = true;
    fil_.join();
    ::close(ecoute_);
  }
  ServeurBrut(const ServeurBrut&) = delete;
  ServeurBrut& operator=(const ServeurBrut&) = delete;

  std::string Adresse(const std::string& chemin = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + chemin;
  }
  bool Arrete() const { return arret_; }
  int Connexions() const { return connexions_; }

  // Writes all of `octets`; false when the client has gone or the server stops. Never
  // blocks on a client that stopped reading, so the server can always be stopped.
  bool Ecrire(int socket, std::string_view octets) {
    while (!octets.empty() && !arret_) {
      pollfd attente{socket, POLLOUT, 0};
      if (::poll(&attente, 1, 20) <= 0) continue;
      const ssize_t ecrits =
          ::send(socket, octets.data(), octets.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (ecrits < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (ecrits <= 0) return false;
      octets.remove_prefix(static_cast<std::size_t>(ecrits));
    }
    return octets.empty();
  }
  // Sleeps `duree`, ending early when the server stops; false then.
  bool Pause(std::chrono::milliseconds duree) {
    const auto fin = std::chrono::steady_clock::now() + duree;
    while (!arret_ && std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !arret_;
  }
  // True when the client closed its end (read returns 0 or fails).
  static bool ClientParti(int socket) {
    pollfd attente{socket, POLLIN, 0};
    if (::poll(&attente, 1, 0) <= 0) return false;
    char octet;
    return ::recv(socket, &octet, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

 private:
  void Servir() {
    while (!arret_) {
      pollfd attente{ecoute_, POLLIN, 0};
      if (::poll(&attente, 1, 20) <= 0) continue;
      const int client = ::accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++connexions_;
      LireRequete(client);
      reponse_(client, *this);
      ::close(client);
    }
  }
  // Reads up to the blank line that ends the request headers (bounded wait).
  void LireRequete(int client) {
    std::string requete;
    char tampon[4096];
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (requete.find("\r\n\r\n") == std::string::npos && !arret_ &&
           std::chrono::steady_clock::now() < limite) {
      pollfd attente{client, POLLIN, 0};
      if (::poll(&attente, 1, 20) <= 0) continue;
      const ssize_t lus = ::recv(client, tampon, sizeof tampon, 0);
      if (lus <= 0) return;
      requete.append(tampon, static_cast<std::size_t>(lus));
    }
  }

  Reponse reponse_;
  int ecoute_ = -1;
  int port_ = 0;
  std::atomic<bool> arret_{false};
  std::atomic<int> connexions_{0};
  std::thread fil_;
};
