// A loopback HTTP server for tests: cpp-httplib on 127.0.0.1, a port the system
// picks, running on its own thread until the object dies. Counts requests.
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class ServeurTest {
 public:
  ServeurTest() {
    // Counted before routing, so the count is there when the client has its answer.
    serveur.set_pre_routing_handler([this](const httplib::Request& requete, httplib::Response&) {
      std::lock_guard<std::mutex> verrou(mutex_);
      ++requetes_[requete.method + " " + requete.path];
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~ServeurTest() { Arreter(); }

  // Registers the handlers on `serveur` first, then starts.
  void Demarrer() {
    port_ = serveur.bind_to_any_port("127.0.0.1");
    fil_ = std::thread([this] { serveur.listen_after_bind(); });
    while (!serveur.is_running()) std::this_thread::yield();
  }
  void Arreter() {
    if (fil_.joinable()) {
      serveur.stop();
      fil_.join();
    }
  }
  std::string Adresse(const std::string& chemin = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + chemin;
  }
  int Port() const { return port_; }
  // How many "METHOD /path" requests arrived.
  int Requetes(const std::string& methodeEtChemin) {
    std::lock_guard<std::mutex> verrou(mutex_);
    return requetes_[methodeEtChemin];
  }

  httplib::Server serveur;

 private:
  int port_ = 0;
  std::thread fil_;
  std::mutex mutex_;
  std::map<std::string, int> requetes_;
};
