// The main window `FormPrinc`: the validator's controls, the commands and drops
// that start and cancel runs, and the front end through which runs show themselves.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "app/gui_Controles.h"
#include "app/gui_ServicesBureau.h"

class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QShowEvent;
class QResizeEvent;
class QTimer;

namespace marbelune {

class TDropURLTarget;
class TValidateur;

class TFormPrinc : public QWidget, public FrontEnd {
  Q_OBJECT

 public:
  // `arguments`: the command line's inputs; `cheminProgramme`: the running program,
  // beside which lie the local DTD folder and "debug.txt"; `services`: the desktop's
  // dialogs and browser (the real ones when null).
  TFormPrinc(std::vector<std::string> arguments, const std::string& cheminProgramme,
             std::unique_ptr<TServicesBureau> services = nullptr, QWidget* parent = nullptr);
  ~TFormPrinc() override;

  TValidateur& Validateur() { return *validateur_; }
  const TControles& Controles() const { return controles_; }

  // --- Handlers ---
  void FormShow();
  void Timer1Timer();
  void BitBtnOuvrirClick();
  void BitBtnRechargeClick();
  // Files dropped from the file manager anywhere on the window.
  void AppMessage(const QStringList& fichiers);
  void DropURLTarget1Enter();
  void DropURLTarget1Leave();
  void DropURLTarget1Drop();
  void CheckBoxSemantiqueClick();
  void ComboBoxDomVendorsChange();
  void LabelSiteClick();
  void FormKeyDown(int touche);
  bool FormCloseQuery();

  // --- Front end of the validator ---
  void AjouterLigne(const std::string& texte) override;
  void ViderSortie() override;
  void AfficherAdresse(const std::string& texte) override;
  void AfficherFichierCourant(const std::string& texte) override;
  void AfficherProgression(int position, int maximum) override;
  void TraiterEvenements() override;
  void Bip() override;
  void ControlesModifies(const EtatControles& etat) override;

 signals:
  // A run has ended, normally or by an error.
  void RunTermine();

 protected:
  void showEvent(QShowEvent* evenement) override;
  void closeEvent(QCloseEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;
  void dragEnterEvent(QDragEnterEvent* evenement) override;
  void dragMoveEvent(QDragMoveEvent* evenement) override;
  void dropEvent(QDropEvent* evenement) override;
  bool eventFilter(QObject* objet, QEvent* evenement) override;

 private:
  void FormCreate();
  void FormDestroy();
  void RelierControles();
  // Runs `ValiderListe` on `ListeEntrees`, when no run is active or about to start.
  void LancerValidation();
  void DemarrerDepotFichiers();
  // No run may start: one is active, or a file drop's run is about to start.
  bool Occupe() const;
  void RetablirApresErreur();
  // The general error handler: every handler's body runs inside it.
  template <class Action>
  void Proteger(Action&& action);
  void ErreurGenerale(const QString& texte);
  void TouchePourBoutonParDefaut(const QKeyEvent& touche);
  void MajCoche(EtatControle EtatControles::*controle, bool coche);

  std::vector<std::string> arguments_;
  std::string cheminProgramme_;
  std::unique_ptr<TServicesBureau> services_;
  TControles controles_;
  QTimer* Timer1_ = nullptr;
  TDropURLTarget* DropURLTarget1_ = nullptr;
  std::unique_ptr<TValidateur> validateur_;
  bool depotFichiersPrevu_ = false;
  bool touchesSurveillees_ = false;
  QElapsedTimer dernierTraitement_;
  bool affichageModifie_ = false;
};

}  // namespace marbelune
