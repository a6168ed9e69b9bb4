// Test bench for link targets: a validator on a recording front end, a fresh copy
// of the link fixture site in a temporary folder, and a loopback server that
// serves the same site and a few misbehaving addresses.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "FrontEndEnregistreur.h"
#include "ServeurTest.h"
#include "app/Validateur.h"
#include "summaries/U_XHTMLresumes.h"

class BancLiens : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "marbelune-liens-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    racine_ = modele;
    fs::create_directories(racine_ / "prog");
    fs::copy(fs::path(MARBELUNE_FIXTURES) / "liens" / "site", racine_ / "site",
             fs::copy_options::recursive);
    validateur_ = std::make_unique<marbelune::TValidateur>(
        frontEnd_, (racine_ / "prog" / "marbelune").string());
    validateur_->EnCours = true;
    validateur_->Trace.emplace();
    Options(/*dtdLocales=*/true, /*recursif=*/false, /*liensWeb=*/false, /*cache=*/false);
    liste_ = std::make_unique<marbelune::TXHTMLResumeList>(*validateur_);
  }

  void TearDown() override {
    liberer_ = true;
    // The client's connections close first, so the server's threads need not wait
    // for their keep-alive time before it stops.
    liste_.reset();
    validateur_.reset();
    serveur_.Arreter();
    namespace fs = std::filesystem;
    std::error_code ignore;
    // Folders made unreadable by a test are opened again so they can be removed.
    for (const auto& chemin : dossiersFermes_) {
      fs::permissions(chemin, fs::perms::owner_all, fs::perm_options::add, ignore);
    }
    fs::remove_all(racine_, ignore);
  }

  void Options(bool dtdLocales, bool recursif, bool liensWeb, bool cache) {
    auto& c = validateur_->Controles();
    c.CheckBoxDTDlocales.coche = dtdLocales;
    c.CheckBoxSemantique.coche = true;
    c.CheckBoxRecursif.coche = recursif;
    c.CheckBoxLiensWeb.coche = liensWeb;
    c.CheckBoxCache.coche = cache;
  }

  // A path in the copied site; "" gives the site's folder with its final "/".
  std::string Site(const std::string& relatif = "") const {
    return (racine_ / "site").string() + "/" + relatif;
  }

  std::string Ecrire(const std::string& relatif, const std::string& octets) const {
    const std::filesystem::path chemin = racine_ / "site" / relatif;
    std::filesystem::create_directories(chemin.parent_path());
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux << octets;
    return chemin.string();
  }

  void Fermer(const std::string& chemin) {
    dossiersFermes_.push_back(chemin);
    std::filesystem::permissions(chemin, std::filesystem::perms::none);
  }

  std::vector<std::string> Trace() const { return *validateur_->Trace; }
  void ViderTrace() { validateur_->Trace->clear(); }

  // Every text shown in `EditAdresse`, in order.
  std::vector<std::string> Affichages() const {
    std::vector<std::string> textes;
    for (const std::string& appel : frontEnd_.appels) {
      if (appel.starts_with("adresse:")) textes.push_back(appel.substr(8));
    }
    return textes;
  }

  // The address examined by the last examination: what "--> " was followed by.
  std::string DerniereCibleExaminee() const {
    std::string cible;
    for (const std::string& texte : Affichages()) {
      if (texte.starts_with("--> ")) cible = texte.substr(4);
    }
    return cible;
  }

  // An XHTML page whose elements carry the given ids.
  static std::string PageAvecIds(const std::vector<std::string>& ids,
                                 const std::string& langue = "") {
    std::string texte =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    if (!langue.empty()) texte += " xml:lang=\"" + langue + "\"";
    texte += "><head><title>t</title></head><body>\n";
    for (const std::string& id : ids) texte += "<p id=\"" + id + "\">x</p>\n";
    return texte + "</body></html>\n";
  }

  static std::string Contenu(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }

  static std::string TypeDe(const std::string& chemin) {
    if (chemin.ends_with(".html") || chemin.ends_with(".php")) return "application/xhtml+xml";
    if (chemin.ends_with(".css")) return "text/css";
    if (chemin.ends_with(".rdf")) return "application/rdf+xml";
    return "text/plain";
  }

  // Serves the copied site under /site/ and the misbehaving addresses.
  void DemarrerServeur() {
    auto& s = serveur_.serveur;
    s.Get(R"(/site/(.*))", [this](const httplib::Request& requete, httplib::Response& reponse) {
      const std::filesystem::path chemin = racine_ / "site" / std::string(requete.matches[1]);
      std::error_code erreur;
      if (!std::filesystem::is_regular_file(chemin, erreur)) {
        reponse.status = 404;
        return;
      }
      reponse.set_content(Contenu(chemin), TypeDe(chemin.string()).c_str());
    });
    // Refuses HEAD, answers GET.
    s.Get(R"(/m405\.(css|html))", [](const httplib::Request& requete, httplib::Response& reponse) {
      if (requete.method == "HEAD") {
        reponse.status = 405;
        return;
      }
      reponse.set_content(PageAvecIds({"ok"}), "application/xhtml+xml");
    });
    s.Get("/redir-ftp.html", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_redirect("ftp://127.0.0.1/page.html");
    });
    s.Get("/redir-fichier.html", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_redirect("file:///etc/passwd");
    });
    // Never answers until the test ends (twenty seconds at most).
    s.Get("/lent.html", [this](const httplib::Request&, httplib::Response& reponse) {
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!liberer_ && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      reponse.status = 503;
    });
    s.Get("/charset.html", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
          "<body><p id=\"c\">x</p></body></html>\n",
          "text/html; charset=ISO-8859-1");
    });
    serveur_.Demarrer();
  }

  // The server counts a request once its answer is written, a moment after the client
  // has it: waits up to two seconds for `attendu`, then gives the count.
  int Requetes(const std::string& methodeEtChemin, int attendu = 0) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int nombre = serveur_.Requetes(methodeEtChemin);
    while (nombre < attendu && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      nombre = serveur_.Requetes(methodeEtChemin);
    }
    return nombre;
  }

  std::filesystem::path racine_;
  FrontEndEnregistreur frontEnd_;
  std::unique_ptr<marbelune::TValidateur> validateur_;
  std::unique_ptr<marbelune::TXHTMLResumeList> liste_;
  ServeurTest serveur_;
  std::atomic<bool> liberer_{false};
  std::vector<std::string> dossiersFermes_;
};
